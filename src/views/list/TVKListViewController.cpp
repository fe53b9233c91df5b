/*
 * Builds and runs the item list of a library: the table, its data source, its columns, its menus
 * and the observers that link it to the rest of the window. Both constructors end in loadView,
 * which sets these up in a fixed order; the destructor takes them down by its own order. Rows are
 * read through an items provider, so the same list can show a library's filtered items or rows
 * supplied by the caller. Changes to columns and sort order made by the program are wrapped in a
 * ProgramChange, which sets the table's flags so that they don't pass as the user's.
 */
#include "views/list/TVKListViewController.h"

#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "services/TVKAppLevelQuickLookHelper.h"
#include "storage/AlertCustom.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListExtraDelegate.h"
#include "views/list/TVKListHeaderMenuDelegate.h"
#include "views/list/TVKListKeyboardNotificationObserver.h"
#include "views/list/TVKListMainSplitViewNotificationObserver.h"
#include "views/list/TVKListTableColumnLayout.h"
#include "views/list/TVKListTableHeaderView.h"
#include "views/list/TVKListTableMenuDelegate.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListTableViewEditingNotificationObserver.h"
#include "views/list/TVKListTableViewNotificationObserver.h"
#include "views/list/TVKListUndoNotificationObserver.h"

#include <QItemSelection>
#include <QScrollBar>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Attribute columns: as narrow as a short number, as wide as a long note; first as wide as a
// value of a few words (TVKListTableView::defaultWidthOfColumn).
constexpr int kAttributeColumnMinimumWidth = 40;
constexpr int kAttributeColumnMaximumWidth = 1500;

// Built-in columns other than the existence column.
constexpr int kColumnMinimumWidth = 40;
constexpr int kColumnMaximumWidth = 1500;
// The existence column holds one 16-point icon and its margins.
constexpr int kExistenceColumnWidth = 22;

// Sets both of the table's flags for the life of the object: the program's own change of
// columns or sort order, which the relay and the data source then do not report as the user's.
class ProgramChange
{
public:
    ProgramChange(TVKListTableView *table, bool layout, bool sort)
        : m_table(table), m_layout(layout), m_sort(sort)
    {
        // Sets no flag that was not asked for, so a change of layout alone leaves the reporting of
        // sort changes as it was.
        if (m_layout) {
            m_table->setColumnLayoutIsChangingNotBecauseOfUserAction(true);
        }
        if (m_sort) {
            m_table->setSortDescriptorsAreChangingNotBecauseOfUserAction(true);
        }
    }
    // Clears the flags instead of restoring earlier values, so two of these must not overlap on
    // one table: the inner one would end the outer one's protection early. That is why loadView
    // closes its block before it calls refreshTableColumnsWithRespectToCustomAttributes, which
    // makes its own.
    ~ProgramChange()
    {
        if (m_layout) {
            m_table->setColumnLayoutIsChangingNotBecauseOfUserAction(false);
        }
        if (m_sort) {
            m_table->setSortDescriptorsAreChangingNotBecauseOfUserAction(false);
        }
    }
    // A copy would clear the flags when it is destroyed, while the original change is still going
    // on.
    ProgramChange(const ProgramChange &) = delete;
    ProgramChange &operator=(const ProgramChange &) = delete;

private:
    // Not owned; the table must outlive this object, whose destructor still calls it.
    TVKListTableView *m_table;
    bool m_layout;
    bool m_sort;
};

} // namespace

// Gives the columns in their initial order, with the existence column first and hidden. That
// column has equal minimum and maximum widths, so it keeps its size, and it has no sort descriptor
// prototype. The table is needed just to measure default widths.
std::vector<TVKListTableColumn> TVKListViewController::builtInColumns(const TVKListTableView &table)
{
    struct BuiltIn
    {
        QString identifier;
        QString title;
        TVKSortComparison comparison;
    };
    // Names, file names, paths and extensions sort as the file manager orders names ("Item 9"
    // before "Item 10"); dates and sizes by value.
    const BuiltIn columns[] = {
        {TVKItemKeys::name, u"Name"_s, TVKSortComparison::LocalizedStandard},
        {TVKItemKeys::dateAdded, u"Date Added"_s, TVKSortComparison::Plain},
        {TVKItemKeys::lastResolvedFileContentModificationDate, u"Date Modified"_s,
         TVKSortComparison::Plain},
        {TVKItemKeys::lastResolvedFileCreationDate, u"Date Created"_s, TVKSortComparison::Plain},
        {TVKItemKeys::lastResolvedFileExtension, u"Type"_s, TVKSortComparison::LocalizedStandard},
        {TVKItemKeys::lastResolvedFileName, u"File Name"_s, TVKSortComparison::LocalizedStandard},
        {TVKItemKeys::lastResolvedFilePath, u"Path"_s, TVKSortComparison::LocalizedStandard},
        {TVKItemKeys::lastResolvedFileSize, u"Size"_s, TVKSortComparison::Plain},
    };
    // The existence column does not sort: a click on its header changes nothing.
    std::vector<TVKListTableColumn> result{{.identifier = TVKItemKeys::lastResolvedExistenceStatus,
                                            .title = QString(),
                                            .width = kExistenceColumnWidth,
                                            .minimumWidth = kExistenceColumnWidth,
                                            .maximumWidth = kExistenceColumnWidth,
                                            .hidden = true}};
    for (const BuiltIn &column : columns) {
        // Each as wide as its usual text, in the font and the locale in use.
        result.push_back({.identifier = column.identifier,
                          .title = column.title,
                          .width = table.defaultWidthOfColumn(column.identifier),
                          .minimumWidth = kColumnMinimumWidth,
                          .maximumWidth = kColumnMaximumWidth,
                          .hidden = false,
                          .sortDescriptorPrototype
                          = TVKSortDescriptor{column.identifier, true, column.comparison}});
    }
    return result;
}

// Wraps an items helper as the data source's provider. The helper is asked for again at each call,
// so a helper that comes later or goes away is noticed: without one there are no rows, no items
// and no row for an id.
TVKListDataSource::ItemsProvider TVKListViewController::shownItemsOf(
    const std::function<const TVKInnerLibraryItemsHelper *()> &helper)
{
    return {.count = [helper]() -> std::size_t {
                const TVKInnerLibraryItemsHelper *items = helper();
                return items ? items->filteredAndSortedItemsPossiblySearchFiltered().size() : 0;
            },
            .item = [helper](std::size_t row) -> const TVKItem * {
                // A row goes through two steps: the shown order gives an index, and the index
                // gives the item in the full set. With a shown order of 7, 2, 5, row 1 is the item
                // at index 2. The row is not checked here, so it must be below the count.
                const TVKInnerLibraryItemsHelper *items = helper();
                return items ? items->allItemsSet().itemAt(
                           items->filteredAndSortedItemsPossiblySearchFiltered()[row])
                             : nullptr;
            },
            .rowOfItemId = [helper](quint64 itemId) -> std::optional<std::size_t> {
                const TVKInnerLibraryItemsHelper *items = helper();
                return items ? items->shownIndexOfItemId(itemId) : std::nullopt;
            }};
}

TVKListViewController::TVKListViewController(QObject *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    // The provider captures this controller, which is sound because the destructor detaches the
    // data source from the table and deletes it.
    loadView(shownItemsOf([this]() -> const TVKInnerLibraryItemsHelper * {
        TVKInnerLibraryViewControllerInterface *inner = this->innerLibraryViewController();
        return inner ? inner->innerLibraryItemsHelper() : nullptr;
    }));
}

// For a list over rows of the caller's own. The library controller may still be given; it then
// serves for type names, attributes and the observers, not for the rows.
TVKListViewController::TVKListViewController(QObject *innerLibraryViewController,
                                             TVKListDataSource::ItemsProvider items)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    loadView(std::move(items));
}

// Builds the list once, from the constructors. The order matters: the data source needs the
// table's column set, the menus and observers need the finished table, and the attribute columns
// must exist before a saved layout is applied.
void TVKListViewController::loadView(TVKListDataSource::ItemsProvider items)
{
    auto *table = new TVKListTableView;
    // The table is made without a parent. Unless a window adopts and destroys it first, the
    // destructor deletes it.
    m_tableView = table;
    auto *dataSource = new TVKListDataSource(table->columns(), std::move(items), this);
    dataSource->setListViewController(this);
    dataSource->setTypeReplacement([this](const QString &extension) -> std::optional<QString> {
        auto *inner
            = qobject_cast<TVKInnerLibraryControllerInterface *>(m_innerLibraryViewController);
        // The types helper is fetched at each lookup. A null string means that there is no
        // replacement, while an empty string that is not null would be passed on as one.
        TVKInnerLibraryTypesHelper *types = inner ? inner->innerLibraryTypesHelper() : nullptr;
        const QString replacement
            = types ? types->replacementForExtensionString(extension) : QString();
        return replacement.isNull() ? std::nullopt : std::optional<QString>(replacement);
    });
    m_dataSource = dataSource;
    table->setModel(dataSource);
    table->setShowOrHideQuickLookPanel(
        [] { TVKAppLevelQuickLookHelper::sharedInstance()->showOrHideQuickLookPanel(); });
    table->setItemDeleteIsAllowed([this] {
        TVKInnerLibraryViewControllerInterface *inner = innerLibraryViewController();
        // Without a library controller deletion is refused.
        return inner && inner->itemDeleteIsAllowedFromCurrentlySelectedSidebarItem();
    });
    {
        // Appending columns changes layout and sort state, so both flags are set. The braces end
        // the change before the attribute columns are added.
        const ProgramChange change(table, true, true);
        for (const TVKListTableColumn &column : builtInColumns(*table)) {
            table->columns()->appendColumn(column);
        }
    }

    // Every attribute column exists before the library applies its first layout.
    refreshTableColumnsWithRespectToCustomAttributes();

    if (TVKListExtraDelegate *extra = table->listExtraDelegate()) {
        extra->setListViewController(this);
    }

    // The header menu and the rows' contextual menu, rebuilt each time they open.
    m_listHeaderMenuDelegate = new TVKListHeaderMenuDelegate(table, this, this);
    m_listHeaderMenuDelegate->attachToTableView();
    m_listTableMenuDelegate = new TVKListTableMenuDelegate(table, this);
    m_listTableMenuDelegate->attachToTableView();

    // The list's observers, each with this controller, in this order: the main split view
    // observer (only in a library window: a list over rows of the caller's own has no split
    // view), the keyboard observer, the relay, the table editing observer and the undo observer.
    if (TVKInnerLibraryViewControllerInterface *inner = innerLibraryViewController();
        inner && inner->view()) {
        // Made only if the library controller already has its view at this point.
        m_listMainSplitViewNotificationObserver
            = std::make_unique<TVKListMainSplitViewNotificationObserver>(this);
    }
    m_listKeyboardNotificationObserver
        = std::make_unique<TVKListKeyboardNotificationObserver>(this);
    m_listTableViewNotificationObserver
        = std::make_unique<TVKListTableViewNotificationObserver>(this);
    m_listTableViewEditingNotificationObserver
        = std::make_unique<TVKListTableViewEditingNotificationObserver>(this);
    m_listUndoNotificationObserver = std::make_unique<TVKListUndoNotificationObserver>(this);

    // A sort in the background keeps the old rows on show; the header tells that it runs.
    if (m_innerLibraryViewController) {
        // Registered for this library's controller as sender, so that work in another library does
        // not touch this header.
        m_listWorkObservation = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKInnerLibraryItemsHelperListWorkDidChangeNotification,
            static_cast<const QObject *>(m_innerLibraryViewController.data()),
            platform::NotificationQueue::Main, [this](const platform::Notification &notification) {
                if (m_tableView) {
                    // A notification without the "sorts" entry gives an invalid value, which reads
                    // as false and so turns the display off.
                    m_tableView->listHeaderView()->setShowsWorkUnderWay(
                        notification.userInfo.value(u"sorts"_s).toBool());
                }
            });
    }
}

TVKListViewController::~TVKListViewController()
{
    // Model and delegate go first, so that nothing the table draws or asks while it goes reaches
    // a half-destroyed list; then the observers end their registrations; then the table.
    if (TVKListTableView *table = m_tableView.data()) {
        table->setModel(nullptr);
        table->setItemDelegate(nullptr);
    }
    // Ends the callback that captures this controller before the table it updates is deleted.
    m_listWorkObservation.reset();
    m_listUndoNotificationObserver.reset();
    m_listTableViewEditingNotificationObserver.reset();
    m_listTableViewNotificationObserver.reset();
    m_listKeyboardNotificationObserver.reset();
    m_listMainSplitViewNotificationObserver.reset();
    // The two menu delegates work on the table, so they go before it. The data source goes last,
    // after the table that showed it. A pointer that is already null is harmless here, since
    // deleting null does nothing.
    delete m_listHeaderMenuDelegate.data();
    delete m_listTableMenuDelegate.data();
    delete m_tableView.data();
    delete m_dataSource.data();
}

QWidget *TVKListViewController::view() const
{
    return m_tableView.data();
}

QTableView *TVKListViewController::tableView() const
{
    return m_tableView.data();
}

// Null when the controller is gone or was given as an object that does not implement the
// interface. Callers have to check the result each time.
TVKInnerLibraryViewControllerInterface *TVKListViewController::innerLibraryViewController() const
{
    return qobject_cast<TVKInnerLibraryViewControllerInterface *>(
        m_innerLibraryViewController.data());
}

quint64 TVKListViewController::numberOfRowsInTableView() const
{
    return m_dataSource ? quint64(m_dataSource->rowCount()) : 0;
}

QList<quint64> TVKListViewController::selectedTableViewRowIndexes() const
{
    QList<quint64> rows;
    if (!m_tableView) {
        return rows;
    }
    const QList<int> selected = m_tableView->selectedRows();
    // Sized first and then filled, as the copy converts each int to quint64 in place.
    rows.resize(selected.size());
    std::copy(selected.cbegin(), selected.cend(), rows.begin());
    return rows;
}

// Both ends of a range belong to it, the same form that selectTableViewRowRanges takes: rows 3, 4
// and 7 are the pairs (3, 4) and (7, 7).
std::vector<std::pair<quint64, quint64>> TVKListViewController::selectedTableViewRowRanges() const
{
    std::vector<std::pair<quint64, quint64>> ranges;
    if (m_tableView) {
        for (const auto &[first, last] : m_tableView->selectedRowRanges()) {
            ranges.emplace_back(quint64(first), quint64(last));
        }
    }
    return ranges;
}

quint64 TVKListViewController::numberOfSelectedTableViewRows() const
{
    return m_tableView ? quint64(m_tableView->numberOfSelectedRows()) : 0;
}

// Accepts rows in any order, with duplicates and with rows that no longer exist. With 100 rows,
// the input 7, 3, 4, 3, 200 loses 200, is sorted and made unique to 3, 4, 7, and is then selected
// as the runs 3 to 4 and 7.
void TVKListViewController::selectTableViewRowIndexes(const QList<quint64> &rowIndexes)
{
    if (!m_tableView || !m_dataSource || !m_tableView->selectionModel()) {
        return;
    }
    const quint64 rowCount = numberOfRowsInTableView();
    QList<quint64> rows;
    rows.reserve(rowIndexes.size());
    for (quint64 row : rowIndexes) {
        if (row < rowCount) {
            rows.append(row);
        }
    }
    // Sorting must come before unique, which removes only neighbouring duplicates, and the runs
    // are built from ascending rows.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    // One range per run of consecutive rows: selecting 100,000 rows is one range.
    selectTableViewRowRanges(runsOfRows(rows));
}

// Replaces the selection by the given ranges, which must be in ascending order. An empty list
// clears the selection.
void TVKListViewController::selectTableViewRowRanges(
    const std::vector<std::pair<quint64, quint64>> &ranges)
{
    if (!m_tableView || !m_dataSource || !m_tableView->selectionModel()) {
        return;
    }
    const quint64 rowCount = numberOfRowsInTableView();
    QItemSelection selection;
    const int lastColumn = m_dataSource->columnCount() - 1;
    for (const auto &[first, last] : ranges) {
        // Stops at the first range that begins past the end, as later ones in ascending order do
        // too. With 10 rows, (8, 20) is cut to rows 8 to 9 and (12, 15) ends the loop. A table
        // without columns selects nothing, since it has no cell to name.
        if (first >= rowCount || lastColumn < 0) {
            break;
        }
        selection.append(QItemSelectionRange(
            m_dataSource->index(int(first), 0),
            m_dataSource->index(int(std::min(last, rowCount - 1)), lastColumn)));
    }
    // One call for all the ranges, so the selection changes in one step and the relay does not
    // announce each range separately.
    m_tableView->selectionModel()->select(
        selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

QList<TVKSortDescriptor> TVKListViewController::sortDescriptors() const
{
    return m_tableView ? m_tableView->columns()->sortDescriptors() : QList<TVKSortDescriptor>();
}

// Applies a stored layout. The attribute columns have to be there already, which is why loadView
// adds them during construction.
void TVKListViewController::setTableColumnLayoutWithPropertyListRepresentation(
    const QVariant &layout)
{
    if (!m_tableView) {
        return;
    }
    // The layout drops sort keys of columns that no longer sort: that too is the program's.
    const ProgramChange change(m_tableView, true, true);
    TVKListTableColumnLayout::setTableColumnLayoutWithPropertyListRepresentation(
        *m_tableView->columns(), layout);
}

void TVKListViewController::setSortDescriptorsWithPropertyListRepresentation(
    const QVariant &sortOrder)
{
    if (!m_tableView) {
        return;
    }
    TVKListTableColumnSet &columns = *m_tableView->columns();
    // The stored order is turned into descriptors before the flag is set, because reading it
    // changes nothing yet. The layout flag stays clear, as no column moves or changes width here.
    const QList<TVKSortDescriptor> sortDescriptors
        = TVKListTableColumnLayout::sortDescriptorsWithPropertyListRepresentation(columns,
                                                                                  sortOrder);
    const ProgramChange change(m_tableView, false, true);
    columns.setSortDescriptors(sortDescriptors);
}

// Without a table the result is an empty list, not an invalid value.
QVariant TVKListViewController::propertyListRepresentationOfTableColumnLayout() const
{
    return m_tableView ? TVKListTableColumnLayout::propertyListRepresentationOfTableColumnLayout(
               *m_tableView->columns())
                       : QVariantList();
}

QVariant TVKListViewController::propertyListRepresentationOfSortDescriptors() const
{
    return TVKListTableColumnLayout::propertyListRepresentationOfSortDescriptors(sortDescriptors());
}

void TVKListViewController::reloadTableView()
{
    if (m_dataSource) {
        m_dataSource->reloadTableView();
    }
}

// Used where the values of items changed but the selection should stay, as after an undo or redo.
void TVKListViewController::reloadTableViewPreservingSelection()
{
    if (m_dataSource) {
        m_dataSource->reloadTableViewPreservingSelection();
    }
}

// Goes to the left edge as well. When a scroll bar's value changes, the tracking area owner also
// checks the pointer against the Type column again.
void TVKListViewController::scrollTableViewToTop()
{
    if (m_tableView) {
        m_tableView->verticalScrollBar()->setValue(0);
        m_tableView->horizontalScrollBar()->setValue(0);
    }
}

void TVKListViewController::showIfHiddenExistenceStatusColumn()
{
    if (!m_tableView) {
        return;
    }
    TVKListTableColumnSet &columns = *m_tableView->columns();
    const int column = columns.indexOfIdentifier(TVKItemKeys::lastResolvedExistenceStatus);
    // A column already on show is left where it is, so a position that the user chose for it is
    // not undone.
    if (column < 0 || !columns.isHidden(column)) {
        return;
    }
    const ProgramChange change(m_tableView, true, false);
    // In front of the first column, shown or hidden, so that it stays first when the user shows
    // a column that is hidden now.
    columns.moveColumn(column, 0);
    // The index still names the same column after the move, because it is a logical index and not
    // the position on screen.
    columns.setHidden(column, false);
}

// The counterpart of showIfHiddenExistenceStatusColumn. The column is hidden and not removed, so
// it can be shown again with the same index.
void TVKListViewController::hideIfShownExistenceStatusColumn()
{
    if (!m_tableView) {
        return;
    }
    TVKListTableColumnSet &columns = *m_tableView->columns();
    const int column = columns.indexOfIdentifier(TVKItemKeys::lastResolvedExistenceStatus);
    if (column < 0 || columns.isHidden(column)) {
        return;
    }
    const ProgramChange change(m_tableView, true, false);
    columns.setHidden(column, true);
}

// Brings the attribute columns in line with the library's attributes: columns of attributes that
// are gone are removed, known ones are renamed and new ones are added hidden. The built-in columns
// are left alone.
void TVKListViewController::refreshTableColumnsWithRespectToCustomAttributes()
{
    if (!m_tableView) {
        return;
    }
    QList<QUuid> uuids;
    QStringList types;
    QStringList names;
    platform::Error error;
    // The attributes are read before any column is touched. If that fails, the columns stay as
    // they were and the user is told, so an unreadable file does not look like a library without
    // attributes.
    if (!TVKInnerLibraryAttributesFileWeakHelper(m_innerLibraryViewController.data())
             .attributeUuids(&uuids, &types, &names, &error)) {
        QLM_ERROR(u"Unable to obtain attributes. Error: "_s + error.description());
        showAttributesReadFailure(error);
        return;
    }

    const ProgramChange change(m_tableView, true, true);
    TVKListTableColumnSet &columns = *m_tableView->columns();
    QStringList uuidStrings;
    uuidStrings.reserve(uuids.size());
    // Identifiers are compared as text below, so each UUID is first brought into the one canonical
    // spelling that the columns use.
    for (const QUuid &uuid : std::as_const(uuids)) {
        uuidStrings.append(QLMUuid::canonicalString(uuid));
    }
    const QSet<QString> current(uuidStrings.begin(), uuidStrings.end());
    // The built-in identifiers never parse as UUIDs.
    for (int column = columns.count() - 1; column >= 0; --column) {
        // Runs from the last column to the first, because a removal shifts the columns after it.
        // If 5 and 6 both have to go, removing 6 first leaves 5 in its place; the other way round,
        // the old 6 would be skipped.
        const QString identifier = columns.identifier(column);
        if (QLMUuid::isUuidString(identifier) && !current.contains(identifier)) {
            columns.removeColumn(column);
        }
    }

    const TVKAppLevelTypeHelper *registry = TVKAppLevelTypeHelper::sharedInstance();
    std::vector<TVKListTableColumn> added;
    // The three lists run in parallel: entry i of the identifiers, types and names describes one
    // attribute.
    for (qsizetype i = 0; i < uuidStrings.size(); ++i) {
        const QString &identifier = uuidStrings.at(i);
        const int existing = columns.indexOfIdentifier(identifier);
        // A known column gets its new title and nothing else, so its width, place, visibility and
        // sorting survive the refresh.
        if (existing >= 0) {
            columns.setTitle(existing, names.at(i));
            continue;
        }
        TVKSortComparison comparison = TVKSortComparison::Plain;
        // A missing type plug-in does not cost the attribute its column: it gets the plain
        // comparison and a warning is logged.
        if (registry && registry->typeIsAvailable(types.at(i))) {
            comparison = registry->tableColumnSortingSelectorForType(types.at(i));
        } else {
            QLM_WARNING(u"Type plugin for type '%1' is not available. Using default compare: "
                        u"selector."_s.arg(types.at(i)));
        }
        // New columns start hidden, so a new attribute does not change what the user sees. Their
        // cells are given the table's extra delegate.
        added.push_back({.identifier = identifier,
                         .title = names.at(i),
                         .width = m_tableView->defaultWidthOfColumn(identifier),
                         .minimumWidth = kAttributeColumnMinimumWidth,
                         .maximumWidth = kAttributeColumnMaximumWidth,
                         .hidden = true,
                         .sortDescriptorPrototype = TVKSortDescriptor{identifier, true, comparison},
                         .delegate = m_tableView->listExtraDelegate()});
    }
    // Appended after the loop, in the order in which the attributes were read.
    for (const TVKListTableColumn &column : added) {
        columns.appendColumn(column);
    }
    // A type whose plug-in was missing is looked up again with the new attributes.
    if (TVKListExtraDelegate *extra = m_tableView->listExtraDelegate()) {
        extra->forgetUnavailableTypes();
    }
}

// Posts with this controller as sender, so that a receiver can tell which list asks. Nothing is
// deleted here.
void TVKListViewController::postRequestingItemDeletionNotification()
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKListViewControllerRequestingItemDeletionNotification, this);
}

// The alert is modal, so the refresh returns after the user has dismissed it. This can happen
// during construction, since loadView runs the refresh. Without a library controller the library's
// name is empty.
void TVKListViewController::showAttributesReadFailure(const platform::Error &error)
{
    const TVKInnerLibraryViewControllerInterface *inner = innerLibraryViewController();
    AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
        inner ? inner->libraryName() : QString(), error, ErrorCustom::Access::Read,
        u"The list shows no columns of custom attributes; Tamsel keeps the file as it is."_s));
}
