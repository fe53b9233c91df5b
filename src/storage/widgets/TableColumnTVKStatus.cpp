/*
 * Tells whether a column carries a table's primary sort, by matching the first stored sort
 * descriptor against the column's prototype, and whether the table's window is also the main one.
 */
#include "storage/widgets/TableColumnTVKStatus.h"

#include "storage/widgets/TableViewTVKSortDescriptors.h"

#include <QApplication>
#include <QTableView>

namespace TableColumnTVKStatus {

namespace {

bool isMainWindow(const QWidget *window)
{
    const QWidget *active = QApplication::activeWindow();
    // activeWindow() is null while no window of the application has the focus, so nothing counts
    // as main then.
    if (!active) {
        return false;
    }
    if (active == window) {
        return true;
    }
    // A sheet is a window-modal dialog; while it is active its parent window stays the main one.
    const QWidget *parent = active->parentWidget();
    return active->windowModality() == Qt::WindowModal && parent && parent->window() == window;
}

} // namespace

bool hasFirstSorting(const QTableView *tableView, int column)
{
    if (!tableView) {
        return false;
    }
    const std::optional<TVKSortDescriptor> prototype
        = TableViewTVKSortDescriptors::sortDescriptorPrototype(tableView, column);
    if (!prototype) {
        return false;
    }
    const QList<TVKSortDescriptor> sortDescriptors
        = TableViewTVKSortDescriptors::sortDescriptors(tableView);
    // Only the keys are compared, so a column whose direction was reversed from its prototype
    // still matches; a second or later descriptor does not count.
    return !sortDescriptors.isEmpty() && sortDescriptors.first().key == prototype->key;
}

bool hasAquaOrGraphiteThing(const QTableView *tableView, int column)
{
    return hasFirstSorting(tableView, column) && isMainWindow(tableView->window());
}

} // namespace TableColumnTVKStatus
