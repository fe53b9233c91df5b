#include "storage/items/TVKSelectedRows.h"
#include "storage/items/TVKItem.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using Row = TVKItemsStore::Row;
using Rows = TVKSelectedRows::Rows;

// `count` items whose ids follow no order of their own, shown in the reverse of their rows: the
// shown order is the only one they can come back in.
struct Shown
{
    explicit Shown(int count)
    {
        std::vector<std::unique_ptr<TVKItem>> made;
        for (int row = 0; row < count; ++row) {
            TVKItem::StoredValues values;
            values.itemId = quint64((row * 7919) % 40009 + 1);
            made.push_back(std::make_unique<TVKItem>(std::move(values)));
        }
        items = std::make_shared<TVKItemsStore>(std::move(made));
        Rows reversed(static_cast<std::size_t>(count));
        std::iota(reversed.rbegin(), reversed.rend(), Row(0));
        rows = std::make_shared<const Rows>(std::move(reversed));
    }
    std::shared_ptr<TVKItemsStore> items;
    std::shared_ptr<const Rows> rows;
};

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
        const Shown shown(c.shown);
        const TVKSelectedRows rows(shown.items, shown.rows, c.ranges);
        QList<quint64> expectedIds;
        Rows expectedRows;
        std::vector<const TVKItem *> expectedItems;
        for (const quint64 row : c.rows) {
            const Row itemRow = (*shown.rows)[row];
            expectedIds.append(shown.items->itemIdAt(itemRow));
            expectedRows.push_back(itemRow);
            expectedItems.push_back(&shown.items->item(itemRow));
        }
        EXPECT_EQ(rows.itemIds(), expectedIds) << c.name;
        EXPECT_EQ(rows.itemRows(), expectedRows) << c.name;
        std::vector<const TVKItem *> visited;
        rows.forEachItem([&visited](const TVKItem &item) {
            visited.push_back(&item);
            return true;
        });
        EXPECT_EQ(visited, expectedItems) << c.name;
        ASSERT_EQ(rows.size(), expectedItems.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows.itemAt(i), expectedItems[i]) << c.name << " " << i;
        }
        EXPECT_EQ(rows.rowCount(), c.rowCount) << c.name;
        EXPECT_EQ(rows.hasRowsPastTheEnd(), c.pastTheEnd) << c.name;
    }
    EXPECT_TRUE(TVKSelectedRows().itemIds().isEmpty());
}

// What a selection reads is what its rows showed when it was taken: an item removed since reads
// as none, and the rows after it stay where they were.
TEST(SelectedRowsTest, AnItemRemovedSinceIsLeftOut)
{
    const Shown shown(5);
    const TVKSelectedRows rows(shown.items, shown.rows, {{1, 3}});
    const QList<quint64> before = rows.itemIds();
    ASSERT_EQ(before.size(), 3);
    shown.items->remove({before[1]});
    EXPECT_EQ(rows.itemIds(), (QList<quint64>{before[0], before[2]}));
    EXPECT_EQ(rows.itemAt(1), nullptr);
    EXPECT_EQ(rows.itemAt(2)->itemId(), before[2]);
    EXPECT_EQ(rows.size(), 3u) << "the rows read stay the rows taken";
}

} // namespace
