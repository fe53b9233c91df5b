#pragma once

#include "storage/items/TVKSortDescriptor.h"

#include <QList>
#include <QVariant>

class TVKListTableColumnSet;

// The two property lists that a library keeps per sidebar row for its item list, read from and
// applied to the list's columns:
// - the column layout, one {"identifier": string, "hidden": bool, "width": real} per column in
//   table order, without the existence column;
// - the sort order, one {"key": string, "ascending": bool} per sort descriptor, first first.
// Applying is a change made by the program: the caller marks it so (the table's flags) around
// the call. Main thread only.
namespace TVKListTableColumnLayout {

// The layout that replaces one that is not an array of dictionaries: "name" shown, as wide as
// the columns' list table makes a name column that no layout sizes (250 in another table).
QVariantList defaultLayout(const TVKListTableColumnSet &columns);

QVariantList propertyListRepresentationOfTableColumnLayout(const TVKListTableColumnSet &columns);
// Hides every column, then shows and sizes the columns of the layout's entries (an identifier
// named twice counts at its first entry, entries that are malformed or name no column are
// skipped); the shown columns stand first in layout order, every other column follows hidden in
// its previous relative order. Sort descriptors of keys that no column sorts by are dropped.
void setTableColumnLayoutWithPropertyListRepresentation(TVKListTableColumnSet &columns,
                                                        const QVariant &layout);

QVariantList
propertyListRepresentationOfSortDescriptors(const QList<TVKSortDescriptor> &sortDescriptors);
// The sort order of the representation: entries that are malformed or whose key no column sorts
// by are skipped (each made with its column's comparison); anything but an array of
// dictionaries is no sort order.
QList<TVKSortDescriptor>
sortDescriptorsWithPropertyListRepresentation(const TVKListTableColumnSet &columns,
                                              const QVariant &sortOrder);

} // namespace TVKListTableColumnLayout
