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
// The items live once, in a TVKItemsStore (`allItemsSet`, load order), which also finds them by
// id; everything else holds their rows. The list is built in two stages: `filteredAndSortedItems`,
// the rows of the items of the selected sidebar row in display order, and the shown array, those
// rows narrowed by the text of the filter field. Both are shared arrays of rows, replaced and
// never changed in place, so that a view or a selection keeps the rows it was given.
//
// Loading builds a new store aside and puts it in place only when the whole file was read: a
// failed or cancelled load keeps the items that were there. (Regular lists forget the ids that
// they do not find among the items and are saved at close, so a partial set would lose list
// members for good.) After an import the new rows are read and added, after a Delete the deleted
// items are removed: neither reads the library again.
//
// Sorting is stable and a total order whatever values a column holds: values of different kinds
// sort by kind (nil first when ascending, then NaN, numbers, dates, texts, anything else), values
// of one kind by the descriptor's comparison (TVKItemsSortKeys). The search is TVKItemsSearch.
//
// The list's work in the background. A list of a million items takes a second and more to sort
// or to search, so the three operations of the list have a form with a completion: above
// backgroundThreshold() items, the work runs on worker threads while the list keeps showing the
// old state, and the completion runs on the main thread once the new state is shown. The work
// goes through named phases, one function each (see ListWork): the row's test of every item
// (Filtering), the copies of the compared values and the search's test of each item (Reading),
// the order of the copies (Ordering), and the new arrays put in place with the completions run in
// request order (Showing). The main thread only starts the phases and shows the result, so it is
// never held by the work: reading runs on workers as registered readers of the store, which no
// change may meet (the store asserts it in test builds).
//
// A newer request makes older work stale: a sort asked for while one runs sorts the same items
// by the new descriptors followed by the old ones (what sorting the older result would give,
// since the sort is stable), a search text replaces the one being searched for, a new sidebar
// row replaces everything; the stale part is dropped, the completions stay and run when the
// result is shown. An edit made through this helper (the undoable setters, saving, adding and
// removing items) and any change of items that the caller announces with finishReadingItems()
// first ends the reading, so that the result is the one the request gave for the items as they
// were, as the synchronous code would have shown it before the edit; loading new items drops the
// pending work with its completions (every caller filters again after loading). The synchronous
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
    using Rows = TVKGeneralSidebarItemProtocol::Rows;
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
        std::shared_ptr<TVKItemsStore> items;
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
    // Adds the rows of items.sqlite3 whose id is above `itemId` (those an import inserted after
    // the largest id in memory) to the items in memory; false (logged, `error` set) when the
    // file could not be read, and nothing is added then. Every caller filters again afterwards.
    bool addItemsFromDiskAfterItemId(quint64 itemId, platform::Error *error);
    // Removes the items with these ids from memory (unknown ids are left out), and their rows
    // from the shown arrays at once, so that the views show them no more; pending work drops them
    // from what it shows. The caller reloads the views and filters again.
    void removeItemsWithIds(const QList<quint64> &itemIds);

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
    // Reads whatever the pending work still has to read of the items at once, on this thread
    // beside the workers already reading, and waits for the readers of the items to end (each is
    // a slice of items): after it, the items may change without changing the pending result.
    // Called before items change (this helper's changes call it; so do the list's actions before
    // they run).
    void finishReadingItems();
    // The items at `rows` (rows of allItemsSet() holding one) for changes that the caller makes,
    // after finishReadingItems().
    std::vector<TVKItem *> changeableItems(const Rows &rows);
    // Runs a change of items on the main thread.
    using ItemChanger = std::function<void(const std::function<void()> &change)>;
    // For work that keeps addresses of items over several turns (a list action's run behind its
    // sheet): runs each change once the list's reading of the items has ended. While a copy
    // lives, no item may be removed or added (asserted in test builds), and the items live on
    // should a load replace them.
    ItemChanger itemChanger();
    // Does all the pending work at once and shows its result (completions included).
    void finishListWork();
    std::size_t backgroundThreshold() const { return m_backgroundThreshold; }
    // Tests send small lists to the background.
    void setBackgroundThreshold(std::size_t threshold) { m_backgroundThreshold = threshold; }

    // The shown array, rows of allItemsSet(): the filtered rows themselves while there is no
    // search text; empty before the first filtering.
    const Rows &filteredAndSortedItemsPossiblySearchFiltered() const;
    // The index in the shown array of the item with `itemId`, nothing when it is not shown. It
    // compares rows, not items: a reload of a million rows looks up the current row's item in
    // a millisecond, where reading every shown item took 70 ms.
    std::optional<std::size_t> shownIndexOfItemId(quint64 itemId) const;
    // A share of it, kept as it is while the list goes on to show others.
    std::shared_ptr<const Rows> sharedFilteredAndSortedItemsPossiblySearchFiltered() const;
    const Rows &filteredAndSortedItems() const { return *m_filteredAndSortedItems; }
    const QString &searchFilterString() const { return m_searchFilterString; }

    // True when an item of the filtered items (before the search) was last found missing.
    bool atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent() const;

    // Every item, and their lookup by id.
    const TVKItemsStore &allItemsSet() const { return *m_allItems; }
    // A share of the store, which keeps its items alive, unchanged, while a reload replaces it.
    std::shared_ptr<const TVKItemsStore> sharedAllItemsSet() const { return m_allItems; }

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

    // Stable sort of `rows` of `items` by `sortDescriptors` (the rules in the class comment), on
    // the calling thread.
    static void sortItems(const TVKItemsStore &items, Rows *rows,
                          const QList<TVKSortDescriptor> &sortDescriptors);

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

    // Whether a sidebar row may be asked for its items: some are loaded.
    bool sidebarRowsMayFilter() const;
    // The rows that the sidebar row `item` lists, unsorted (none without a row).
    Rows itemsOfSidebarItem(TVKGeneralSidebarItemProtocol *item);
    // The row's test of the library's items when it has one and would be asked for its items
    // (see itemsOfSidebarItem); null otherwise.
    ItemTest itemTestOfSidebarItem(TVKGeneralSidebarItemProtocol *item);
    // The search of `searchFilterString` (never empty), or nothing with the generic alert shown
    // when attributes.plist cannot be read.
    std::unique_ptr<TVKItemsSearch> makeSearch(const QString &searchFilterString);
    // Puts a new filtered array and shown state in place.
    void show(std::shared_ptr<const Rows> filtered, Shown shown,
              std::shared_ptr<const Rows> searched);

    // The list work's phases (see ListWork), one function each. Each step runs on the main
    // thread and does nothing when the work has moved on or gone.
    void startListWork(std::shared_ptr<ListWork> work, Completion completion);
    void startFiltering(const std::shared_ptr<ListWork> &work);
    void filteringEnded(const std::shared_ptr<ListWork> &work);
    void startReading(const std::shared_ptr<ListWork> &work);
    void startSortPreparing(const std::shared_ptr<ListWork> &work);
    void startSortReading(const std::shared_ptr<ListWork> &work);
    void startSearchReading(const std::shared_ptr<ListWork> &work);
    void readingMayHaveEnded(const std::shared_ptr<ListWork> &work);
    void startOrdering(const std::shared_ptr<ListWork> &work);
    void orderingEnded(const std::shared_ptr<ListWork> &work);
    void showListWork(const std::shared_ptr<ListWork> &work);
    // A sort or a search replaces the pending one; the work reads again for it.
    void replaceListWorkSort(const std::shared_ptr<ListWork> &work,
                             const QList<TVKSortDescriptor> &descriptors);
    void replaceListWorkSearch(const std::shared_ptr<ListWork> &work,
                               std::unique_ptr<TVKItemsSearch> search, bool failed);
    // The main thread's hop back after a worker's step, dropped when this helper is gone, the
    // work is no longer pending or `part` (its sort or its search; null: none) was replaced.
    std::function<void()>
    onMainThread(const std::shared_ptr<ListWork> &work,
                 void (TVKInnerLibraryItemsHelper::*step)(const std::shared_ptr<ListWork> &),
                 const void *part = nullptr);
    void dropListWork();
    // Posts kTVKInnerLibraryItemsHelperListWorkDidChangeNotification when what the pending work
    // does is not what was last posted.
    void postListWorkDidChange();

    // Never null; shared with list work that reads it and with selections.
    std::shared_ptr<TVKItemsStore> m_allItems = std::make_shared<TVKItemsStore>();
    // Never null; shared with list work that sorts or searches them, so never changed in place.
    std::shared_ptr<const Rows> m_filteredAndSortedItems = std::make_shared<const Rows>();
    QString m_searchFilterString;
    std::shared_ptr<const Rows> m_searchedItems = std::make_shared<const Rows>();
    Shown m_shown = Shown::NotBuilt;
    std::shared_ptr<ListWork> m_listWork;
    std::size_t m_backgroundThreshold = kBackgroundThreshold;
    // What the last kTVKInnerLibraryItemsHelperListWorkDidChangeNotification told.
    bool m_postedListWorkSorts = false;
    bool m_postedListWorkSearches = false;
    // Undo actions and hops back from workers hold it weakly: a step left in the undo manager
    // after this helper is gone does nothing instead of calling into freed memory.
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};
