#pragma once

#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/items/TVKSortDescriptor.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

class TVKItem;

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
// of one kind by the descriptor's comparison. Keys and collation are worked out once per item and
// run, not once per comparison.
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
    // Called with (done, total).
    using ProgressBlock = std::function<void(quint64 done, quint64 total)>;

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

    // The shown array: the filtered items themselves while there is no search text, so an
    // in-place sort shows through; empty before the first filtering.
    const Items &filteredAndSortedItemsPossiblySearchFiltered() const;
    const Items &filteredAndSortedItems() const { return m_filteredAndSortedItems; }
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

    // Stable sort of `items` by `sortDescriptors` (the rules in the class comment).
    static void sortItems(Items *items, const QList<TVKSortDescriptor> &sortDescriptors);

private:
    enum class Shown {
        NotBuilt,
        Filtered, // the shown array is m_filteredAndSortedItems
        Searched, // m_searchedItems
        Nothing, // the search could not run
    };

    // The action name of a change under `key`; alerts and answers "" when an attribute's name
    // cannot be found.
    QString actionNameForKey(const QString &key, TVKInnerLibraryControllerInterface *controller);

    // Shared with the dictionary, which looks ids up in it.
    std::shared_ptr<const Items> m_allItemsSet;
    ItemsDictionary m_allItemsDictionary;
    Items m_filteredAndSortedItems;
    QString m_searchFilterString;
    Items m_searchedItems;
    Shown m_shown = Shown::NotBuilt;
    // Undo actions hold it weakly: a step left in the undo manager after this helper is gone does
    // nothing instead of calling into freed memory.
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};
