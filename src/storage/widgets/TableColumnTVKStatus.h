#pragma once

class QTableView;

// What a table column's header shows about sorting. A column is a table and the logical index of
// one of its model's columns; its prototype is the one of TableViewTVKSortDescriptors.
namespace TableColumnTVKStatus {

// True when the table has at least one sort descriptor and the key of the first one is the key
// of the column's sort-descriptor prototype; false for a column without prototype and for no
// table.
bool hasFirstSorting(const QTableView *tableView, int column);

// True when hasFirstSorting holds and the table's window is the main window (the active window,
// or the window whose sheet is active). The item list's header asks it to highlight the column
// that carries the primary sort.
bool hasAquaOrGraphiteThing(const QTableView *tableView, int column);

} // namespace TableColumnTVKStatus
