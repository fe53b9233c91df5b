#pragma once

// Items of a list's table in tests, without a library: an array that the test owns.

#include "storage/items/TVKItem.h"
#include "views/list/TVKListDataSource.h"

#include <memory>
#include <vector>

namespace listtest {

using Items = std::vector<std::shared_ptr<TVKItem>>;

// The data source's view of `items`, which must outlive it; the array may change between
// reloads. Without a lookup by id: the data source reads the rows' items.
inline TVKListDataSource::ItemsProvider providerOf(const Items *items)
{
    return {[items] { return items->size(); },
            [items](std::size_t row) -> const TVKItem * { return (*items)[row].get(); },
            {}};
}

} // namespace listtest
