/*
 * Walks a table's header in on-screen order to find the next column that is showing.
 */
#include "storage/widgets/TableColumnTVKAdjacent.h"

#include "platform/Log.h"

#include <QHeaderView>
#include <QTableView>

namespace TableColumnTVKAdjacent {

std::optional<int> nextVisibleTableColumn(const QTableView *tableView, int column)
{
    const QHeaderView *header = tableView->horizontalHeader();
    QLM_ASSERT(column >= 0 && column < header->count(), QStringLiteral("column expected"));
    // Moved columns make logical and visual indexes differ, so the loop counts visual positions;
    // from the last one it ends at once.
    for (int visual = header->visualIndex(column) + 1; visual < header->count(); ++visual) {
        const int next = header->logicalIndex(visual);
        if (!header->isSectionHidden(next)) {
            return next;
        }
    }
    return std::nullopt;
}

} // namespace TableColumnTVKAdjacent
