#include "actions/TVKInnerLibraryImportFilesWeakHelper.h"

#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKFileSystemAttributes.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

std::atomic<double> g_retryDelaySeconds{TVKInnerLibraryImportFilesWeakHelper::kRetryDelaySeconds};

bool isCanceled(const std::atomic<bool> *cancelProgress)
{
    return cancelProgress && cancelProgress->load(std::memory_order_acquire);
}

void pauseBeforeRetry()
{
    const double seconds = g_retryDelaySeconds.load();
    if (seconds > 0) {
        QThread::msleep(static_cast<unsigned long>(std::lround(seconds * 1000.0)));
    }
}

// The full path of a known item: its standardized folder with its file name; null when that is
// blank.
QString fullPathOf(const QString &standardizedFolder, const QString &name)
{
    QString path = standardizedFolder;
    if (!name.isEmpty()) {
        path = path.endsWith(u'/') ? QString(path + name) : QString(path + u'/' + name);
    }
    const bool blank = std::all_of(path.cbegin(), path.cend(), [](QChar c) { return c.isSpace(); });
    return blank ? QString() : path;
}

// The existing items' paths are told to the progress sheet every this many rows.
constexpr quint64 kRowsPerProgress = 4096;

// The location columns are read in up to this many parts side by side (the opening reads the
// items in four).
constexpr int kLocationParts = 4;

// `message` followed by the cause of `error` when that lies outside the program ("The disk is
// full."), so that the user learns what to mend.
QString withCause(const QString &message, const platform::Error &error, ErrorCustom::Access access)
{
    return AlertCustom::failureText(message, ErrorCustom::causeSentence(error, u"file"_s, access));
}

} // namespace

TVKInnerLibraryImportFilesWeakHelper::TVKInnerLibraryImportFilesWeakHelper(
    QObject *innerLibraryViewController, const QString &appLevelBookmarksUuid)
    : TVKInnerLibraryHelper(innerLibraryViewController)
    , m_appLevelBookmarksUuid(appLevelBookmarksUuid)
{
    if (m_appLevelBookmarksUuid.isNull()) {
        if (TVKAppLevelUuidHelper *uuids = TVKAppLevelUuidHelper::sharedInstance()) {
            m_appLevelBookmarksUuid = uuids->appLevelBookmarksUuid();
        }
    }
}

TVKInnerLibraryImportFilesWeakHelper::~TVKInnerLibraryImportFilesWeakHelper() = default;

void TVKInnerLibraryImportFilesWeakHelper::setRetryDelayForTesting(double seconds)
{
    g_retryDelaySeconds = seconds;
}

QByteArray TVKInnerLibraryImportFilesWeakHelper::bookmarkDataForFile(const QString &path,
                                                                     platform::Error *error)
{
    return UrlBookmarkData::bookmarkDataWithError(path, error);
}

bool TVKInnerLibraryImportFilesWeakHelper::prepareFileImportationWithFolderAndCopy(
    const std::optional<TVKFolderAndCopy> &folderAndCopy, const ProgressBlock &progressBlock,
    const std::atomic<bool> *cancelProgress, platform::Error *error)
{
    m_folderAndCopy = folderAndCopy;
    if (!TVKInnerLibrarySQLiteItemsFileWeakHelper(m_innerLibraryViewController)
             .onlyOpenWithError(error)) {
        QLM_ERROR(u"unable to only open items file"_s);
        return false;
    }
    if (!TVKInnerLibrarySQLiteBookmarksFileWeakHelper(m_innerLibraryViewController)
             .onlyOpenWithError(error)) {
        QLM_ERROR(u"unable to only open bookmarks file"_s);
        return false;
    }
    std::optional<TVKInnerLibrarySQLiteBookmarksFileWeakHelper::BookmarksDictionary> dictionary;
    if (!TVKInnerLibrarySQLiteBookmarksFileWeakHelper(m_innerLibraryViewController)
             .bookmarksDictionary(&dictionary, progressBlock, cancelProgress, error)) {
        QLM_ERROR(u"Unable to get bookmarks dictionary"_s);
        return false;
    }
    if (!isCanceled(cancelProgress)) {
        m_bookmarksDictionary = std::move(dictionary);
    }
    return true;
}

void TVKInnerLibraryImportFilesWeakHelper::lookOnlyForPaths(const QStringList &standardizedPaths)
{
    QSet<QString> paths;
    QSet<QString> names;
    paths.reserve(standardizedPaths.size());
    names.reserve(standardizedPaths.size());
    for (const QString &path : standardizedPaths) {
        // As the batches look them up.
        const QString standardized = platform::Paths::standardizedPath(path);
        paths.insert(standardized);
        names.insert(standardized.sliced(standardized.lastIndexOf(u'/') + 1));
    }
    m_lookedForPaths = std::move(paths);
    m_lookedForNames = std::move(names);
}

bool TVKInnerLibraryImportFilesWeakHelper::
    prepareForRefreshingPathsOfExistingItemsWithProgressBlock(
        const ProgressBlock &progressBlock, const std::atomic<bool> *cancelProgress,
        platform::Error *error)
{
    m_filePaths.clear();
    m_bookmarkDatas.clear();
    m_pathsWithoutBookmark.clear();
    TVKInnerLibrarySQLiteItemsFileWeakHelper items(m_innerLibraryViewController);
    quint64 count = 0;
    if (!items.itemCount(&count, error)) {
        QLM_ERROR(u"unable to get item count"_s);
        return false;
    }
    if (progressBlock) {
        progressBlock(0, count);
    }
    // Only the location columns are read, in parts side by side; a folder that the next items of
    // a part share is standardized once for them. What a part finds is kept apart and joined in
    // part order once all are read.
    struct Part
    {
        QString folder;
        QString standardizedFolder = platform::Paths::standardizedPath(QString());
        QSet<QString> pathsWithoutBookmark;
        QStringList filePaths;
        QList<QByteArray> bookmarkDatas;
    };
    std::vector<Part> parts(kLocationParts);
    std::atomic<quint64> counted{0};
    // Only this thread, which takes part in the read, reports: the progress block is never called
    // from two threads at once and its counts only grow.
    const std::thread::id reportingThread = std::this_thread::get_id();
    quint64 reported = 0;
    const bool read = items.storedLocationsInParts(
        kLocationParts,
        [&](int index, quint64 itemId, const QString &storedFolder, const QString &fileName) {
            Part &part = parts[size_t(index)];
            QByteArray bookmark;
            if (m_bookmarksDictionary && !m_bookmarksDictionary->isEmpty()
                && m_appLevelBookmarksUuid.size() > 3) {
                bookmark = m_bookmarksDictionary->value(
                    TVKAppLevelBookmarksUuidAndItemIdPair(m_appLevelBookmarksUuid, itemId));
            }
            // Of an item that counts at its stored path, one whose path cannot end in a name
            // looked for (a name with a slash may) cannot be one of those paths.
            const bool passedOver = bookmark.isEmpty() && m_lookedForPaths && !fileName.isEmpty()
                && !fileName.contains(u'/') && !m_lookedForNames.contains(fileName);
            if (!passedOver) {
                // The read hands the same text on for a folder that the rows share.
                if (storedFolder.constData() != part.folder.constData()
                    || storedFolder.size() != part.folder.size()) {
                    part.folder = storedFolder;
                    part.standardizedFolder = platform::Paths::standardizedPath(part.folder);
                }
            }
            const QString path
                = passedOver ? QString() : fullPathOf(part.standardizedFolder, fileName);
            if (bookmark.isEmpty()) {
                if (!path.isNull() && (!m_lookedForPaths || m_lookedForPaths->contains(path))) {
                    // Nothing to resolve: the item counts at its stored path.
                    part.pathsWithoutBookmark.insert(path);
                }
            } else if (!path.isNull()) {
                part.filePaths.append(path);
                part.bookmarkDatas.append(bookmark);
            } else {
                QLM_ERROR(u"WARNING: lastResolvedFilePath not found, but a corresponding "
                          u"bookmarkData found"_s);
                part.filePaths.append(QString());
                part.bookmarkDatas.append(bookmark);
            }
            const quint64 rows = counted.fetch_add(1, std::memory_order_relaxed) + 1;
            // Told every few thousand rows: the sheet shows a few counts a second.
            if (progressBlock && std::this_thread::get_id() == reportingThread
                && rows >= reported + kRowsPerProgress) {
                reported = rows;
                progressBlock(rows, std::max(count, rows));
            }
            if (rows == count + 1) {
                QLM_ERROR(u"WARNING: More data encountered than expected. Did someone else add "
                          u"items during this process?"_s);
            }
        },
        cancelProgress, error);
    const quint64 rows = counted.load();
    for (Part &part : parts) {
        if (m_pathsWithoutBookmark.isEmpty()) {
            m_pathsWithoutBookmark = std::move(part.pathsWithoutBookmark);
        } else {
            m_pathsWithoutBookmark.unite(part.pathsWithoutBookmark);
        }
        m_filePaths.append(std::move(part.filePaths));
        m_bookmarkDatas.append(std::move(part.bookmarkDatas));
    }
    if (!read) {
        QLM_ERROR(u"unable to get the stored locations"_s);
        return false;
    }
    if (isCanceled(cancelProgress)) {
        return true;
    }
    if (progressBlock) {
        progressBlock(rows, std::max(count, rows));
    }
    if (rows < count) {
        QLM_ERROR(u"WARNING: Less count than totalCount. Were items deleted by someone else during "
                  u"process?"_s);
    }
    QLM_ASSERT(m_filePaths.size() == m_bookmarkDatas.size(), u"count mismatch"_s);
    return true;
}

void TVKInnerLibraryImportFilesWeakHelper::refreshPathsOfExistingItemsWithProgressBlock(
    const ProgressBlock &progressBlock, const std::atomic<bool> *cancelProgress)
{
    const std::size_t n = static_cast<std::size_t>(m_filePaths.size());
    if (progressBlock) {
        progressBlock(0, n);
    }
    if (n == 0) {
        return;
    }
    // Iteration i reads entry i only; every write goes through the serial queue.
    platform::Dispatch::SerialQueue serialQueue(u"com.quillmarsh.Tamsel.serialQueue"_s);
    QList<bool> markedForRemoval(static_cast<qsizetype>(n), false);
    // The iterations count under one atomic; only this thread, which takes part in the loop,
    // reports, so that the progress block (which throttles the sheet's texts with a timer of
    // its own) is never called from two threads at once, and its counts only grow; every few
    // thousand entries, as the count it shows is made each time.
    std::atomic<quint64> handled{0};
    const std::thread::id reportingThread = std::this_thread::get_id();
    quint64 reported = 0;
    platform::Dispatch::apply(n, [&](std::size_t index) {
        if (isCanceled(cancelProgress)) {
            return;
        }
        const auto i = static_cast<qsizetype>(index);
        const QString &path = m_filePaths.at(i);
        const QByteArray &bookmark = m_bookmarkDatas.at(i);
        QLM_ASSERT(!bookmark.isNull(), u"bookmarkData expected"_s);
        platform::Error error;
        const QString resolved = UrlBookmarkData::urlFromBookmarkData(bookmark, nullptr, &error);
        if (!resolved.isNull()) {
            serialQueue.async(
                [this, i, standardized = platform::Paths::standardizedPath(resolved)] {
                    m_filePaths[i] = standardized;
                });
        } else if (path.isNull()) {
            serialQueue.async([&markedForRemoval, i] { markedForRemoval[i] = true; });
        }
        const quint64 done = handled.fetch_add(1, std::memory_order_relaxed) + 1;
        if (progressBlock && std::this_thread::get_id() == reportingThread
            && done >= reported + kRowsPerProgress) {
            reported = done;
            progressBlock(reported, n);
        }
    });
    if (progressBlock && handled.load() > reported) {
        progressBlock(handled.load(), n);
    }
    // The group: every write queued by the loop has run once this returns.
    serialQueue.sync([] {});
    if (isCanceled(cancelProgress)) {
        return;
    }
    for (qsizetype i = qsizetype(n) - 1; i >= 0; --i) {
        if (markedForRemoval.at(i)) {
            m_filePaths.removeAt(i);
            m_bookmarkDatas.removeAt(i);
        }
    }
}

bool TVKInnerLibraryImportFilesWeakHelper::finishPreparationWithError(platform::Error *error)
{
    QSet<QString> existing = std::exchange(m_pathsWithoutBookmark, {});
    for (const QString &path : std::as_const(m_filePaths)) {
        if (!path.isNull() && (!m_lookedForPaths || m_lookedForPaths->contains(path))) {
            existing.insert(path);
        }
    }
    m_lookedForPaths.reset();
    m_lookedForNames = {};
    m_existingFilePaths = std::move(existing);
    m_bookmarksDictionary.reset();
    m_filePaths = {};
    m_bookmarkDatas = {};

    m_itemsFileImportingWeakHelper
        = std::make_unique<TVKInnerLibrarySQLiteItemsFileWeakHelper>(m_innerLibraryViewController);
    if (!m_itemsFileImportingWeakHelper->openForInsertingNewItemsWithError(error)) {
        QLM_ERROR(u"could not open items file for inserting"_s);
        return false;
    }
    openedForInserting(m_itemsFileImportingWeakHelper->sqliteFileHandle());
    m_bookmarksFileImportingWeakHelper
        = std::make_unique<TVKInnerLibrarySQLiteBookmarksFileWeakHelper>(
            m_innerLibraryViewController);
    if (!m_bookmarksFileImportingWeakHelper->openForInsertingNewBookmarksWithError(error)) {
        QLM_ERROR(u"could not open bookmarks file for inserting"_s);
        if (!m_itemsFileImportingWeakHelper->closeAfterInsertingNewItems()) {
            QLM_ERROR(u"unable to close items weak helper after bookmarks weak helper open "
                      u"failure"_s);
        }
        return false;
    }
    openedForInserting(m_bookmarksFileImportingWeakHelper->sqliteFileHandle());
    return true;
}

void TVKInnerLibraryImportFilesWeakHelper::closeBothFiles()
{
    if (m_itemsFileImportingWeakHelper
        && !m_itemsFileImportingWeakHelper->closeAfterInsertingNewItems()) {
        QLM_ERROR(u"unable to close items"_s);
    }
    if (m_bookmarksFileImportingWeakHelper
        && !m_bookmarksFileImportingWeakHelper->closeAfterInsertingNewBookmarks()) {
        QLM_ERROR(u"unable to close bookmarks"_s);
    }
}

void TVKInnerLibraryImportFilesWeakHelper::failBatch(const QList<BroughtFile> &broughtFiles)
{
    for (auto brought = broughtFiles.crbegin(); brought != broughtFiles.crend(); ++brought) {
        platform::Error error;
        // A copy's original is still where it was: the copy just goes. It is this run's own,
        // made a moment ago, and no item refers to it.
        const bool gone = brought->isCopy ? platform::FileSystem::removeItem(brought->to, &error)
                                          : !FileManagerSuffix::moveFileBySuffixingIfNeededAtUrl(
                                                 brought->to, brought->from, &error)
                                                 .isNull();
        if (!gone) {
            QLM_ERROR((brought->isCopy ? u"Unable to remove copy after error. Error: "_s
                                       : u"Unable to move file back after error. Error: "_s)
                      + error.description());
        } else if (m_folderNames) {
            m_folderNames->remove(platform::FileSystem::lastPathComponent(brought->to));
        }
    }
    closeBothFiles();
}

void TVKInnerLibraryImportFilesWeakHelper::removeBookmarks(const QList<quint64> &itemIds)
{
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(m_innerLibraryViewController);
    if (!bookmarks.openForDeletingBookmarksWithError(nullptr)
        || !bookmarks.deleteBookmarksWithItemIds(itemIds)) {
        // They belong to no item, so no list shows them; an insert under the same id replaces
        // this installation's row.
        QLM_ERROR(u"Unable to remove the bookmark rows of items that could not be committed."_s);
    }
    bookmarks.closeAfterDeletingBookmarks();
}

TVKInnerLibraryImportFilesWeakHelper::Arrival TVKInnerLibraryImportFilesWeakHelper::bringIntoFolder(
    const QString &file, QList<BroughtFile> *broughtFiles, QString *arrived, platform::Error *error,
    QString *fileErrorString)
{
    const QString folder = platform::Paths::standardizedPath(m_folderAndCopy->folderUrl());
    const QString name = platform::FileSystem::lastPathComponent(file);
    const QString target = FileManagerSuffix::detail::joined(folder, name);
    bool copy = m_folderAndCopy->shouldCopy();
    QString source = file;
    const std::optional<platform::FileFacts> facts
        = platform::FileSystem::facts(file, platform::FileSystem::Links::DontFollow, nullptr);
    if (facts && facts->isSymbolicLink()) {
        const QString linked = QFileInfo(file).canonicalFilePath();
        if (linked.isEmpty()) {
            QLM_WARNING(u"Skipping link whose file is gone: "_s + file);
            return Arrival::Skipped;
        }
        // A relative link moved to another folder would point elsewhere, and one moved to another
        // file system would be copied as a link: both copy the linked file instead.
        const std::optional<QString> text = platform::FileSystem::symbolicLinkText(file, nullptr);
        const bool movesItself = !copy && text
            && (text->startsWith(u'/') || FileManagerSuffix::detail::parentOf(file) == folder)
            && platform::FileSystem::isOnFileSystemOfFolder(file, folder);
        if (!movesItself) {
            source = linked;
            copy = true;
        }
    }

    platform::Error failure;
    if (!m_folderNames) {
        m_folderNames = FileManagerSuffix::FolderNames::listing(folder, &failure);
    }
    if (m_folderNames) {
        *arrived
            = FileManagerSuffix::shouldMove(!copy, source, target, m_folderNames.get(), &failure);
    }
    if (!m_folderNames || arrived->isNull()) {
        const bool copyRun = m_folderAndCopy->shouldCopy();
        QLM_ERROR((copyRun ? u"Skipping file. Unable to copy it from: %1\nto: %2"_s
                           : u"Skipping file. Unable to move it from: %1\nto: %2"_s)
                      .arg(file, target));
        // A copy fails mostly on reading its file, a move on writing a folder.
        *fileErrorString
            = withCause((copyRun ? u"Unable to copy file '%1' into folder '%2'."_s
                                 : u"Unable to move file '%1' into folder '%2'."_s)
                            .arg(name, platform::FileSystem::lastPathComponent(folder)),
                        failure, copyRun ? ErrorCustom::Access::Read : ErrorCustom::Access::Write);
        // A package moved from another file system whose original could not be removed whole:
        // the copy is the only whole one left, and the user must learn where it is.
        const QString keptCopy
            = failure.userInfo.value(platform::FileSystem::KeptCopyPathKey).toString();
        if (!keptCopy.isEmpty()) {
            *fileErrorString += u" It could not be removed whole from where it was; its whole "
                                u"copy is at: "_s
                + keptCopy;
            if (m_folderNames) {
                m_folderNames->add(platform::FileSystem::lastPathComponent(keptCopy));
            }
        }
        platform::setError(error, failure);
        return Arrival::Failed;
    }
    // A file that is in the library folder already stays where it is and is nothing to undo.
    if (*arrived != file) {
        broughtFiles->append({file, *arrived, copy});
    }
    return Arrival::Arrived;
}

bool TVKInnerLibraryImportFilesWeakHelper::importFileUrls(const QStringList &urls,
                                                          quint64 *countOfAlreadyExistingFiles,
                                                          platform::Error *error,
                                                          QString *fileErrorString)
{
    QLM_ASSERT(countOfAlreadyExistingFiles && fileErrorString, u"array expected"_s);
    QLM_ASSERT(m_existingFilePaths.has_value(), u"_existingFilePaths expected"_s);
    *countOfAlreadyExistingFiles = 0;
    *fileErrorString = QString();

    QList<QByteArray> bookmarkDatas;
    QList<TVKFileSystemAttributes> attributesList;
    QList<BroughtFile> broughtFiles;
    bookmarkDatas.reserve(urls.size());
    attributesList.reserve(urls.size());
    for (const QString &url : urls) {
        const QString standardized = platform::Paths::standardizedPath(url);
        if (m_existingFilePaths->contains(standardized)) {
            ++*countOfAlreadyExistingFiles;
            continue;
        }
        QString file = standardized;
        if (m_folderAndCopy) {
            QString arrived;
            switch (bringIntoFolder(file, &broughtFiles, &arrived, error, fileErrorString)) {
            case Arrival::Skipped:
                continue;
            case Arrival::Failed:
                failBatch(broughtFiles);
                return false;
            case Arrival::Arrived:
                break;
            }
            file = arrived;
        }
        platform::Error fileError;
        const QByteArray bookmark = bookmarkDataForFile(file, &fileError);
        if (bookmark.isNull()) {
            QLM_ERROR(u"Skipping file. Unable to create bookmark data for it: "_s + file);
            *fileErrorString = withCause(u"Unable to access file: "_s + file, fileError,
                                         ErrorCustom::Access::Read);
            platform::setError(error, fileError);
            failBatch(broughtFiles);
            return false;
        }
        std::optional<TVKFileSystemAttributes> attributes
            = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(file, &fileError);
        if (!attributes) {
            QLM_ERROR(u"Skipping file. Unable to obtain its filesystem attributes: "_s + file);
            *fileErrorString = withCause(u"Unable to access file: "_s + file, fileError,
                                         ErrorCustom::Access::Read);
            platform::setError(error, fileError);
            failBatch(broughtFiles);
            return false;
        }
        bookmarkDatas.append(bookmark);
        attributesList.append(std::move(*attributes));
    }

    // The item rows wait, uncommitted, for their bookmark rows: then a batch is in both files or
    // in neither, and taking the rows back on a full disk writes nothing.
    QList<quint64> newItemIds;
    if (!insertNewItems(attributesList, &newItemIds, error)) {
        failBatch(broughtFiles);
        return false;
    }
    if (!insertNewBookmarks(bookmarkDatas, newItemIds, error)) {
        if (m_itemsFileImportingWeakHelper
            && !m_itemsFileImportingWeakHelper->rollbackInsertedNewItems()) {
            QLM_ERROR(u"Unable to roll back the new items."_s);
        }
        failBatch(broughtFiles);
        return false;
    }
    if (!m_itemsFileImportingWeakHelper->commitInsertedNewItems(error)) {
        QLM_ERROR(u"Unable to commit the new items."_s);
        removeBookmarks(newItemIds);
        failBatch(broughtFiles);
        return false;
    }
    m_importedFileCount += quint64(attributesList.size());
    return true;
}

bool TVKInnerLibraryImportFilesWeakHelper::insertNewItems(
    const QList<TVKFileSystemAttributes> &attributes, QList<quint64> *newItemIds,
    platform::Error *error)
{
    using Commit = TVKInnerLibrarySQLiteItemsFileWeakHelper::Commit;
    if (m_itemsFileImportingWeakHelper
        && m_itemsFileImportingWeakHelper->insertNewItemsWithFileSystemAttributesObjects(
            attributes, newItemIds, error, Commit::Later)) {
        return true;
    }
    pauseBeforeRetry();
    // A new object locates items.sqlite3 again through the library folder's tracker.
    if (m_itemsFileImportingWeakHelper) {
        m_itemsFileImportingWeakHelper->closeAfterInsertingNewItems();
    }
    m_itemsFileImportingWeakHelper
        = std::make_unique<TVKInnerLibrarySQLiteItemsFileWeakHelper>(m_innerLibraryViewController);
    if (!m_itemsFileImportingWeakHelper->openForInsertingNewItemsWithError(error)) {
        QLM_ERROR(
            u"could not open items file for inserting (after potential .tqlib rename/move)"_s);
        return false;
    }
    openedForInserting(m_itemsFileImportingWeakHelper->sqliteFileHandle());
    newItemIds->clear();
    if (!m_itemsFileImportingWeakHelper->insertNewItemsWithFileSystemAttributesObjects(
            attributes, newItemIds, error, Commit::Later)) {
        QLM_ERROR(u"second trial of insert new items failed."_s);
        return false;
    }
    platform::Log::write(u"Recovery from moved/renamed library successful."_s);
    return true;
}

bool TVKInnerLibraryImportFilesWeakHelper::insertNewBookmarks(
    const QList<QByteArray> &bookmarkDatas, const QList<quint64> &itemIds, platform::Error *error)
{
    if (m_bookmarksFileImportingWeakHelper
        && m_bookmarksFileImportingWeakHelper->insertNewBookmarkDatas(
            bookmarkDatas, m_appLevelBookmarksUuid, itemIds, error)) {
        return true;
    }
    pauseBeforeRetry();
    if (m_bookmarksFileImportingWeakHelper) {
        m_bookmarksFileImportingWeakHelper->closeAfterInsertingNewBookmarks();
    }
    m_bookmarksFileImportingWeakHelper
        = std::make_unique<TVKInnerLibrarySQLiteBookmarksFileWeakHelper>(
            m_innerLibraryViewController);
    if (!m_bookmarksFileImportingWeakHelper->openForInsertingNewBookmarksWithError(error)) {
        QLM_ERROR(
            u"could not open bookmarks file for inserting (after potential .tqlib rename/move)"_s);
        if (!m_itemsFileImportingWeakHelper->closeAfterInsertingNewItems()) {
            QLM_ERROR(u"unable to close items weak helper after bookmarks weak helper open failure "
                      u"(after potential .tqlib rename/move)"_s);
        }
        return false;
    }
    openedForInserting(m_bookmarksFileImportingWeakHelper->sqliteFileHandle());
    if (!m_bookmarksFileImportingWeakHelper->insertNewBookmarkDatas(
            bookmarkDatas, m_appLevelBookmarksUuid, itemIds, error)) {
        QLM_ERROR(u"second trial of insert new bookmark datas failed."_s);
        if (!m_itemsFileImportingWeakHelper->closeAfterInsertingNewItems()) {
            QLM_ERROR(u"unable to close items weak helper after bookmarks weak helper insert "
                      u"failure (after potential .tqlib rename/move)"_s);
        }
        return false;
    }
    platform::Log::write(u"Recovery from moved/renamed library successful."_s);
    return true;
}

bool TVKInnerLibraryImportFilesWeakHelper::finalizeFileImportationWithError(platform::Error *error)
{
    Q_UNUSED(error);
    // Both closes are attempted (a run that ends before its preparation opened none).
    const bool itemsClosed = !m_itemsFileImportingWeakHelper
        || m_itemsFileImportingWeakHelper->closeAfterInsertingNewItems();
    const bool bookmarksClosed = !m_bookmarksFileImportingWeakHelper
        || m_bookmarksFileImportingWeakHelper->closeAfterInsertingNewBookmarks();
    if (!itemsClosed || !bookmarksClosed) {
        QLM_ERROR(u"unable to close items or bookmarks file after importing"_s);
        return false;
    }
    m_folderAndCopy.reset();
    m_folderNames.reset();
    m_existingFilePaths.reset();
    m_lookedForPaths.reset();
    m_lookedForNames = {};
    m_itemsFileImportingWeakHelper.reset();
    m_bookmarksFileImportingWeakHelper.reset();
    return true;
}
