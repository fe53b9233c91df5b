#pragma once

#include <QString>
#include <QVariant>
#include <Qt>

class QComboBox;

// The smart-list sheet's pop-ups: items carry a tag (kTagRole) beside their represented object
// (Qt::UserRole), and some are shown disabled, as the interface's menu items are.
namespace SmartListSheetPopUps {

inline constexpr int kTagRole = Qt::UserRole + 1;

// Tag of the disabled placeholder items ("Unknown Group", "Unknown Attribute") and their
// separators.
inline constexpr int kUnknownTag = -3;

void setItemEnabled(QComboBox *popUpButton, int index, bool enabled);
bool isItemEnabled(const QComboBox *popUpButton, int index);
// The index of the first item tagged `tag`, or -1.
int indexOfTag(const QComboBox *popUpButton, int tag);
// The current item's tag; nothing selected reads as kUnknownTag.
int selectedTag(const QComboBox *popUpButton);
// Puts a disabled `title` (represented object `representedObject`) and a disabled separator,
// both tagged kUnknownTag, at the top and selects the title.
void addAndSelectUnknownItem(QComboBox *popUpButton, const QString &title,
                             const QVariant &representedObject = QVariant());
// Removes every item tagged kUnknownTag; answers whether there were any.
bool removeUnknownItems(QComboBox *popUpButton);

} // namespace SmartListSheetPopUps
