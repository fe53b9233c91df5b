/*
 * Reads and writes a library's bookmark table, whose rows are keyed by item id and installation
 * uuid. Inserting, looking up and deleting each take an open call, the work itself and the
 * matching close call, all on the one handle in m_sqliteFileHandle; opening again replaces that
 * handle, so an instance serves one kind of work at a time. The full reads, bookmarksDictionary
 * and itemIdsOfAllRows, open the handle themselves and give readEveryRow a query and a callback
 * for the rows. Lookups and full reads share m_selectStatement, which belongs to the current
 * handle and is cleared whenever that is replaced.
 */
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"

#include "platform/Log.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/database/TVKSQLiteFile.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Helper = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;

// Bookmarks UUIDs are longer than this; shorter text is no installation of ours.
constexpr qsizetype kShortestUuidLength = 4;
// How much of a blob a log line shows.
constexpr qsizetype kLoggedBlobBytes = 16;

// A stored value as the log shows it, read by its raw storage class so that describing it never
// converts (or warns about) anything.
QString describeColumn(TVKSQLiteFile &file, int column, sqlite3_stmt *statement)
{
    switch (file.rawDataType(column, statement)) {
    case TVKSQLiteFile::RawInteger:
        return file.integerResultFromColumn(column, statement).toString();
    case TVKSQLiteFile::RawDouble:
        return file.doubleResultFromColumn(column, statement).toString();
    case TVKSQLiteFile::RawText:
        return file.stringResultFromColumn(column, statement).toString();
    case TVKSQLiteFile::RawBlob: {
        const QByteArray data = file.dataResultFromColumn(column, statement).toByteArray();
        // A blob of 20 bytes shows as 32 hex digits and "...", one of 16 bytes as its 32 digits
        // alone.
        return u'<' + QString::fromLatin1(data.left(kLoggedBlobBytes).toHex())
            + (data.size() > kLoggedBlobBytes ? u"..."_s : QString()) + u'>';
    }
    default:
        return u"(null)"_s;
    }
}

// The bookmark in `column`: a blob that is not empty; null for any other value.
QByteArray usableBookmark(TVKSQLiteFile &file, int column, sqlite3_stmt *statement)
{
    // The storage class is tested first because SQLite hands out text and numbers as blob bytes
    // when asked, and these would then pass for a bookmark. An empty blob comes back as an empty
    // array, so callers test isEmpty() for both cases.
    if (file.rawDataType(column, statement) != TVKSQLiteFile::RawBlob) {
        return {};
    }
    return file.dataResultFromColumn(column, statement).toByteArray();
}

} // namespace

TVKInnerLibrarySQLiteBookmarksFileWeakHelper::~TVKInnerLibrarySQLiteBookmarksFileWeakHelper()
    = default;

// --- Handles ------------------------------------------------------------------------------------

std::unique_ptr<TVKSQLiteFile>
TVKInnerLibrarySQLiteBookmarksFileWeakHelper::bookmarksFileHandleWithError(platform::Error *error)
{
    platform::setError(error, {});
    TVKLibraryWindowControllerInterface *windowController = libraryWindowController();
    // Without a window controller the URL is empty and the error stays cleared, so a null handle
    // can come with no cause in `error`.
    const QString url
        = windowController ? windowController->urlForFile(kBookmarksFileName, error) : QString();
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain bookmarks file URL."_s);
        return nullptr;
    }
    // The last entry is a constraint of the table, not a column. It lets each installation keep
    // its own bookmark of an item: (7, A) and (7, B) stand side by side, while a second (7, A)
    // takes the place of the first, so inserting needs no look for an older row.
    const QStringList columnStrings = {
        kAppLevelBookmarksUuid + u" text"_s,
        kItemId + u" integer"_s,
        kBookmark + u" blob"_s,
        u"primary key ("_s + kItemId + u',' + kAppLevelBookmarksUuid + u") on conflict replace"_s,
    };
    // The index on the item id serves the deletes, which name only that column, and the ordered
    // reading in itemIdsOfAllRows.
    std::unique_ptr<TVKSQLiteFile> handle = TVKSQLiteFile::initWithSQLiteFileUrl(
        url, kTableName, columnStrings, {{kItemIdIndex, {kItemId}}}, error);
    if (!handle) {
        QLM_ERROR(u"Unable to obtain bookmarks SQL file: "_s + url);
        return nullptr;
    }
    return handle;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::openHandle(platform::Error *error)
{
    // The previous handle finalizes its statements as it closes.
    m_selectStatement = nullptr;
    // The new handle is made before the assignment destroys the old one, so on a second opening
    // both exist for a moment. After a failure the member is null, which the close methods take as
    // nothing to do.
    m_sqliteFileHandle = bookmarksFileHandleWithError(error);
    if (!m_sqliteFileHandle) {
        QLM_ERROR(u"Unable to obtain handle: "_s + kBookmarksFileName);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::onlyOpenWithError(platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // Nothing stays open on success, so work on the table still needs its own open call. A failed
    // close is logged but puts nothing in `error`.
    if (!m_sqliteFileHandle->close()) {
        QLM_ERROR(u"unable to close"_s);
        return false;
    }
    m_sqliteFileHandle.reset();
    return true;
}

// --- Insert group -------------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::openForInsertingNewBookmarksWithError(
    platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // The order of the columns here is the order in which privateInsertNewBookmarkData must pass
    // its values. When preparing fails the handle stays in place until it is closed or replaced.
    if (!m_sqliteFileHandle->prepareMultipleInsertsWithColumnNames(
            {kAppLevelBookmarksUuid, kItemId, kBookmark},
            {TVKSQLiteFile::TextColumn, TVKSQLiteFile::IntegerColumn, TVKSQLiteFile::BlobColumn})) {
        QLM_ERROR(u"Unable to prepare for multiple inserts"_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::insertNewBookmarkDatas(
    const QList<QByteArray> &bookmarkDatas, const QString &appLevelBookmarksUuid,
    const QList<quint64> &itemIds, platform::Error *error)
{
    platform::setError(error, {});
    // The lists are paired by position: the bookmark at index i belongs to the item id at index i.
    QLM_ASSERT(bookmarkDatas.size() == itemIds.size(), u"count mismatch"_s);
    QLM_ASSERT(appLevelBookmarksUuid.size() >= kShortestUuidLength, u"invalid bookmarks uuid"_s);
    // Checked before anything is written: an empty bookmark is the caller's fault, never a row.
    for (const QByteArray &data : bookmarkDatas) {
        QLM_ASSERT(!data.isEmpty(), u"invalid data in array"_s);
    }
    // Needs openForInsertingNewBookmarksWithError to have succeeded. One transaction holds the
    // whole batch; without it SQLite would commit each insert by itself, which is far slower and
    // could leave a part of the batch behind.
    if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen()
        || !m_sqliteFileHandle->beginTransaction()) {
        QLM_ERROR(u"Unable to begin transaction"_s);
        return false;
    }
    for (qsizetype i = 0; i < bookmarkDatas.size(); ++i) {
        // A failing insert returns before endTransaction, so this call does not commit the rows
        // inserted before it.
        if (!privateInsertNewBookmarkData(bookmarkDatas.at(i), appLevelBookmarksUuid, itemIds.at(i),
                                          error)) {
            QLM_ERROR(u"Unable to insert within transaction."_s);
            return false;
        }
    }
    if (!m_sqliteFileHandle->endTransaction(error)) {
        QLM_ERROR(u"Unable to end transaction."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::privateInsertNewBookmarkData(
    const QByteArray &bookmarkData, const QString &appLevelBookmarksUuid, quint64 itemId,
    platform::Error *error)
{
    QLM_ASSERT(!bookmarkData.isEmpty() && !appLevelBookmarksUuid.isEmpty(), u"objects expected"_s);
    // SQLite's integers are signed with 64 bits, hence the cast. An id of 2^63 or more would be
    // stored as a negative number, and the full reads skip those, so ids have to stay below that.
    if (!m_sqliteFileHandle->insertData({appLevelBookmarksUuid, qint64(itemId), bookmarkData},
                                        error)) {
        QLM_ERROR(u"could not insert data"_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::closeAfterInsertingNewBookmarks()
{
    // Nothing open, nothing to close: the import closes both files on every way out, also after a
    // failed opening.
    if (!m_sqliteFileHandle) {
        return true;
    }
    // The statement goes before the connection, since SQLite cannot fully close a connection that
    // still has live statements.
    if (!m_sqliteFileHandle->finalizeMultipleInserts()) {
        QLM_ERROR(u"could not finalize multiple inserts"_s);
        return false;
    }
    if (!m_sqliteFileHandle->close()) {
        QLM_ERROR(u"unable to close after muliple inserts"_s);
        return false;
    }
    // Reached only when both steps succeeded. After a failure the handle is kept, and the next
    // opening or the destructor lets it go.
    m_sqliteFileHandle.reset();
    return true;
}

// --- Lookup group -------------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::openForGettingBookmarksWithError(
    platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // Parameter 1 is the item id and parameter 2 the uuid; bookmarkData binds its values in that
    // order. The statement is prepared once here and used again for each lookup until the group is
    // closed.
    const QString query = u"select "_s + TVKSQLiteFile::quotedIdentifier(kBookmark) + u" from "_s
        + kTableName + u" where "_s + kItemId + u"=?1 AND "_s + kAppLevelBookmarksUuid + u"=?2;"_s;
    if (!m_sqliteFileHandle->prepareQuery(query, &m_selectStatement)) {
        QLM_ERROR(u"unable to prepare"_s);
        return false;
    }
    return true;
}

// True with a null `*bookmarkData` means that there is no usable bookmark, false that the lookup
// itself failed. Callers have to keep the two apart, as only the first is a reason to make a new
// bookmark.
bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::bookmarkData(
    QByteArray *bookmarkData, const QString &appLevelBookmarksUuid, quint64 itemId,
    platform::Error *error)
{
    QLM_ASSERT(appLevelBookmarksUuid.size() >= kShortestUuidLength, u"invalid parameters"_s);
    QLM_ASSERT(bookmarkData, u"pointer expected"_s);
    *bookmarkData = QByteArray();
    platform::setError(error, {});
    // The cause of a failure, which names the file when it is damaged.
    const auto failed = [this, error] {
        // Read straight after the failing call, before another use of the handle can replace its
        // last error. Without a handle the error stays cleared.
        if (m_sqliteFileHandle) {
            platform::setError(error, m_sqliteFileHandle->lastError());
        }
        return false;
    };
    const QString id = QString::number(itemId);
    // Tested from left to right, so that nothing is bound unless the file is open and
    // openForGettingBookmarksWithError has prepared the statement.
    if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen() || !m_selectStatement
        || !m_sqliteFileHandle->bindDataArray(
            {qint64(itemId), appLevelBookmarksUuid},
            {TVKSQLiteFile::IntegerColumn, TVKSQLiteFile::TextColumn}, m_selectStatement)) {
        QLM_ERROR(u"unable to bind: ("_s + id + u',' + appLevelBookmarksUuid + u')');
        return failed();
    }
    TVKSQLiteFile &file = *m_sqliteFileHandle;
    bool gotResults = false;
    // Steps to the first row, if there is one. No row is not a failure: gotResults stays false and
    // the answer is null.
    if (!file.executeNext(nullptr, &gotResults, nullptr, m_selectStatement)) {
        QLM_ERROR(u"unable to get data"_s);
        return failed();
    }
    if (gotResults) {
        // Another installation or version may have written anything here; a value that is not
        // a bookmark is answered as none, so that the caller rebuilds the bookmark.
        const QByteArray data = usableBookmark(file, 0, m_selectStatement);
        if (data.isEmpty()) {
            QLM_WARNING(u"Bookmark data with itemId="_s + id + u", appLevelBookmarksUuid='"_s
                        + appLevelBookmarksUuid + u"' is not usable data: '"_s
                        + describeColumn(file, 0, m_selectStatement)
                        + u"'. Answering no bookmark."_s);
        }
        // Looks for a second row. The bookmark is taken and any unusable value described before
        // this step, because stepping on replaces the row whose columns they read.
        if (!file.executeNext(nullptr, &gotResults, nullptr, m_selectStatement)) {
            QLM_ERROR(u"unable to get data second time"_s);
            return failed();
        }
        // A further row is only logged; the first one remains the answer.
        if (gotResults) {
            QLM_ERROR(u"WARNING: More than one bookmark data found with itemId="_s + id
                      + u", appLevelBookmarksUuid='"_s + appLevelBookmarksUuid
                      + u"'. Should never happen."_s);
        }
        *bookmarkData = data;
    }
    // Leaves no read lock on the file while the caller works between two lookups.
    if (!file.resetPreparedStatement(m_selectStatement)) {
        *bookmarkData = QByteArray();
        // The bookmark already found has been withdrawn, so a false result never comes with data.
        QLM_ERROR(u"Unable to reset where clause"_s);
        return failed();
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::closeAfterGettingBookmarks()
{
    if (!m_sqliteFileHandle) {
        return true;
    }
    const bool finalized
        = m_sqliteFileHandle && m_sqliteFileHandle->finalizePreparedStatement(m_selectStatement);
    // Cleared whatever the result: a finalized statement must not be used again, and bookmarkData
    // takes null to mean that no lookup is prepared.
    m_selectStatement = nullptr;
    if (!finalized) {
        QLM_ERROR(u"could not finalize get all rows"_s);
        return false;
    }
    if (!m_sqliteFileHandle->close()) {
        QLM_ERROR(u"Could not close"_s);
        return false;
    }
    m_sqliteFileHandle.reset();
    return true;
}

// --- Delete group -------------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::openForDeletingBookmarksWithError(
    platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // The clause leaves out the uuid on purpose of the key: deleting item 7 removes (7, A) and (7,
    // B) alike, the bookmarks of every installation.
    if (!m_sqliteFileHandle->prepareForDeletingRowsWithWhereClause(
            kItemId + u"=?1"_s, {TVKSQLiteFile::IntegerColumn})) {
        QLM_ERROR(u"prepare delete failed"_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::deleteBookmarksWithItemIds(
    const QList<quint64> &itemIds, platform::Error *error)
{
    platform::setError(error, {});
    // Succeeds without a transaction, and even without an open handle.
    if (itemIds.isEmpty()) {
        return true;
    }
    const auto failed = [this, error] {
        if (m_sqliteFileHandle) {
            platform::setError(error, m_sqliteFileHandle->lastError());
        }
        return false;
    };
    if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen()
        || !m_sqliteFileHandle->beginTransaction()) {
        QLM_ERROR(u"Unable to begin transaction"_s);
        return failed();
    }
    // The first failure ends the loop before endTransaction, so the deletes already done are not
    // committed by this call.
    for (const quint64 itemId : itemIds) {
        if (!privateDeleteBookmarkWithId(itemId)) {
            QLM_ERROR(u"Unable to private delete"_s);
            return failed();
        }
    }
    if (!m_sqliteFileHandle->endTransaction(error)) {
        QLM_ERROR(u"Unable to end transaction."_s);
        return failed();
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::privateDeleteBookmarkWithId(quint64 itemId)
{
    // The same cast as on inserting, so that an id is matched by the very number it was stored as.
    if (!m_sqliteFileHandle->executeDeleteForWhereValues(QVariantList{qint64(itemId)})) {
        QLM_ERROR(u"Execute delete failed."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::closeAfterDeletingBookmarks()
{
    if (!m_sqliteFileHandle) {
        return true;
    }
    // Same order as after inserting: statement first, then connection, and the handle is dropped
    // only when both worked.
    if (!m_sqliteFileHandle->finalizeDeleteRows()) {
        QLM_ERROR(u"unable to finalize delete"_s);
        return false;
    }
    if (!m_sqliteFileHandle->close()) {
        QLM_ERROR(u"unable to close after delete"_s);
        return false;
    }
    m_sqliteFileHandle.reset();
    return true;
}

// --- Reading everything -------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::finishGettingAllRows()
{
    bool finished = true;
    // Unlike the close methods of the groups, this goes on to close the file when finalizing
    // fails, so that a reading that has ended does not hold it open. The handle object itself
    // stays; readEveryRow drops it after a complete reading.
    if (!m_sqliteFileHandle->finalizePreparedStatement(m_selectStatement)) {
        QLM_ERROR(u"could not finalize getting all rows"_s);
        finished = false;
    }
    m_selectStatement = nullptr;
    if (!m_sqliteFileHandle->close()) {
        QLM_ERROR(u"could not close"_s);
        finished = false;
    }
    return finished;
}

// Runs `query` on the handle that the caller has just opened with openHandle and calls `eachRow`
// once for each row, on the calling thread. Only Read means that the callback saw every row; after
// Cancelled or Failed, what it gathered may be partial and has to be thrown away.
TVKInnerLibrarySQLiteBookmarksFileWeakHelper::RowsRead
TVKInnerLibrarySQLiteBookmarksFileWeakHelper::readEveryRow(const QString &query,
                                                           const EachRow &eachRow,
                                                           const std::atomic<bool> *cancelProgress,
                                                           platform::Error *error)
{
    TVKSQLiteFile &file = *m_sqliteFileHandle;
    if (!file.prepareQuery(query, &m_selectStatement)) {
        QLM_ERROR(u"unable to prepare for getting all rows"_s);
        platform::setError(error, file.lastError());
        return RowsRead::Failed;
    }
    const auto cancelled = [cancelProgress] {
        // Relaxed order is enough, as the flag is only a signal and no other data is read on the
        // strength of it.
        return cancelProgress && cancelProgress->load(std::memory_order_relaxed);
    };
    const auto endAfterCancellation = [this] {
        // A cancelled reading whose file cannot be closed counts as failed, not as cancelled.
        if (!finishGettingAllRows()) {
            QLM_ERROR(u"unable to finalize and close upon cancellation"_s);
            return RowsRead::Failed;
        }
        return RowsRead::Cancelled;
    };
    for (;;) {
        // Asked before each step, so a cancellation waits for one row at most.
        if (cancelled()) {
            return endAfterCancellation();
        }
        bool gotResults = false;
        if (!file.executeNext(nullptr, &gotResults, nullptr, m_selectStatement)) {
            QLM_ERROR(u"unable to get data array"_s);
            platform::setError(error, file.lastError());
            return RowsRead::Failed;
        }
        if (!gotResults) {
            break;
        }
        // The statement stands on the current row here. The callback may read its columns but must
        // not step, reset or finalize it, as the loop goes on with it.
        eachRow(file, m_selectStatement);
    }
    // Catches a flag set during the last step, which found no further row: the result is then
    // Cancelled although all rows were seen.
    if (cancelled()) {
        return endAfterCancellation();
    }
    if (!finishGettingAllRows()) {
        QLM_ERROR(u"unable to finalize and close in the end"_s);
        return RowsRead::Failed;
    }
    m_sqliteFileHandle.reset();
    return RowsRead::Read;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::bookmarksDictionary(
    std::optional<BookmarksDictionary> *bookmarksDictionary, const ProgressBlock &progressBlock,
    const std::atomic<bool> *cancelProgress, platform::Error *error)
{
    QLM_ASSERT(bookmarksDictionary, u"pointer expected"_s);
    // Three results are possible: false with the optional unset is a failure, true with it unset a
    // cancellation, and true with a value a complete reading, whose dictionary may be empty.
    bookmarksDictionary->reset();
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    quint64 total = 0;
    // The count serves the reservation, the progress and the warnings about changes. It does not
    // limit the reading, since others may add or delete rows in the meantime.
    if (!m_sqliteFileHandle->rowCount(&total)) {
        QLM_ERROR(u"unable to count rows"_s);
        platform::setError(error, m_sqliteFileHandle->lastError());
        return false;
    }
    const QString query = u"select "_s + TVKSQLiteFile::quotedIdentifier(kAppLevelBookmarksUuid)
        + u',' + TVKSQLiteFile::quotedIdentifier(kItemId) + u','
        + TVKSQLiteFile::quotedIdentifier(kBookmark) + u" from "_s + kTableName + u';';
    BookmarksDictionary dictionary;
    dictionary.reserve(qsizetype(total));
    if (progressBlock) {
        progressBlock(0, total);
    }

    quint64 count = 0;
    const auto eachRow = [&](TVKSQLiteFile &file, sqlite3_stmt *statement) {
        // Every installation that works with the library writes here, other versions among
        // them; a row that this one cannot use is skipped, so that it cannot stop every import
        // of the library.
        const QString uuid = file.rawDataType(0, statement) == TVKSQLiteFile::RawText
            ? file.stringResultFromColumn(0, statement).toString()
            : QString();
        // A value that is not an integer becomes -1 and so falls under the same test as a stored
        // negative id. Zero passes.
        const bool idIsNumber = file.rawDataType(1, statement) == TVKSQLiteFile::RawInteger;
        const qint64 itemId
            = idIsNumber ? file.integerResultFromColumn(1, statement).toLongLong() : -1;
        // A value that is not text left a null string of size 0 and is caught here as well. A uuid
        // of 3 characters is skipped, one of 4 is used.
        if (uuid.size() < kShortestUuidLength) {
            QLM_WARNING(u"invalid appLevelBookmarksUuid: '"_s + describeColumn(file, 0, statement)
                        + u"'. Skipping the row."_s);
        } else if (itemId < 0) {
            QLM_WARNING(u"invalid itemId: '"_s + describeColumn(file, 1, statement)
                        + u"' with appLevelBookmarksUuid='"_s + uuid + u"'. Skipping the row."_s);
        } else if (const QByteArray data = usableBookmark(file, 2, statement); data.isEmpty()) {
            QLM_WARNING(u"invalid data: '"_s + describeColumn(file, 2, statement)
                        + u"' with itemId="_s + QString::number(itemId)
                        + u", appLevelBookmarksUuid='"_s + uuid + u"'. Skipping the row."_s);
        } else {
            const TVKAppLevelBookmarksUuidAndItemIdPair key(uuid, quint64(itemId));
            // The first row of a key is kept, a later one only logged.
            if (dictionary.contains(key)) {
                QLM_ERROR(u"WARNING: Bookmark data with itemId="_s + QString::number(itemId)
                          + u" and appLevelBookmarksUuid='"_s + uuid
                          + u"' already in dictionary. Should never happen."_s);
            } else {
                dictionary.insert(key, data);
            }
        }

        // Skipped rows count too; otherwise the progress would stop short of the total and the
        // comparison after the reading would report missing rows.
        ++count;
        if (progressBlock) {
            // The total grows with the count, so that progress never passes its end: with 100 rows
            // counted beforehand, the 101st is reported as 101 of 101.
            progressBlock(count, std::max(total, count));
            if (count > total) {
                QLM_ERROR(u"WARNING: More bookmark datas encountered than expected. Did someone "
                          u"else add data during this process?"_s);
            }
        }
    };
    const RowsRead read = readEveryRow(query, eachRow, cancelProgress, error);
    if (read == RowsRead::Read) {
        if (count < total) {
            QLM_ERROR(u"WARNING: Fewer bookmark datas than expected. Did someone else delete "
                      u"data during this process?"_s);
        }
        *bookmarksDictionary = std::move(dictionary);
    }
    return read != RowsRead::Failed;
}

bool TVKInnerLibrarySQLiteBookmarksFileWeakHelper::itemIdsOfAllRows(
    std::optional<std::vector<quint64>> *itemIds, const std::atomic<bool> *cancelProgress,
    platform::Error *error)
{
    QLM_ASSERT(itemIds, u"pointer expected"_s);
    itemIds->reset();
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // Ordered by the indexed column: SQLite walks the item id index, which holds every value
    // needed, and never reads a row's bookmark.
    const QString column = TVKSQLiteFile::quotedIdentifier(kItemId);
    const QString query
        = u"select "_s + column + u" from "_s + kTableName + u" order by "_s + column + u';';
    std::vector<quint64> ids;
    // The ids come in ascending order, one for each row, so an item bookmarked by two
    // installations appears twice. The merge in itemIdsWithoutItem relies on this order.
    const RowsRead read = readEveryRow(
        query,
        [&ids](TVKSQLiteFile &file, sqlite3_stmt *statement) {
            if (file.rawDataType(0, statement) == TVKSQLiteFile::RawInteger) {
                // Rows whose id is negative or no integer are left out without a log line. The
                // removal of orphan bookmarks therefore never sees them, and they stay in the
                // file.
                if (const qint64 id = file.integerFromColumn(0, statement).value_or(-1); id >= 0) {
                    ids.push_back(quint64(id));
                }
            }
        },
        cancelProgress, error);
    // Ids gathered before a cancellation or failure are dropped, so the caller never takes part of
    // the table for the whole.
    if (read == RowsRead::Read) {
        *itemIds = std::move(ids);
    }
    return read != RowsRead::Failed;
}
