#pragma once

#include <optional>

class QTableView;

namespace TableColumnTVKAdjacent {

// The logical index of the first column after `column` in column order (the header's visual
// order) that is not hidden; nothing when none. A column that is not one of the table's columns
// is a broken invariant ("column expected").
std::optional<int> nextVisibleTableColumn(const QTableView *tableView, int column);

} // namespace TableColumnTVKAdjacent
