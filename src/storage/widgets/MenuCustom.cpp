/*
 * Clears the check marks of a menu's own actions; those that change emit toggled.
 */
#include "storage/widgets/MenuCustom.h"

#include <QAction>
#include <QMenu>

namespace MenuCustom {

void uncheckAllMenuItems(QMenu *menu)
{
    const QList<QAction *> items = menu->actions();
    for (QAction *item : items) {
        item->setChecked(false);
    }
}

} // namespace MenuCustom
