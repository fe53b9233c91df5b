/*
 * Checks an id-to-item dictionary against slow but obvious references built from the same ids.
 * Each case turns a list of ids into items, builds a dictionary from them, and compares its size,
 * lookups and repeated ids with what a std::set and linear scans of the list give. Items are
 * compared by address, so two items of the same id still count as different.
 */
#include "storage/items/TVKItemsDictionary.h"

#include "storage/items/TVKItem.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

using namespace Qt::StringLiterals;

namespace {

using Items = TVKItemsDictionary::Items;

Items itemsWithIds(const std::vector<quint64> &ids)
{
    Items items;
    for (const quint64 id : ids) {
        // The items differ in nothing but their id, so only the pointer can show which of two with
        // the same id was found.
        items.push_back(std::make_shared<TVKItem>(id, u"Item"_s, QDateTime(), true, std::nullopt,
                                                  QVariantMap()));
    }
    return items;
}

// Every id finds its item however the ids lie: rising without gaps (our own tables), rising with
// gaps of any spread, in another order, repeated (the later item); and no other id finds one.
TEST(TVKItemsDictionary, EveryIdFindsItsItemAndNoOtherIdFindsOne)
{
    constexpr quint64 kLargest = std::numeric_limits<quint64>::max();
    std::vector<quint64> doubling;
    // The bound ends the doubling well before it could overflow: the last id kept is 2^61.
    for (quint64 id = 1; id < (quint64(1) << 62); id *= 2) {
        doubling.push_back(id);
    }
    std::vector<quint64> dense;
    for (quint64 id = 1; id <= 1000; ++id) {
        dense.push_back(id);
    }
    std::vector<quint64> clustered = {1, 2, 3, 4, 5, 1000000, 1000001, kLargest - 1, kLargest};
    const struct
    {
        const char *name;
        std::vector<quint64> ids;
    } cases[] = {
        {"none", {}},
        {"one", {42}},
        {"rising without gaps", dense},
        {"doubling gaps", doubling},
        {"clustered at the ends", clustered},
        {"another order", {9, 3, 7, 1, 12, 5}},
        {"a repeated id", {1, 2, 3, 2, 4}},
        {"a repeated id in rising order", {1, 2, 2, 3}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Items items = itemsWithIds(c.ids);
        const TVKItemsDictionary dictionary(items);
        const std::set<quint64> distinct(c.ids.begin(), c.ids.end());
        EXPECT_EQ(dictionary.size(), qsizetype(distinct.size()));
        EXPECT_EQ(dictionary.isEmpty(), distinct.empty());
        for (const quint64 id : distinct) {
            // The last item of the id.
            size_t last = 0;
            // The scan runs on past the first match: for id 2 in {1, 2, 3, 2, 4} it ends with last
            // = 3.
            for (size_t i = 0; i < c.ids.size(); ++i) {
                if (c.ids[i] == id) {
                    last = i;
                }
            }
            const std::shared_ptr<TVKItem> found = dictionary.value(id);
            ASSERT_TRUE(found) << id;
            EXPECT_EQ(found.get(), items[last].get()) << id;
        }
        std::vector<quint64> absent = {0, 6, 8, 11, 500000, 1001, kLargest - 2};
        // The neighbours of each id probe the edges of every gap. Unsigned arithmetic wraps, so
        // kLargest + 1 probes 0. Candidates that a case does contain, such as 6 among the dense
        // ids, are skipped below.
        for (const quint64 id : c.ids) {
            absent.push_back(id + 1);
            absent.push_back(id - 1);
        }
        for (const quint64 id : absent) {
            if (!distinct.count(id)) {
                EXPECT_FALSE(dictionary.contains(id)) << id;
            }
        }
        // Walking the set yields each repeated id once and in rising order, and repeatedIds() has
        // to match that exactly.
        std::vector<quint64> repeated;
        for (const quint64 id : distinct) {
            if (std::count(c.ids.begin(), c.ids.end(), id) > 1) {
                repeated.push_back(id);
            }
        }
        EXPECT_EQ(dictionary.repeatedIds(), repeated);
    }
    const TVKItemsDictionary empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.value(1), nullptr);
}

} // namespace
