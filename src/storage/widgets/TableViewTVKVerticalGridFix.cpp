/*
 * Forces a table to lay itself out again by a brief change of width.
 */
#include "storage/widgets/TableViewTVKVerticalGridFix.h"

#include <QTableView>

namespace TableViewTVKVerticalGridFix {

void fixVerticalGridGlitchInBottomElasticArea(QTableView *tableView)
{
    // Copied before the first resize, which changes what size() returns.
    const QSize size = tableView->size();
    tableView->resize(size.width() + 1, size.height());
    tableView->resize(size);
}

} // namespace TableViewTVKVerticalGridFix
