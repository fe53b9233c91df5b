#include "actions/list/TVKInnerLibraryDeleteItemsWeakHelper.h"

#include "actions/list/TVKInnerLibraryMiscItemWeakHelper.h"
#include "platform/Bookmark.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/Log.h"
#include "platform/widgets/Workspace.h"
#include "storage/ErrorCustom.h"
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

std::atomic<bool> g_itemRowDeletionFails{false};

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

bool TVKInnerLibraryDeleteItemsWeakHelper::prepareForItemDeletionMovingToTrash(
    bool moveToTrash, platform::Error *error)
{
    if (error) {
        *error = {};
    }
    m_moveToTrash = moveToTrash;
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
        m_itemsFileWeakHelper->closeAfterDeletingItems();
        return false;
    }
    return true;
}

void TVKInnerLibraryDeleteItemsWeakHelper::closeBothDeletionFiles()
{
    if (m_itemsFileWeakHelper) {
        m_itemsFileWeakHelper->closeAfterDeletingItems();
    }
    if (m_bookmarksFileWeakHelper) {
        m_bookmarksFileWeakHelper->closeAfterDeletingBookmarks();
    }
}

bool TVKInnerLibraryDeleteItemsWeakHelper::moveFilesToTrash(
    const QList<quint64> &itemIds, QList<platform::widgets::Workspace::RecycleResult> *recycled,
    QStringList *notMoved, QStringList *gone, platform::Error *error)
{
    TVKInnerLibrarySQLiteBookmarksFileWeakHelper reading(m_innerLibraryViewController);
    if (!reading.openForGettingBookmarksWithError(error)) {
        QLM_ERROR(u"Unable to open for getting bookmarks (for moving to Trash)."_s);
        closeBothDeletionFiles();
        return false;
    }
    QList<QByteArray> datas;
    QList<quint64> dataItemIds;
    // The items whose files the Trash cannot be asked for: no bookmark of this installation (an
    // item imported on another computer), or one that no longer finds the file.
    QSet<quint64> notFound;
    for (const quint64 itemId : itemIds) {
        QByteArray data;
        if (!reading.bookmarkData(&data, m_appLevelBookmarksUuid, itemId)) {
            QLM_ERROR(u"Unable to obtain bookmark data."_s);
            reading.closeAfterGettingBookmarks();
            closeBothDeletionFiles();
            return false;
        }
        if (data.isNull()) {
            notFound.insert(itemId);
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
    QStringList urls;
    std::atomic<bool> failed{false};
    QMutex errorLock;
    platform::Error firstError;
    {
        platform::Dispatch::SerialQueue serialQueue(
            u"com.quillmarsh.Tamsel.TVKInnerLibraryDeleteItemsWeakHelper.serialQueue"_s);
        platform::Dispatch::apply(std::size_t(datas.size()), [&](std::size_t index) {
            if (failed.load()) {
                return;
            }
            platform::Error resolveError;
            const QString url = UrlBookmarkData::urlFromBookmarkData(datas.at(qsizetype(index)),
                                                                     nullptr, &resolveError);
            if (!url.isNull()) {
                serialQueue.async([&urls, url] { urls.append(url); });
            } else if (ErrorCustom::isSpecificWithCode(resolveError, 0)) {
                const quint64 itemId = dataItemIds.at(qsizetype(index));
                serialQueue.async([&notFound, itemId] { notFound.insert(itemId); });
            } else {
                QLM_ERROR(u"Unable to resolve URL from bookmark data."_s);
                bool expected = false;
                if (failed.compare_exchange_strong(expected, true)) {
                    const QMutexLocker locker(&errorLock);
                    firstError = resolveError;
                }
            }
        });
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
    // They stay where they are, if they are anywhere: named in the report like the files that
    // the Trash refused, in the batch's order; a file found nowhere is named as one that no
    // longer exists, not as one that stayed.
    if (!notFound.isEmpty()) {
        QStringList named;
        for (const quint64 itemId : itemIds) {
            if (notFound.contains(itemId)) {
                bool exists = false;
                const QString file = lastKnownFileOfItem(itemId, &exists);
                named.append(file);
                (exists ? notMoved : gone)->append(file);
            }
        }
        platform::Log::write(u"Unable to Trash some files. Error: Their files cannot be found: "_s
                             + named.join(u"; "_s));
    }

    QStringList started;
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
    for (const QString &url : std::as_const(started)) {
        platform::Bookmark::stopAccessingSecurityScopedResource(url);
    }
    return true;
}

QString TVKInnerLibraryDeleteItemsWeakHelper::lastKnownFileOfItem(quint64 itemId,
                                                                  bool *exists) const
{
    *exists = false;
    // Read on this thread while the deletion's sheet keeps every change away from the items.
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    const TVKInnerLibraryItemsHelper *items
        = controller ? controller->innerLibraryItemsHelper() : nullptr;
    const std::shared_ptr<TVKItem> item
        = items ? items->allItemsDictionary().value(itemId) : nullptr;
    if (item && !item->lastResolvedFileName().isEmpty()) {
        if (item->lastResolvedFilePath().isEmpty()) {
            return item->lastResolvedFileName();
        }
        const QString file = item->lastResolvedFilePath() + u'/' + item->lastResolvedFileName();
        // A link counts as what is there, wherever it leads.
        *exists = QFileInfo::exists(file) || QFileInfo(file).isSymLink();
        return file;
    }
    if (item && !item->name().isEmpty()) {
        return u"The file of \u201C%1\u201D"_s.arg(item->name());
    }
    return u"The file of item %1"_s.arg(itemId);
}

bool TVKInnerLibraryDeleteItemsWeakHelper::deleteItemsWithIds(const QList<quint64> &itemIds,
                                                              platform::Error *error)
{
    if (error) {
        *error = {};
    }
    QLM_ASSERT(m_itemsFileWeakHelper && m_bookmarksFileWeakHelper, u"prepared helper expected"_s);
    QList<platform::widgets::Workspace::RecycleResult> recycled;
    QStringList notMoved;
    QStringList gone;
    if (m_moveToTrash && !moveFilesToTrash(itemIds, &recycled, &notMoved, &gone, error)) {
        return false;
    }
    if (g_itemRowDeletionFails.load() || !m_itemsFileWeakHelper->deleteItemsWithIds(itemIds)) {
        // The items stay: so do their files, back from the Trash.
        for (auto moved = recycled.crbegin(); moved != recycled.crend(); ++moved) {
            if (!platform::widgets::Workspace::putBackFromTrash(*moved)) {
                QLM_ERROR(u"Unable to put back from the Trash after failing to delete items: "_s
                          + moved->path);
                m_filesLeftInTrash.append(moved->path);
            }
        }
        QLM_ERROR(u"Unable to delete items."_s);
        return false;
    }
    // Only now are they files whose items went.
    m_filesNotMovedToTrash.append(notMoved);
    m_filesNoLongerExisting.append(gone);
    if (!m_bookmarksFileWeakHelper->deleteBookmarksWithItemIds(itemIds)) {
        QLM_ERROR(u"Unable to delete bookmarks."_s);
        return false;
    }
    return true;
}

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
