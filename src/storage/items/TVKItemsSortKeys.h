#pragma once

#include "storage/items/TVKItemsStore.h"
#include "storage/items/TVKSortDescriptor.h"

#include <QList>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class TVKItem;

// The order of items by the item list's sort descriptors, worked out in two phases so that it
// can run on worker threads while the main thread goes on:
//
// - read() copies out of the items what the descriptors compare: each item's kind of value
//   (nil first when ascending, then NaN, numbers, dates, texts, anything else), its number or
//   date, its text. It is the only phase that reads the items, and the shortest: edits wait for
//   it to end (TVKInnerLibraryItemsHelper), never for the rest.
// - order() works on those copies alone: the collation keys of the localized texts, then a
//   stable sort of the items' indices, which is a total order whatever values a column holds.
//
// Both phases take a loop that runs their slices, one after another (the synchronous sort) or
// on several threads at once (platform::Dispatch::apply), and the order is either
// std::stable_sort's or that of runs sorted on several threads and merged; the result is the
// same, since a stable sort has one result. Values of one kind compare by the descriptor's
// comparison: numbers and dates by value (exactly, also integers beyond 2^53), texts by character
// codes or by the program's one collation (platform::Collation).
class TVKItemsSortKeys
{
public:
    using Rows = TVKItemsStore::Rows;
    // Runs body(0) .. body(count - 1) and returns when all have run.
    using Loop
        = std::function<void(std::size_t count, const std::function<void(std::size_t)> &body)>;

    explicit TVKItemsSortKeys(const QList<TVKSortDescriptor> &descriptors);
    ~TVKItemsSortKeys();
    TVKItemsSortKeys(const TVKItemsSortKeys &) = delete;
    TVKItemsSortKeys &operator=(const TVKItemsSortKeys &) = delete;

    // A loop that runs the slices one after another on the calling thread.
    static Loop sequentialLoop();

    // Copies the compared values of the items of `items` at `rows` (rows that hold one), slice
    // by slice through `loop`.
    void read(const TVKItemsStore &items, const Rows &rows, const Loop &loop);
    // The same in the caller's steps: beginReading, then readSlice for every slice below
    // sliceCount() once, in any order and from several threads at once. `items` and `rows` must
    // stay alive and unchanged until then. beginReading reads no item, only the number of rows.
    void beginReading(const TVKItemsStore &items, const Rows &rows);
    std::size_t sliceCount() const;
    void readSlice(std::size_t slice);
    // Items are read (and searched, and copied) in slices of this many: enough that claiming a
    // slice (and opening a collation for it) costs nothing, few enough that eight threads share
    // 100,000 items evenly.
    static constexpr std::size_t kSliceSize = 8192;
    // The slices of `count` items.
    static constexpr std::size_t slicesOf(std::size_t count)
    {
        return (count + kSliceSize - 1) / kSliceSize;
    }
    // How order() sorts: std::stable_sort on the calling thread (the synchronous sort, which is
    // the reference), or runs sorted and merged on the loop's threads.
    enum class Algorithm { StableSort, ParallelMerge };
    // The stable order of the items read: row r holds the item read at index order[r]. Empty when
    // the descriptors order nothing (none, or every value nil) and when `cancelled` was set
    // meanwhile (it may be null). Lets go of the copies: called once.
    std::vector<quint32> order(const Loop &loop, const std::atomic<bool> *cancelled = nullptr,
                               Algorithm algorithm = Algorithm::StableSort);

    // `rows` in `order` (indices into `rows`).
    static Rows permuted(const Rows &rows, const std::vector<quint32> &order);

    // Stable sort of the items at `rows` by `descriptors` on the calling thread: read, order,
    // permute.
    static void sortItems(const TVKItemsStore &items, Rows *rows,
                          const QList<TVKSortDescriptor> &descriptors);

private:
    class Column;
    std::vector<quint32> orderedIndices(const Loop &loop, const std::atomic<bool> *cancelled,
                                        Algorithm algorithm);
    std::vector<std::unique_ptr<Column>> m_columns;
    const TVKItemsStore *m_items = nullptr;
    const Rows *m_rows = nullptr;
    std::size_t m_count = 0;
};
