#pragma once

#include <QVariant>

#include <optional>

class QComboBox;

// Pop-up buttons are combo boxes; an item's represented object is its item data (Qt::UserRole,
// QComboBox::itemData). Objects compare with platform::ValueEquality::isEqual: values of
// different kinds never match, and an invalid QVariant (nil) matches nothing. Main thread only.
namespace PopUpButtonQLMSelectItem {

// The index of the first item whose represented object equals `representedObject`; nothing when
// none.
std::optional<int> itemWithRepresentedObject(const QComboBox *popUpButton,
                                             const QVariant &representedObject);

// Makes that item the current one when there is one; otherwise changes nothing.
void selectItemWithRepresentedObject(QComboBox *popUpButton, const QVariant &representedObject);

} // namespace PopUpButtonQLMSelectItem
