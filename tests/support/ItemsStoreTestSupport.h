#pragma once

// What tests of the items in memory need: the ids at rows of a store, the addresses of items.

#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsStore.h"

#include <memory>
#include <vector>

namespace itemstest {

using Rows = TVKItemsStore::Rows;
using OwnedItems = std::vector<std::unique_ptr<TVKItem>>;

// The ids of the items at `rows`, in order; 0 for a row that holds none.
inline std::vector<quint64> idsAt(const TVKItemsStore &store, const Rows &rows)
{
    std::vector<quint64> ids;
    ids.reserve(rows.size());
    for (const TVKItemsStore::Row row : rows) {
        const TVKItem *item = store.itemAt(row);
        ids.push_back(item ? item->itemId() : 0);
    }
    return ids;
}

// The addresses of items that a test owns, as the list's actions take them.
inline std::vector<TVKItem *> addressesOf(const std::vector<std::shared_ptr<TVKItem>> &items)
{
    std::vector<TVKItem *> addresses;
    addresses.reserve(items.size());
    for (const std::shared_ptr<TVKItem> &item : items) {
        addresses.push_back(item.get());
    }
    return addresses;
}

// The ids of every item, in row order.
inline std::vector<quint64> idsOf(const TVKItemsStore &store)
{
    return idsAt(store, store.rows());
}

} // namespace itemstest
