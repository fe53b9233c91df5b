// The checks on groups of extensions that the file-types sheet runs before it saves.

#include "storage/ArrayArray.h"

#include "platform/ValueEquality.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Wraps the elements as one QVariant that holds a list, so that a group stands as a single element
// of the outer list. group({}) gives an empty list, which is not the same as a null QVariant.
QVariant group(std::initializer_list<QVariant> elements)
{
    return QVariantList(elements);
}

struct IndexCase
{
    const char *name;
    QVariantList arrays;
    std::optional<qsizetype> expected; // nothing: answers false
};

// Runs a check with and without the index out-parameter; the index stays untouched on false.
template<typename Check>
void expectIndexCase(const IndexCase &c, Check check)
{
    // No check can report -7 as an index, so finding it afterwards shows that nothing was written.
    qsizetype index = -7;
    EXPECT_EQ(check(c.arrays, &index), c.expected.has_value()) << c.name;
    // One line covers both outcomes: an expected 1 must be reported as 1, and an expected nothing
    // must leave -7 in place.
    EXPECT_EQ(index, c.expected.value_or(-7)) << c.name;
    // A check passed as a function pointer loses its default argument, so the null index has to be
    // spelled out here.
    EXPECT_EQ(check(c.arrays, nullptr), c.expected.has_value()) << c.name;
}

TEST(ArrayArray, EqualityKeepsKindsApart)
{
    EXPECT_TRUE(platform::ValueEquality::isEqual(u"pdf"_s, u"pdf"_s));
    // Equality of text respects case, which is why (a, A) counts as distinct in the duplicates
    // test below.
    EXPECT_FALSE(platform::ValueEquality::isEqual(u"pdf"_s, u"PDF"_s));
    EXPECT_TRUE(platform::ValueEquality::isEqual(qint64(1), 1.0)) << "numbers compare by value";
    EXPECT_TRUE(platform::ValueEquality::isEqual(1, quint64(1)));
    EXPECT_FALSE(platform::ValueEquality::isEqual(u"1"_s, 1))
        << "QVariant's == would take the text for 1";
    // A bool is a kind apart from the numbers, even though 1 and 1.0 are equal above.
    EXPECT_FALSE(platform::ValueEquality::isEqual(true, 1));
    EXPECT_TRUE(platform::ValueEquality::isEqual(QVariant(), QVariant()));
}

TEST(ArrayArray, ContainsEmptyArray)
{
    // The index is that of the first empty group: (a), (), () gives 1, not 2.
    const IndexCase cases[] = {
        {"empty receiver", {}, std::nullopt},
        {"no empty group", {group({u"a"_s}), group({u"b"_s, u"c"_s})}, std::nullopt},
        {"first empty group", {group({u"a"_s}), group({}), group({})}, 1},
        {"empty string list", {group({u"a"_s}), QStringList()}, 1},
        // The walk stops at the empty group before it meets the non-array.
        {"empty before a non-array", {group({}), u"x"_s}, 0},
    };
    for (const IndexCase &c : cases) {
        expectIndexCase(c, ArrayArray::containsEmptyArray);
    }
}

TEST(ArrayArray, ArraysOverlap)
{
    // The index reported is that of the earlier group of the overlapping pair. In (a, b), (c), (b)
    // groups 0 and 2 share b, giving 0; in (a), (b), (b) the pair is 1 and 2, giving 1. Two empty
    // groups share no element, so they do not overlap.
    const IndexCase cases[] = {
        {"empty receiver", {}, std::nullopt},
        // Fewer than two elements: not even looked at.
        {"one element", {u"not an array"_s}, std::nullopt},
        {"(a, b), (c), (b)", {group({u"a"_s, u"b"_s}), group({u"c"_s}), group({u"b"_s})}, 0},
        {"(a), (b)", {group({u"a"_s}), group({u"b"_s})}, std::nullopt},
        {"overlap of the later pair", {group({u"a"_s}), group({u"b"_s}), group({u"b"_s})}, 1},
        {"string lists", {QStringList{u"a"_s}, QStringList{u"b"_s, u"a"_s}}, 0},
        {"numbers by value", {group({1}), group({1.0})}, 0},
        {"text is not a number", {group({u"1"_s}), group({1})}, std::nullopt},
        {"empty groups", {group({}), group({})}, std::nullopt},
    };
    for (const IndexCase &c : cases) {
        expectIndexCase(c, ArrayArray::arraysOverlap);
    }
}

TEST(ArrayArray, AtLeastOneArrayContainsDuplicates)
{
    // Repeats count within one group, not across groups: (a, b), (a) is false. In (b, c, b) the
    // equal elements are not neighbours and must still be found.
    const IndexCase cases[] = {
        {"empty receiver", {}, std::nullopt},
        {"all distinct", {group({u"a"_s, u"b"_s}), group({u"a"_s})}, std::nullopt},
        {"second group twice b", {group({u"a"_s}), group({u"b"_s, u"c"_s, u"b"_s})}, 1},
        {"case differs", {group({u"a"_s, u"A"_s})}, std::nullopt},
        {"first of two", {QStringList{u"x"_s, u"x"_s}, group({u"y"_s, u"y"_s})}, 0},
    };
    for (const IndexCase &c : cases) {
        expectIndexCase(c, ArrayArray::atLeastOneArrayContainsDuplicates);
    }
}

TEST(ArrayArray, UnionConcatenatesInOrder)
{
    // QVariantList and QStringList groups may be mixed; the result is one flat list, to which the
    // empty group adds nothing.
    EXPECT_EQ(ArrayArray::unionArrayAssumingTheArraysAreMutuallyDisjoint(
                  {group({u"a"_s, u"b"_s}), QStringList{u"c"_s}, group({})}),
              (QVariantList{u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_TRUE(ArrayArray::unionArrayAssumingTheArraysAreMutuallyDisjoint({}).isEmpty());
}

// EXPECT_DEATH runs its statement in a child process and matches the pattern against what that
// process writes to stderr, so the failed assertion does not end the test program. GoogleTest runs
// suites whose names end in DeathTest ahead of the others.
TEST(ArrayArrayDeathTest, NonArraysAndOverlapsAreBrokenInvariants)
{
    // No empty group precedes the string, so containsEmptyArray cannot stop before reaching it.
    const QVariantList withString{group({u"a"_s}), u"b"_s};
    EXPECT_DEATH(ArrayArray::containsEmptyArray(withString), "QLMAssert failed .*: array expected");
    EXPECT_DEATH(ArrayArray::arraysOverlap(withString), "QLMAssert failed .*: arrays expected");
    EXPECT_DEATH(ArrayArray::arraysOverlap({u"b"_s, group({u"a"_s})}),
                 "QLMAssert failed .*: arrays expected");
    // A null QVariant is not accepted as an empty array.
    EXPECT_DEATH(ArrayArray::atLeastOneArrayContainsDuplicates({QVariant(), group({})}),
                 "QLMAssert failed .*: array expected");
    EXPECT_DEATH(ArrayArray::unionArrayAssumingTheArraysAreMutuallyDisjoint(withString),
                 "QLMAssert failed .*: array expected");
    // Both elements are arrays, so it is the shared a that trips the assertion.
    EXPECT_DEATH(ArrayArray::unionArrayAssumingTheArraysAreMutuallyDisjoint(
                     {group({u"a"_s}), group({u"b"_s, u"a"_s})}),
                 "QLMAssert failed .*: mutually disjoint arrays assumed in this method");
}

} // namespace
