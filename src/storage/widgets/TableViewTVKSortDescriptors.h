#pragma once

#include "storage/items/TVKSortDescriptor.h"

#include <QList>
#include <QString>
#include <Qt>

#include <optional>

class QTableView;

// The sort descriptors of a table and the sort-descriptor prototypes of its columns.
//
// A column sorts when the table's model gives its header a prototype:
// headerData(column, Qt::Horizontal, kSortDescriptorPrototypeRole) answers a QVariant holding a
// TVKSortDescriptor (the key, direction and comparison a click on the header starts with); any
// other answer means the column does not sort. The prototype thus lives with the model's column
// and follows it when columns are added, removed or moved.
//
// The table's sort descriptors, first deciding first, are kept on the view itself
// (setSortDescriptors); a table that was never given any has none.
//
// "Column order" is the order on screen (the header's visual order), hidden columns included.
// Main thread only.
namespace TableViewTVKSortDescriptors {

inline constexpr int kSortDescriptorPrototypeRole = Qt::UserRole + 0x5D0;

QList<TVKSortDescriptor> sortDescriptors(const QTableView *tableView);
void setSortDescriptors(QTableView *tableView, const QList<TVKSortDescriptor> &sortDescriptors);

// The prototype of the column with the logical index `column`; nothing for a column that does
// not sort.
std::optional<TVKSortDescriptor> sortDescriptorPrototype(const QTableView *tableView, int column);

// Of `sortDescriptors`, in order, those whose key is the key of some column's prototype.
QList<TVKSortDescriptor> cleanSortDescriptors(const QTableView *tableView,
                                              const QList<TVKSortDescriptor> &sortDescriptors);

// The prototype of the first column, in column order, whose prototype has the key `key`.
std::optional<TVKSortDescriptor> sortDescriptorPrototypeWithKey(const QTableView *tableView,
                                                                const QString &key);

} // namespace TableViewTVKSortDescriptors
