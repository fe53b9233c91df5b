/*
 * Serves the library's shown items to the list view as table cells, and their ids as drag data.
 * Two counts are kept apart: m_rowCount is what the views were told, shownCount() is what the
 * library has now, and the reload methods bring the first in line with the second. Column changes
 * rebuild the per-column caches that cellValue, data and flags look up by column index. A sort
 * change by the user goes out as a notification.
 */
#include "views/list/TVKListDataSource.h"

#include "companion/QLMUuid.h"
#include "companion/TVKItemKeys.h"
#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "storage/items/TVKItem.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QHeaderView>
#include <QMimeData>

#include <algorithm>

TVKListDataSource::TVKListDataSource(TVKListTableColumnSet *columns, ItemsProvider items,
                                     QObject *parent)
    : TVKListColumnsModel(columns, parent), m_items(std::move(items))
{
    // Qt runs slots in the order they were connected. Connecting here, before a view can attach,
    // means the caches fit the new columns by the time a view hears of them and asks for cells.
    connect(this, &QAbstractItemModel::columnsInserted, this,
            &TVKListDataSource::resolveColumnKeys);
    connect(this, &QAbstractItemModel::columnsRemoved, this, &TVKListDataSource::resolveColumnKeys);
    connect(columns, &TVKListTableColumnSet::sortDescriptorsDidChange, this,
            &TVKListDataSource::sortDescriptorsDidChange);
    // Columns already in the set send no signal to this new model, so the first resolve is done by
    // hand.
    resolveColumnKeys();
    // No view is attached yet, so the count can be set without begin and end calls.
    m_rowCount = int(shownCount());
}

TVKListDataSource::~TVKListDataSource() = default;

void TVKListDataSource::setListViewController(QObject *listViewController)
{
    m_listViewController = listViewController;
}

void TVKListDataSource::setTypeReplacement(TypeReplacement replacement)
{
    m_typeReplacement = std::move(replacement);
}

void TVKListDataSource::setShowsRawExtensions(std::function<bool()> showsRawExtensions)
{
    m_showsRawExtensions = std::move(showsRawExtensions);
}

int TVKListDataSource::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

QVariant TVKListDataSource::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    switch (role) {
    case kCellValueRole:
        return cellValue(index.row(), index.column());
    case kItemIdRole: {
        const TVKItem *item = itemAtRow(index.row());
        return item ? QVariant(item->itemId()) : QVariant();
    }
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole: {
        // The existence column shows an icon (its delegate draws it), never the flag's text.
        if (index.column() == m_existenceColumn) {
            return {};
        }
        const QVariant value = cellValue(index.row(), index.column());
        // Editing gets the raw extension; only the display and the tooltip go on to the
        // replacement. If the callback maps "pdf" to "Documents", the cell shows "Documents" while
        // EditRole still gives "pdf".
        if (index.column() != m_typeColumn || role == Qt::EditRole) {
            return value;
        }
        const QString extension = value.toString();
        if (m_typeReplacement && !(m_showsRawExtensions && m_showsRawExtensions())) {
            if (const std::optional<QString> replacement = m_typeReplacement(extension)) {
                return *replacement;
            }
        }
        return value;
    }
    default:
        return {};
    }
}

Qt::ItemFlags TVKListDataSource::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled
        | Qt::ItemNeverHasChildren;
    if (index.column() < int(m_editableColumns.size()) && m_editableColumns[index.column()]) {
        flags |= Qt::ItemIsEditable;
    }
    return flags;
}

QVariant TVKListDataSource::cellValue(int row, int column) const
{
    const TVKItem *item = itemAtRow(row);
    if (!item || column < 0 || column >= int(m_columnKeys.size())) {
        return {};
    }
    return item->valueForResolvedKey(m_columnKeys[column]);
}

const TVKItem *TVKListDataSource::itemAtRow(int row) const
{
    if (!m_items.item) {
        return nullptr;
    }
    // The cast below turns a negative row into a huge unsigned number, which the bound check would
    // refuse as well.
    QLM_ASSERT(row >= 0, QStringLiteral("nonnegative row expected"));
    // The library replaces its shown items before it reloads: a view that draws in between asks
    // for rows of the old count.
    if (std::size_t(row) >= shownCount()) {
        QLM_ERROR(QStringLiteral("WARNING: Out of bounds. Should never occur."));
        return nullptr;
    }
    return m_items.item(std::size_t(row));
}

int TVKListDataSource::rowOfItemId(quint64 itemId, int likelyRow) const
{
    if (!m_items.item) {
        return -1;
    }
    const int count = int(shownCount());
    // Reads the provider directly, without the bound check of itemAtRow, so callers must keep the
    // row between 0 and count - 1.
    const auto showsIt = [this, itemId](int row) {
        const TVKItem *item = m_items.item(std::size_t(row));
        return item && item->itemId() == itemId;
    };
    // A reload that kept the order (an import adds rows at the end) finds it at once.
    if (likelyRow >= 0 && likelyRow < count && showsIt(likelyRow)) {
        return likelyRow;
    }
    // When the provider has a lookup its answer is final: no row, or a row at or past the count,
    // gives -1 without the scan below.
    if (m_items.rowOfItemId) {
        const std::optional<std::size_t> row = m_items.rowOfItemId(itemId);
        return row && *row < std::size_t(count) ? int(*row) : -1;
    }
    for (int row = 0; row < count; ++row) {
        if (showsIt(row)) {
            return row;
        }
    }
    return -1;
}

void TVKListDataSource::reloadTableView()
{
    // A reset makes attached views drop their selection and open editors;
    // reloadTableViewPreservingSelection avoids that.
    beginResetModel();
    m_rowCount = int(shownCount());
    endResetModel();
}

void TVKListDataSource::reloadCellsOfColumn(int column, int firstRow, int lastRow)
{
    // With 10 rows, a request for -2 to 20 becomes 0 to 9. One for 12 to 15 becomes 12 to 9, an
    // empty range that is dropped below, as is any request on an empty table.
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, m_rowCount - 1);
    if (column < 0 || column >= columnCount() || firstRow > lastRow) {
        return;
    }
    emit dataChanged(index(firstRow, column), index(lastRow, column),
                     {Qt::DisplayRole, Qt::ToolTipRole});
}

// The selection is kept by row number, not by item: if the order changed, a selected row 3 stays
// selected with whatever item it now shows. Selected rows past the new end are lost.
void TVKListDataSource::reloadTableViewPreservingSelection()
{
    const int count = int(shownCount());
    // Growing from 5 to 8 rows announces rows 5 to 7 as inserted; shrinking from 8 to 5 announces
    // the same rows as removed. The count has to change between the begin and end calls, as Qt's
    // views rely on both states.
    if (count > m_rowCount) {
        beginInsertRows({}, m_rowCount, count - 1);
        m_rowCount = count;
        endInsertRows();
    } else if (count < m_rowCount) {
        beginRemoveRows({}, count, m_rowCount - 1);
        m_rowCount = count;
        endRemoveRows();
    }
    // Any kept row may show another item now, so the whole table is announced. An empty table has
    // no corner cells to name.
    if (m_rowCount > 0 && columnCount() > 0) {
        emit dataChanged(index(0, 0), index(m_rowCount - 1, columnCount() - 1));
    }
}

QStringList TVKListDataSource::mimeTypes() const
{
    return {kTVKMainTableViewDraggingPasteboardType};
}

Qt::DropActions TVKListDataSource::supportedDragActions() const
{
    return Qt::CopyAction;
}

QMimeData *TVKListDataSource::mimeData(const QModelIndexList &indexes) const
{
    QList<int> rows;
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes) {
        // A selected row arrives as one index per column; mimeDataForRows removes the repeats.
        rows.append(index.row());
    }
    return mimeDataForRows(std::move(rows));
}

QMimeData *TVKListDataSource::mimeDataForRows(QList<int> rows) const
{
    // std::unique drops only neighbouring repeats, so the sort must come first: 4, 1, 4 becomes 1,
    // 4, 4 and then 1, 4.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<quint64> itemIds;
    itemIds.reserve(rows.size());
    for (int row : std::as_const(rows)) {
        if (row < 0) {
            continue;
        }
        if (const TVKItem *item = itemAtRow(row)) {
            itemIds.push_back(item->itemId());
        }
    }
    if (itemIds.empty()) {
        // Qt's views start no drag when they get null.
        return nullptr;
    }
    platform::Error error;
    const QByteArray archive = platform::KeyedArchive::archivedDataWithUnsignedIntegers(
        itemIds, platform::KeyedArchive::Collection::Array, &error);
    if (archive.isEmpty()) {
        QLM_ERROR(error.message);
        return nullptr;
    }
    // Ownership passes to the caller.
    auto *mimeData = new QMimeData;
    mimeData->setData(kTVKMainTableViewDraggingPasteboardType, archive);
    return mimeData;
}

void TVKListDataSource::sortDescriptorsDidChange()
{
    const auto *table
        = columns() ? qobject_cast<TVKListTableView *>(columns()->tableView()) : nullptr;
    QLM_ASSERT(table, QStringLiteral("invalid class"));
    // The sorted column's header draws differently.
    table->horizontalHeader()->viewport()->update();
    // The library sorts its items itself and stores the order when told; the changes the program
    // makes are not the user's and are not stored.
    if (!table->sortDescriptorsAreChangingNotBecauseOfUserAction()) {
        // The table's flag is read while the set is still emitting its signal, so code that
        // changes the sort order itself must set the flag before the change and clear it only
        // afterwards.
        platform::NotificationCenter::defaultCenter()->post(
            kTVKListTableViewSortDescriptorsChangedByUserNotification, m_listViewController.data());
    }
}

std::size_t TVKListDataSource::shownCount() const
{
    return m_items.count ? m_items.count() : 0;
}

void TVKListDataSource::resolveColumnKeys()
{
    // Everything is rebuilt because a change shifts the columns after it: once column 1 is
    // removed, the former column 2 answers to index 1.
    m_columnKeys.clear();
    m_editableColumns.clear();
    // No valid column equals -1, so data() skips the special cases when the set lacks these
    // columns.
    m_typeColumn = -1;
    m_existenceColumn = -1;
    if (!columns()) {
        return;
    }
    m_columnKeys.reserve(columns()->count());
    m_editableColumns.reserve(columns()->count());
    for (int column = 0; column < columns()->count(); ++column) {
        const QString identifier = columns()->identifier(column);
        m_columnKeys.push_back(TVKItem::resolveKey(identifier));
        m_editableColumns.push_back(identifier == TVKItemKeys::name
                                    || QLMUuid::isUuidString(identifier));
        if (identifier == TVKItemKeys::lastResolvedFileExtension) {
            m_typeColumn = column;
        } else if (identifier == TVKItemKeys::lastResolvedExistenceStatus) {
            m_existenceColumn = column;
        }
    }
}
