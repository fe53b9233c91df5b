#include "views/list/TVKListTableView.h"

#include "companion/TVKItemKeys.h"
#include "controls/QLMCountBadge.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/widgets/TableViewTVKReloadData.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListDelegate.h"
#include "views/list/TVKListExtraDelegate.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableHeaderView.h"
#include "views/list/TVKListTableViewTrackingAreaOwner.h"

#include <QAction>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The list's actions, as menu items and shortcuts name them.
const QString kDelete = u"delete"_s;
const QString kListDelete = u"listDelete"_s;
const QString kListOpen = u"listOpen"_s;
const QString kListShowInFinder = u"listShowInFinder"_s;
const QString kListRefreshFileSystemAttributes = u"listRefreshFileSystemAttributes"_s;
const QString kListSyncNameToFileName = u"listSyncNameToFileName"_s;
const QString kListSyncFileNameToName = u"listSyncFileNameToName"_s;
const QString kListRelocateFile = u"listRelocateFile"_s;
const QString kListRelocateBasedOnLastKnownFileName = u"listRelocateBasedOnLastKnownFileName"_s;

// Opening more files than this at once asks first ("Open…"); more than kMaximumOpen are refused.
constexpr qsizetype kMaximumOpenWithoutAsking = 50;
constexpr qsizetype kMaximumOpen = 1000;
// Revealing opens one file manager window per folder.
constexpr qsizetype kMaximumShowInFinder = 100;

// What each action needs selected and which notification it posts.
struct ListAction
{
    QString action;
    qsizetype minimum;
    qsizetype maximum;
    QString notification;
};

const std::vector<ListAction> &listActions()
{
    static const std::vector<ListAction> actions{
        {kListOpen, 1, kMaximumOpen, kTVKListTableViewRequestingOpenNotification},
        {kListShowInFinder, 1, kMaximumShowInFinder,
         kTVKListTableViewRequestingShowInFinderNotification},
        {kListRefreshFileSystemAttributes, 1, std::numeric_limits<qsizetype>::max(),
         kTVKListTableViewRequestingRefreshFileSystemAttributesNotification},
        {kListSyncNameToFileName, 1, std::numeric_limits<qsizetype>::max(),
         kTVKListTableViewRequestingSyncNameToFileNameNotification},
        {kListSyncFileNameToName, 1, std::numeric_limits<qsizetype>::max(),
         kTVKListTableViewRequestingSyncFileNameToNameNotification},
        {kListRelocateFile, 1, 1, kTVKListTableViewRequestingRelocateFileNotification},
        {kListRelocateBasedOnLastKnownFileName, 1, std::numeric_limits<qsizetype>::max(),
         kTVKListTableViewRequestingRelocateBasedOnLastKnownFileNameNotification},
    };
    return actions;
}

const ListAction *listAction(const QString &action)
{
    const std::vector<ListAction> &actions = listActions();
    const auto found = std::find_if(actions.begin(), actions.end(), [&](const ListAction &entry) {
        return entry.action == action;
    });
    return found == actions.end() ? nullptr : &*found;
}

TVKListTableHeaderView *installHeader(TVKListTableView *table)
{
    auto *header = new TVKListTableHeaderView(table);
    table->setHorizontalHeader(header);
    return header;
}

} // namespace

TVKListTableView::TVKListTableView(QWidget *parent)
    : QTableView(parent)
    , m_header(installHeader(this))
    , m_columns(new TVKListTableColumnSet(this))
    , m_delegate(new TVKListDelegate(this))
    , m_extraDelegate(new TVKListExtraDelegate(this))
{
    setItemDelegate(m_delegate);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // A double click on a header divider sizes the column to fit its cells alone: Qt's own
    // handler would also make room for the header's title and sort indicator.
    disconnect(horizontalHeader(), SIGNAL(sectionHandleDoubleClicked(int)), this,
               SLOT(resizeColumnToContents(int)));
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        if (column >= 0 && column < m_columns->count()) {
            m_columns->setWidth(column, sizeHintForColumn(column));
        }
    });
    setObjectName(u"mainTableView"_s);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setWordWrap(false);
    // Selected rows span every column: highlighted headers would all be bold at once.
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->hide();
    // One row height for every row: the view never measures rows (100,000 of them).
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A line of text with 3 pixels above and below, as a list row of the file manager.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows are dragged onto the sidebar's lists; nothing is dropped onto the list itself.
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    m_columns->setMoveValidator([this](int column, int, int newTableIndex) {
        return columnMayMove(column, newTableIndex);
    });
    updateTrackingAreas();
}

bool TVKListTableView::columnMayMove(int column, int newTableIndex) const
{
    // The existence column stays where the program puts it (in front while it is shown), and
    // nothing goes before it while it is shown.
    if (m_columns->identifier(column) == TVKItemKeys::lastResolvedExistenceStatus) {
        return false;
    }
    if (newTableIndex == 0 && m_columns->count() > 1) {
        const int previousFirst = horizontalHeader()->logicalIndex(1);
        return !(m_columns->identifier(previousFirst) == TVKItemKeys::lastResolvedExistenceStatus
                 && !m_columns->isHidden(previousFirst));
    }
    return true;
}

TVKListTableView::~TVKListTableView()
{
    // Before the viewport and the columns go: their teardown must not reach a refresh.
    delete m_trackingAreaOwner;
    m_trackingAreaOwner = nullptr;
}

void TVKListTableView::setModel(QAbstractItemModel *model)
{
    QTableView::setModel(model);
    if (auto *dataSource = qobject_cast<TVKListDataSource *>(model)) {
        const QPointer<TVKListTableView> self(this);
        dataSource->setShowsRawExtensions([self] {
            const TVKListTableViewTrackingAreaOwner *owner
                = self ? self->trackingAreaOwner() : nullptr;
            return owner && owner->weCurrentlyHaveAltMouseOverTypesColumn();
        });
    }
}

void TVKListTableView::updateTrackingAreas()
{
    // Qt follows the pointer through the viewport's mouse tracking, set once by the owner.
    if (!m_trackingAreaOwner) {
        m_trackingAreaOwner = new TVKListTableViewTrackingAreaOwner(this);
    }
}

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
    int last = rowAt(height - 1);
    if (last < 0) {
        last = rows - 1;
    }
    return {first, last - first + 1};
}

void TVKListTableView::reloadDataForCurrentlyVisibleRowsInTypeColumn()
{
    auto *dataSource = qobject_cast<TVKListDataSource *>(model());
    const int column = m_columns->indexOfIdentifier(TVKItemKeys::lastResolvedFileExtension);
    if (!dataSource || column < 0 || m_columns->isHidden(column)) {
        return;
    }
    const RowRange rows = visibleRows();
    if (rows.length > 0) {
        dataSource->reloadCellsOfColumn(column, rows.location, rows.location + rows.length - 1);
    }
}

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
    const int loc = std::clamp(visible.location, 0, n);
    const int len = std::clamp(visible.length, 0, n - loc);
    // The scroll area's height in a window as tall as the screen's available area, and what
    // that adds to the height shown now.
    const double s = *geometry.screenVisibleHeight - difference;
    const double extra = s - len * h;
    const int below = n - loc - len;
    if (below * h > extra) {
        const int more = int(std::min<double>(below, std::ceil(std::max(extra, 0.0) / h)));
        return {loc, len + more};
    }
    // Every row below fits: the rest of the height shows rows above the visible ones.
    const double above = std::min(std::max(s - (n - loc) * h, 0.0), loc * h);
    const int k = std::min(loc, int(std::ceil(above / h)));
    return {loc - k, k + n - loc};
}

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
    m_cachedCellViews.emplace();
    addRowsToCachedCellViewsDictionary(visibleRows());
    reloadAllCellsInPlace();
}

void TVKListTableView::turnOnFastDrawingForAllPotentiallyVisibleRows()
{
    m_cachedCellViews.emplace();
    addRowsToCachedCellViewsDictionary(rowsToSnapshotDuringLiveResize(liveResizeGeometry()));
    reloadAllCellsInPlace();
}

void TVKListTableView::turnOffFastDrawing()
{
    if (!m_cachedCellViews) {
        return;
    }
    m_cachedCellViews.reset();
    reloadAllCellsInPlace();
}

QPixmap TVKListTableView::snapshotOfCell(const QModelIndex &index, const QSize &size) const
{
    const double ratio = devicePixelRatioF();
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
    style()->drawPrimitive(QStyle::PE_PanelItemViewRow, &option, &painter, this);
    if (QAbstractItemDelegate *delegate = itemDelegateForIndex(index)) {
        delegate->paint(&painter, option, index);
    }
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
            m_cachedCellViews->insert_or_assign(
                TVKUnsignedIntegerPair(quint64(row), quint64(visual)),
                TVKImageView(snapshotOfCell(index, size), QRect()));
        }
    }
}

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

void TVKListTableView::viewDidEndLiveResize()
{
    m_inLiveResize = false;
    turnOffFastDrawing();
}

void TVKListTableView::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    followWindow(window());
}

void TVKListTableView::followWindow(QWidget *topLevel)
{
    if (topLevel == m_followedWindow) {
        return;
    }
    if (m_followedWindow) {
        m_followedWindow->removeEventFilter(this);
    }
    // A resize of the old window will not end here any more.
    if (m_inLiveResize) {
        viewDidEndLiveResize();
    }
    m_followedWindow = topLevel;
    m_liveResizeEnd.reset();
    if (!topLevel) {
        return;
    }
    topLevel->installEventFilter(this);
    const QPointer<TVKListTableView> self(this);
    m_liveResizeEnd = platform::NotificationCenter::defaultCenter()->addObserver(
        platform::widgets::WindowEvents::kWindowDidEndLiveResizeNotification,
        static_cast<const QObject *>(topLevel), platform::NotificationQueue::Main,
        [self](const platform::Notification &) {
            if (self && self->m_inLiveResize) {
                self->viewDidEndLiveResize();
            }
        });
}

bool TVKListTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_followedWindow && m_followedWindow) {
        switch (event->type()) {
        case QEvent::Resize:
            // Qt tells no start of a live resize: the first resize of a burst is one. The window
            // events end the burst once the size has stayed put. The snapshots wait for the next
            // turn, when the window's layout has given the table its new size.
            if (!m_inLiveResize && m_followedWindow->isVisible()) {
                m_inLiveResize = true;
                platform::Dispatch::mainAsync(this, [this] {
                    if (m_inLiveResize) {
                        viewWillStartLiveResize();
                    }
                });
            }
            break;
        case QEvent::Hide:
            // A hidden window's resize never ends (the window events drop its timer).
            if (m_inLiveResize) {
                viewDidEndLiveResize();
            }
            break;
        default:
            break;
        }
        // The base installed no filter on the window (which may be the table itself).
        return false;
    }
    return QTableView::eventFilter(watched, event);
}

void TVKListTableView::setItemDeleteIsAllowed(std::function<bool()> allowed)
{
    m_itemDeleteIsAllowed = std::move(allowed);
}

void TVKListTableView::setShowOrHideQuickLookPanel(std::function<void()> showOrHide)
{
    m_showOrHideQuickLookPanel = std::move(showOrHide);
}

namespace {

// The selection's row ranges, merged: ranges may overlap (a row selected again by a shift or
// control click), and a selection of 100,000 rows is one range, never an index per cell.
std::vector<std::pair<int, int>> selectedRowRanges(const QItemSelectionModel *selection)
{
    std::vector<std::pair<int, int>> ranges;
    if (!selection) {
        return ranges;
    }
    for (const QItemSelectionRange &range : selection->selection()) {
        ranges.emplace_back(range.top(), range.bottom());
    }
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto &[top, bottom] : ranges) {
        if (!merged.empty() && top <= merged.back().second + 1) {
            merged.back().second = std::max(merged.back().second, bottom);
        } else {
            merged.emplace_back(top, bottom);
        }
    }
    return merged;
}

// A sheet of paper with a folded corner, 32 by 32 points.
void drawDocument(QPainter &painter, const QRectF &sheet)
{
    const double fold = sheet.width() * 0.3;
    QPainterPath outline;
    outline.moveTo(sheet.topLeft());
    outline.lineTo(sheet.right() - fold, sheet.top());
    outline.lineTo(sheet.right(), sheet.top() + fold);
    outline.lineTo(sheet.bottomRight());
    outline.lineTo(sheet.bottomLeft());
    outline.closeSubpath();
    painter.setPen(QPen(QColor(120, 120, 120), 1));
    painter.setBrush(Qt::white);
    painter.drawPath(outline);
    QPainterPath corner;
    corner.moveTo(sheet.right() - fold, sheet.top());
    corner.lineTo(sheet.right() - fold, sheet.top() + fold);
    corner.lineTo(sheet.right(), sheet.top() + fold);
    painter.setBrush(QColor(225, 225, 225));
    painter.drawPath(corner);
    painter.setPen(QPen(QColor(190, 190, 190), 1));
    for (double y = sheet.top() + fold + 3; y < sheet.bottom() - 3; y += 3) {
        painter.drawLine(QPointF(sheet.left() + 3, y), QPointF(sheet.right() - 3, y));
    }
}

QImage documentImage(bool several, double devicePixelRatio)
{
    constexpr int kSide = 32;
    QImage image(QSize(kSide, kSide) * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (several) {
        drawDocument(painter, QRectF(9.5, 1.5, 20, 24));
        drawDocument(painter, QRectF(2.5, 6.5, 20, 24));
    } else {
        drawDocument(painter, QRectF(5.5, 1.5, 21, 29));
    }
    return image;
}

// Where the count badge sits on the documents image (points from its centre, y up).
constexpr double kBadgeXOffset = 5;
constexpr double kBadgeYOffset = -20;

} // namespace

int TVKListTableView::sizeHintForColumn(int column) const
{
    // Attribute columns measure the texts that their type plug-ins give.
    const auto *cells = qobject_cast<const TVKListCellsDelegate *>(itemDelegateForColumn(column));
    return (cells ? cells : m_delegate)->sizeToFitWidthOfColumn(model(), column, font());
}

qsizetype TVKListTableView::numberOfSelectedRows() const
{
    qsizetype count = 0;
    for (const auto &[top, bottom] : selectedRowRanges(selectionModel())) {
        count += bottom - top + 1;
    }
    return count;
}

QList<int> TVKListTableView::selectedRows() const
{
    QList<int> rows;
    for (const auto &[top, bottom] : selectedRowRanges(selectionModel())) {
        for (int row = top; row <= bottom; ++row) {
            rows.append(row);
        }
    }
    return rows;
}

QMimeData *TVKListTableView::mimeDataForSelectedRows() const
{
    const auto *dataSource = qobject_cast<const TVKListDataSource *>(model());
    return dataSource ? dataSource->mimeDataForRows(selectedRows()) : nullptr;
}

QImage TVKListTableView::dragImageForRows(qsizetype rowCount, double devicePixelRatio)
{
    if (rowCount == 1) {
        return documentImage(false, devicePixelRatio);
    }
    return QLMCountBadge()
        .wholeImageUsingImage(documentImage(true, devicePixelRatio), rowCount, kBadgeXOffset,
                              kBadgeYOffset, 0, 0)
        .toImage(devicePixelRatio);
}

void TVKListTableView::startDrag(Qt::DropActions supportedActions)
{
    std::unique_ptr<QMimeData> mimeData(mimeDataForSelectedRows());
    if (!mimeData || !(supportedActions & Qt::CopyAction)) {
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeData.release());
    const QImage image = dragImageForRows(numberOfSelectedRows(), devicePixelRatioF());
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setHotSpot(QPoint(int(image.width() / image.devicePixelRatio() / 2),
                            int(image.height() / image.devicePixelRatio() / 2)));
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

bool TVKListTableView::respondsToAction(const QString &action) const
{
    return action == kDelete || action == kListDelete || listAction(action);
}

void TVKListTableView::performAction(const QString &action)
{
    if (action == kDelete || action == kListDelete) {
        // Menu validation guards deletion; the keyboard observer decides what follows.
        post(kTVKListTableViewBackspaceOrDeleteKeyNotification);
        return;
    }
    const ListAction *entry = listAction(action);
    if (!entry) {
        return;
    }
    // The upper limits of Open and Show in Finder only disable their menu items; the actions
    // themselves need a selected row (Relocate File exactly one).
    const qsizetype count = numberOfSelectedRows();
    if (count >= entry->minimum && (action != kListRelocateFile || count == 1)) {
        post(entry->notification);
    }
}

bool TVKListTableView::validateAction(const QString &action, QAction *menuItem) const
{
    const qsizetype count = numberOfSelectedRows();
    if (action == kDelete || action == kListDelete) {
        return count >= 1 && m_itemDeleteIsAllowed && m_itemDeleteIsAllowed();
    }
    const ListAction *entry = listAction(action);
    if (!entry) {
        return true;
    }
    if (action == kListOpen && menuItem) {
        menuItem->setText(count <= kMaximumOpenWithoutAsking ? u"Open"_s : u"Open…"_s);
    }
    return count >= entry->minimum && count <= entry->maximum;
}

void TVKListTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space) {
        // Whatever the modifiers: Shift-Space too.
        if (m_showOrHideQuickLookPanel) {
            m_showOrHideQuickLookPanel();
        }
        event->accept();
        return;
    }
    // Command is Ctrl, Option is Alt, Control is Meta: with any of them held the key is the
    // base class's (Command-Backspace is not a deletion request).
    const bool commandOptionOrControl
        = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if ((event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete)
        && !commandOptionOrControl) {
        post(kTVKListTableViewBackspaceOrDeleteKeyNotification);
        event->accept();
        return;
    }
    // Return edits as F2 does (Qt's own binding); where there is nothing to edit it does what the
    // base class does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && event->modifiers() == Qt::NoModifier && state() != EditingState
        && currentIndex().isValid()) {
        if (edit(currentIndex(), EditKeyPressed, event)) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

void TVKListTableView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const int row = rowAt(event->position().toPoint().y());
    if (row < 0 || !model()) {
        event->accept();
        return;
    }
    if (QItemSelectionModel *selection = selectionModel()) {
        selection->setCurrentIndex(model()->index(row, 0), QItemSelectionModel::NoUpdate);
        selection->select(
            QItemSelection(model()->index(row, 0), model()->index(row, model()->columnCount() - 1)),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // A click on a selected row asks for an edit after the double-click interval: a double click
    // opens instead (its first click may have asked already, its second asks again on release).
    m_delayedEditCancelled = true;
    post(kTVKListTableViewRowDoubleClickedNotification);
    event->accept();
}

void TVKListTableView::mousePressEvent(QMouseEvent *event)
{
    m_delayedEditCancelled = false;
    QTableView::mousePressEvent(event);
}

bool TVKListTableView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // F2 and Return in a column that is not edited in place (a date, a size) edit the row's name.
    if (trigger == EditKeyPressed && index.isValid() && !(index.flags() & Qt::ItemIsEditable)
        && m_columns) {
        const int name = m_columns->indexOfIdentifier(TVKItemKeys::name);
        if (name < 0 || name == index.column() || isColumnHidden(name)) {
            return false;
        }
        const QModelIndex nameIndex = index.sibling(index.row(), name);
        if (!(nameIndex.flags() & Qt::ItemIsEditable)) {
            return false;
        }
        selectionModel()->setCurrentIndex(nameIndex, QItemSelectionModel::NoUpdate);
        return QTableView::edit(nameIndex, trigger, event);
    }
    // A click on one row of a selection of several selects that row alone (Qt does that on
    // release only when no edit began); only a click on the one selected row edits it.
    if (trigger == SelectedClicked && selectionHoldsSeveralRows()) {
        return false;
    }
    if (m_delayedEditCancelled) {
        if (trigger == SelectedClicked) {
            return false;
        }
        // Qt's timer of the delayed edit asks for every trigger, with no event.
        if (trigger == AllEditTriggers && !event) {
            m_delayedEditCancelled = false;
            return false;
        }
    }
    return QTableView::edit(index, trigger, event);
}

bool TVKListTableView::selectionHoldsSeveralRows() const
{
    if (!selectionModel()) {
        return false;
    }
    // Ranges, not selectedRows(): a selection of 100,000 rows is a handful of ranges.
    int row = -1;
    for (const QItemSelectionRange &range : selectionModel()->selection()) {
        if (range.height() > 1 || (row >= 0 && range.top() != row)) {
            return true;
        }
        row = range.top();
    }
    return false;
}

void TVKListTableView::commitEditing()
{
    const QList<TVKListCellEditor *> editors
        = viewport()->findChildren<TVKListCellEditor *>(QString(), Qt::FindDirectChildrenOnly);
    for (TVKListCellEditor *editor : editors) {
        // A closed editor is hidden until it is deleted.
        if (editor->isHidden()) {
            continue;
        }
        if (!editor->refusesToEndEditing()) {
            commitData(editor);
        }
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int TVKListTableView::rowForView(const QWidget *view) const
{
    const auto *editor = qobject_cast<const TVKListCellEditor *>(view);
    if (!editor || editor->parentWidget() != viewport() || !editor->index().isValid()
        || editor->index().model() != model()) {
        return -1;
    }
    return editor->index().row();
}

int TVKListTableView::columnForView(const QWidget *view) const
{
    return rowForView(view) < 0 ? -1
                                : qobject_cast<const TVKListCellEditor *>(view)->index().column();
}

void TVKListTableView::post(const QString &name)
{
    platform::NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(this));
}
