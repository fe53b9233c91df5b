// The fast drawing of TVKListTableView: while the window is resized live, the visible rows'
// cells are drawn from snapshots taken when the resize began, kept per column and row, instead of
// being laid out again for every step of the resize.

#include "views/list/TVKListTableView.h"

#include "companion/TVKItemKeys.h"
#include "platform/Log.h"
#include "storage/widgets/TableViewTVKReloadData.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"

#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>

// Finds the first and last row that show by asking which rows lie at the viewport's top and bottom
// pixel. With rows 20 high, a viewport 100 high and no scrolling, rowAt(0) is 0 and rowAt(99) is
// 4, so the result is {0, 5}. An empty table or a viewport without height gives the empty range,
// which callers must accept.
TVKListTableView::RowRange TVKListTableView::visibleRows() const
{
    const int rows = verticalHeader()->count();
    const int height = viewport()->height();
    if (rows == 0 || height <= 0) {
        return {};
    }
    const int first = rowAt(0);
    if (first < 0) {
        return {};
    }
    // rowAt gives -1 below the last row. Three rows of 20 in a viewport of 100 leave its bottom
    // empty, so the last row, 2, is taken and the range is {0, 3}.
    int last = rowAt(height - 1);
    if (last < 0) {
        last = rows - 1;
    }
    return {first, last - first + 1};
}

// Runs for each mouse movement that the tracking area owner sees, so it asks for no more than the
// cells on show in one column. A hidden or missing column costs nothing.
void TVKListTableView::reloadDataForCurrentlyVisibleRowsInTypeColumn()
{
    auto *dataSource = qobject_cast<TVKListDataSource *>(model());
    const int column = m_columns->indexOfIdentifier(TVKItemKeys::lastResolvedFileExtension);
    if (!dataSource || column < 0 || m_columns->isHidden(column)) {
        return;
    }
    const RowRange rows = visibleRows();
    if (rows.length > 0) {
        // The data source takes the last row inclusively, hence the - 1. The length check before
        // it keeps an empty range from becoming a last row in front of the first.
        dataSource->reloadCellsOfColumn(column, rows.location, rows.location + rows.length - 1);
    }
}

// Works out which rows could come into view if the window grew as tall as the screen's available
// area. It reads nothing but `geometry`, so the same numbers give the same rows. Where a measure
// is missing or makes no sense it falls back to the rows visible now.
TVKListTableView::RowRange
TVKListTableView::rowsToSnapshotDuringLiveResize(const LiveResizeGeometry &geometry)
{
    const RowRange visible = geometry.visible;
    if (!geometry.screenVisibleHeight) {
        return visible;
    }
    if (!geometry.scrollViewHeight) {
        // A drawing optimisation never ends the program: the visible rows are enough.
        QLM_WARNING(QStringLiteral("scroll view expected"));
        return visible;
    }
    // The part of the window that is not the list, such as title bar and toolbar. It is taken to
    // stay the same while the window grows, so that the screen height less this is the tallest the
    // list can get.
    const double difference = geometry.windowFrameHeight - *geometry.scrollViewHeight;
    if (difference < 0) {
        QLM_WARNING(QStringLiteral("nonnegative difference expected"));
        return visible;
    }
    const double h = geometry.rowHeight;
    const int n = geometry.numberOfRows;
    if (h <= 0 || n <= 0) {
        return visible;
    }
    // Both clamps keep `below` from going negative, even when the visible range was measured
    // against more rows than there are now.
    const int loc = std::clamp(visible.location, 0, n);
    const int len = std::clamp(visible.length, 0, n - loc);
    // The scroll area's height in a window as tall as the screen's available area, and what
    // that adds to the height shown now.
    const double s = *geometry.screenVisibleHeight - difference;
    // Example: 100 rows of 20, visible {10, 20}, window 600, list 500, screen 900. The difference
    // is 100, s is 800 and extra is 800 - 400 = 400. The 70 rows below need 1400, so ceil(400 /
    // 20) = 20 of them are added and the result is {10, 40}.
    const double extra = s - len * h;
    const int below = n - loc - len;
    if (below * h > extra) {
        // A negative extra, when the rows shown are already taller than the screen allows, counts
        // as 0 and adds no row. Rounding up includes a row that would show in part.
        const int more = int(std::min<double>(below, std::ceil(std::max(extra, 0.0) / h)));
        return {loc, len + more};
    }
    // Every row below fits: the rest of the height shows rows above the visible ones.
    const double above = std::min(std::max(s - (n - loc) * h, 0.0), loc * h);
    // Example: 100 rows of 20, visible {90, 10} and s = 800. The rows from 90 on fill 200, so 600
    // is left for rows above, which is 30 rows, and the result is {60, 40}.
    const int k = std::min(loc, int(std::ceil(above / h)));
    return {loc - k, k + n - loc};
}

// Measures in logical pixels. The default section size stands for the height of each row, so the
// calculation holds for rows of equal height. Without a screen the screen height stays unset, and
// the calculation then keeps to the visible rows.
TVKListTableView::LiveResizeGeometry TVKListTableView::liveResizeGeometry() const
{
    LiveResizeGeometry geometry;
    geometry.visible = visibleRows();
    geometry.rowHeight = verticalHeader()->defaultSectionSize();
    geometry.numberOfRows = verticalHeader()->count();
    const QWidget *topLevel = window();
    geometry.windowFrameHeight = topLevel->frameGeometry().height();
    // The table is its own scroll area.
    geometry.scrollViewHeight = height();
    if (const QScreen *screen = topLevel->screen()) {
        geometry.screenVisibleHeight = screen->availableGeometry().height();
    }
    return geometry;
}

void TVKListTableView::reloadAllCellsInPlace()
{
    TableViewTVKReloadData::reloadDataPreservingRowIndexSelection(this);
    viewport()->update();
}

void TVKListTableView::turnOnFastDrawingForCurrentlyVisibleRows()
{
    // Starts with an empty cache, dropping earlier snapshots. It must come before rows are added,
    // because adding without a cache is refused and logged.
    m_cachedCellViews.emplace();
    addRowsToCachedCellViewsDictionary(visibleRows());
    reloadAllCellsInPlace();
}

void TVKListTableView::turnOnFastDrawingForAllPotentiallyVisibleRows()
{
    m_cachedCellViews.emplace();
    // The rows are chosen once, before the window changes size. The snapshots must therefore cover
    // rows that are still out of view.
    addRowsToCachedCellViewsDictionary(rowsToSnapshotDuringLiveResize(liveResizeGeometry()));
    reloadAllCellsInPlace();
}

void TVKListTableView::turnOffFastDrawing()
{
    // Without a cache the cells are already drawn the normal way, so a second call does not reload
    // the table.
    if (!m_cachedCellViews) {
        return;
    }
    m_cachedCellViews.reset();
    reloadAllCellsInPlace();
}

QPixmap TVKListTableView::snapshotOfCell(const QModelIndex &index, const QSize &size) const
{
    const double ratio = devicePixelRatioF();
    // The bitmap is made in device pixels and then told its ratio, so that the painting below can
    // use logical sizes. A cell of 100 by 20 at ratio 2 gets 200 by 40 pixels and stays sharp.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // What the viewport paints under every cell.
    pixmap.fill(viewport()->palette().color(viewport()->backgroundRole()));
    QPainter painter(&pixmap);

    // The cell as QTableView paints it on its row.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(QPoint(0, 0), size);
    if (isActiveWindow()) {
        option.state |= QStyle::State_Active;
    }
    // The option is not made for a particular row, so what depends on the row is set here:
    // striping for odd rows, selection, enabled state and focus.
    if (alternatingRowColors() && (index.row() & 1)) {
        option.features |= QStyleOptionViewItem::Alternate;
    } else {
        option.features &= ~QStyleOptionViewItem::Alternate;
    }
    if (selectionModel() && selectionModel()->isSelected(index)) {
        option.state |= QStyle::State_Selected;
    }
    if (!(index.flags() & Qt::ItemIsEnabled)) {
        option.state &= ~QStyle::State_Enabled;
        option.palette.setCurrentColorGroup(QPalette::Disabled);
    } else if (option.state & QStyle::State_Enabled) {
        option.palette.setCurrentColorGroup(QPalette::Normal);
    }
    if (index == currentIndex() && (hasFocus() || viewport()->hasFocus())) {
        option.state |= QStyle::State_HasFocus;
    }
    // The row's panel, with stripe or selection background, goes first. The delegate then paints
    // the cell over it.
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index)) {
        delegate->paint(&painter, option, index);
    }
    // The painter has to let go of the pixmap before it is handed on.
    painter.end();
    return pixmap;
}

void TVKListTableView::addRowsToCachedCellViewsDictionary(const RowRange &rows)
{
    if (!m_cachedCellViews) {
        QLM_ERROR(QStringLiteral("WARNING: No dictionary."));
        return;
    }
    QAbstractItemModel *dataModel = model();
    const int columnCount = horizontalHeader()->count();
    const int rowCount = verticalHeader()->count();
    // Row heights and column widths include the grid line. A column 100 wide with the grid shown
    // gives a snapshot 99 wide, which leaves the line free.
    const int gridSize = showGrid() ? 1 : 0;
    for (int row = rows.location; row < rows.location + rows.length; ++row) {
        if (!dataModel || row < 0 || row >= rowCount) {
            QLM_ERROR(QStringLiteral("WARNING: Row view not found."));
            continue;
        }
        const int height = rowHeight(row) - gridSize;
        for (int visual = 0; visual < columnCount; ++visual) {
            const int logical = horizontalHeader()->logicalIndex(visual);
            if (logical < 0 || isColumnHidden(logical)) {
                continue;
            }
            const QSize size(columnWidth(logical) - gridSize, height);
            // A cell of no width or height has nothing to show (and no bitmap to draw into).
            if (size.width() <= 0 || size.height() <= 0) {
                continue;
            }
            const QModelIndex index = dataModel->index(row, logical, rootIndex());
            if (!index.isValid()) {
                continue;
            }
            // The key is the row and the column's visual position, not its logical index; the
            // lookup in cachedCellViewForTableColumn must build it the same way. A snapshot
            // already there for the cell is replaced.
            m_cachedCellViews->insert_or_assign(
                TVKUnsignedIntegerPair(quint64(row), quint64(visual)),
                TVKImageView(snapshotOfCell(index, size), QRect()));
        }
    }
}

// Takes a logical column and translates it to the visual position used as key. Null means there is
// no snapshot for the cell. The pointer leads into the cache, so it must not be kept beyond
// turning fast drawing off or on again.
const TVKImageView *TVKListTableView::cachedCellViewForTableColumn(int column, quint64 row) const
{
    if (!m_cachedCellViews || m_cachedCellViews->empty()) {
        return nullptr;
    }
    if (column < 0 || column >= horizontalHeader()->count()) {
        QLM_ERROR(QStringLiteral("WARNING: Column not found."));
        return nullptr;
    }
    const int visual = horizontalHeader()->visualIndex(column);
    const auto found = m_cachedCellViews->find(TVKUnsignedIntegerPair(row, quint64(visual)));
    return found == m_cachedCellViews->end() ? nullptr : &found->second;
}

void TVKListTableView::viewWillStartLiveResize()
{
    m_inLiveResize = true;
    turnOnFastDrawingForAllPotentiallyVisibleRows();
}

// Undoes viewWillStartLiveResize: the snapshots have the old sizes and contents, so they are
// dropped and the cells are drawn anew.
void TVKListTableView::viewDidEndLiveResize()
{
    m_inLiveResize = false;
    turnOffFastDrawing();
}
