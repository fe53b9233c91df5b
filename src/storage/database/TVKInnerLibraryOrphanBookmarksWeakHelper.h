#pragma once

#include "storage/TVKInnerLibraryHelper.h"

#include <QtGlobal>

#include <atomic>
#include <span>
#include <vector>

class TVKItemsStore;

// Removes, at a library's opening, the rows of bookmarks.sqlite3 whose item is in no row of
// items.sqlite3. The two files are committed one after the other and no transaction holds both
// (a Delete commits the item rows, then the bookmark rows): a program ended between the two, an
// older version or another installation that works with the library leaves bookmarks of items
// that are gone. Nothing else would ever remove them: they would stay in the file for good, read
// by every full read of the bookmarks (an import's).
//
// It compares the item ids of the bookmark rows (read from the item id index, never a bookmark)
// with the ids of the items that the opening has just read, both ascending, on the opening's
// loading worker: about 110 ms at 1,000,000 items and bookmarks, 180 ms when 1,000 of them go
// (bench_orphan_bookmarks).
//
// Rows are removed only when the items were read whole: never when the read failed, was
// cancelled or left rows out (items.sqlite3 holding more rows than were read), since a bookmark
// of an item that was not read is not known to be without its item. Every failure is logged and
// leaves every row as it was; the opening goes on and the next one looks again.
//
// One thread at a time uses a helper; the loading worker or the main thread, while nothing else
// writes the library's files (the window serves no command until its items are in place).
class TVKInnerLibraryOrphanBookmarksWeakHelper final : public TVKInnerLibraryHelper
{
public:
    enum class Outcome {
        NoneFound, // every bookmark row has its item (or there is no bookmarks file)
        Removed, // the rows without their item were removed, with a warning in the log
        Left, // rows were not looked for or could not be removed (logged); all stay
    };
    // How many of the removed rows' item ids the warning names.
    static constexpr qsizetype kNamedItemIds = 5;

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryOrphanBookmarksWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryOrphanBookmarksWeakHelper)

    // `itemsReadWhole`: every item of items.sqlite3 as the opening has just read it, or null when
    // the read failed. `cancel` (may be null) is read before each step and during the reading of
    // the bookmark rows: once set, nothing more is done and every row stays.
    Outcome removeBookmarksWithoutItem(const TVKItemsStore *itemsReadWhole,
                                       const std::atomic<bool> *cancel);

    // The entries of `bookmarkedItemIds` (ascending, an id as often as it has rows) whose id
    // `itemIds` (ascending) lacks.
    static std::vector<quint64> itemIdsWithoutItem(std::span<const quint64> bookmarkedItemIds,
                                                   std::span<const quint64> itemIds);
    // The ids of the items of `items`, ascending.
    static std::vector<quint64> ascendingItemIds(const TVKItemsStore &items);
};
