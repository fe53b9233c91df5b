#pragma once

class QTableView;

namespace TableViewTVKVerticalGridFix {

// Makes the table one pixel wider and then gives it its old width back. The two resizes make the
// view lay out its header and viewport again and repaint all of it, the grid below the last row
// included; the item list does it after moving or rebuilding its columns, which leaves stale
// grid lines there otherwise. The width ends as it was.
void fixVerticalGridGlitchInBottomElasticArea(QTableView *tableView);

} // namespace TableViewTVKVerticalGridFix
