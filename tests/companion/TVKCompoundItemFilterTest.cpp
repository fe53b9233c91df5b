/*
 * Builds small trees of filters and checks how a compound node combines its children, filters
 * lists of items and prunes conditions on attributes that no longer exist. Two helpers make the
 * trees: a leaf with a known result for an item named "abc", and a node with a mode and children.
 * Nodes hold their children through shared pointers, and subfilters() gives direct access to them,
 * so the tests can edit a tree between two checks. Evaluation goes either through matches() or
 * through a predicate made beforehand for one key resolver.
 */
#include "FakeItem.h"

#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "companion/TVKUnreadItemFilter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Mode = TVKCompoundItemFilter::Mode;
using Subfilters = TVKCompoundItemFilter::Subfilters;

namespace {

const QString kUuidA = u"AAAAAAAA-0000-0000-0000-000000000000"_s;
const QString kUuidB = u"BBBBBBBB-0000-0000-0000-000000000000"_s;

// A leaf that is true or false for an item named "abc".
std::shared_ptr<TVKItemFilter> leaf(bool passes)
{
    // No operator is set, so the leaf uses the one a new string filter starts with, which acts as
    // "contains": "a" is found in "abc" and also in "cab", but "z" is not.
    auto filter = std::make_shared<TVKStringItemFilter>(u"name"_s);
    filter->setRightHandSide(passes ? u"a"_s : u"z"_s);
    return filter;
}

std::shared_ptr<TVKCompoundItemFilter>
compound(Mode mode, std::vector<std::shared_ptr<TVKItemFilter>> subfilters)
{
    auto filter = std::make_shared<TVKCompoundItemFilter>();
    filter->setMode(mode);
    // Assigning through the returned reference replaces the node's whole list. The children
    // themselves stay shared with the caller.
    filter->subfilters() = std::move(subfilters);
    return filter;
}

struct ModeCase
{
    const char *name;
    Mode mode;
    const char *leaves; // 'T' passes, 'F' fails
    bool matches;
};

class CompoundModeTable : public ::testing::TestWithParam<ModeCase>
{
};

TEST_P(CompoundModeTable, CombinesItsSubfilters)
{
    const ModeCase &c = GetParam();
    std::vector<std::shared_ptr<TVKItemFilter>> leaves;
    for (const char *p = c.leaves; *p; ++p) {
        // One leaf per letter, in order, so "TF" gives a passing leaf followed by a failing one,
        // and "" gives a node without children.
        leaves.push_back(leaf(*p == 'T'));
    }
    EXPECT_EQ(compound(c.mode, leaves)->matches(*fakeItem(u"name"_s, u"abc"_s)), c.matches);
}

// The empty rows fix what a node without children means: all and none match, any does not. None is
// the opposite of any in each pair of rows with the same leaves.
INSTANTIATE_TEST_SUITE_P(Table, CompoundModeTable,
                         ::testing::Values(ModeCase{"allEmpty", Mode::AllOf, "", true},
                                           ModeCase{"allPass", Mode::AllOf, "TT", true},
                                           ModeCase{"allOneFails", Mode::AllOf, "TF", false},
                                           ModeCase{"anyEmpty", Mode::AnyOf, "", false},
                                           ModeCase{"anyNone", Mode::AnyOf, "FF", false},
                                           ModeCase{"anyOne", Mode::AnyOf, "FT", true},
                                           ModeCase{"noneEmpty", Mode::NoneOf, "", true},
                                           ModeCase{"noneFail", Mode::NoneOf, "FF", true},
                                           ModeCase{"noneOnePasses", Mode::NoneOf, "FT", false}),
                         [](const ::testing::TestParamInfo<ModeCase> &info) {
                             return std::string(info.param.name);
                         });

TEST(TVKCompoundItemFilter, NewNodeIsAnEmptyAllFilterThatPassesEverything)
{
    TVKCompoundItemFilter filter;
    // mode() returns the raw number, where 0 is AllOf, while compoundMode() returns the enum
    // value.
    EXPECT_EQ(filter.mode(), 0u);
    EXPECT_TRUE(filter.subfilters().empty());
    EXPECT_TRUE(filter.matches(FakeItem()));
}

TEST(TVKCompoundItemFilter, NestedNodesAndNullSubfilters)
{
    // all [ T, any [ F, none [ F ] ], null ]
    auto tree = compound(
        Mode::AllOf,
        {leaf(true), compound(Mode::AnyOf, {leaf(false), compound(Mode::NoneOf, {leaf(false)})}),
         nullptr});
    // The inner none holds a failing leaf and so passes, which makes the any pass as well. The
    // null child must be ignored; counted as a failure, it would make the outer all fail.
    EXPECT_TRUE(tree->matches(*fakeItem(u"name"_s, u"abc"_s)));
    // With a passing leaf the inner none fails, so the any has nothing left that passes and the
    // outer all fails. The replacement is made in place, and the next matches() has to see it.
    tree->subfilters()[1]
        = compound(Mode::AnyOf, {leaf(false), compound(Mode::NoneOf, {leaf(true)})});
    EXPECT_FALSE(tree->matches(*fakeItem(u"name"_s, u"abc"_s)));
}

TEST(TVKCompoundItemFilter, FilterItemsKeepsOrderAndSkipsNulls)
{
    auto filter = compound(Mode::AnyOf, {leaf(true)});
    const std::vector<std::shared_ptr<FakeItem>> items{
        fakeItem(u"name"_s, u"cab"_s), fakeItem(u"name"_s, u"xyz"_s), nullptr,
        fakeItem(u"name"_s, u"bca"_s), fakeItem(u"name"_s, u"abc"_s)};
    const std::vector<std::shared_ptr<FakeItem>> passing = filter->filterItems(items);
    // The comparison is by pointer: the result holds the same item objects in their input order.
    // "xyz" has no "a" and the null entry is dropped without being evaluated.
    EXPECT_EQ(passing, (std::vector<std::shared_ptr<FakeItem>>{items[0], items[3], items[4]}));
}

TEST(TVKCompoundItemFilter, PredicateIsASnapshotOfTheTree)
{
    auto filter = compound(Mode::AllOf, {leaf(true)});
    // The predicate must not look at the tree again once it is made. The failing leaf added
    // afterwards changes matches() but not the predicate, so code that edits a tree needs a new
    // predicate to see the edit.
    const TVKItemFilter::Predicate predicate = filter->predicate(QLMKeyResolver::byName());
    filter->subfilters().push_back(leaf(false));
    EXPECT_TRUE(predicate(*fakeItem(u"name"_s, u"abc"_s)));
    EXPECT_FALSE(filter->matches(*fakeItem(u"name"_s, u"abc"_s)));
}

// An item type that declares its own resolver: filterItems must resolve through it.
class ResolvingItem final : public QLMKeyedValues
{
public:
    // Finds nothing by plain key, so the item can pass only if the filter asks with a resolved
    // key.
    QVariant valueForKey(const QString &) const override { return QVariant(); }
    QVariant valueForResolvedKey(const QLMResolvedKey &key) const override
    {
        // The 7 is an arbitrary mark that links this method to resolveKey below. A key resolved in
        // another way does not carry it and yields no value.
        return key.property == 7 ? QVariant(u"abc"_s) : QVariant();
    }
    static const QLMKeyResolver &keyResolver()
    {
        struct Resolver final : QLMKeyResolver
        {
            QLMResolvedKey resolveKey(const QString &key) const override
            {
                QLMResolvedKey resolved;
                resolved.kind = QLMResolvedKey::Kind::Property;
                resolved.property = key == u"name"_s ? 7 : -1;
                resolved.key = key;
                return resolved;
            }
        };
        // Static, so the returned reference stays valid after the call; the resolver has no state
        // and can be shared.
        static const Resolver resolver;
        return resolver;
    }
};

TEST(TVKCompoundItemFilter, FilterItemsUsesTheItemTypesResolver)
{
    const std::vector<std::shared_ptr<ResolvingItem>> items{std::make_shared<ResolvingItem>()};
    // The single item passes only if "name" was resolved to property 7 by the item type's own
    // resolver, giving "abc", which contains "a".
    EXPECT_EQ(compound(Mode::AllOf, {leaf(true)})->filterItems(items).size(), 1u);
}

TEST(TVKCompoundItemFilter, InvalidModeIsRefusedWithAWarning)
{
    // Has to exist before the refused call so that it can record the warning.
    testsupport::LogCapture log;
    TVKCompoundItemFilter filter;
    filter.setMode(Mode::NoneOf);
    // The number is outside the modes, so the node keeps NoneOf, and the warning names the mode
    // that was kept.
    filter.setMode(quint64(3));
    EXPECT_EQ(filter.compoundMode(), Mode::NoneOf);
    EXPECT_TRUE(log.contains(u"Warning: Invalid compound filter mode 3. Keeping 'none'."_s));
}

// A condition that could not be read might have excluded any item: the tree that holds it, at any
// depth and in any mode, matches nothing, where the readable rest alone would match. It survives
// the pruning of conditions on attributes that are gone.
TEST(TVKCompoundItemFilter, AnUnreadConditionNeverWidensTheTree)
{
    const auto unread
        = [] { return std::make_shared<TVKUnreadItemFilter>(QVariant(u"another writer's"_s)); };
    const auto item = fakeItem(u"name"_s, u"abc"_s);
    // Each builder makes the same tree with or without the unread condition. Treating that
    // condition as a plain false would not be enough: any would still pass through its other leaf,
    // and none would pass because of the false. The whole tree therefore has to refuse.
    const struct
    {
        const char *name;
        std::function<std::shared_ptr<TVKCompoundItemFilter>(bool withUnread)> tree;
    } cases[] = {
        {"all",
         [&](bool u) {
             return compound(Mode::AllOf,
                             u ? Subfilters{leaf(true), unread()} : Subfilters{leaf(true)});
         }},
        {"any",
         [&](bool u) {
             return compound(Mode::AnyOf,
                             u ? Subfilters{unread(), leaf(true)} : Subfilters{leaf(true)});
         }},
        {"none",
         [&](bool u) { return compound(Mode::NoneOf, u ? Subfilters{unread()} : Subfilters{}); }},
        {"none above any",
         [&](bool u) {
             return compound(
                 Mode::NoneOf,
                 {compound(Mode::AnyOf,
                           u ? Subfilters{leaf(false), unread()} : Subfilters{leaf(false)})});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto readable = c.tree(false);
        // The readable tree must match first; otherwise the false result below could come from the
        // other leaves and would prove nothing about the unread condition.
        ASSERT_TRUE(readable->matches(*item));
        EXPECT_FALSE(readable->holdsUnreadCondition());
        const auto tree = c.tree(true);
        EXPECT_TRUE(tree->holdsUnreadCondition());
        EXPECT_FALSE(tree->matches(*item));
        // An empty gamut is the strictest pruning, as it removes each condition tied to a UUID.
        // Losing the unread condition here would let the tree match again.
        tree->removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
            {});
        EXPECT_TRUE(tree->holdsUnreadCondition());
        EXPECT_FALSE(tree->matches(*item));
    }
}

TEST(TVKCompoundItemFilter, AggregatesAndPrunesUuidStringsAtAnyDepth)
{
    auto numberA = std::make_shared<TVKNumberItemFilter>(kUuidA);
    auto numberB = std::make_shared<TVKNumberItemFilter>(kUuidB);
    auto lowerA = std::make_shared<TVKStringItemFilter>(kUuidA.toLower());
    auto onName = leaf(true);
    auto inner = compound(Mode::AnyOf, {numberB});
    // all [ A, name, none [ any [ B ], lower-case A ] ], so that conditions on attributes sit at
    // three depths.
    auto tree = compound(Mode::AllOf, {numberA, onName, compound(Mode::NoneOf, {inner, lowerA})});

    // Strings are collected as spelled, so the two spellings of A count as two entries.
    EXPECT_EQ(tree->recursivelyAggregatedAssociatedUuidStrings(),
              (QSet<QString>{kUuidA, kUuidB, kUuidA.toLower()}));

    // The gamut is canonical: the lower-case spelling is not in it and goes too.
    tree->removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
        {kUuidA});
    // The name leaf has no associated UUID and therefore survives any gamut.
    ASSERT_EQ(tree->subfilters().size(), 3u);
    EXPECT_EQ(tree->subfilters()[0], numberA);
    EXPECT_EQ(tree->subfilters()[1], onName);
    auto none = std::dynamic_pointer_cast<TVKCompoundItemFilter>(tree->subfilters()[2]);
    ASSERT_TRUE(none);
    ASSERT_EQ(none->subfilters().size(), 1u);
    // The lower-case leaf is gone while the any node stays, although its only child was removed.
    // An any without children matches nothing, so the none above it now passes.
    EXPECT_EQ(none->subfilters()[0], inner);
    EXPECT_TRUE(inner->subfilters().empty()) << "an emptied node stays in the tree";
    EXPECT_EQ(tree->recursivelyAggregatedAssociatedUuidStrings(), QSet<QString>{kUuidA});
}

} // namespace
