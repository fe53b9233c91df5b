/*
 * Deletes a library's items in batches: their rows in the items file, their rows in the bookmarks
 * file and, when asked, their files, which go to the Trash. Preparation comes first, as it settles
 * what an earlier run left and opens both database files; then deleteItemsWithIds runs for each
 * batch, and finalizeItemDeletion closes the files. A batch writes a note to disk before it
 * changes anything and removes it as its last step. If the program ends in between, settle
 * compares the note with the item rows and the files that still exist and finishes the work.
 * Entries that cannot be finished yet are carried in m_waitingEntries and written into each later
 * note.
 */
#include "actions/list/TVKInnerLibraryDeleteItemsWeakHelper.h"

#include "actions/list/TVKInnerLibraryMiscItemWeakHelper.h"
#include "platform/Bookmark.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/widgets/Workspace.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <atomic>

using namespace Qt::StringLiterals;

namespace {

// Shared by all helpers in the process, and atomic so that it can be set from a thread other than
// the one that deletes.
std::atomic<bool> g_itemRowDeletionFails{false};

QMutex g_stopMutex;
std::function<bool(TVKInnerLibraryDeleteItemsWeakHelper::Step)> g_stop;

bool stopsAt(TVKInnerLibraryDeleteItemsWeakHelper::Step step)
{
    // The function is called with the mutex held, so it must not itself call setStopForTesting:
    // QMutex is not recursive and the thread would wait for itself.
    const QMutexLocker locker(&g_stopMutex);
    return g_stop && g_stop(step);
}

// The note of a batch: {"items": [{"itemId": n, "file": path}, ...]}, the file only for an item
// whose file the Trash is asked for.
const QString kItemsKey = u"items"_s;
// These keys are the stored form of the note, used both to write and to read it. After a renaming,
// a note left on disk by an earlier run would yield no item ids, and settle would remove it
// without finishing its deletion.
const QString kItemIdKey = u"itemId"_s;
const QString kFileKey = u"file"_s;

// Whether anything is at `path`, a link counted as what is there.
bool somethingAt(const QString &path)
{
    return platform::FileSystem::facts(path, platform::FileSystem::Links::DontFollow, nullptr)
        .has_value();
}

// The item ids of note entries.
QList<quint64> listedIn(const QVariantList &entries)
{
    QList<quint64> itemIds;
    for (const QVariant &entry : entries) {
        itemIds.append(quint64(entry.toMap().value(kItemIdKey).toLongLong()));
    }
    return itemIds;
}

QString idsInWords(const QList<quint64> &itemIds)
{
    QStringList ids;
    for (const quint64 itemId : itemIds) {
        ids.append(QString::number(itemId));
    }
    return ids.join(u", "_s);
}

} // namespace

TVKInnerLibraryDeleteItemsWeakHelper::TVKInnerLibraryDeleteItemsWeakHelper(
    QObject *innerLibraryViewController, const QString &appLevelBookmarksUuid)
    : TVKInnerLibraryHelper(innerLibraryViewController)
    , m_appLevelBookmarksUuid(
          TVKInnerLibraryMiscItemWeakHelper::appLevelBookmarksUuidOr(appLevelBookmarksUuid))
{
}

TVKInnerLibraryDeleteItemsWeakHelper::~TVKInnerLibraryDeleteItemsWeakHelper() = default;

void TVKInnerLibraryDeleteItemsWeakHelper::setItemRowDeletionFailsForTesting(bool fails)
{
    g_itemRowDeletionFails.store(fails);
}

void TVKInnerLibraryDeleteItemsWeakHelper::setStopForTesting(std::function<bool(Step)> stop)
{
    const QMutexLocker locker(&g_stopMutex);
    g_stop = std::move(stop);
}

// Must succeed before the first batch. The earlier note is settled before the files are opened
// here, since settling opens and closes the same two database files through helpers of its own.
// What it cannot finish yet lands in m_waitingEntries.
bool TVKInnerLibraryDeleteItemsWeakHelper::prepareForItemDeletionMovingToTrash(
    bool moveToTrash, platform::Error *error)
{
    if (error) {
        *error = {};
    }
    m_moveToTrash = moveToTrash;
    // The note of this run's batches takes the place of an earlier one's.
    if (!settle(m_innerLibraryViewController, Settling::BeforeAnotherDeletion, &m_waitingEntries,
                error)) {
        QLM_ERROR(u"Unable to settle the deletion left unfinished before."_s);
        return false;
    }
    m_itemsFileWeakHelper
        = std::make_unique<TVKInnerLibrarySQLiteItemsFileWeakHelper>(m_innerLibraryViewController);
    if (!m_itemsFileWeakHelper->openForDeletingItemsWithError(error)) {
        QLM_ERROR(u"Unable to open items file for deleting."_s);
        return false;
    }
    m_bookmarksFileWeakHelper = std::make_unique<TVKInnerLibrarySQLiteBookmarksFileWeakHelper>(
        m_innerLibraryViewController);
    if (!m_bookmarksFileWeakHelper->openForDeletingBookmarksWithError(error)) {
        QLM_ERROR(u"Unable to open bookmarks file for deleting."_s);
        // The items file is already open at this point; closing it keeps a failed preparation from
        // leaving one of the two files open.
        m_itemsFileWeakHelper->closeAfterDeletingItems();
        return false;
    }
    return true;
}

// Used when a batch fails before its rows are touched. The results of closing are ignored, because
// the caller already reports the error that brought it here. Helpers that were never made are
// skipped.
void TVKInnerLibraryDeleteItemsWeakHelper::closeBothDeletionFiles()
{
    if (m_itemsFileWeakHelper) {
        m_itemsFileWeakHelper->closeAfterDeletingItems();
    }
    if (m_bookmarksFileWeakHelper) {
        m_bookmarksFileWeakHelper->closeAfterDeletingBookmarks();
    }
}

// Finds the file of each item in two passes: the bookmarks are read one after the other through a
// reader of its own, which is closed again, and then resolved in parallel. On success each item is
// either in `files` with its path or in `notFound`. On failure both deletion files are closed and
// the batch must not go on.
bool TVKInnerLibraryDeleteItemsWeakHelper::resolveFiles(const QList<quint64> &itemIds,
                                                        QHash<quint64, QString> *files,
                                                        QSet<quint64> *notFound,
                                                        platform::Error *error)
{
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper reading(m_innerLibraryViewController);
    if (!reading.openForGettingBookmarksWithError(error)) {
        QLM_ERROR(u"Unable to open for getting bookmarks (for moving to Trash)."_s);
        closeBothDeletionFiles();
        return false;
    }
    // The two lists run in parallel: the same index belongs to the same item. For items 4, 7 and 9
    // where 7 has no bookmark, the ids are 4 and 9, so index 1 stands for item 9, not 7.
    QList<QByteArray> datas;
    QList<quint64> dataItemIds;
    // The items whose files the Trash cannot be asked for: no bookmark of this installation (an
    // item imported on another computer), or one that no longer finds the file.
    for (const quint64 itemId : itemIds) {
        QByteArray data;
        if (!reading.bookmarkData(&data, m_appLevelBookmarksUuid, itemId, error)) {
            QLM_ERROR(u"Unable to obtain bookmark data."_s);
            reading.closeAfterGettingBookmarks();
            closeBothDeletionFiles();
            return false;
        }
        // Null data means that there is no bookmark, which is no failure: the item is still
        // deleted, and its file is named in the report.
        if (data.isNull()) {
            notFound->insert(itemId);
        } else {
            datas.append(data);
            dataItemIds.append(itemId);
        }
    }
    if (!reading.closeAfterGettingBookmarks()) {
        QLM_ERROR(u"Unable to close after getting bookmarks."_s);
        closeBothDeletionFiles();
        return false;
    }

    // Resolved in parallel; results only through the serial queue, in the order they come.
    std::atomic<bool> failed{false};
    // Guards firstError, which the threads below write.
    QMutex errorLock;
    platform::Error firstError;
    {
        // QHash and QSet do not bear writing from several threads at once, so the resolving
        // threads leave every insertion to this queue, which runs them one at a time.
        platform::Dispatch::SerialQueue serialQueue(
            u"com.quillmarsh.Tamsel.TVKInnerLibraryDeleteItemsWeakHelper.serialQueue"_s);
        platform::Dispatch::apply(std::size_t(datas.size()), [&](std::size_t index) {
            // After the first failure the batch is lost anyway, so the remaining bookmarks are not
            // resolved.
            if (failed.load()) {
                return;
            }
            platform::Error resolveError;
            const QString url = UrlBookmarkData::urlFromBookmarkData(datas.at(qsizetype(index)),
                                                                     nullptr, &resolveError);
            const quint64 itemId = dataItemIds.at(qsizetype(index));
            // Three outcomes: a path goes to `files`, a bookmark that no longer finds its file
            // goes to `notFound`, and any other error fails the whole batch.
            if (!url.isNull()) {
                serialQueue.async([files, itemId, url] { files->insert(itemId, url); });
            } else if (ErrorCustom::isSpecificWithCode(
                           resolveError, ErrorCustom::SpecificCode::BookmarkNotResolved)) {
                serialQueue.async([notFound, itemId] { notFound->insert(itemId); });
            } else {
                QLM_ERROR(u"Unable to resolve URL from bookmark data."_s);
                bool expected = false;
                // Only the thread that turns the flag from false to true stores its error, so
                // later failures do not overwrite the first.
                if (failed.compare_exchange_strong(expected, true)) {
                    const QMutexLocker locker(&errorLock);
                    firstError = resolveError;
                }
            }
        });
        // The empty block runs after everything queued before it, so once this returns all
        // insertions are done and both containers can be read.
        serialQueue.sync([] {});
    }
    if (failed.load()) {
        QLM_ERROR(u"Error occurred during dispatch_apply."_s);
        if (error) {
            *error = firstError;
        }
        closeBothDeletionFiles();
        return false;
    }
    return true;
}

bool TVKInnerLibraryDeleteItemsWeakHelper::moveFilesToTrash(
    const QList<quint64> &itemIds, const QHash<quint64, QString> &files,
    const QSet<quint64> &notFound, QList<platform::widgets::Workspace::RecycleResult> *recycled,
    QStringList *notMoved, QStringList *gone)
{
    // They stay where they are, if they are anywhere: named in the report like the files that
    // the Trash refused, in the batch's order; a file found nowhere is named as one that no
    // longer exists, not as one that stayed.
    QStringList urls;
    // Collects every file that could not be found, whether it is reported as not moved or as gone,
    // for a single log line.
    QStringList named;
    for (const quint64 itemId : itemIds) {
        if (const auto found = files.constFind(itemId); found != files.cend()) {
            urls.append(*found);
        } else if (notFound.contains(itemId)) {
            // The last known place decides the report: something still there means that the file
            // stayed, nothing there means that it no longer exists. In both cases the item itself
            // is still deleted.
            bool exists = false;
            const QString file = lastKnownFileOfItem(itemId, &exists);
            named.append(file);
            (exists ? notMoved : gone)->append(file);
        }
    }
    if (!named.isEmpty()) {
        platform::Log::write(u"Unable to Trash some files. Error: Their files cannot be found: "_s
                             + named.join(u"; "_s));
    }

    QStringList started;
    // Access is opened for all files before the Trash is asked for any. If one cannot be opened,
    // those already started are stopped again and the method fails with no file moved, which lets
    // deleteItemsWithIds drop the note on that result.
    for (const QString &url : std::as_const(urls)) {
        if (!platform::Bookmark::startAccessingSecurityScopedResource(url)) {
            QLM_ERROR(u"Unable to start accessing URL: "_s + url);
            for (const QString &other : std::as_const(started)) {
                platform::Bookmark::stopAccessingSecurityScopedResource(other);
            }
            closeBothDeletionFiles();
            return false;
        }
        started.append(url);
    }
    if (!urls.isEmpty()) {
        // One request for the batch; each file answers for itself.
        QStringList refused;
        for (const platform::widgets::Workspace::RecycleResult &result :
             platform::widgets::Workspace::recycle(urls)) {
            // The whole result is kept for a moved file, because putting it back from the Trash
            // needs it. A refused file does not fail the batch; it is logged and reported, and its
            // item goes all the same.
            if (result.recycled) {
                recycled->append(result);
            } else {
                refused.append(result.path + u": "_s + result.error);
                notMoved->append(result.path);
            }
        }
        if (!refused.isEmpty()) {
            platform::Log::write(u"Unable to Trash some files. Error: "_s + refused.join(u"; "_s));
        }
    }
    // Each start above needs its stop, also for the files that the Trash refused.
    for (const QString &url : std::as_const(started)) {
        platform::Bookmark::stopAccessingSecurityScopedResource(url);
    }
    return true;
}

QString TVKInnerLibraryDeleteItemsWeakHelper::notePath(platform::Error *error) const
{
    TVKLibraryWindowControllerInterface *window = libraryWindowController();
    const QString path = window
        ? window->urlForFile(TVKInnerLibrarySQLiteItemsFileWeakHelper::kUnfinishedDeletionFileName,
                             error)
        : QString();
    // An empty path is the sign of failure for all callers; without a place for the note no batch
    // may start.
    if (path.isEmpty()) {
        QLM_ERROR(u"Unable to obtain the URL of the note of the deletion."_s);
    }
    return path;
}

bool TVKInnerLibraryDeleteItemsWeakHelper::writeNote(const QList<quint64> &itemIds,
                                                     const QHash<quint64, QString> &files,
                                                     platform::Error *error)
{
    const QString path = notePath(error);
    if (path.isEmpty()) {
        return false;
    }
    // Writing replaces the file as a whole, so the entries still waiting from before go in first,
    // or they would be lost. With one waiting entry and a batch of three items the note holds
    // four.
    QVariantList items = m_waitingEntries;
    items.reserve(items.size() + itemIds.size());
    for (const quint64 itemId : itemIds) {
        // The id is stored as a signed 64-bit number because settle accepts only that type and
        // skips an entry with any other.
        QVariantMap item{{kItemIdKey, qint64(itemId)}};
        // An entry without a file tells settle that the Trash was not asked for this item; if its
        // row is still listed, the item then stays.
        if (const auto found = files.constFind(itemId); found != files.cend()) {
            item.insert(kFileKey, *found);
        }
        items.append(item);
    }
    platform::Error writeError;
    if (!platform::PropertyList::writeFile(path, QVariantMap{{kItemsKey, items}}, &writeError)) {
        QLM_ERROR(u"Unable to write the note of the deletion: "_s + path + u" Error: "_s
                  + writeError.description());
        platform::setError(
            error, ErrorCustom::withConditionOfPath(writeError, path, ErrorCustom::Access::Write));
        return false;
    }
    return true;
}

void TVKInnerLibraryDeleteItemsWeakHelper::removeNote()
{
    // An error of its own, so that a failure here does not replace the one that deleteItemsWithIds
    // is about to return. It is only logged, as it changes nothing about the outcome of the batch.
    platform::Error error;
    const QString path = notePath(&error);
    if (path.isEmpty() || !keepOnlyWaitingEntries(path, m_waitingEntries, &error)) {
        // Settled by the next opening or deletion, which finds nothing left to do.
        QLM_ERROR(u"Unable to remove the note of the deletion. Error: "_s + error.description());
    }
}

bool TVKInnerLibraryDeleteItemsWeakHelper::keepOnlyWaitingEntries(const QString &path,
                                                                  const QVariantList &waiting,
                                                                  platform::Error *error)
{
    // With entries waiting, the note is rewritten to hold just those; otherwise it is removed, and
    // a note that is already missing counts as success.
    if (!waiting.isEmpty()) {
        return platform::PropertyList::writeFile(path, QVariantMap{{kItemsKey, waiting}}, error);
    }
    return !somethingAt(path) || platform::FileSystem::removeItem(path, error);
}

// For callers that need no list of the waiting entries: these remain in the note on disk, and the
// local list is dropped.
bool TVKInnerLibraryDeleteItemsWeakHelper::settleUnfinishedDeletion(
    QObject *innerLibraryViewController, Settling settling, platform::Error *error)
{
    QVariantList waiting;
    return settle(innerLibraryViewController, settling, &waiting, error);
}

// Works out from the note how far a batch came and finishes it. Returns false when the note's
// path, the items or the bookmarks cannot be reached or changed, and in the database cases the
// note stays on disk for another try. A note that yields no ids is removed and counts as settled.
bool TVKInnerLibraryDeleteItemsWeakHelper::settle(QObject *innerLibraryViewController,
                                                  Settling settling, QVariantList *waiting,
                                                  platform::Error *error)
{
    platform::setError(error, {});
    waiting->clear();
    // The temporary helper serves only to look up the note's path.
    const QString path
        = TVKInnerLibraryDeleteItemsWeakHelper(innerLibraryViewController).notePath(error);
    if (path.isEmpty()) {
        return false;
    }
    // No note means that no batch was left unfinished.
    if (!somethingAt(path)) {
        return true;
    }
    platform::Error readError;
    const QVariantMap note = platform::PropertyList::readFile(path, &readError).toMap();
    const QVariantList entries = note.value(kItemsKey).toList();
    QList<quint64> itemIds;
    QHash<quint64, QString> files;
    for (const QVariant &entry : entries) {
        const QVariant id = entry.toMap().value(kItemIdKey);
        // An entry that is no map, or whose id is missing, of another type or negative, is
        // skipped; the other entries are still settled.
        if (id.typeId() != QMetaType::LongLong || id.toLongLong() < 0) {
            continue;
        }
        itemIds.append(quint64(id.toLongLong()));
        if (const QString file = entry.toMap().value(kFileKey).toString(); !file.isEmpty()) {
            files.insert(itemIds.constLast(), file);
        }
    }
    // A damaged note must not block opening the library or another deletion, so true is returned
    // even if removing it fails.
    if (itemIds.isEmpty()) {
        QLM_WARNING(u"The note of an unfinished deletion cannot be read and is removed: "_s + path
                    + (readError.isNull() ? QString() : u" Error: "_s + readError.description()));
        platform::Error removeError;
        if (!platform::FileSystem::removeItem(path, &removeError)) {
            QLM_ERROR(u"Unable to remove the note of the deletion. Error: "_s
                      + removeError.description());
        }
        return true;
    }

    TVKInnerLibrarySQLiteItemsFileWeakHelper items(innerLibraryViewController);
    QSet<quint64> listed;
    // Whether an item still has its row shows how far the batch came: rows that are gone mean that
    // at most the bookmarks are left to remove.
    if (!items.existingItemIds(itemIds, &listed, error)) {
        QLM_ERROR(u"Unable to find the items of the unfinished deletion."_s);
        return false;
    }
    // Still listed: the batch had not deleted the rows. An item whose file went to the Trash goes
    // now, as the deletion would have finished it; the others stay with their files. While the
    // items are in memory such an item waits, in the note, for the next opening.
    QList<quint64> itemRows;
    for (const quint64 itemId : std::as_const(itemIds)) {
        if (listed.contains(itemId) && files.contains(itemId)
            && !somethingAt(files.value(itemId))) {
            // When settling before another deletion the row must stay, since the item is still in
            // memory; its entry is handed back through `waiting` instead.
            if (settling == Settling::AtOpening) {
                itemRows.append(itemId);
            } else {
                waiting->append(
                    QVariantMap{{kItemIdKey, qint64(itemId)}, {kFileKey, files.value(itemId)}});
            }
        }
    }
    // Takes the items deleted just below and those whose rows were already gone. Say the note
    // lists 5 (listed, file gone), 6 (listed, file still there) and 7 (no longer listed). At
    // opening, item row 5 and bookmark rows 5 and 7 are removed, and 6 keeps both. Before another
    // deletion, 5 waits and only bookmark row 7 is removed.
    QList<quint64> bookmarkRows = itemRows;
    for (const quint64 itemId : std::as_const(itemIds)) {
        if (!listed.contains(itemId)) {
            bookmarkRows.append(itemId);
        }
    }
    if (!itemRows.isEmpty()) {
        QLM_WARNING(
            u"Warning: Deleting the items of an unfinished deletion whose files went to the "
            u"Trash: "_s
            + idsInWords(itemRows));
        // Item rows go before bookmark rows, as in a batch. If the program ends between the two,
        // the note is still there and the next settling finds these items unlisted, so their
        // bookmarks are removed then.
        if (!items.openForDeletingItemsWithError(error) || !items.deleteItemsWithIds(itemRows)
            || !items.closeAfterDeletingItems()) {
            // The deletion here is called without an error to fill, so its cause is fetched from
            // the database handle, unless opening has already set one.
            if (error && error->isNull() && items.sqliteFileHandle()) {
                *error = items.sqliteFileHandle()->lastError();
            }
            items.closeAfterDeletingItems();
            QLM_ERROR(u"Unable to delete the items of the unfinished deletion."_s);
            return false;
        }
    }
    if (!bookmarkRows.isEmpty()) {
        QLM_WARNING(u"Warning: Removing the bookmarks of deleted items that an unfinished deletion "
                    u"left: "_s
                    + idsInWords(bookmarkRows));
        TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(innerLibraryViewController);
        if (!bookmarks.openForDeletingBookmarksWithError(error)
            || !bookmarks.deleteBookmarksWithItemIds(bookmarkRows, error)
            || !bookmarks.closeAfterDeletingBookmarks()) {
            bookmarks.closeAfterDeletingBookmarks();
            QLM_ERROR(u"Unable to remove the bookmarks of the unfinished deletion."_s);
            return false;
        }
    }
    if (!waiting->isEmpty()) {
        QLM_WARNING(u"Warning: Items whose files went to the Trash in an unfinished deletion wait "
                    u"for the next opening: "_s
                    + idsInWords(listedIn(*waiting)));
    }
    platform::Error removeError;
    // The rows are already dealt with, so a note that cannot be shortened or removed is logged and
    // does not make the settling fail.
    if (!keepOnlyWaitingEntries(path, *waiting, &removeError)) {
        QLM_ERROR(u"Unable to remove the note of the deletion. Error: "_s
                  + removeError.description());
    }
    return true;
}

// Gives a text for the report, which is a path only when both folder and file name are known:
// "/music" and "song.ogg" give "/music/song.ogg". Otherwise it falls back to the file name, then
// the item's name, then its id. In these fallbacks `exists` stays false, so the caller counts the
// file among those gone.
QString TVKInnerLibraryDeleteItemsWeakHelper::lastKnownFileOfItem(quint64 itemId,
                                                                  bool *exists) const
{
    *exists = false;
    // Read on this thread while the deletion's sheet keeps every change away from the items.
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    const TVKInnerLibraryItemsHelper *items
        = controller ? controller->innerLibraryItemsHelper() : nullptr;
    // An id that is not in the dictionary gives a null pointer, which ends in the last fallback.
    const std::shared_ptr<TVKItem> item
        = items ? items->allItemsDictionary().value(itemId) : nullptr;
    if (item && !item->lastResolvedFileName().isEmpty()) {
        if (item->lastResolvedFilePath().isEmpty()) {
            return item->lastResolvedFileName();
        }
        // QFileInfo::exists follows links and denies one whose target is missing, hence the second
        // test for the link itself.
        const QString file = item->lastResolvedFilePath() + u'/' + item->lastResolvedFileName();
        // A link counts as what is there, wherever it leads.
        *exists = QFileInfo::exists(file) || QFileInfo(file).isSymLink();
        return file;
    }
    if (item && !item->name().isEmpty()) {
        return u"The file of "_s + AlertCustom::quoted(item->name());
    }
    return u"The file of item %1"_s.arg(itemId);
}

// Deletes one batch in a fixed order: note, Trash, item rows, bookmark rows, note removed. Each
// step leaves a state that settle can recognise from the note. False does not mean that nothing
// happened: when only the bookmarks fail, the items are already gone.
bool TVKInnerLibraryDeleteItemsWeakHelper::deleteItemsWithIds(const QList<quint64> &itemIds,
                                                              platform::Error *error)
{
    if (error) {
        *error = {};
    }
    QLM_ASSERT(m_itemsFileWeakHelper && m_bookmarksFileWeakHelper, u"prepared helper expected"_s);
    QHash<quint64, QString> files;
    QSet<quint64> notFound;
    // Without the Trash both containers stay empty, so the note lists bare ids and settling will
    // never delete a row that is still listed.
    if (m_moveToTrash && !resolveFiles(itemIds, &files, &notFound, error)) {
        return false;
    }
    // Before anything of the batch changes, so that a program that ends halfway leaves the
    // batch for the next opening to settle.
    if (!writeNote(itemIds, files, error)) {
        closeBothDeletionFiles();
        return false;
    }
    // Returns with the note in place and nothing put back, as if the program had ended at this
    // step; the later stops do the same.
    if (stopsAt(Step::NoteWritten)) {
        return false;
    }
    QList<platform::widgets::Workspace::RecycleResult> recycled;
    QStringList notMoved;
    QStringList gone;
    if (m_moveToTrash && !moveFilesToTrash(itemIds, files, notFound, &recycled, &notMoved, &gone)) {
        // A failure here comes before any file was moved, so nothing is left to settle and the
        // note can go.
        removeNote();
        return false;
    }
    if (stopsAt(Step::FilesInTrash)) {
        return false;
    }
    // The test flag is asked first, so when it is set the rows are not touched and the path of a
    // failed deletion runs with the items intact.
    if (g_itemRowDeletionFails.load()
        || !m_itemsFileWeakHelper->deleteItemsWithIds(itemIds, error)) {
        // The items stay: so do their files, back from the Trash.
        for (auto moved = recycled.crbegin(); moved != recycled.crend(); ++moved) {
            // The files go back in the reverse of the order in which the Trash took them. One that
            // cannot be put back does not stop the others.
            if (!platform::widgets::Workspace::putBackFromTrash(*moved)) {
                QLM_ERROR(u"Unable to put back from the Trash after failing to delete items: "_s
                          + moved->path);
                m_filesLeftInTrash.append(moved->path);
                // Its item waits in the note: the next opening deletes it, as its file is gone.
                for (auto file = files.cbegin(); file != files.cend(); ++file) {
                    // The hash is keyed by item id, so the path is searched among its values. The
                    // search does not end at the first match: if two items share the file, both
                    // get a waiting entry.
                    if (file.value() == moved->path) {
                        m_waitingEntries.append(
                            QVariantMap{{kItemIdKey, qint64(file.key())}, {kFileKey, moved->path}});
                    }
                }
            }
        }
        // Keeps the entries added just above: the note is removed only when nothing waits, and
        // otherwise rewritten with the waiting entries alone, so the items whose files came back
        // are no longer in it.
        removeNote();
        QLM_ERROR(u"Unable to delete items."_s);
        return false;
    }
    if (stopsAt(Step::ItemRowsDeleted)) {
        return false;
    }
    // Only now are they files whose items went.
    m_filesNotMovedToTrash.append(notMoved);
    m_filesNoLongerExisting.append(gone);
    if (!m_bookmarksFileWeakHelper->deleteBookmarksWithItemIds(itemIds, error)) {
        // The note stays: the next opening removes the bookmark rows of the items that went.
        QLM_ERROR(u"Unable to delete bookmarks."_s);
        return false;
    }
    // Last, because until both kinds of rows are gone the note is what lets an interrupted batch
    // be finished.
    removeNote();
    return true;
}

// Called after the last batch. A helper that was never made counts as closed, so without a
// preparation this returns true.
bool TVKInnerLibraryDeleteItemsWeakHelper::finalizeItemDeletion()
{
    if (m_itemsFileWeakHelper && !m_itemsFileWeakHelper->closeAfterDeletingItems()) {
        QLM_ERROR(u"Unable to close items file"_s);
        return false;
    }
    if (m_bookmarksFileWeakHelper && !m_bookmarksFileWeakHelper->closeAfterDeletingBookmarks()) {
        QLM_ERROR(u"Unable to close bookmarks file"_s);
        return false;
    }
    return true;
}
