#include "ListActionTestSupport.h"

#include <gtest/gtest.h>

using namespace listactiontest;

namespace {

// The selected items' ids come in row order, also where a large selection is read in pieces side
// by side (the first, a middle and the last piece boundary, and none selected).
TEST(ListActionContextTest, SelectedIdsKeepTheRowOrder)
{
    for (const int count : {0, 1, 16384, 16385, 40000}) {
        FakeContext context;
        QList<quint64> expected;
        for (int row = 0; row < count; ++row) {
            TVKItem::StoredValues values;
            // Ids that no order of their own would give back: the rows' order is the only one.
            values.itemId = quint64((row * 7919) % 40009 + 1);
            expected.append(values.itemId);
            context.selected.push_back(std::make_shared<TVKItem>(std::move(values)));
        }
        EXPECT_EQ(context.selectedListItemIds(), expected) << count << " selected";
    }
}

} // namespace
