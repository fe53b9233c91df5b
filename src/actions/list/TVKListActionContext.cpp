/*
 * Gives overrides of this pure virtual method a body to call: one row range spans a snapshot of
 * the selected items, 0 to 2 for three.
 */
#include "actions/list/TVKListActionContext.h"

TVKSelectedRows TVKListActionContext::selectedListRows() const
{
    auto items = std::make_shared<const TVKSelectedRows::Items>(selectedListItems());
    TVKSelectedRows::RowRanges all;
    // For an empty selection, size() - 1 would wrap round to a huge row number.
    if (!items->empty()) {
        all.emplace_back(0, items->size() - 1);
    }
    return TVKSelectedRows(std::move(items), std::move(all));
}
