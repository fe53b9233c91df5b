#include "storage/widgets/TableViewTVKReloadData.h"

#include <QHeaderView>
#include <QTableView>

namespace TableViewTVKReloadData {

namespace {

// QAbstractItemView::dataChanged is the view's own handling of a change of model data (repaint,
// editors read again); it is protected, and this reaches it without a subclass of every table.
struct ViewAccess : QAbstractItemView
{
    using QAbstractItemView::dataChanged;
};

} // namespace

void reloadDataPreservingRowIndexSelection(QTableView *tableView)
{
    QAbstractItemModel *model = tableView->model();
    const int rows = tableView->verticalHeader()->count();
    const int columns = tableView->horizontalHeader()->count();
    if (!model || rows == 0 || columns == 0) {
        return;
    }
    const QModelIndex topLeft = model->index(0, 0, tableView->rootIndex());
    const QModelIndex bottomRight = model->index(rows - 1, columns - 1, tableView->rootIndex());
    auto dataChanged = &ViewAccess::dataChanged;
    (tableView->*dataChanged)(topLeft, bottomRight, {});
}

} // namespace TableViewTVKReloadData
