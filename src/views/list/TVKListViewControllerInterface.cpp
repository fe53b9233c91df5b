/*
 * Defaults shared by item lists: column widths come from the list's own table, and selections are
 * converted between single row indexes and inclusive runs.
 */
#include "views/list/TVKListViewControllerInterface.h"

#include "views/list/TVKListTableView.h"

TVKListViewControllerInterface::~TVKListViewControllerInterface() = default;

int TVKListViewControllerInterface::defaultWidthOfTableColumn(const QString &identifier,
                                                              int fallback) const
{
    // Null for a missing table and for any other table class alike; both then get `fallback`.
    const auto *table = qobject_cast<const TVKListTableView *>(tableView());
    return table ? table->defaultWidthOfColumn(identifier) : fallback;
}

std::vector<std::pair<quint64, quint64>>
TVKListViewControllerInterface::runsOfRows(const QList<quint64> &rows)
{
    std::vector<std::pair<quint64, quint64>> ranges;
    for (const quint64 row : rows) {
        // Rows 2, 3, 4, 7 give (2, 4) and (7, 7); a repeated row would start a new run.
        if (!ranges.empty() && ranges.back().second + 1 == row) {
            ranges.back().second = row;
        } else {
            ranges.emplace_back(row, row);
        }
    }
    return ranges;
}

void TVKListViewControllerInterface::selectTableViewRowRanges(
    const std::vector<std::pair<quint64, quint64>> &ranges)
{
    QList<quint64> rows;
    for (const auto &[first, last] : ranges) {
        // Lists every row, so time and memory grow with the rows selected, not the runs.
        for (quint64 row = first; row <= last; ++row) {
            rows.append(row);
        }
    }
    selectTableViewRowIndexes(rows);
}
