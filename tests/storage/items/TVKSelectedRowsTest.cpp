#include "storage/items/TVKSelectedRows.h"
#include "storage/items/TVKItem.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

// An array of `count` items whose ids follow no order of their own: the rows' order is the only
// one they can come back in.
std::shared_ptr<const TVKSelectedRows::Items> shownItems(int count)
{
    auto items = std::make_shared<TVKSelectedRows::Items>();
    for (int row = 0; row < count; ++row) {
        TVKItem::StoredValues values;
        values.itemId = quint64((row * 7919) % 40009 + 1);
        items->push_back(std::make_shared<TVKItem>(std::move(values)));
    }
    return items;
}

struct RowsCase
{
    const char *name;
    int shown;
    TVKSelectedRows::RowRanges ranges;
    // The rows read, in order; the rows counted include those past the end.
    std::vector<quint64> rows;
    quint64 rowCount;
    bool pastTheEnd;
};

// The items and ids at the rows, in row order, across the pieces a large selection is read in;
// rows past the end of the array are counted but not read.
TEST(SelectedRowsTest, ReadsTheRowsInTheirOrder)
{
    std::vector<quint64> all(40000);
    std::iota(all.begin(), all.end(), quint64(0));
    const std::vector<RowsCase> cases = {
        {"none", 10, {}, {}, 0, false},
        {"one", 10, {{3, 3}}, {3}, 1, false},
        {"runs apart", 10, {{0, 1}, {5, 5}, {8, 9}}, {0, 1, 5, 8, 9}, 5, false},
        {"every row of many pieces", 40000, {{0, 39999}}, all, 40000, false},
        {"a piece boundary", 40000, {{16383, 16384}}, {16383, 16384}, 2, false},
        {"past the end", 10, {{8, 12}, {20, 21}}, {8, 9}, 7, true},
        {"of an empty array", 0, {{0, 2}}, {}, 3, true},
    };
    for (const RowsCase &c : cases) {
        const std::shared_ptr<const TVKSelectedRows::Items> shown = shownItems(c.shown);
        const TVKSelectedRows rows(shown, c.ranges);
        QList<quint64> expectedIds;
        TVKSelectedRows::Items expectedItems;
        for (const quint64 row : c.rows) {
            expectedIds.append((*shown)[row]->itemId());
            expectedItems.push_back((*shown)[row]);
        }
        EXPECT_EQ(rows.itemIds(), expectedIds) << c.name;
        EXPECT_EQ(rows.items(), expectedItems) << c.name;
        EXPECT_EQ(rows.rowCount(), c.rowCount) << c.name;
        EXPECT_EQ(rows.hasRowsPastTheEnd(), c.pastTheEnd) << c.name;
    }
    EXPECT_TRUE(TVKSelectedRows().itemIds().isEmpty());
}

} // namespace
