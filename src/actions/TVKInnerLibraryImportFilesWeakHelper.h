#pragma once

#include "actions/TVKFolderAndCopy.h"
#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TVKInnerLibrarySQLiteItemsFileWeakHelper;
class TVKSQLiteFile;
namespace FileManagerSuffix {
class FolderNames;
}

// The storage side of one import run. It first learns which files the library holds already
// (each item's last known path, or where this installation's bookmark of it resolves now, the
// bookmark winning), then takes the collected files batch by batch: it moves or copies each new
// file into the run's library folder when there is one, makes its bookmark data, reads its
// file-system attributes and inserts one item row and one bookmark row per file, each batch in one
// transaction per file. A failed insert is tried once more after a short pause with the file
// opened afresh, which finds a library folder renamed or moved meanwhile.
//
// A batch is whole in both files or in neither: its item rows stay uncommitted until its bookmark
// rows are in, and a failure of those (a full disk, most often) takes the item rows back. A
// failed batch leaves nothing of itself in the library folder either: every file it moved goes
// back where it came from, last first, and every copy it made is removed, so that no file is
// left there without an item. The batches before it stay.
//
// A chosen symbolic link is no file of the library's own: a copy copies the file it points to,
// under the link's name. A move moves the link itself when that is a rename that leaves it
// pointing at its file (one file system, and an absolute link or one already in the library
// folder); otherwise it copies the file like a copy, and the link stays where it was. A link whose
// file is gone is skipped like a file that is gone. The library folder is listed once per run,
// and the run's own arrivals and departures are recorded in that listing.
//
// One object serves one run, on the run's background thread, in the order of the operations
// below. It never touches the items in memory (the starter reloads them from disk) nor a widget;
// its files are found through the library window's folder tracker, which locks.
class TVKInnerLibraryImportFilesWeakHelper : public TVKInnerLibraryHelper
{
public:
    // Done, total.
    using ProgressBlock = std::function<void(quint64 done, quint64 total)>;

    // `appLevelBookmarksUuid`: this installation's bookmarks UUID (null: the app-level helper's).
    explicit TVKInnerLibraryImportFilesWeakHelper(QObject *innerLibraryViewController,
                                                  const QString &appLevelBookmarksUuid = {});
    ~TVKInnerLibraryImportFilesWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryImportFilesWeakHelper)

    // 1. Keeps the destination, makes sure both files exist and reads every bookmark row. A cancel
    // drops what was read and still answers true.
    virtual bool prepareFileImportationWithFolderAndCopy(
        const std::optional<TVKFolderAndCopy> &folderAndCopy, const ProgressBlock &progressBlock,
        const std::atomic<bool> *cancelProgress, platform::Error *error);
    // Before 2: the standardized paths that the run may import. The known items' paths are then
    // looked up against them as the location columns are read, and only the items at one of them
    // are kept, not every item's path (a million paths cost 0.6 s and 100 MB to gather). Not
    // called: every known path is kept.
    virtual void lookOnlyForPaths(const QStringList &standardizedPaths);
    // 2. The known items' paths, each with this installation's bookmark of it, read from the
    // items file's location columns alone. A cancel answers true.
    virtual bool prepareForRefreshingPathsOfExistingItemsWithProgressBlock(
        const ProgressBlock &progressBlock, const std::atomic<bool> *cancelProgress,
        platform::Error *error);
    // 3. Resolves the bookmarks in parallel (the progress counts them): an item counts where its
    // bookmark resolves, at its stored path when it has none or it no longer resolves, and not at
    // all without either.
    virtual void
    refreshPathsOfExistingItemsWithProgressBlock(const ProgressBlock &progressBlock,
                                                 const std::atomic<bool> *cancelProgress);
    // 4. Keeps the set of existing paths and opens both files for inserting.
    virtual bool finishPreparationWithError(platform::Error *error);
    // 5. One batch. `countOfAlreadyExistingFiles` (required) receives the files that the library
    // held already; `fileErrorString` (required) the message for the user naming the file that
    // stopped the batch, or null.
    virtual bool importFileUrls(const QStringList &urls, quint64 *countOfAlreadyExistingFiles,
                                platform::Error *error, QString *fileErrorString);
    // 6. Closes both files.
    virtual bool finalizeFileImportationWithError(platform::Error *error);

    // The files that the batches so far added to the library (new items, not the files that
    // were there already).
    quint64 importedFileCount() const { return m_importedFileCount; }

    // The pause before an insert's second try: 0.1 s (tests shorten it).
    static constexpr double kRetryDelaySeconds = 0.1;
    static void setRetryDelayForTesting(double seconds);

protected:
    // The file's bookmark data, or null with the error (tests refuse some).
    virtual QByteArray bookmarkDataForFile(const QString &path, platform::Error *error);
    // Called with the connection of each file as soon as it is open for inserting, the first
    // time and for every second try (tests make the disk full there).
    virtual void openedForInserting(TVKSQLiteFile *file) { Q_UNUSED(file); }

private:
    // A file that a batch brought into the library folder: moved there from `from`, or a copy
    // (of a copying run, or of a linked file that a moving run could not move itself).
    struct BroughtFile
    {
        QString from;
        QString to;
        bool isCopy = false;
    };
    enum class Arrival { Arrived, Skipped, Failed };
    // Moves or copies the standardized `file` into the run's folder; the new path goes to
    // `arrived`. Failed: `fileErrorString` holds the message for the user.
    Arrival bringIntoFolder(const QString &file, QList<BroughtFile> *broughtFiles, QString *arrived,
                            platform::Error *error, QString *fileErrorString);
    // The item rows of a batch, left uncommitted.
    bool insertNewItems(const QList<TVKFileSystemAttributes> &attributes,
                        QList<quint64> *newItemIds, platform::Error *error);
    bool insertNewBookmarks(const QList<QByteArray> &bookmarkDatas, const QList<quint64> &itemIds,
                            platform::Error *error);
    // Bookmark rows whose item rows could not be committed; their ids are handed out again.
    void removeBookmarks(const QList<quint64> &itemIds);
    // Takes the batch's files out of the library folder again, last first (moved ones back where
    // they were, copies removed), and closes both files.
    void failBatch(const QList<BroughtFile> &broughtFiles);
    void closeBothFiles();

    QString m_appLevelBookmarksUuid;
    std::optional<TVKFolderAndCopy> m_folderAndCopy;
    std::optional<TVKInnerLibrarySQLiteBookmarksFileWeakHelper::BookmarksDictionary>
        m_bookmarksDictionary;
    // One entry per known item with a bookmark, with its stored path (null: none).
    QStringList m_filePaths;
    QList<QByteArray> m_bookmarkDatas;
    // The stored paths of the known items without a bookmark (of those looked for).
    QSet<QString> m_pathsWithoutBookmark;
    // The paths looked for, and their last components: a row whose file name is none of them
    // is passed over without making its path.
    std::optional<QSet<QString>> m_lookedForPaths;
    QSet<QString> m_lookedForNames;
    std::optional<QSet<QString>> m_existingFilePaths;
    // The names in the run's folder, listed when the first file goes there.
    std::unique_ptr<FileManagerSuffix::FolderNames> m_folderNames;
    std::unique_ptr<TVKInnerLibrarySQLiteItemsFileWeakHelper> m_itemsFileImportingWeakHelper;
    std::unique_ptr<TVKInnerLibrarySQLiteBookmarksFileWeakHelper>
        m_bookmarksFileImportingWeakHelper;
    quint64 m_importedFileCount = 0;
};
