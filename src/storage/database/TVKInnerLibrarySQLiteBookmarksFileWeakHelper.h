#pragma once

#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "storage/items/TVKAppLevelBookmarksUuidAndItemIdPair.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVKSQLiteFile;
struct sqlite3_stmt;

// The only reader and writer of a library's "bookmarks.sqlite3" (table "Bookmark"): one
// security-scoped bookmark per item and installation, the installation named by its bookmarks
// UUID. Callers write and look up with their own installation's UUID; deleting an item deletes
// the rows of every installation.
//
// A one-operation helper like TVKInnerLibrarySQLiteItemsFileWeakHelper: made for one operation
// group, it opens the file through a fresh TVKSQLiteFile (creating file, table and index when
// missing), writes in one transaction per call and closes the file. A failed statement has
// already closed the connection, which discards the open transaction; every later work call of
// the group fails.
//
// Rows come from every installation that works with the library, other versions among them, so
// a row this program cannot use (no UUID, an id that is no number, a bookmark that is no data) is
// skipped with a warning by the full read and answered as no bookmark by a lookup; it never
// fails the read or ends the program.
//
// One thread at a time uses a helper (the import's worker or the main thread).
class TVKInnerLibrarySQLiteBookmarksFileWeakHelper final : public TVKInnerLibraryHelper
{
public:
    static inline const QString kBookmarksFileName = QStringLiteral("bookmarks.sqlite3");
    static inline const QString kTableName = QStringLiteral("Bookmark");
    static inline const QString kAppLevelBookmarksUuid = QStringLiteral("appLevelBookmarksUuid");
    static inline const QString kItemId = QStringLiteral("itemId");
    static inline const QString kBookmark = QStringLiteral("bookmark");
    static inline const QString kItemIdIndex = QStringLiteral("itemIdIndex");

    using BookmarksDictionary = QHash<TVKAppLevelBookmarksUuidAndItemIdPair, QByteArray>;
    // The rows read so far and the expected total.
    using ProgressBlock = std::function<void(quint64 done, quint64 total)>;

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibrarySQLiteBookmarksFileWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibrarySQLiteBookmarksFileWeakHelper)

    // Insert group: one row per bookmark data (not empty) and item id, for the installation
    // `appLevelBookmarksUuid` (longer than 3 characters). A row for an item and installation
    // that already have one replaces it.
    bool openForInsertingNewBookmarksWithError(platform::Error *error);
    bool insertNewBookmarkDatas(const QList<QByteArray> &bookmarkDatas,
                                const QString &appLevelBookmarksUuid, const QList<quint64> &itemIds,
                                platform::Error *error);
    // Succeeds when no group is open, as the items file's closes do.
    bool closeAfterInsertingNewBookmarks();

    // Lookup group: `bookmarkData` (required) becomes the installation's bookmark of the item,
    // or a null QByteArray when it has none (or only one that is not usable data). A failure's
    // cause goes to `error` (may be null): a damaged file is named there (ErrorCustom).
    bool openForGettingBookmarksWithError(platform::Error *error);
    bool bookmarkData(QByteArray *bookmarkData, const QString &appLevelBookmarksUuid,
                      quint64 itemId, platform::Error *error = nullptr);
    // Succeeds when no group is open, as the items file's closes do.
    bool closeAfterGettingBookmarks();

    // Delete group: removes the rows of every installation for each item.
    bool openForDeletingBookmarksWithError(platform::Error *error);
    // `error`, when given, gets the cause of a failure.
    bool deleteBookmarksWithItemIds(const QList<quint64> &itemIds,
                                    platform::Error *error = nullptr);
    bool closeAfterDeletingBookmarks();

    // Reads every row of every installation. `bookmarksDictionary` (required) is set to nothing
    // first and receives the dictionary at the end. `progressBlock` (may be empty) is called with
    // (0, total) and after every row; `cancelProgress` (may be null) is read before every row and
    // at the end: once set, the read answers true and hands out nothing.
    bool bookmarksDictionary(std::optional<BookmarksDictionary> *bookmarksDictionary,
                             const ProgressBlock &progressBlock,
                             const std::atomic<bool> *cancelProgress, platform::Error *error);

    // The item id of every row of every installation, ascending, an id as often as it has rows,
    // read from the item id index alone (no bookmark is read: a tenth of the full read). A row
    // whose item id is no id of this program (not an integer, or below 0) is left out. `itemIds`
    // (required) is set to nothing first; `cancelProgress` (may be null) is read before every
    // row and at the end: once set, the read answers true and hands out nothing.
    bool itemIdsOfAllRows(std::optional<std::vector<quint64>> *itemIds,
                          const std::atomic<bool> *cancelProgress, platform::Error *error);

    // Makes sure that the file, its table and its index exist.
    bool onlyOpenWithError(platform::Error *error);

    // The handle of the current group (see TVKInnerLibrarySQLiteItemsFileWeakHelper).
    TVKSQLiteFile *sqliteFileHandle() const { return m_sqliteFileHandle.get(); }

private:
    std::unique_ptr<TVKSQLiteFile> bookmarksFileHandleWithError(platform::Error *error);
    bool openHandle(platform::Error *error);
    bool privateInsertNewBookmarkData(const QByteArray &bookmarkData,
                                      const QString &appLevelBookmarksUuid, quint64 itemId,
                                      platform::Error *error);
    bool privateDeleteBookmarkWithId(quint64 itemId);
    // The full read's ending: finalizes its select and closes the handle (each failure logged).
    bool finishGettingAllRows();
    // Steps the select `query` on the open handle to its end, handing each row to `eachRow`, and
    // ends the read (the handle closed and let go of once read). `cancelProgress` (may be null) is
    // read before every row and at the end.
    enum class RowsRead { Read, Cancelled, Failed };
    using EachRow = std::function<void(TVKSQLiteFile &file, sqlite3_stmt *statement)>;
    RowsRead readEveryRow(const QString &query, const EachRow &eachRow,
                          const std::atomic<bool> *cancelProgress, platform::Error *error);

    std::unique_ptr<TVKSQLiteFile> m_sqliteFileHandle;
    // The select of the lookup group or of the full read; the handle finalizes it when it
    // closes. These two read the raw storage class of every value, which the handle's row
    // reading does not tell, so they run on statements of their own.
    sqlite3_stmt *m_selectStatement = nullptr;
};
