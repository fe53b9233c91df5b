// TVKListTableView: the list's table, its header and columns, the selection, the list's actions
// and the editing of cells. Fast drawing during a live resize is in
// TVKListTableViewFastDrawing.cpp, the drag and its image in TVKListTableViewDragImage.cpp.

#include "views/list/TVKListTableView.h"

#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/WindowEvents.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListDelegate.h"
#include "views/list/TVKListExtraDelegate.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableHeaderView.h"
#include "views/list/TVKListTableViewTrackingAreaOwner.h"
#include "views/list/TVKListWidestTextSearch.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <limits>
#include <numeric>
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
    connect(horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this,
            &TVKListTableView::sizeColumnToFit);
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
    // Tab leaves the list, as it leaves the desktop's other lists: Qt's table walks its cells
    // with it, so that the focus never reached the right pane by the keyboard. An edited cell's
    // Tab still goes on to the next value (the delegate's editor ends with EditNextItem).
    setTabKeyNavigation(false);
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

void TVKListTableView::setSelectionModel(QItemSelectionModel *selectionModel)
{
    QTableView::setSelectionModel(selectionModel);
    // After the selection model's own handling of the reset, which clears the current index.
    disconnect(m_modelReset);
    m_currentCell = {};
    if (selectionModel && selectionModel->model()) {
        m_modelReset = connect(selectionModel->model(), &QAbstractItemModel::modelReset, this,
                               &TVKListTableView::restoreCurrentCell);
    }
    // The header shows no selection (its sections are not highlighted), yet to paint a section
    // Qt's header asks its selection model whether the columns beside it are selected whole,
    // which walks every row once all are selected: a million calls of flags() per column after
    // Ctrl+A. It is given a selection of its own, which stays empty.
    if (m_header && selectionModel) {
        delete m_headerSelection.data();
        m_headerSelection = new QItemSelectionModel(selectionModel->model(), m_header);
        m_header->setSelectionModel(m_headerSelection);
    }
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

} // namespace

const TVKListCellsDelegate *TVKListTableView::cellsDelegateForColumn(int column) const
{
    // Attribute columns measure the texts that their type plug-ins give.
    const auto *cells = qobject_cast<const TVKListCellsDelegate *>(itemDelegateForColumn(column));
    return cells ? cells : m_delegate;
}

QStyleOptionViewItem TVKListTableView::cellOption() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return option;
}

int TVKListTableView::sizeHintForColumn(int column) const
{
    return cellsDelegateForColumn(column)->sizeToFitWidthOfColumn(model(), column, cellOption());
}

void TVKListTableView::sizeColumnToFit(int column)
{
    if (column >= 0 && column < m_columns->count()) {
        beginSizeToFit(m_columns->identifier(column));
    }
}

void TVKListTableView::beginSizeToFit(const QString &identifier)
{
    if (TVKListWidestTextSearch *previous = m_sizeToFitSearches.take(identifier)) {
        // It may be the one telling that it must begin again.
        previous->disconnect(this);
        previous->deleteLater();
    }
    const int column = m_columns->indexOfIdentifier(identifier);
    if (column < 0 || !model()) {
        return;
    }
    auto *search = new TVKListWidestTextSearch(model(), column, cellsDelegateForColumn(column),
                                               font(), this);
    m_sizeToFitSearches.insert(identifier, search);
    // Once the change is done: a column that goes, or moves, has another index afterwards.
    connect(search, &TVKListWidestTextSearch::invalidated, this, [this, identifier] {
        platform::Dispatch::mainAsync(this, [this, identifier] { beginSizeToFit(identifier); });
    });
    connect(search, &TVKListWidestTextSearch::finished, this,
            [this, identifier, search](const TVKListWidestTextSearch::Result &result) {
                m_sizeToFitSearches.remove(identifier);
                search->deleteLater();
                const int fitted = m_columns->indexOfIdentifier(identifier);
                if (fitted < 0) {
                    return;
                }
                m_columns->setWidth(fitted,
                                    cellsDelegateForColumn(fitted)->sizeToFitWidthForWidestText(
                                        cellOption(), result.text));
                emit columnDidSizeToFit(fitted);
            });
    search->start();
}

int TVKListTableView::defaultWidthOfColumn(const QString &identifier) const
{
    if (const auto found = m_defaultWidths.constFind(identifier); found != m_defaultWidths.cend()) {
        return *found;
    }
    const TVKListCellsDelegate *cells = QLMUuid::isUuidString(identifier)
        ? static_cast<const TVKListCellsDelegate *>(m_extraDelegate)
        : m_delegate;
    const int width
        = cells->widthForText(cellOption(), cells->usualTextOfColumn(identifier, font()));
    m_defaultWidths.insert(identifier, width);
    return width;
}

void TVKListTableView::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::StyleChange:
        m_defaultWidths.clear();
        break;
    default:
        break;
    }
    QTableView::changeEvent(event);
}

std::vector<std::pair<int, int>> TVKListTableView::selectedRowRanges() const
{
    return ::selectedRowRanges(selectionModel());
}

qsizetype TVKListTableView::numberOfSelectedRows() const
{
    qsizetype count = 0;
    for (const auto &[top, bottom] : selectedRowRanges()) {
        count += bottom - top + 1;
    }
    return count;
}

QList<int> TVKListTableView::selectedRows() const
{
    const std::vector<std::pair<int, int>> ranges = selectedRowRanges();
    qsizetype count = 0;
    for (const auto &[top, bottom] : ranges) {
        count += bottom - top + 1;
    }
    QList<int> rows(count);
    int *row = rows.data();
    for (const auto &[top, bottom] : ranges) {
        std::iota(row, row + (bottom - top + 1), top);
        row += bottom - top + 1;
    }
    return rows;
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

QModelIndex TVKListTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    if (action != MoveHome && action != MoveEnd) {
        return QTableView::moveCursor(action, modifiers);
    }
    // Qt's Home and End go along the current row's cells, which changes nothing to see while rows
    // are selected whole. The column stays, so that F2 edits what it edited before.
    const int rows = model() ? model()->rowCount(rootIndex()) : 0;
    const QModelIndex current = currentIndex();
    const int column = current.isValid() && !isColumnHidden(current.column()) ? current.column()
                                                                              : firstShownColumn();
    if (rows == 0 || column < 0) {
        return {};
    }
    return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
}

int TVKListTableView::firstShownColumn() const
{
    const QHeaderView *header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        if (const int logical = header->logicalIndex(visual); !isColumnHidden(logical)) {
            return logical;
        }
    }
    return -1;
}

void TVKListTableView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    m_currentCell = {};
    if (current.isValid()) {
        const QVariant itemId = current.data(TVKListDataSource::kItemIdRole);
        m_currentCell = {itemId.isValid() ? std::optional(itemId.toULongLong()) : std::nullopt,
                         current.row(), current.column()};
    }
}

void TVKListTableView::restoreCurrentCell()
{
    const auto *dataSource = qobject_cast<const TVKListDataSource *>(model());
    // Without rows nothing is current, and the item is looked for again when rows come back (a
    // filter that left nothing, cleared).
    if (!dataSource || !selectionModel() || dataSource->rowCount() == 0) {
        return;
    }
    const CurrentCell was = std::exchange(m_currentCell, {});
    if (!was.itemId || was.column < 0 || was.column >= dataSource->columnCount()) {
        return;
    }
    int row = dataSource->rowOfItemId(*was.itemId, was.row);
    // Deleted or filtered out: the row that took its place, the last one when it stood below.
    if (row < 0) {
        row = std::min(was.row, dataSource->rowCount() - 1);
    }
    // The selection is the caller's to put back; only the current cell moves.
    selectionModel()->setCurrentIndex(dataSource->index(row, was.column),
                                      QItemSelectionModel::NoUpdate);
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
