/*
 * Collects the object names of a toolbar's actions in toolbar order, leaving out separators; a
 * null toolbar gives an empty list.
 */
#include "app/preferences/TVKPreferencesToolbarDelegate.h"

#include <QAction>
#include <QToolBar>

QStringList TVKPreferencesToolbarDelegate::toolbarSelectableItemIdentifiers(const QToolBar *toolbar)
{
    QStringList identifiers;
    if (!toolbar) {
        return identifiers;
    }
    const QList<QAction *> actions = toolbar->actions();
    for (const QAction *action : actions) {
        if (!action->isSeparator()) {
            identifiers.append(action->objectName());
        }
    }
    return identifiers;
}
