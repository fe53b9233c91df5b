#pragma once

#include "storage/items/TVKItem.h"

#include <QList>
#include <QtGlobal>

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

// Every item of an open library, each owned here once, by its row: the place it took when it
// came (the load's order, then the items added after). Lists, shown arrays, selections and sort
// results hold rows, four bytes each, and a permutation of them is a copy of numbers.
//
// A load's items are made in place in std::deques (Items), five items to a block of memory, where
// they stay: a million items are two hundred thousand allocations instead of a million, and the
// heap of an opened library of 1,000,000 items (bench_library_opening) is 343 MB against 360 MB
// with an allocation per item and a list of their ids beside them.
//
// Rows are never given to another item while the store lives: a removed item lets go of its
// values and leaves its row empty, so that rows held by work still under way never name a
// different item, and an item that was removed never comes back through one. Only a new store (a
// load) numbers rows afresh.
//
// Ids: the items file gives its rows in rising id order, and new items get larger ids, so lookups
// by id are a binary search of the rows by their items' ids (an emptied row keeps its item's id);
// when they do not rise (a table that another program wrote), of the rows sorted by id.
//
// Readers and changes. The list's work reads items on worker threads while the main thread
// paints them, and nothing may change an item or the rows meanwhile. So every such reader holds a
// Reading (beginReading) for as long as it may read, and every change (changeItem and the other
// non-const operations) asserts in test builds that no one is reading: a road that changes items
// without waiting for the readers first (waitForReaders, or the items helper's
// finishReadingItems) ends the tests instead of mixing old and new values without a word. Work
// that keeps the addresses of items over several turns of the event loop (a list action behind
// its sheet) holds a Holding, while which no item may be removed or added (asserted the same way),
// and a share of the store, which keeps its items alive should a load replace it.
class TVKItemsStore
{
    struct Counters;

public:
    using Row = quint32;
    // Rows in any order; never the empty rows of removed items where a store hands them out.
    using Rows = std::vector<Row>;
    // Items made in place, in the order they came; their addresses never change.
    using Items = std::deque<TVKItem>;

    // A registration of a reader (Reading) or of work that keeps addresses of items (Holding);
    // moved, not copied. Empty when default-made.
    class Registration
    {
    public:
        Registration() = default;
        Registration(Registration &&other) noexcept = default;
        Registration &operator=(Registration &&other) noexcept;
        Registration(const Registration &) = delete;
        Registration &operator=(const Registration &) = delete;
        ~Registration();
        // Ends the registration now.
        void end();

    private:
        friend class TVKItemsStore;
        Registration(std::shared_ptr<Counters> counters, std::atomic<int> Counters::*counter);
        std::shared_ptr<Counters> m_counters;
        std::atomic<int> Counters::*m_counter = nullptr;
    };
    using Reading = Registration;
    using Holding = Registration;

    TVKItemsStore();
    // The items of the parts in this order, their rows 0, 1, 2... Items that share an id are
    // kept all (repeatedIds() names them); a lookup finds the last of them.
    explicit TVKItemsStore(std::vector<Items> parts);
    // The same for items made one by one; no null entries.
    explicit TVKItemsStore(std::vector<std::unique_ptr<TVKItem>> items);
    ~TVKItemsStore();
    TVKItemsStore(const TVKItemsStore &) = delete;
    TVKItemsStore &operator=(const TVKItemsStore &) = delete;

    // One past the last row given, empty ones included.
    std::size_t rowCount() const { return m_items.size(); }
    // The number of items.
    std::size_t size() const { return m_items.size() - m_emptyRows; }
    bool empty() const { return size() == 0; }
    // The rows emptied by removals so far.
    std::size_t emptyRowCount() const { return m_emptyRows; }
    // Whether `row` holds an item.
    bool contains(Row row) const { return row < m_items.size() && !m_emptied[row]; }
    // The item of a row that holds one.
    const TVKItem &item(Row row) const { return *m_items[row]; }
    // The item of `row`, or null.
    const TVKItem *itemAt(Row row) const { return contains(row) ? m_items[row] : nullptr; }
    // The id of the item of a row that holds one.
    quint64 itemIdAt(Row row) const { return m_items[row]->itemId(); }
    std::optional<Row> rowOfItemId(quint64 itemId) const;
    const TVKItem *itemWithId(quint64 itemId) const;
    // Every row that holds an item, ascending.
    Rows rows() const;
    // The largest id of an item; 0 for none.
    quint64 largestItemId() const;
    // The ids that more than one item has, each once, ascending.
    std::vector<quint64> repeatedIds() const;

    // Registers a reader (any thread).
    Reading beginReading() const;
    bool isBeingRead() const;
    // Waits until no reader is registered (the readers' work is short: a slice of items).
    void waitForReaders() const;
    // Registers work that keeps addresses of items over several turns (any thread).
    Holding beginHolding() const;

    // The changes; each asserts in test builds that no one is reading.
    TVKItem &changeItem(Row row);
    // The item with `itemId`, or null.
    TVKItem *changeItemWithId(quint64 itemId);
    // Adds `items` in new rows, which it answers in order. An item whose id a kept item has
    // already replaces that one, whose row is emptied. Asserted in test builds, as for remove: no
    // Holding is held.
    Rows add(Items items);
    // Removes the items with these ids (unknown ids are left out); answers the rows emptied.
    Rows remove(const QList<quint64> &itemIds);

private:
    void assertNotRead() const;
    void assertNotHeld() const;
    // Gives the items of `items` rows after the last.
    void append(Items &items);
    // Empties `row`: its item lets go of its values, its id stays.
    void emptyRow(Row row);
    // Rebuilds m_rowsById when the ids no longer rise with the rows.
    void indexIds();
    // The first position of `itemId` in the id order, and one past its last.
    std::pair<std::size_t, std::size_t> idRange(quint64 itemId) const;
    quint64 idAtPosition(std::size_t position) const;
    Row rowAtPosition(std::size_t position) const;

    // The owners of the items, in the order they came; a deque, so that the parts never move.
    std::deque<Items> m_parts;
    std::vector<std::unique_ptr<TVKItem>> m_madeOneByOne;
    // The item of every row, empty rows included (their items keep their ids, so that the order
    // by id holds).
    std::vector<TVKItem *> m_items;
    std::vector<bool> m_emptied;
    // Empty while the ids of the rows never fall; otherwise every row, sorted by id (stable).
    Rows m_rowsById;
    std::size_t m_emptyRows = 0;
    std::shared_ptr<Counters> m_counters;
};
