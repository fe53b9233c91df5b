#pragma once

#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/items/TVKSortDescriptor.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class TVKItem;
class TVKItemsSearch;

// Posted by the items helper whenever its list work in the background begins, changes what it
// does, or ends (object: the helper's inner library controller; user info "sorts" and
// "searches", booleans: what the pending work does), so that the list's header and the filter
// field show that work is under way.
inline const QString kTVKInnerLibraryItemsHelperListWorkDidChangeNotification
    = QStringLiteral("kTVKInnerLibraryItemsHelperListWorkDidChangeNotification");

// Every item of an open library in memory, and the list that the item list shows.
//
// The items live as std::shared_ptr<TVKItem> in `allItemsSet` (load order) with a dictionary from
// item id to the same objects beside it; lookups by id go through the dictionary. The list is
// built in two stages: `filteredAndSortedItems`, the items of the selected sidebar row in display
// order, and the shown array, those items narrowed by the text of the filter field. Both hold
// shared pointers, so items that a reload replaced stay valid in them until the next filtering.
//
// Loading builds the new set and dictionary aside and puts them in place only when the whole
// file was read: a failed or cancelled load keeps the items that were there. (Regular lists
// forget the ids that they do not find among the items and are saved at close, so a partial set
// would lose list members for good.)
//
// Sorting is stable and a total order whatever values a column holds: values of different kinds
// sort by kind (nil first when ascending, then NaN, numbers, dates, texts, anything else), values
// of one kind by the descriptor's comparison (TVKItemsSortKeys). The search is TVKItemsSearch.
//
// The list's work in the background. A list of a million items takes a second and more to sort
// or to search, so the three operations of the list have a form with a completion: above
// backgroundThreshold() items, the work runs in steps while the list keeps showing the old state,
// and the completion runs on the main thread once the new state is shown. The steps:
//
// - Reading the items (the compared values, the search's test of each item) runs on the main
//   thread's turns, one slice of about 16 ms at a time, each slice on all worker threads at once
//   while the main thread waits for them. So no worker ever reads an item while the main thread
//   could change it: the in-memory items carry no lock, and everything that changes them runs on
//   the main thread (platform::Dispatch's rule).
// - Ordering (collation keys, the merge sort, the new array) runs on worker threads and reads
//   only the copies of the values and the array of the items being sorted, which is never
//   changed once made (the arrays are shared, and replaced, not changed in place).
// - Showing replaces the arrays on the main thread and runs the completions, in request order.
//
// A newer request makes older work stale: a sort asked for while one runs sorts the same items
// by the new descriptors followed by the old ones (what sorting the older result would give,
// since the sort is stable), a search text replaces the one being searched for, a new sidebar
// row replaces everything; the stale part is dropped, the completions stay and run when the
// result is shown. An edit made through this helper (the undoable setters), and any change of
// items that the caller announces with finishReadingItems(), first ends the reading of the
// pending work, so that the result is the one the request gave for the items as they were, as
// the synchronous code would have shown it before the edit; loading new items drops the pending
// work with its completions (every caller filters again after loading). The synchronous
// operations finish the pending work first.
//
// Value changes made on the user's behalf go through the two undoable setters: they register the
// undo step with the library's undo manager, name it and ask the right pane to show the values
// again. Undoing runs the many-values setter with the old values, which registers the redo step by
// the same road.
//
// Main thread only, like the views that read the arrays.
class TVKInnerLibraryItemsHelper final : public TVKInnerLibraryHelper
{
public:
    using Items = TVKGeneralSidebarItemProtocol::Items;
    using ItemsDictionary = TVKGeneralSidebarItemProtocol::ItemsDictionary;
    using ItemTest = TVKGeneralSidebarItemProtocol::ItemTest;
    // Called with (done, total).
    using ProgressBlock = std::function<void(quint64 done, quint64 total)>;
    // Runs on the main thread once the list shows what was asked for.
    using Completion = std::function<void()>;

    // Lists of fewer items are sorted and searched at once: 20,000 items sort by name in about
    // 20 ms here, less than a frame and a half.
    static constexpr std::size_t kBackgroundThreshold = 20000;

    // Saving writes at most this many items per transaction.
    static constexpr qsizetype kSaveSliceSize = 50000;
    // The type whose attributes the text search looks into.
    static inline const QString kTextTypeIdentifier
        = QStringLiteral("com.quillmarsh.Tamsel.type.builtin.text");

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibraryItemsHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryItemsHelper)

    // loadAllItemsFromDiskWithProgressBlock:cancelProgress:error: — replaces the items in memory
    // with the rows of items.sqlite3. `progressBlock` and `cancelProgress` may be null; the flag
    // is read before each row. False (logged) when the file could not be read, when two rows share
    // an id, and when cancelled; the previous items then stay. `error` carries what the items or
    // attributes file reported (nothing for the helper's own failures).
    bool loadAllItemsFromDiskWithProgressBlock(const ProgressBlock &progressBlock,
                                               const std::atomic<bool> *cancelProgress,
                                               platform::Error *error);
    // The load's two halves, for a load whose reading runs on a worker thread: the reading,
    // which touches nothing of a helper and may run on any thread while the main thread works
    // with the items in memory (`controller` locates the files, and must outlive the call), and
    // the putting in place, a swap on the main thread. Nothing, logged as the load logs it, when
    // the load would fail.
    struct ReadItems
    {
        std::shared_ptr<const Items> items;
        ItemsDictionary dictionary;
    };
    static std::optional<ReadItems> readAllItemsFromDisk(QObject *controller,
                                                         const ProgressBlock &progressBlock,
                                                         const std::atomic<bool> *cancelProgress,
                                                         platform::Error *error);
    void putReadItemsInPlace(ReadItems read);
    // Hands the items over to the end of the process, which takes their memory back at once:
    // letting go of a million of them one by one takes a quarter of a second. For a program that
    // ends; the helper then holds none.
    void keepItemsUntilTheProcessEnds();

    // saveAllModifiedItemsToDiskWithProgressBlock:cancelProgress:error: — writes the items whose
    // modified flag is set, in transactions of `sliceSize` items, and clears the flags once all
    // were written. The cancel flag is read before each whole slice (never before the remainder)
    // and stops the save with true, every flag kept. A failure keeps every flag too, so the next
    // save writes the same items again.
    bool saveAllModifiedItemsToDiskWithProgressBlock(const ProgressBlock &progressBlock,
                                                     const std::atomic<bool> *cancelProgress,
                                                     platform::Error *error,
                                                     qsizetype sliceSize = kSaveSliceSize);

    // filterAndSortForItem:sortDescriptors: — the items of `item` (null: none) sorted by
    // `sortDescriptors` (empty: in the order the row gives them), then the shown array.
    void filterAndSortForItem(TVKGeneralSidebarItemProtocol *item,
                              const QList<TVKSortDescriptor> &sortDescriptors);
    // sortExistingFilteredItems: — sorts the filtered items again in place, then the shown array.
    void sortExistingFilteredItems(const QList<TVKSortDescriptor> &sortDescriptors);
    // applySearchFilterString: — a null or empty text searches nothing.
    void applySearchFilterString(const QString &searchFilterString);
    // Rebuilds the shown array from the filtered items and the search text. The search looks for
    // the text, ignoring letter case only, in the name, the file name, the folder path and the
    // values of text attributes; numbers and dates never match. Reads attributes.plist for the
    // text attributes; when that fails the list shows nothing and the generic alert is shown.
    void
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();

    // The same three operations for the list in a window: above backgroundThreshold() items they
    // run in the background (see the class comment); `completion` (may be empty) runs once the
    // result is shown, within the call for a smaller list. The attributes file is read when the
    // search starts; when that fails the list shows nothing and the generic alert is shown, as
    // in the synchronous search.
    void filterAndSortForItemWithCompletion(TVKGeneralSidebarItemProtocol *item,
                                            const QList<TVKSortDescriptor> &sortDescriptors,
                                            Completion completion);
    void sortExistingFilteredItemsWithCompletion(const QList<TVKSortDescriptor> &sortDescriptors,
                                                 Completion completion);
    void applySearchFilterStringWithCompletion(const QString &searchFilterString,
                                               Completion completion);
    // True from a request that went to the background until its result is shown.
    bool listWorkIsPending() const;
    // Whether the pending work sorts, or searches (the busy states of the header and of the
    // filter field).
    bool listWorkSorts() const;
    bool listWorkSearches() const;
    // Reads whatever the pending work still has to read of the items at once (the main thread
    // waits): after it, the items may change without changing the pending result. Called before
    // items change (the undoable setters call it; so do the list's actions before they run).
    void finishReadingItems();
    // Does all the pending work at once and shows its result (completions included).
    void finishListWork();
    std::size_t backgroundThreshold() const { return m_backgroundThreshold; }
    // Tests send small lists to the background.
    void setBackgroundThreshold(std::size_t threshold) { m_backgroundThreshold = threshold; }

    // The shown array: the filtered items themselves while there is no search text; empty
    // before the first filtering.
    const Items &filteredAndSortedItemsPossiblySearchFiltered() const;
    // A share of it, kept as it is while the list goes on to show others.
    std::shared_ptr<const Items> sharedFilteredAndSortedItemsPossiblySearchFiltered() const;
    const Items &filteredAndSortedItems() const { return *m_filteredAndSortedItems; }
    const QString &searchFilterString() const { return m_searchFilterString; }

    // True when an item of the filtered items (before the search) was last found missing.
    bool atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent() const;

    const Items &allItemsSet() const;
    const ItemsDictionary &allItemsDictionary() const { return m_allItemsDictionary; }

    // The single-value setter: sets `value` (invalid for nil) under `key` (a built-in key or an
    // attribute's UUID string) on the items with `itemIds`, as one undo step.
    void recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
        const QVariant &value, const QList<quint64> &itemIds, const QString &key);
    // The many-values setter: `values[i]` (invalid for nil) on the item with `itemIds[i]`; the
    // two lists must have the same count. Only items whose value really changes are set; when
    // none does there is no undo step and no refresh. The step is named "“Name” Change" after
    // the key, or after the attribute's name for a UUID key.
    void recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
        const QVariantList &values, const QList<quint64> &itemIds, const QString &key);

    // Stable sort of `items` by `sortDescriptors` (the rules in the class comment), on the
    // calling thread.
    static void sortItems(Items *items, const QList<TVKSortDescriptor> &sortDescriptors);

private:
    struct ListWork;

    enum class Shown {
        NotBuilt,
        Filtered, // the shown array is m_filteredAndSortedItems
        Searched, // m_searchedItems
        Nothing, // the search could not run
    };

    // The action name of a change under `key`; alerts and answers "" when an attribute's name
    // cannot be found.
    QString actionNameForKey(const QString &key, TVKInnerLibraryControllerInterface *controller);

    // The items that the sidebar row `item` lists, unsorted (none without a row).
    Items itemsOfSidebarItem(TVKGeneralSidebarItemProtocol *item);
    // The row's test of the library's items when it has one and would be asked for its items
    // (see itemsOfSidebarItem); null otherwise.
    ItemTest itemTestOfSidebarItem(TVKGeneralSidebarItemProtocol *item);
    // The search of `searchFilterString` (never empty), or nothing with the generic alert shown
    // when attributes.plist cannot be read.
    std::unique_ptr<TVKItemsSearch> makeSearch(const QString &searchFilterString);
    // Puts a new filtered array and shown state in place; the old arrays are let go on a worker
    // thread (a million shared items take 30 ms to let go).
    void show(std::shared_ptr<const Items> filtered, Shown shown,
              std::shared_ptr<const Items> searched);
    // The list work: begin (or at once, below the threshold), the main thread's turns, the end.
    void startListWork(std::shared_ptr<ListWork> work, Completion completion);
    void readListWorkSlices(const std::shared_ptr<ListWork> &work, bool all);
    void prepareListWorkSort(const std::shared_ptr<ListWork> &work);
    void continueListWork(const std::shared_ptr<ListWork> &work);
    // By value: the work may be m_listWork itself, which this clears.
    // By value: the caller's pointer may be m_listWork itself, which this clears first.
    void showListWork(std::shared_ptr<ListWork> work);
    void dropListWork();
    // Posts kTVKInnerLibraryItemsHelperListWorkDidChangeNotification when what the pending work
    // does is not what was last posted.
    void postListWorkDidChange();

    // Shared with the dictionary, which looks ids up in it.
    std::shared_ptr<const Items> m_allItemsSet;
    ItemsDictionary m_allItemsDictionary;
    // Never null; shared with list work that sorts or searches them, so never changed in place.
    std::shared_ptr<const Items> m_filteredAndSortedItems = std::make_shared<const Items>();
    QString m_searchFilterString;
    std::shared_ptr<const Items> m_searchedItems = std::make_shared<const Items>();
    Shown m_shown = Shown::NotBuilt;
    std::shared_ptr<ListWork> m_listWork;
    std::size_t m_backgroundThreshold = kBackgroundThreshold;
    // What the last kTVKInnerLibraryItemsHelperListWorkDidChangeNotification told.
    bool m_postedListWorkSorts = false;
    bool m_postedListWorkSearches = false;
    // Undo actions hold it weakly: a step left in the undo manager after this helper is gone does
    // nothing instead of calling into freed memory.
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};
