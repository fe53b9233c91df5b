#pragma once

#include "storage/items/TVKItemsStore.h"

#include <QList>
#include <QtGlobal>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TVKItem;

// Some rows of a shown array of items, kept as the rows' runs with shares of the array (a shown
// array is replaced, never changed in place) and of the store that holds the items: taken at
// once for a million rows, and read for the items at those rows when they are needed. What it
// reads is what the rows showed when it was taken, whatever the list shows by then; an item
// removed since reads as none. Main thread only, like the store's changes.
class TVKSelectedRows
{
public:
    using Rows = TVKItemsStore::Rows;
    // First and last row of each run, ascending and apart.
    using RowRanges = std::vector<std::pair<quint64, quint64>>;

    TVKSelectedRows() = default;
    TVKSelectedRows(std::shared_ptr<const TVKItemsStore> items, std::shared_ptr<const Rows> shown,
                    RowRanges ranges);

    // The rows, those past the end of the array included.
    quint64 rowCount() const;
    // Whether a row lies past the end of the array (which is left out of what is read).
    bool hasRowsPastTheEnd() const;
    // The rows within the array, which are read.
    std::size_t size() const { return m_starts.empty() ? 0 : m_starts.back(); }
    bool empty() const { return size() == 0; }
    // The item of the `index`th row read (below size()); null when it was removed since.
    const TVKItem *itemAt(std::size_t index) const;
    // visit(item) for the items at the rows, in row order, while it answers true.
    void forEachItem(const std::function<bool(const TVKItem &item)> &visit) const;
    // The items' rows in the store, in row order.
    Rows itemRows() const;
    // Their ids, in row order.
    QList<quint64> itemIds() const;
    // The store of the items; null for no rows.
    const TVKItemsStore *items() const { return m_items.get(); }

private:
    std::shared_ptr<const TVKItemsStore> m_items;
    std::shared_ptr<const Rows> m_shown;
    RowRanges m_ranges;
    // m_starts[i]: the rows read before run i, within the array; one more entry for all.
    std::vector<std::size_t> m_starts;
};
