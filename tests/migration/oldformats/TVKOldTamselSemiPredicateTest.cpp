// Old predicate trees: what the tests' writer archives decodes to the same tree, and damaged
// trees are refused with an error.

#include "migration/oldformats/TVKOldTamselComparisonSemiPredicate.h"
#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"

#include "support/OldFormatsWriters.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using oldformats::PredicateSpec;

namespace {

// Class names as the archive spells them. They go into the specs as plain strings, and decoding
// picks the C++ class for each through the mapping that `decoded` passes in.
const QString kText = u"TextComparisonSemiPredicate"_s;
const QString kDate = u"DateComparisonSemiPredicate"_s;
const QString kType = u"TypeComparisonSemiPredicate"_s;

// Both tests decode through here, so the root is always asked for as a compound. That is why a
// bare comparison at the root counts as damage below.
std::shared_ptr<const TVKOldTamselCompoundSemiPredicate> decoded(const QByteArray &data,
                                                                 platform::Error *error)
{
    return TVKOldTamselCompoundSemiPredicate::decodedFromData(
        data, TVKOldTamselSemiPredicate::classMapping(), error);
}

} // namespace

TEST(TVKOldTamselSemiPredicate, ArchivedTreesDecodeAsWritten)
{
    const QDateTime day(QDate(2010, 3, 5), QTime(12, 30), Qt::UTC);
    // The checks below pick children by position, so a new child belongs at the end. The four
    // cover a text comparison, a nested compound holding a date, a number, and a comparison with
    // neither key path nor value.
    const PredicateSpec tree = PredicateSpec::compound(
        1,
        {PredicateSpec::comparison(kText, u"name"_s, 2, u"report"_s),
         PredicateSpec::compound(-1, {PredicateSpec::comparison(kDate, u"dateAdded"_s, 3, day)}),
         PredicateSpec::comparison(u"NumberComparisonSemiPredicate"_s, u"a-uuid"_s, 0, 2.75),
         PredicateSpec::comparison(kType, QVariant(), 2, QVariant())});
    platform::Error error;
    const auto root = decoded(oldformats::archivedPredicate(tree), &error);
    ASSERT_TRUE(root) << error.description().toStdString();
    EXPECT_EQ(root->mode(), 1u);
    ASSERT_EQ(root->subpredicates().size(), 4u);

    const auto *text = dynamic_cast<const TVKOldTamselTextComparisonSemiPredicate *>(
        root->subpredicates()[0].get());
    // The cast gives null if another class was built, and the test must stop here because the next
    // lines dereference the pointer.
    ASSERT_TRUE(text);
    EXPECT_EQ(text->keyPath(), u"name"_s);
    EXPECT_EQ(text->rightHandSide(), QVariant(u"report"_s));
    EXPECT_EQ(text->comparisonOperator(), 2u);

    const auto *inner
        = dynamic_cast<const TVKOldTamselCompoundSemiPredicate *>(root->subpredicates()[1].get());
    ASSERT_TRUE(inner);
    // The mode was written as -1. Extending its sign sets all 64 bits, 18446744073709551615;
    // padding a 32-bit value with zeros would give 4294967295 instead.
    EXPECT_EQ(inner->mode(), ~quint64(0)) << "widened with its sign";
    const auto *date = dynamic_cast<const TVKOldTamselDateComparisonSemiPredicate *>(
        inner->subpredicates().at(0).get());
    ASSERT_TRUE(date);
    EXPECT_EQ(date->rightHandSide().toDateTime(), day);

    EXPECT_EQ(root->subpredicates()[2]->className(), u"NumberComparisonSemiPredicate"_s);
    const auto *type = dynamic_cast<const TVKOldTamselTypeComparisonSemiPredicate *>(
        root->subpredicates()[3].get());
    ASSERT_TRUE(type);
    // A key path and value written as invalid variants come back as an empty string and an invalid
    // variant, with no error.
    EXPECT_TRUE(type->keyPath().isEmpty());
    EXPECT_FALSE(type->rightHandSide().isValid());
}

TEST(TVKOldTamselSemiPredicate, DamagedTreesAreRefused)
{
    using oldformats::KeyedArchiveBuilder;
    // Archives a sound tree, then lets `edit` change the builder's objects before `build` turns
    // them into bytes. Each call starts from a new builder, so one case's damage can't reach
    // another.
    const auto edited = [](const PredicateSpec &spec,
                           const std::function<void(KeyedArchiveBuilder &, int root)> &edit) {
        KeyedArchiveBuilder builder;
        const int root = oldformats::addPredicate(builder, spec);
        builder.setRoot(root);
        edit(builder, root);
        return builder.build();
    };
    const auto setKey
        = [](KeyedArchiveBuilder &builder, int index, const QString &key, const QVariant &value) {
              // `toMap` returns a copy, so the changed map has to be stored back in the list. An
              // invalid `value` removes the key, which is how the "no mode" case is made.
              QVariantMap object = builder.objects().at(index).toMap();
              if (value.isValid()) {
                  object.insert(key, value);
              } else {
                  object.remove(key);
              }
              builder.objects()[index] = object;
          };
    const PredicateSpec one
        = PredicateSpec::compound(0, {PredicateSpec::comparison(kText, u"name"_s, 0, u"a"_s)});
    // A comparison under `levels` compounds, each listing the one below twice: 2^levels
    // references to one comparison, each object archived once.
    const auto shared = [](int levels) {
        KeyedArchiveBuilder builder;
        // `below` holds the index of the newest object: first the comparison, then each compound
        // in turn. `shared(3)` thus archives four predicates, yet 2 * 2 * 2 = 8 paths lead from
        // the root to the comparison.
        int below = oldformats::addPredicate(
            builder, PredicateSpec::comparison(kText, u"name"_s, 0, u"a"_s));
        for (int level = 0; level < levels; ++level) {
            below = builder.addObject(
                u"CompoundSemiPredicate"_s,
                {{u"subpredicates"_s, oldformats::uid(builder.addArray({below, below}))},
                 {u"mode"_s, qint64(0)}});
        }
        builder.setRoot(below);
        return builder.build();
    };
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    const Case cases[] = {
        {"a class that is not mapped",
         oldformats::archivedPredicate(
             PredicateSpec::compound(0,
                                     {PredicateSpec::comparison(u"RegexComparisonSemiPredicate"_s,
                                                                u"name"_s, 0, u"a"_s)}))},
        {"a root that is a comparison",
         oldformats::archivedPredicate(PredicateSpec::comparison(kText, u"name"_s, 0, u"a"_s))},
        {"a mode beyond 32 bits",
         edited(one,
                [&](KeyedArchiveBuilder &b, int root) {
                    // The cast comes before the shift because an `int` can't be shifted by 40
                    // bits. The result is 1099511627776.
                    setKey(b, root, u"mode"_s, qint64(1) << 40);
                })},
        {"no mode",
         edited(one,
                [&](KeyedArchiveBuilder &b, int root) { setKey(b, root, u"mode"_s, QVariant()); })},
        {"subpredicates that are no array",
         edited(one,
                [&](KeyedArchiveBuilder &b, int root) {
                    // The string is added to the archive first, so the reference resolves and only
                    // the type of its target is wrong.
                    setKey(b, root, u"subpredicates"_s, oldformats::uid(b.addString(u"x"_s)));
                })},
        {"a key path that is a number",
         edited(one,
                [&](KeyedArchiveBuilder &b, int) {
                    // `edit` is given only the root's index, so the comparison is found by a key
                    // that compounds lack. Replacing an object in place keeps the indexes steady
                    // during the loop.
                    for (int i = 0; i < b.objects().size(); ++i) {
                        if (b.objects().at(i).toMap().contains(u"keyPath"_s)) {
                            setKey(b, i, u"keyPath"_s, 7);
                        }
                    }
                })},
        {"an operator that is a real",
         edited(one,
                [&](KeyedArchiveBuilder &b, int) {
                    for (int i = 0; i < b.objects().size(); ++i) {
                        if (b.objects().at(i).toMap().contains(u"operator"_s)) {
                            setKey(b, i, u"operator"_s, 1.5);
                        }
                    }
                })},
        {"a comparison listed twice", shared(1)},
        {"compounds reached through two parents", shared(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        // A refusal needs both a null result and an error that is set; a null result alone would
        // leave the caller without a reason.
        EXPECT_FALSE(decoded(c.data, &error));
        EXPECT_FALSE(error.isNull());
    }
    platform::Error error;
    // Eighteen levels make 2^18 = 262144 paths out of only 19 predicates. Checking the message
    // shows that the repeated object caused the refusal, not some other check.
    EXPECT_FALSE(decoded(shared(18), &error));
    EXPECT_TRUE(error.message.contains(u"reached twice"_s)) << error.message.toStdString();
}
