/*
 * Finds a combo box entry by the value stored with it and makes it current. Selecting relies on
 * the search, so both share its first-match rule.
 */
#include "storage/widgets/PopUpButtonQLMSelectItem.h"

#include "platform/ValueEquality.h"

#include <QComboBox>

namespace PopUpButtonQLMSelectItem {

std::optional<int> itemWithRepresentedObject(const QComboBox *popUpButton,
                                             const QVariant &representedObject)
{
    // Entries without data give an invalid QVariant too; stopping here keeps nil from being
    // compared with them.
    if (!representedObject.isValid()) {
        return std::nullopt;
    }
    for (int index = 0; index < popUpButton->count(); ++index) {
        if (platform::ValueEquality::isEqual(representedObject, popUpButton->itemData(index))) {
            return index;
        }
    }
    return std::nullopt;
}

void selectItemWithRepresentedObject(QComboBox *popUpButton, const QVariant &representedObject)
{
    if (const std::optional<int> index
        = itemWithRepresentedObject(popUpButton, representedObject)) {
        popUpButton->setCurrentIndex(*index);
    }
}

} // namespace PopUpButtonQLMSelectItem
