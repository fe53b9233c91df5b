/*
 * Finds the bookmark rows whose item id matches no item and deletes them through the bookmarks
 * file helper. removeBookmarksWithoutItem goes from cheap checks to costly ones: cancellation,
 * whether the items were read, the path and existence of the file, then the comparison of ids, and
 * the row count of items.sqlite3 only when that leaves something over. The comparison walks two
 * ascending id lists side by side, so the items' ids are put in order before it. Errors of the
 * helpers travel in one platform::Error, whose description ends up in the log line.
 */
#include "storage/database/TVKInnerLibraryOrphanBookmarksWeakHelper.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKItemsStore.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using BookmarksFile = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;
using Outcome = TVKInnerLibraryOrphanBookmarksWeakHelper::Outcome;

// The first few of `itemIds` (ascending, repeats kept) as the log names them, each once.
QString namedItemIds(const std::vector<quint64> &itemIds)
{
    QStringList named;
    qsizetype distinct = 0;
    for (std::size_t i = 0; i < itemIds.size(); ++i) {
        if (i > 0 && itemIds[i] == itemIds[i - 1]) {
            continue;
        }
        // Counting goes on past the limit, so that the rest can be given as a number: 3, 3, 5, 7,
        // 8, 9, 11 has six distinct ids and gives "3, 5, 7, 8, 9 and 1 more".
        if (++distinct <= TVKInnerLibraryOrphanBookmarksWeakHelper::kNamedItemIds) {
            named.append(QString::number(itemIds[i]));
        }
    }
    QString text = named.join(u", "_s);
    if (distinct > named.size()) {
        text += u" and "_s + QString::number(distinct - named.size()) + u" more"_s;
    }
    return text;
}

} // namespace

TVKInnerLibraryOrphanBookmarksWeakHelper::~TVKInnerLibraryOrphanBookmarksWeakHelper() = default;

std::vector<quint64> TVKInnerLibraryOrphanBookmarksWeakHelper::itemIdsWithoutItem(
    std::span<const quint64> bookmarkedItemIds, std::span<const quint64> itemIds)
{
    std::vector<quint64> without;
    auto item = itemIds.begin();
    for (const quint64 id : bookmarkedItemIds) {
        // Each search starts where the last one stopped, which is right only because both lists
        // ascend. The position is not moved past a match, so a repeated id finds it again. With
        // bookmarked ids 2, 4, 4, 9 and items 2, 5 the answer is 4, 4, 9.
        item = std::lower_bound(item, itemIds.end(), id);
        if (item == itemIds.end() || *item != id) {
            without.push_back(id);
        }
    }
    return without;
}

std::vector<quint64>
TVKInnerLibraryOrphanBookmarksWeakHelper::ascendingItemIds(const TVKItemsStore &items)
{
    std::vector<quint64> ids;
    ids.reserve(items.size());
    for (const TVKItemsStore::Row row : items.rows()) {
        ids.push_back(items.itemIdAt(row));
    }
    // The items file gives its rows in rising id order: mostly nothing to sort.
    if (!std::is_sorted(ids.begin(), ids.end())) {
        // An unsorted list would let the binary search miss an item that exists, and its bookmarks
        // would be deleted.
        std::sort(ids.begin(), ids.end());
    }
    return ids;
}

TVKInnerLibraryOrphanBookmarksWeakHelper::Outcome
TVKInnerLibraryOrphanBookmarksWeakHelper::removeBookmarksWithoutItem(
    const TVKItemsStore *itemsReadWhole, const std::atomic<bool> *cancel)
{
    const QString library = u"library '"_s + libraryNameForAlerts() + u'\'';
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    const auto left = [&library](const QString &why) {
        QLM_ERROR(u"Bookmarks without their item in the "_s + library + u" are left as they are: "_s
                  + why + u'.');
        return Outcome::Left;
    };
    if (cancelled()) {
        QLM_INFO(u"Opening of the "_s + library + u" cancelled: no bookmark is looked at."_s);
        return Outcome::Left;
    }
    // An empty store is not null and goes on: every bookmarked id is then without its item,
    // provided items.sqlite3 also counts zero rows.
    if (!itemsReadWhole) {
        return left(u"its items could not be read whole"_s);
    }
    TVKLibraryWindowControllerInterface *windowController = libraryWindowController();
    platform::Error error;
    const QString path = windowController
        ? windowController->urlForFile(BookmarksFile::kBookmarksFileName, &error)
        : QString();
    if (path.isEmpty()) {
        return left(u"the library folder cannot be found. "_s + error.description());
    }
    // A library without bookmarks has no file, and looking would make one.
    if (!platform::FileSystem::exists(path)) {
        return Outcome::NoneFound;
    }

    std::optional<std::vector<quint64>> bookmarked;
    if (!BookmarksFile(m_innerLibraryViewController)
             .itemIdsOfAllRows(&bookmarked, cancel, &error)) {
        return left(path + u" cannot be read. "_s + error.description());
    }
    // A cancelled reading also returns true; only the unset optional tells it from a complete one.
    if (!bookmarked || cancelled()) {
        QLM_INFO(u"Opening of the "_s + library + u" cancelled: no bookmark is removed."_s);
        return Outcome::Left;
    }
    const std::vector<quint64> without
        = itemIdsWithoutItem(*bookmarked, ascendingItemIds(*itemsReadWhole));
    if (without.empty()) {
        return Outcome::NoneFound;
    }

    // A row of items.sqlite3 that the read left out (one without a usable id) may be the item of
    // one of these bookmarks: nothing is known to be gone then. Counted only now, for the count
    // reads the whole table once more.
    quint64 rows = 0;
    if (!TVKInnerLibrarySQLiteItemsFileWeakHelper(m_innerLibraryViewController)
             .itemCount(&rows, &error)) {
        return left(u"its items cannot be counted. "_s + error.description());
    }
    // One row left out is enough to stop: with 1,000 rows and 999 items read, nothing is deleted.
    if (rows != itemsReadWhole->size()) {
        return left(u"items.sqlite3 holds "_s + QString::number(rows) + u" rows, of which "_s
                    + QString::number(itemsReadWhole->size()) + u" were read as items"_s);
    }
    // The last look at the flag; from here on the removal runs to its end.
    if (cancelled()) {
        QLM_INFO(u"Opening of the "_s + library + u" cancelled: no bookmark is removed."_s);
        return Outcome::Left;
    }

    QList<quint64> itemIds;
    itemIds.reserve(qsizetype(without.size()));
    for (std::size_t i = 0; i < without.size(); ++i) {
        // A delete by item id takes all rows of that id, so 7, 7, 9 needs only the deletes 7 and
        // 9.
        if (i == 0 || without[i] != without[i - 1]) {
            itemIds.append(without[i]);
        }
    }
    // One transaction: every row goes, or none.
    BookmarksFile bookmarks(m_innerLibraryViewController);
    const bool removed = bookmarks.openForDeletingBookmarksWithError(&error)
        && bookmarks.deleteBookmarksWithItemIds(itemIds, &error);
    // Closing is tried after a failed removal too. When it fails after a successful one, the rows
    // are already committed, so the outcome stays Removed.
    if (!bookmarks.closeAfterDeletingBookmarks() && removed) {
        QLM_ERROR(u"Unable to close "_s + path
                  + u" after removing bookmarks without their item."_s);
    }
    if (!removed) {
        return left(QString::number(without.size()) + u" rows of "_s + path
                    + u" cannot be removed (they are looked for again at the next opening). "_s
                    + error.description());
    }
    QLM_WARNING(u"Removed "_s + QString::number(without.size()) + u" bookmark rows of the "_s
                + library + u" whose item is gone ("_s + path + u"): item ids "_s
                + namedItemIds(without) + u'.');
    return Outcome::Removed;
}
