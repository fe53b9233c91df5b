#pragma once

class QTableView;

// Refreshing every cell of a table without resetting it.
namespace TableViewTVKReloadData {

// Reloads every row and column that the table shows now (the counts its headers hold; the model
// is not asked for new counts) in place: every cell is repainted from the model and every open
// editor reads its value again, while the selection, the current index and the scroll position
// stay as they are. The item list does this when it switches its fast drawing on or off.
void reloadDataPreservingRowIndexSelection(QTableView *tableView);

} // namespace TableViewTVKReloadData
