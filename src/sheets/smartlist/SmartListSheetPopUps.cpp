/*
 * Keeps a tag and an enabled state on combo-box items, and manages a placeholder at the top of the
 * list. Tags are item data under kTagRole; the enabled state belongs to the items of a
 * QStandardItemModel. addAndSelectUnknownItem tags both rows it inserts with kUnknownTag, and
 * removeUnknownItems later finds them by that tag alone.
 */
#include "sheets/smartlist/SmartListSheetPopUps.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace SmartListSheetPopUps {

void setItemEnabled(QComboBox *popUpButton, int index, bool enabled)
{
    // With a model of another class, or an index that has no item, the call changes nothing.
    if (auto *model = qobject_cast<QStandardItemModel *>(popUpButton->model())) {
        if (QStandardItem *item = model->item(index)) {
            item->setEnabled(enabled);
        }
    }
}

bool isItemEnabled(const QComboBox *popUpButton, int index)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(popUpButton->model());
    const QStandardItem *item = model ? model->item(index) : nullptr;
    return item && item->isEnabled();
}

int indexOfTag(const QComboBox *popUpButton, int tag)
{
    return popUpButton->findData(tag, kTagRole);
}

int selectedTag(const QComboBox *popUpButton)
{
    const int index = popUpButton->currentIndex();
    if (index < 0) {
        return kUnknownTag;
    }
    bool ok = false;
    const int tag = popUpButton->itemData(index, kTagRole).toInt(&ok);
    // An item without a tag holds an invalid variant, whose conversion fails, so it also reads as
    // kUnknownTag.
    return ok ? tag : kUnknownTag;
}

void addAndSelectUnknownItem(QComboBox *popUpButton, const QString &title,
                             const QVariant &representedObject)
{
    const QSignalBlocker blocker(popUpButton);
    popUpButton->insertItem(0, title, representedObject);
    popUpButton->setItemData(0, kUnknownTag, kTagRole);
    popUpButton->insertSeparator(1);
    popUpButton->setItemData(1, kUnknownTag, kTagRole);
    setItemEnabled(popUpButton, 0, false);
    setItemEnabled(popUpButton, 1, false);
    popUpButton->setCurrentIndex(0);
}

bool removeUnknownItems(QComboBox *popUpButton)
{
    const QSignalBlocker blocker(popUpButton);
    bool removed = false;
    // Rows move up after a removal, so the search starts again: a title at 0 and its separator at
    // 1 are both removed at index 0.
    for (int index = indexOfTag(popUpButton, kUnknownTag); index >= 0;
         index = indexOfTag(popUpButton, kUnknownTag)) {
        popUpButton->removeItem(index);
        removed = true;
    }
    return removed;
}

} // namespace SmartListSheetPopUps
