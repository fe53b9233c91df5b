/*
 * Turns items into files on disk and runs a block on them while access to those files is held. One
 * loop reads the stored bookmarks, resolves them in parallel, calls the caller's block on the
 * calling thread and then writes back renewed or newly made bookmarks; the attribute refresh,
 * opening and revealing are thin callers that differ in the block they pass. The steps depend on
 * their order: resolution must have ended before access starts, and bookmarks are stored after the
 * blocks have succeeded. An item whose file cannot be found is a normal outcome, carried as a null
 * path, while other resolution errors end the loop before a block is called. Opening and revealing
 * report the files that failed later, through a sheet on the library window.
 */
#include "actions/list/TVKInnerLibraryMiscItemWeakHelper.h"

#include "platform/Alert.h"
#include "platform/Bookmark.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/Workspace.h"
#include "services/TVKAppLevelFolderAccessSecurityScopedBookmarksHelper.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/filesystem/StringTVKRealHomeDirectory.h"
#include "storage/items/TVKItem.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QMutex>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString &realHomeForTesting()
{
    // One string shared by the whole process; the setter assigns through the returned reference.
    // It starts out null, which means that no override is set.
    static QString home;
    return home;
}

QString realHomeDirectory()
{
    // The test is for null, not for empty, so an empty but non-null override would still win over
    // the user's real home folder.
    return realHomeForTesting().isNull() ? StringTVKRealHomeDirectory::pathOfRealHomeDirectory()
                                         : realHomeForTesting();
}

// "/", then each name: the path components as the original counts them.
QStringList pathComponents(const QString &standardizedPath)
{
    // "/home/ann/Docs" gives "/", "home", "ann", "Docs", which is four components. Empty parts are
    // dropped, so "/" alone gives one component and doubled slashes add none.
    QStringList components{u"/"_s};
    components.append(standardizedPath.split(u'/', Qt::SkipEmptyParts));
    return components;
}

// The results of the parallel part of one loop, one entry per item. Iterations write them only on
// the serial queue; the failure flag and the first error are set by the first iteration that
// fails, atomically.
struct Resolutions
{
    // Indexed like the items. A null entry means that no file was found for the item at that
    // index.
    std::vector<QString> urls;
    // Also indexed like the items. A null entry means that there is nothing to store for the item,
    // because its stored bookmark still serves or its file was not found.
    std::vector<QByteArray> newDatas;
    std::atomic<bool> failed{false};
    QMutex errorLock;
    platform::Error firstError;

    // Several iterations can fail at once; the exchange lets one of them through, so a later error
    // cannot replace the first. The flag is raised before the error is written, so read the error
    // after the parallel loop has ended, not as soon as the flag is seen.
    void fail(const platform::Error &error)
    {
        bool expected = false;
        if (failed.compare_exchange_strong(expected, true)) {
            const QMutexLocker locker(&errorLock);
            firstError = error;
        }
    }
};

} // namespace

// The UUID is settled once here, so the bookmarks that a call reads and those it writes back
// belong to the same installation.
TVKInnerLibraryMiscItemWeakHelper::TVKInnerLibraryMiscItemWeakHelper(
    QObject *innerLibraryViewController, const QString &appLevelBookmarksUuid)
    : TVKInnerLibraryHelper(innerLibraryViewController)
    , m_appLevelBookmarksUuid(appLevelBookmarksUuidOr(appLevelBookmarksUuid))
{
}

QString TVKInnerLibraryMiscItemWeakHelper::appLevelBookmarksUuidOr(const QString &given)
{
    // An empty but non-null UUID counts as given. Without a shared UUID helper the result is a
    // null string.
    if (!given.isNull()) {
        return given;
    }
    TVKAppLevelUuidHelper *uuids = TVKAppLevelUuidHelper::sharedInstance();
    return uuids ? uuids->appLevelBookmarksUuid() : QString();
}

TVKInnerLibraryMiscItemWeakHelper::~TVKInnerLibraryMiscItemWeakHelper() = default;

void TVKInnerLibraryMiscItemWeakHelper::setRealHomeDirectoryForTesting(const QString &realHome)
{
    realHomeForTesting() = realHome;
}

QString TVKInnerLibraryMiscItemWeakHelper::recoveryPath(const QString &filePath,
                                                        const QString &fileName,
                                                        const QString &realHome)
{
    // With a part missing, the join would name a folder or a file directly under the root, so
    // there is no place to look.
    if (filePath.isEmpty() || fileName.isEmpty()) {
        return {};
    }
    const QString path = platform::Paths::standardizedPath(filePath + u'/' + fileName);
    const QStringList components = pathComponents(path);
    const QStringList home = pathComponents(platform::Paths::standardizedPath(realHome));
    // With the home "/home/bob" (3 components), "/home/ann/Docs/a.pdf" has 5 components and shares
    // "home", so it becomes "/home/bob/Docs/a.pdf". "/home/a.pdf" has just 3 and stays as it is,
    // since nothing would be left after the home part. A home of another depth, such as "/root",
    // turns the rewriting off.
    if (components.size() > 3 && home.size() == 3 && components.at(1) == home.at(1)) {
        QStringList rewritten = home;
        rewritten.append(components.mid(3));
        // The first component is "/" itself; it is left out of the join and put in front by hand,
        // which avoids a doubled slash.
        return platform::Paths::standardizedPath(u'/' + rewritten.mid(1).join(u'/'));
    }
    return path;
}

std::optional<QHash<quint64, QByteArray>>
TVKInnerLibraryMiscItemWeakHelper::bookmarkDatasForItems(Items items, platform::Error *error)
{
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(m_innerLibraryViewController);
    if (!bookmarks.openForGettingBookmarksWithError(error)) {
        QLM_ERROR(u"Unable to open for getting bookmarks."_s);
        return std::nullopt;
    }
    QHash<quint64, QByteArray> datas;
    for (const std::shared_ptr<TVKItem> &item : items) {
        QByteArray data;
        // False means that reading failed and ends the whole call. True with null data means that
        // the item has no bookmark here; it is left out of the hash, and the later lookup gives
        // null data for it.
        if (!bookmarks.bookmarkData(&data, m_appLevelBookmarksUuid, item->itemId(), error)) {
            QLM_ERROR(u"Unable to obtain bookmark data."_s);
            bookmarks.closeAfterGettingBookmarks();
            return std::nullopt;
        }
        if (!data.isNull()) {
            datas.insert(item->itemId(), data);
        }
    }
    // A failed close counts as a failed read, so the data gathered up to then is dropped.
    if (!bookmarks.closeAfterGettingBookmarks()) {
        QLM_ERROR(u"Unable to close after getting bookmarks"_s);
        return std::nullopt;
    }
    return datas;
}

bool TVKInnerLibraryMiscItemWeakHelper::loopThroughItems(
    Items items, const AllUrlsBlock &blockToCallForAllUrlsAtOnce,
    const EachUrlBlock &blockToCallForEachUrlSeparately, platform::Error *error)
{
    // Comparing the two as booleans with != is an exclusive or: it holds when one block is given
    // and the other is not.
    QLM_ASSERT(bool(blockToCallForAllUrlsAtOnce) != bool(blockToCallForEachUrlSeparately),
               u"only one block expected"_s);
    // Clears what an earlier call may have left, so that the caller does not take an old error for
    // one of this call.
    if (error) {
        *error = {};
    }
    if (items.empty()) {
        return true;
    }
    const std::optional<QHash<quint64, QByteArray>> datas = bookmarkDatasForItems(items, error);
    if (!datas) {
        QLM_ERROR(u"Unable to get bookmark datas."_s);
        return false;
    }

    Resolutions resolutions;
    // Both vectors get their full size before the parallel part, so an iteration fills its own
    // slot by index and the storage does not move meanwhile.
    resolutions.urls.resize(items.size());
    resolutions.newDatas.resize(items.size());
    // Read once on the calling thread, so that all iterations rewrite paths against the same home
    // folder.
    const QString realHome = realHomeDirectory();
    TVKAppLevelFolderAccessSecurityScopedBookmarksHelper *folderAccess
        = TVKAppLevelFolderAccessSecurityScopedBookmarksHelper::sharedInstance();
    {
        // The queue lives in this inner block and is gone before the results are read below.
        platform::Dispatch::SerialQueue serialQueue(
            u"com.quillmarsh.Tamsel.loopThroughItemsSerialQueue"_s);
        // The path and the data are captured by value because the write runs later, when the
        // iteration's own variables may be gone. The results are captured by reference, which
        // holds because the queue is drained before this block ends.
        const auto record = [&](std::size_t index, const QString &url, const QByteArray &newData) {
            serialQueue.async([&resolutions, index, url, newData] {
                resolutions.urls[index] = url;
                resolutions.newDatas[index] = newData;
            });
        };
        platform::Dispatch::apply(items.size(), [&](std::size_t index) {
            // A failure cannot stop iterations that are already running; it makes those that start
            // afterwards return at once.
            if (resolutions.failed.load()) {
                return;
            }
            const TVKItem &item = *items[index];
            const QByteArray data = datas->value(item.itemId());
            if (!data.isNull()) {
                QByteArray renewed;
                platform::Error resolveError;
                const QString url
                    = UrlBookmarkData::urlFromBookmarkData(data, &renewed, &resolveError);
                if (!url.isNull()) {
                    // The renewed data is null when the stored bookmark was not stale, and then
                    // nothing is written back for this item.
                    record(index, url, renewed);
                    return;
                }
                // A bookmark that merely no longer resolves goes on to the path recovery below.
                // Other errors fail the whole loop, since they do not say that the file is gone.
                if (!ErrorCustom::isSpecificWithCode(
                        resolveError, ErrorCustom::SpecificCode::BookmarkNotResolved)) {
                    QLM_ERROR(u"Unable to resolve URL from bookmark data."_s);
                    resolutions.fail(resolveError);
                    return;
                }
            }
            // The path recovery.
            const QString path
                = recoveryPath(item.lastResolvedFilePath(), item.lastResolvedFileName(), realHome);
            // Items without a stored bookmark also arrive here. A file that is absent, or that
            // lies outside the folders the app may reach, leaves the entry null and is no error.
            if (path.isNull() || !platform::FileSystem::exists(path) || !folderAccess
                || !folderAccess->weHaveSandboxAccessToPath(path)) {
                return;
            }
            platform::Error makeError;
            const QByteArray made = UrlBookmarkData::bookmarkDataWithError(path, &makeError);
            if (made.isNull()) {
                QLM_ERROR(u"Unable to create bookmark data (brand-new magic). Path: "_s + path);
                resolutions.fail(makeError);
                return;
            }
            QByteArray renewed;
            platform::Error resolveError;
            // The new bookmark is resolved like a stored one, so the path handed on is the one the
            // bookmark really leads to, not the guessed one.
            const QString url = UrlBookmarkData::urlFromBookmarkData(made, &renewed, &resolveError);
            if (!url.isNull()) {
                if (!renewed.isNull()) {
                    QLM_ERROR(u"Warning: Weird. Stale data immediately when resolving new data. "
                              u"(Brand-new magic.)"_s);
                }
                // The new data is recorded in either case, so that it gets stored and the next
                // call can resolve the item without the recovery.
                record(index, url, renewed.isNull() ? made : renewed);
            } else if (ErrorCustom::isSpecificWithCode(
                           resolveError, ErrorCustom::SpecificCode::BookmarkNotResolved)) {
                // Logged but not counted as a failure: the entry stays null and the item is
                // treated as having no file.
                QLM_ERROR(u"Warning: Weird. Unable to resolve URL from newly created bookmark data "
                          u"(brand-new magic)."_s);
            } else {
                QLM_ERROR(u"Unable to resolve URL from bookmark data (brand-new magic)."_s);
                resolutions.fail(resolveError);
            }
        });
        // The group: every write queued by the loop has run once this returns.
        serialQueue.sync([] {});
    }
    // Checked before access starts, so one item's hard failure means that no block is called for
    // the others either.
    if (resolutions.failed.load()) {
        QLM_ERROR(u"Error occurred during dispatch_apply."_s);
        if (error) {
            *error = resolutions.firstError;
        }
        return false;
    }

    if (blockToCallForAllUrlsAtOnce) {
        QStringList urls;
        for (const QString &url : resolutions.urls) {
            if (url.isNull()) {
                continue;
            }
            // All or nothing: if access to one file cannot start, the accesses already started are
            // ended again, in order to keep starts and stops balanced, and the block is not
            // called.
            if (!platform::Bookmark::startAccessingSecurityScopedResource(url)) {
                QLM_ERROR(u"Unable to start accessing URL: "_s + url);
                for (const QString &started : std::as_const(urls)) {
                    platform::Bookmark::stopAccessingSecurityScopedResource(started);
                }
                return false;
            }
            urls.append(url);
        }
        // When no file was found the block is left out altogether, so it can count on at least one
        // path.
        if (!urls.isEmpty()) {
            blockToCallForAllUrlsAtOnce(urls);
        }
        for (const QString &url : std::as_const(urls)) {
            platform::Bookmark::stopAccessingSecurityScopedResource(url);
        }
    } else {
        for (std::size_t index = 0; index < items.size(); ++index) {
            const QString &url = resolutions.urls[index];
            if (url.isNull()) {
                // Items without a file are passed on too, in their place in the order, so that the
                // block can record them as missing. No access was started, so none is stopped.
                if (!blockToCallForEachUrlSeparately(QString(), items[index], error)) {
                    QLM_ERROR(u"Unable to call separate block (nil url)."_s);
                    return false;
                }
                continue;
            }
            if (!platform::Bookmark::startAccessingSecurityScopedResource(url)) {
                QLM_ERROR(u"Unable to start accessing URL: "_s + url);
                return false;
            }
            // The result is kept until access has been stopped, so a block that fails does not
            // leave it open.
            const bool called = blockToCallForEachUrlSeparately(url, items[index], error);
            platform::Bookmark::stopAccessingSecurityScopedResource(url);
            if (!called) {
                QLM_ERROR(u"Unable to call separate block."_s);
                return false;
            }
        }
    }

    // Reached after the blocks have succeeded; an earlier return leaves the renewed bookmarks
    // unstored. The two lists run in parallel: the data at one position belongs to the id at the
    // same position.
    QList<QByteArray> newDatas;
    QList<quint64> itemIds;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!resolutions.newDatas[index].isNull()) {
            newDatas.append(resolutions.newDatas[index]);
            itemIds.append(items[index]->itemId());
        }
    }
    if (newDatas.isEmpty()) {
        return true;
    }
    // A second opening, now for writing. The one for reading was closed before the blocks ran, so
    // the file is not held open while they work.
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(m_innerLibraryViewController);
    if (!bookmarks.openForInsertingNewBookmarksWithError(error)) {
        QLM_ERROR(u"Unable to open for inserting."_s);
        return false;
    }
    if (!bookmarks.insertNewBookmarkDatas(newDatas, m_appLevelBookmarksUuid, itemIds, error)) {
        QLM_ERROR(u"Unable to insert bookmark datas."_s);
        bookmarks.closeAfterInsertingNewBookmarks();
        return false;
    }
    if (!bookmarks.closeAfterInsertingNewBookmarks()) {
        QLM_ERROR(u"Unable to close after inserting bookmark data."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibraryMiscItemWeakHelper::refreshFileSystemAttributesOfItems(
    Items items, std::function<void()> *apply, platform::Error *error)
{
    // What was read, item by item; set on the items by the caller's thread of choice.
    struct Reading
    {
        std::shared_ptr<TVKItem> item;
        std::optional<TVKFileSystemAttributes> attributes;
    };
    // Shared with the closure below, because the caller may run that closure after this method has
    // returned.
    auto readings = std::make_shared<std::vector<Reading>>();
    readings->reserve(items.size());
    const bool succeeded = loopThroughItems(
        items, {},
        [&readings](const QString &url, const std::shared_ptr<TVKItem> &item,
                    platform::Error *blockError) {
            // A null path is a result and not a failure: it is noted without attributes, and the
            // loop goes on.
            if (url.isNull()) {
                readings->push_back({item, std::nullopt});
                return true;
            }
            // A file that was found but cannot be read ends the loop; the readings made before it
            // are kept.
            std::optional<TVKFileSystemAttributes> attributes
                = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(url, blockError);
            if (!attributes) {
                QLM_ERROR(u"Unable to obtain file system attributes of file: "_s + url);
                return false;
            }
            readings->push_back({item, std::move(attributes)});
            return true;
        },
        error);
    // For an item without attributes only the existence status is set, to false, so its last known
    // name, folder and dates stay available to the path recovery.
    std::function<void()> changes = [readings] {
        for (const Reading &reading : *readings) {
            if (reading.attributes) {
                reading.item->setFileSystemAttributes(*reading.attributes);
            }
            reading.item->setLastResolvedExistenceStatus(reading.attributes.has_value());
        }
    };
    if (apply) {
        *apply = std::move(changes);
    } else {
        changes();
    }
    return succeeded;
}

bool TVKInnerLibraryMiscItemWeakHelper::openItems(Items items, platform::Error *error)
{
    QStringList urls;
    const bool succeeded = loopThroughItems(
        items, {},
        [&urls](const QString &url, const std::shared_ptr<TVKItem> &, platform::Error *) {
            // The block just collects paths and accepts items without a file, so one missing file
            // does not keep the others from opening.
            if (!url.isNull()) {
                urls.append(url);
            }
            return true;
        },
        error);
    // Also after a failure: the files handed on before it are opened.
    const QPointer<QObject> controller(m_innerLibraryViewController);
    // The callback captures a weak pointer to the controller and not this helper, which is made
    // for one call and may be gone when the results arrive.
    platform::widgets::Workspace::openFiles(
        urls, [controller](const QList<platform::widgets::Workspace::OpenResult> &notOpened) {
            tellFilesNotReached(controller, notOpened, Reach::Open);
        });
    return succeeded;
}

bool TVKInnerLibraryMiscItemWeakHelper::showItemsInFinder(Items items, platform::Error *error)
{
    const QPointer<QObject> controller(m_innerLibraryViewController);
    // Using the block for all files at once lets one request name all of them, made while access
    // to them is held. If no file was found, nothing is shown and the result is still true.
    return loopThroughItems(
        items,
        [controller](const QStringList &urls) {
            platform::widgets::Workspace::activateFileViewerSelectingPaths(
                urls,
                [controller](const QList<platform::widgets::Workspace::OpenResult> &notShown) {
                    tellFilesNotReached(controller, notShown, Reach::Show);
                });
        },
        {}, error);
}

platform::Alert TVKInnerLibraryMiscItemWeakHelper::filesNotReachedAlert(
    const QList<platform::widgets::Workspace::OpenResult> &files, Reach reach)
{
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    const QString done = reach == Reach::Open ? u"opened"_s : u"shown in the file manager"_s;
    // A single file is named in the message itself; for several the message gives their number,
    // and the names follow in the text below it.
    alert.messageText = files.size() == 1
        ? u"The file %1 could not be %2"_s.arg(
            AlertCustom::quoted(platform::FileSystem::lastPathComponent(files.constFirst().path)),
            done)
        : u"%1 files could not be %2"_s.arg(files.size()).arg(done);
    QStringList lines;
    for (qsizetype i = 0; i < files.size() && i < kNamedFilesLimit; ++i) {
        lines.append(files.at(i).path + u": "_s + files.at(i).error);
    }
    // With a limit of 20, 23 files give 20 lines and then "and 3 more".
    if (files.size() > kNamedFilesLimit) {
        lines.append(u"and %1 more"_s.arg(files.size() - kNamedFilesLimit));
    }
    alert.informativeText = lines.join(u'\n');
    alert.buttonTitles = {u"OK"_s};
    return alert;
}

void TVKInnerLibraryMiscItemWeakHelper::tellFilesNotReached(
    const QPointer<QObject> &controller,
    const QList<platform::widgets::Workspace::OpenResult> &files, Reach reach)
{
    // The weak pointer gives null once the controller is gone, and the cast passes null through,
    // so a late result ends here without a sheet.
    auto *inner = qobject_cast<TVKInnerLibraryViewControllerInterface *>(controller.data());
    if (inner && inner->view()) {
        tellFilesNotReached(inner->view()->window(), files, reach);
    }
}

void TVKInnerLibraryMiscItemWeakHelper::tellFilesNotReached(
    QWidget *window, const QList<platform::widgets::Workspace::OpenResult> &files, Reach reach)
{
    // An empty list is what a full success reports, so this check also keeps the sheet from
    // appearing then.
    if (files.isEmpty() || !window) {
        return;
    }
    platform::Alerts::beginSheet(filesNotReachedAlert(files, reach), window, [](int) {});
}
