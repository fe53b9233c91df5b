/*
 * Checks a pair of 64-bit numbers as a hash key, where (1, 2) and (2, 1) must differ both in
 * equality and in hash. The pairs then fill a QHash and a std::unordered_map side by side, so both
 * tables' ways of hashing the type are exercised.
 */
#include "storage/items/TVKUnsignedIntegerPair.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>

#include <unordered_map>

namespace {

TEST(TVKUnsignedIntegerPair, OrderMattersForEqualityAndHash)
{
    const TVKUnsignedIntegerPair oneTwo(1, 2);
    const TVKUnsignedIntegerPair twoOne(2, 1);
    EXPECT_NE(oneTwo, twoOne);
    EXPECT_NE(oneTwo.hash(), twoOne.hash());
    EXPECT_EQ(oneTwo.hash(), 0x0000000100000002ull) << "first rotated by 32 bits, XOR second";
    // The rotation swaps the halves of 0xFFFFFFFF00000001, and XOR with 0 leaves the result alone;
    // a plain shift would lose the upper half.
    EXPECT_EQ(TVKUnsignedIntegerPair(0xFFFFFFFF00000001ull, 0).hash(), 0x00000001FFFFFFFFull);
    const TVKUnsignedIntegerPair copy = oneTwo;
    EXPECT_EQ(copy, oneTwo);
}

// The cell cache of the item list: every visible (row, column) pair.
TEST(TVKUnsignedIntegerPair, CellCacheKeysWorkInBothHashTables)
{
    QHash<TVKUnsignedIntegerPair, quint64> cells;
    std::unordered_map<TVKUnsignedIntegerPair, quint64> cellsStd;
    for (quint64 row = 0; row < 300; ++row) {
        for (quint64 column = 0; column < 12; ++column) {
            cells.insert({row, column}, row * 100 + column);
            cellsStd.emplace(TVKUnsignedIntegerPair(row, column), row * 100 + column);
        }
    }
    ASSERT_EQ(cells.size(), 3600);
    ASSERT_EQ(cellsStd.size(), 3600u);
    EXPECT_EQ(cells.value({299, 11}), 29911u);
    EXPECT_EQ(cellsStd.at({7, 3}), 703u);
    EXPECT_FALSE(cells.contains({12, 299}));

    // Rows of one column must not pile into one bucket.
    QSet<size_t> lowBits;
    // hash() puts these rows in the upper half and leaves 5 in the low byte, so qHash has to mix
    // the upper bits down to pass.
    for (quint64 row = 0; row < 256; ++row) {
        lowBits.insert(qHash(TVKUnsignedIntegerPair(row, 5)) & 0xFF);
    }
    EXPECT_GT(lowBits.size(), 100);
}

} // namespace
