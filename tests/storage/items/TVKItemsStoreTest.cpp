#include "storage/items/TVKItemsStore.h"

#include "storage/items/TVKItem.h"
#include "support/ItemsStoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace itemsstoretest {

using Row = TVKItemsStore::Row;
using Rows = TVKItemsStore::Rows;
using itemstest::idsAt;
using itemstest::idsOf;

TVKItem::StoredValues valuesOf(quint64 itemId, const QString &name = {})
{
    TVKItem::StoredValues values;
    values.itemId = itemId;
    values.name = name.isNull() ? u"Item "_s + QString::number(itemId) : name;
    return values;
}

itemstest::OwnedItems makeItems(std::initializer_list<quint64> ids)
{
    itemstest::OwnedItems items;
    for (const quint64 itemId : ids) {
        items.push_back(std::make_unique<TVKItem>(valuesOf(itemId)));
    }
    return items;
}

// Items made in place, as a load's part makes them.
TVKItemsStore::Items madeItems(std::initializer_list<quint64> ids)
{
    TVKItemsStore::Items items;
    for (const quint64 itemId : ids) {
        items.emplace_back(valuesOf(itemId));
    }
    return items;
}

std::vector<TVKItemsStore::Items> partsOf(std::initializer_list<quint64> first,
                                          std::initializer_list<quint64> second)
{
    std::vector<TVKItemsStore::Items> parts;
    parts.push_back(madeItems(first));
    parts.push_back(madeItems(second));
    return parts;
}

// Lookups by id, whether the ids rise with the rows (the items file's order) or not (a table
// that another program wrote), for items made one by one or in a load's parts, with items
// removed and added since.
TEST(ItemsStoreTest, FindsItemsByIdInAnyOrderOfIds)
{
    const struct
    {
        const char *name;
        std::function<TVKItemsStore()> make;
    } cases[] = {
        {"rising with gaps",
         [] {
             return TVKItemsStore(makeItems({2, 5, 9, 12}));
         }},
        {"falling after two rows",
         [] {
             return TVKItemsStore(makeItems({9, 12, 2, 5}));
         }},
        {"rising in parts",
         [] {
             return TVKItemsStore(partsOf({2, 5}, {9, 12}));
         }},
        {"falling in parts",
         [] {
             return TVKItemsStore(partsOf({9, 12}, {2, 5}));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVKItemsStore store = c.make();
        for (const quint64 itemId : {2, 5, 9, 12}) {
            ASSERT_TRUE(store.itemWithId(itemId));
            EXPECT_EQ(store.itemWithId(itemId)->itemId(), itemId);
            EXPECT_EQ(store.itemIdAt(*store.rowOfItemId(itemId)), itemId);
        }
        for (const quint64 missing : {0, 1, 3, 10, 13}) {
            EXPECT_FALSE(store.rowOfItemId(missing)) << missing;
        }
        EXPECT_EQ(store.largestItemId(), 12u);

        store.remove({12, 5, 77});
        EXPECT_FALSE(store.itemWithId(12));
        EXPECT_FALSE(store.itemWithId(5));
        EXPECT_EQ(store.largestItemId(), 9u);
        // Added items come in rising ids after the largest, or before it (a foreign table).
        store.add(madeItems({13, 4}));
        EXPECT_EQ(store.itemWithId(13)->itemId(), 13u);
        EXPECT_EQ(store.itemWithId(4)->itemId(), 4u);
        EXPECT_EQ(store.itemWithId(9)->itemId(), 9u);
        EXPECT_EQ(store.largestItemId(), 13u);
        EXPECT_EQ(store.size(), 4u);
    }
}

// Rows held elsewhere (a shown array, a selection, pending work) keep naming the item they
// named, and items stay where a load's part made them: a removal empties its rows and moves no
// other, an addition takes new rows, and an emptied row is never given again, so a removed item
// cannot come back through one.
TEST(ItemsStoreTest, RowsStayWithTheirItemsThroughRemovalsAndAdditions)
{
    std::vector<TVKItemsStore::Items> parts = partsOf({1, 2}, {3, 4});
    const TVKItem *third = &parts[1].front();
    TVKItemsStore store(std::move(parts));
    const Rows held = store.rows();
    ASSERT_EQ(held, (Rows{0, 1, 2, 3}));
    EXPECT_EQ(&store.item(2), third);

    EXPECT_EQ(store.remove({2, 4, 99}), (Rows{1, 3}));
    EXPECT_EQ(idsAt(store, held), (std::vector<quint64>{1, 0, 3, 0}));
    EXPECT_FALSE(store.contains(1));
    EXPECT_EQ(store.itemAt(3), nullptr);
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.rowCount(), 4u);
    EXPECT_EQ(store.emptyRowCount(), 2u);
    EXPECT_EQ(store.rows(), (Rows{0, 2}));

    EXPECT_EQ(store.add(madeItems({5, 2})), (Rows{4, 5}));
    EXPECT_EQ(idsAt(store, held), (std::vector<quint64>{1, 0, 3, 0}))
        << "an item with a removed item's id takes a new row";
    EXPECT_EQ(idsOf(store), (std::vector<quint64>{1, 3, 5, 2}));
    EXPECT_EQ(store.rowOfItemId(2), std::optional<Row>(5));
    EXPECT_EQ(&store.item(2), third);
}

// A table that another program wrote can repeat an id, which the load refuses; an added item
// whose id is kept already replaces that item, which must not linger beside it.
TEST(ItemsStoreTest, RepeatedIdsAreToldAndAnAddedItemReplacesItsNamesake)
{
    TVKItemsStore loaded(makeItems({4, 7, 1, 7, 2, 4, 4}));
    EXPECT_EQ(loaded.repeatedIds(), (std::vector<quint64>{4, 7}));
    EXPECT_EQ(loaded.rowOfItemId(4), std::optional<Row>(6)) << "the last of them";

    TVKItemsStore store(makeItems({1, 2}));
    EXPECT_TRUE(store.repeatedIds().empty());
    store.add([] {
        TVKItemsStore::Items items;
        items.emplace_back(valuesOf(2, u"Replacement"_s));
        return items;
    }());
    EXPECT_EQ(store.size(), 2u);
    EXPECT_EQ(store.itemWithId(2)->name(), u"Replacement"_s);
    EXPECT_FALSE(store.contains(1));
    EXPECT_TRUE(store.repeatedIds().empty());
}

// Few ids are looked up one by one and many in one walk through the store in id order; both
// empty the same rows, with ids out of row order, repeated in the store (the last kept row
// goes first) or named as often as it is kept, and ids the store lacks.
TEST(ItemsStoreTest, RemovingFewOrManyIdsEmptiesTheSameRows)
{
    const auto makeStore = [] {
        itemstest::OwnedItems items;
        for (quint64 itemId = 1; itemId <= 64; ++itemId) {
            // Falling in the second half; ids 60 and 10 are each kept twice.
            const quint64 shown = itemId <= 32 ? itemId : 97 - itemId;
            items.push_back(std::make_unique<TVKItem>(valuesOf(shown == 64 ? 60 : shown)));
        }
        items.push_back(std::make_unique<TVKItem>(valuesOf(10, u"Second ten"_s)));
        return TVKItemsStore(std::move(items));
    };
    QList<quint64> named = {60, 3, 10, 44, 60, 200, 0, 33, 17};
    for (quint64 itemId = 20; itemId < 30; ++itemId) {
        named.push_back(itemId);
    }

    TVKItemsStore oneByOne = makeStore();
    Rows emptiedOneByOne;
    for (const quint64 itemId : named) {
        const Rows emptied = oneByOne.remove({itemId});
        emptiedOneByOne.insert(emptiedOneByOne.end(), emptied.begin(), emptied.end());
    }
    TVKItemsStore atOnce = makeStore();
    Rows emptiedAtOnce = atOnce.remove(named);

    EXPECT_EQ(idsOf(atOnce), idsOf(oneByOne));
    EXPECT_EQ(atOnce.size(), 65u - 17u);
    std::sort(emptiedOneByOne.begin(), emptiedOneByOne.end());
    std::sort(emptiedAtOnce.begin(), emptiedAtOnce.end());
    EXPECT_EQ(emptiedAtOnce, emptiedOneByOne);
}

// waitForReaders returns once the last reader has ended, on whatever thread it ends.
TEST(ItemsStoreTest, WaitForReadersReturnsWhenTheLastReaderEnds)
{
    TVKItemsStore store(makeItems({1}));
    TVKItemsStore::Reading first = store.beginReading();
    TVKItemsStore::Reading second = store.beginReading();
    EXPECT_TRUE(store.isBeingRead());
    first.end();
    EXPECT_TRUE(store.isBeingRead());
    std::thread ender([reading = std::move(second)]() mutable { reading.end(); });
    store.waitForReaders();
    EXPECT_FALSE(store.isBeingRead());
    ender.join();
    // A reader that outlives its store ends without touching it.
    TVKItemsStore::Reading late;
    {
        TVKItemsStore gone(makeItems({1}));
        late = gone.beginReading();
    }
    late.end();
}

#ifdef TAMSEL_TEST_ASSERTIONS
// The rule between the list's readers and the changes is checked, not remembered: a change
// while a reader is registered, and a removal or an addition while work holds addresses of
// items, end the program.
TEST(ItemsStoreDeathTest, ChangesWhileItemsAreReadOrHeldEndTheProgram)
{
    EXPECT_DEATH(
        {
            TVKItemsStore store(makeItems({1, 2}));
            const TVKItemsStore::Reading reading = store.beginReading();
            store.changeItem(0).setName(u"Changed"_s);
        },
        "QLMAssert failed.*changed while they are read");
    EXPECT_DEATH(
        {
            TVKItemsStore store(makeItems({1, 2}));
            const TVKItemsStore::Reading reading = store.beginReading();
            store.remove({1});
        },
        "QLMAssert failed.*changed while they are read");
    EXPECT_DEATH(
        {
            TVKItemsStore store(makeItems({1, 2}));
            const TVKItemsStore::Holding holding = store.beginHolding();
            store.add(madeItems({3}));
        },
        "QLMAssert failed.*while work keeps their addresses");
    // Once the reader and the holder have gone, the same changes are made.
    TVKItemsStore store(makeItems({1, 2}));
    {
        const TVKItemsStore::Reading reading = store.beginReading();
        const TVKItemsStore::Holding holding = store.beginHolding();
    }
    store.changeItem(0).setName(u"Changed"_s);
    store.remove({2});
    store.add(madeItems({3}));
    EXPECT_EQ(idsOf(store), (std::vector<quint64>{1, 3}));
}
#endif

} // namespace itemsstoretest
