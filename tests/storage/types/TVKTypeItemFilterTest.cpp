/*
 * Checks a smart-list filter that compares an item's file extension with a list, with a type group
 * or with nothing. Small builders make items, filters, group tables and raw maps, and two
 * parameterised suites run them through filtering and through reading the raw form, with the log
 * text compared word for word. The remaining tests cover group references, storage inside a
 * compound tree, and the free functions that walk such a tree. The group operators work on tables
 * handed in from outside, so a test has to call handIn or the provide function before the filter
 * knows a group's extensions. Shared pointers let the tree tests compare filters by identity.
 */
#include "storage/types/TVKTypeItemFilter.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "platform/PropertyList.h"
#include "storage/items/TVKItem.h"
#include "storage/types/CompoundItemFilterTVKTypeItemFilter.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QVariantList>

#include <memory>
#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;
using namespace CompoundItemFilterTVKTypeItemFilter;
using Operator = TVKTypeItemFilter::Operator;
using Chef = QLMPropertyListRepresentationChef;

namespace {

// The left-hand side that typeFilter gives its filters, and also the one the raw-form reader falls
// back to when the stored one is missing or unusable.
const QString kExtensionKey = u"lastResolvedFileExtension"_s;
// Group UUIDs are written in upper case here, the form in which the tables are keyed and
// associatedUuidStrings answers. Tests call toLower() on them to show that a reference in the
// other case still finds its group.
const QString kPdfGroup = u"1111AAAA-0000-0000-0000-000000000000"_s;
const QString kPicturesGroup = u"2222BBBB-0000-0000-0000-000000000000"_s;
// A well-formed UUID that is in neither table, so it stands for a reference to a group that no
// longer exists.
const QString kDeletedGroup = u"3333CCCC-0000-0000-0000-000000000000"_s;
// "tést" with the accent precomposed (U+00E9) and decomposed (e + U+0301).
const QString kPrecomposedUpper = u"T\u00c9ST"_s;
// This is the lower-case, decomposed form that the group tables hold. kPrecomposedUpper equals it
// only after both lower-casing and decomposing, so a match between the two proves that both steps
// took place.
const QString kDecomposed = u"te\u0301st"_s;

// An invalid QVariant plays the part of nil throughout: no extension on an item, no right-hand
// side on a filter, and a key left out of a raw map.
const QVariant kNil;

// Wraps a QVariantList and not a QStringList. The two are different types inside a QVariant and
// would not compare equal, and the filter keeps its right-hand side as a QVariantList.
QVariant list(const QStringList &strings)
{
    QVariantList result;
    for (const QString &string : strings) {
        result.append(string);
    }
    return result;
}

// Builds two different kinds of item without an extension. An invalid variant gives an item with
// no file system attributes at all, while an empty string gives attributes whose extension is
// empty. The filter has to treat both alike.
std::shared_ptr<TVKItem> itemWithExtension(const QVariant &extension)
{
    std::optional<TVKFileSystemAttributes> attributes;
    if (extension.isValid()) {
        attributes = TVKFileSystemAttributes(QDateTime(), QDateTime(), extension.toString(),
                                             u"file"_s, u"/tmp"_s, 1);
    }
    return std::make_shared<TVKItem>(1, u"file"_s, QDateTime(), true, attributes, QVariantMap());
}

// Filters one item the way a smart list does: through filterItems, with TVKItem's resolver.
bool passes(const TVKItemFilter &filter, const std::shared_ptr<TVKItem> &item)
{
    // With a single item going in, the result has size 1 if it passed and 0 if it did not.
    return filter.filterItems(std::vector<std::shared_ptr<TVKItem>>{item}).size() == 1;
}

// The library's group tables as the types helper hands them in (normalised extensions).
enum class Tables {
    // Leaves the filter as it was constructed, which is a different state from being given tables
    // that lack the group.
    NotHandedIn,
    PdfOnly, // one group: pdf
    PdfAndPictures, // pdf; jpg, png, tést
};

// Sets the two tables together, because they describe the same groups: the flat set is the union
// of the extension lists in the dictionary. For PdfAndPictures that is pdf from the first group
// plus jpg, png and the accented one from the second. A change to one table must be made in the
// other too.
void handIn(TVKTypeItemFilter &filter, Tables tables)
{
    switch (tables) {
    case Tables::NotHandedIn:
        return;
    case Tables::PdfOnly:
        filter.setGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
            TVKTypeItemFilter::GroupTable{{kPdfGroup, {u"pdf"_s}}});
        filter.setAllLowercaseAndDecomposedTypeGroupExtensions(
            TVKTypeItemFilter::ExtensionSet{u"pdf"_s});
        return;
    case Tables::PdfAndPictures:
        filter.setGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
            TVKTypeItemFilter::GroupTable{{kPdfGroup, {u"pdf"_s}},
                                          {kPicturesGroup, {u"jpg"_s, u"png"_s, kDecomposed}}});
        filter.setAllLowercaseAndDecomposedTypeGroupExtensions(
            TVKTypeItemFilter::ExtensionSet{u"pdf"_s, u"jpg"_s, u"png"_s, kDecomposed});
        return;
    }
}

// Builds a filter on the extension key. The right-hand side is passed on as it is, even when it
// does not suit the operator, so tests can set up mismatches on purpose. Left out, it is nil.
std::shared_ptr<TVKTypeItemFilter> typeFilter(Operator op, const QVariant &rightHandSide = {})
{
    auto filter = std::make_shared<TVKTypeItemFilter>(kExtensionKey);
    filter->setOperator(op);
    filter->setRightHandSide(rightHandSide);
    return filter;
}

// Keeps the pointers it is given, null entries included, so a test can hold on to a subfilter and
// later look for the same object in the tree. The mode stays at the class's default unless the
// test sets it.
std::shared_ptr<TVKCompoundItemFilter>
compound(std::vector<std::shared_ptr<TVKItemFilter>> subfilters)
{
    auto filter = std::make_shared<TVKCompoundItemFilter>();
    // subfilters() gives access to the filter's own vector, so this assignment replaces its
    // contents.
    filter->subfilters() = std::move(subfilters);
    return filter;
}

// The warning texts logged, in order, without the "Error(signature): " in front.
QStringList warnings(const testsupport::LogCapture &log)
{
    // Lines that do not start with "Error(" or hold no "Warning: " are skipped. A test that
    // demands complete silence therefore looks at log.lines() itself.
    QStringList result;
    for (const QString &line : log.lines()) {
        const qsizetype at = line.indexOf(u"Warning: "_s);
        if (line.startsWith(u"Error("_s) && at >= 0) {
            // Cutting at the position found keeps the word "Warning: " in the result, so the
            // expected texts have to begin with it.
            result.append(line.mid(at));
        }
    }
    return result;
}

// --- Matching ---------------------------------------------------------------------------------

struct MatchCase
{
    // Becomes the last part of the GoogleTest name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *name;
    Operator op;
    QVariant rightHandSide;
    Tables tables;
    // kNil gives an item without attributes and an empty string one with an empty extension; see
    // itemWithExtension.
    QVariant extension;
    bool matches;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MatchCase. Without it a failure would show the raw bytes of the struct.
void PrintTo(const MatchCase &c, std::ostream *os)
{
    *os << c.name;
}

class TypeFilterTable : public ::testing::TestWithParam<MatchCase>
{
};

// Each row gets a new filter, so no tables carry over from one row to the next. Only the verdict
// is checked here; the warnings that some rows cause are covered by the tests further down.
TEST_P(TypeFilterTable, Matches)
{
    const MatchCase &c = GetParam();
    auto filter = typeFilter(c.op, c.rightHandSide);
    handIn(*filter, c.tables);
    EXPECT_EQ(passes(*filter, itemWithExtension(c.extension)), c.matches);
}

// Mixed case on purpose: the item "png" has to match the entry "PNG", so the list is normalised as
// well as the item's extension.
const QVariant kJpgPng = list({u"jpg"_s, u"PNG"_s});
// A valid variant holding a list with no entries, as opposed to kNil, which holds nothing. Both
// give the same verdict under IsOneOf.
const QVariant kEmptyList = QVariantList();
// The word is matched exactly: "Other" with a capital is not accepted as the group.
const QVariant kOther(u"other"_s);

// Two rules run through the rows. A negated operator gives the opposite of its plain one for the
// same input, so an item without an extension fails IsInGroup but passes IsNotInGroup. A nil
// right-hand side matches nothing, so its negation matches everything. For "other", "txt" is not
// in the set {pdf} and passes, while "PDF" is lowered to "pdf", found there and fails. With no
// tables handed in no extension counts as grouped, so even "pdf" is "other", and a group named by
// UUID contains nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeFilterTable,
    ::testing::Values(
        MatchCase{"oneOfUpperCaseItem", Operator::IsOneOf, kJpgPng, Tables::NotHandedIn, u"JPG"_s,
                  true},
        MatchCase{"oneOfLowerCaseItem", Operator::IsOneOf, kJpgPng, Tables::NotHandedIn, u"png"_s,
                  true},
        MatchCase{"oneOfUnlisted", Operator::IsOneOf, kJpgPng, Tables::NotHandedIn, u"gif"_s,
                  false},
        MatchCase{"oneOfNoExtension", Operator::IsOneOf, kJpgPng, Tables::NotHandedIn, kNil, false},
        MatchCase{"oneOfEmptyExtension", Operator::IsOneOf, list({u"jpg"_s}), Tables::NotHandedIn,
                  u""_s, false},
        MatchCase{"oneOfPrecomposedListDecomposedItem", Operator::IsOneOf,
                  list({kPrecomposedUpper}), Tables::NotHandedIn, kDecomposed, true},
        MatchCase{"oneOfDecomposedListPrecomposedItem", Operator::IsOneOf, list({kDecomposed}),
                  Tables::NotHandedIn, kPrecomposedUpper, true},
        MatchCase{"oneOfEmptyList", Operator::IsOneOf, kEmptyList, Tables::NotHandedIn, u"jpg"_s,
                  false},
        MatchCase{"oneOfNil", Operator::IsOneOf, kNil, Tables::NotHandedIn, u"jpg"_s, false},
        MatchCase{"notOneOfEmptyList", Operator::IsNotOneOf, kEmptyList, Tables::NotHandedIn,
                  u"jpg"_s, true},
        MatchCase{"notOneOfEmptyListNoExtension", Operator::IsNotOneOf, kEmptyList,
                  Tables::NotHandedIn, kNil, true},
        MatchCase{"notOneOfListed", Operator::IsNotOneOf, kJpgPng, Tables::NotHandedIn, u"Jpg"_s,
                  false},
        MatchCase{"notOneOfNoExtension", Operator::IsNotOneOf, kJpgPng, Tables::NotHandedIn, kNil,
                  true},
        // "other": every extension that is in no group.
        MatchCase{"otherUngrouped", Operator::IsInGroup, kOther, Tables::PdfOnly, u"txt"_s, true},
        MatchCase{"otherGrouped", Operator::IsInGroup, kOther, Tables::PdfOnly, u"PDF"_s, false},
        MatchCase{"otherNoExtension", Operator::IsInGroup, kOther, Tables::PdfOnly, kNil, false},
        MatchCase{"otherWithoutTables", Operator::IsInGroup, kOther, Tables::NotHandedIn, u"pdf"_s,
                  true},
        MatchCase{"notOtherGrouped", Operator::IsNotInGroup, kOther, Tables::PdfOnly, u"pdf"_s,
                  true},
        MatchCase{"notOtherNoExtension", Operator::IsNotInGroup, kOther, Tables::PdfOnly, kNil,
                  true},
        // A group by its UUID.
        MatchCase{"inGroup", Operator::IsInGroup, kPicturesGroup, Tables::PdfAndPictures, u"JPG"_s,
                  true},
        MatchCase{"inGroupOtherGroupsExtension", Operator::IsInGroup, kPicturesGroup,
                  Tables::PdfAndPictures, u"pdf"_s, false},
        MatchCase{"inGroupNoExtension", Operator::IsInGroup, kPicturesGroup, Tables::PdfAndPictures,
                  kNil, false},
        MatchCase{"inGroupPrecomposedItem", Operator::IsInGroup, kPicturesGroup,
                  Tables::PdfAndPictures, kPrecomposedUpper, true},
        MatchCase{"inGroupLowerCaseUuid", Operator::IsInGroup, kPicturesGroup.toLower(),
                  Tables::PdfAndPictures, u"png"_s, true},
        MatchCase{"notInGroupLowerCaseUuid", Operator::IsNotInGroup, kPicturesGroup.toLower(),
                  Tables::PdfAndPictures, u"jpg"_s, false},
        MatchCase{"notInGroup", Operator::IsNotInGroup, kPicturesGroup, Tables::PdfAndPictures,
                  u"pdf"_s, true},
        MatchCase{"inDeletedGroup", Operator::IsInGroup, kDeletedGroup, Tables::PdfAndPictures,
                  u"pdf"_s, false},
        MatchCase{"notInDeletedGroup", Operator::IsNotInGroup, kDeletedGroup,
                  Tables::PdfAndPictures, u"pdf"_s, true},
        MatchCase{"inGroupWithoutTables", Operator::IsInGroup, kPicturesGroup, Tables::NotHandedIn,
                  u"jpg"_s, false},
        MatchCase{"inGroupNil", Operator::IsInGroup, kNil, Tables::PdfAndPictures, u"jpg"_s, false},
        MatchCase{"notInGroupNil", Operator::IsNotInGroup, kNil, Tables::PdfAndPictures, u"jpg"_s,
                  true},
        MatchCase{"noneNil", Operator::IsNone, kNil, Tables::NotHandedIn, kNil, true},
        MatchCase{"noneEmpty", Operator::IsNone, kNil, Tables::NotHandedIn, u""_s, true},
        MatchCase{"noneExtension", Operator::IsNone, kNil, Tables::NotHandedIn, u"pdf"_s, false},
        MatchCase{"notNoneNil", Operator::IsNotNone, kNil, Tables::NotHandedIn, kNil, false},
        MatchCase{"notNoneEmpty", Operator::IsNotNone, kNil, Tables::NotHandedIn, u""_s, false},
        MatchCase{"notNoneExtension", Operator::IsNotNone, kNil, Tables::NotHandedIn, u"pdf"_s,
                  true},
        // A right-hand side that disagrees with its operator (the setter does not check) counts
        // as nil.
        MatchCase{"noneWithListIsNone", Operator::IsNone, kJpgPng, Tables::NotHandedIn, u"jpg"_s,
                  false},
        MatchCase{"oneOfWithStringMatchesNothing", Operator::IsOneOf, u"jpg"_s, Tables::NotHandedIn,
                  u"jpg"_s, false},
        MatchCase{"notInGroupWithListMatchesAll", Operator::IsNotInGroup, list({u"jpg"_s}),
                  Tables::PdfAndPictures, u"jpg"_s, true},
        MatchCase{"inGroupWithNameMatchesNothing", Operator::IsInGroup, u"Pictures"_s,
                  Tables::PdfAndPictures, u"jpg"_s, false}),
    [](const ::testing::TestParamInfo<MatchCase> &info) { return std::string(info.param.name); });

// An item whose extension is not text: only another implementer of the item interface can give
// one, but a smart list must still show.
class NumberExtensionItem final : public QLMKeyedValues
{
public:
    // Both lookups answer with the same number whatever the key, so the test does not depend on
    // which of them the filter uses.
    QVariant valueForKey(const QString &) const override { return QVariant(qint64(42)); }
    QVariant valueForResolvedKey(const QLMResolvedKey &) const override
    {
        return QVariant(qint64(42));
    }
};

TEST(TVKTypeItemFilter, ValueThatIsNotTextCountsAsNoExtensionWithOneWarningPerRun)
{
    testsupport::LogCapture log;
    // Parentheses pick the constructor that takes a count and a value: three entries that share
    // one object.
    const std::vector<std::shared_ptr<NumberExtensionItem>> items(
        3, std::make_shared<NumberExtensionItem>());
    // The number counts as no extension, so all three entries pass "is none". The second run then
    // shows that 42 is not turned into the text "42", which would have matched the list.
    EXPECT_EQ(typeFilter(Operator::IsNone)->filterItems(items).size(), 3u);
    EXPECT_TRUE(typeFilter(Operator::IsOneOf, list({u"42"_s}))->filterItems(items).empty());
    // Two runs over three items each give two warnings, not six.
    EXPECT_EQ(warnings(log),
              QStringList(2,
                          u"Warning: Value for left hand side 'lastResolvedFileExtension' is "
                          u"not a string. Treating it as no extension."_s));
}

TEST(TVKTypeItemFilter, PerRunWarningsComeOncePerRunNotPerItem)
{
    // One item in the pdf group, one in the pictures group and one without an extension, so the
    // number of passing items tells the fallbacks apart.
    const std::vector<std::shared_ptr<TVKItem>> items{
        itemWithExtension(u"pdf"_s), itemWithExtension(u"jpg"_s), itemWithExtension(kNil)};
    struct Case
    {
        std::shared_ptr<TVKTypeItemFilter> filter;
        size_t passing;
        QString warning;
    };
    // The counts follow from the right-hand side being treated as nil or as an empty group.
    // Nothing is in the deleted group, so its negation passes 3. "Is none" ignores its list and
    // passes only the item without an extension, so 1. "Is not one of" with nil passes 3, and "in
    // group" with nil passes 0.
    const std::vector<Case> cases{
        {typeFilter(Operator::IsNotInGroup, kDeletedGroup), 3,
         u"Warning: No extensions in type group. We should properly set up the @property, but we "
         u"didn't. Gracefully continuing."_s},
        {typeFilter(Operator::IsNone, kJpgPng), 1,
         u"Warning: nil RHS expected for operators 'is none' and 'is not none'. Treating the "
         u"right hand side as nil."_s},
        {typeFilter(Operator::IsNotOneOf, kOther), 3,
         u"Warning: nil or array of non-empty strings RHS expected for operators 'is one of' and "
         u"'is not one of'. Treating the right hand side as nil."_s},
        {typeFilter(Operator::IsInGroup, QVariant(qint64(7))), 0,
         u"Warning: nil or valid UUID string or 'other' string RHS expected for 'group' "
         u"operators. Treating the right hand side as nil."_s},
    };
    for (const Case &c : cases) {
        // A capture for each case, so that the comparison below sees the warnings of one run only.
        testsupport::LogCapture log;
        // With the tables in place, the first case tests a group that is missing from an existing
        // table and not the absence of tables.
        handIn(*c.filter, Tables::PdfAndPictures);
        EXPECT_EQ(c.filter->filterItems(items).size(), c.passing) << qPrintable(c.warning);
        EXPECT_EQ(warnings(log), QStringList{c.warning});
    }
}

TEST(TVKTypeItemFilter, OperatorOutsideTheTableIsRefused)
{
    testsupport::LogCapture log;
    auto filter = typeFilter(Operator::IsInGroup, kOther);
    // The form of setOperator that takes a plain number can receive a value that names no
    // operator. Such a value is logged and dropped, and the operator set before stays in force.
    filter->setOperator(quint64(6));
    EXPECT_EQ(filter->typeOperator(), Operator::IsInGroup);
    EXPECT_EQ(warnings(log), QStringList{u"Warning: Invalid operator 6. Keeping 'isInGroup'."_s});
}

TEST(TVKTypeItemFilter, EmptyLeftHandSideIsABrokenInvariant)
{
    // EXPECT_DEATH runs the statement in a child process and matches the pattern against its
    // standard error, so the assertion has to end the process as well as print this text.
    EXPECT_DEATH(TVKTypeItemFilter{QString()}, "QLMAssert failed .*: nonempty string expected");
}

// --- Group references -------------------------------------------------------------------------

TEST(TVKTypeItemFilter, AssociatedUuidStringsAreTheCanonicalGroupReference)
{
    // One capture spans the whole test. It must still be empty after the four ordinary queries, so
    // the warning at the end can only come from the filter on an attribute key.
    testsupport::LogCapture log;
    // The lower-case reference comes back in upper case. Callers compare these strings with known
    // UUIDs, so two spellings of one group must give one string.
    EXPECT_EQ(typeFilter(Operator::IsInGroup, kPicturesGroup.toLower())->associatedUuidStrings(),
              QSet<QString>{kPicturesGroup});
    EXPECT_EQ(typeFilter(Operator::IsNotInGroup, kPdfGroup)->associatedUuidStrings(),
              QSet<QString>{kPdfGroup});
    // "other" and nil name no particular group, so there is no UUID to report.
    EXPECT_TRUE(typeFilter(Operator::IsNotInGroup, kOther)->associatedUuidStrings().isEmpty());
    EXPECT_TRUE(typeFilter(Operator::IsInGroup)->associatedUuidStrings().isEmpty());
    EXPECT_TRUE(warnings(log).isEmpty());

    // A type filter on an attribute key is no setup the program makes.
    TVKTypeItemFilter onAttribute(kDeletedGroup);
    onAttribute.setOperator(Operator::IsInGroup);
    onAttribute.setRightHandSide(kPdfGroup);
    // A left-hand side that is itself a UUID is reported next to the group on the right.
    EXPECT_EQ(onAttribute.associatedUuidStrings(), (QSet<QString>{kDeletedGroup, kPdfGroup}));
    EXPECT_EQ(
        warnings(log),
        QStringList{u"Warning: Strange. Should never happen (for the foreseeable future)."_s});
}

TEST(TVKTypeItemFilter, GamutPruningKeepsALowerCaseReferenceToAnExistingGroup)
{
    // Written in lower case while the set of known UUIDs below is in upper case. Comparing the
    // stored text directly would make the pruning drop this filter although its group exists.
    auto lowerCase = typeFilter(Operator::IsInGroup, kPicturesGroup.toLower());
    auto deleted = typeFilter(Operator::IsNotInGroup, kDeletedGroup);
    auto root = compound({lowerCase, deleted});
    EXPECT_EQ(root->recursivelyAggregatedAssociatedUuidStrings(),
              (QSet<QString>{kPicturesGroup, kDeletedGroup}));
    // A filter goes as soon as one of its UUIDs is missing from the set. kDeletedGroup is missing,
    // so its filter is removed; the lower-case one is reported as kPicturesGroup, which is
    // present.
    root->removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
        {kPdfGroup, kPicturesGroup});
    EXPECT_EQ(root->subfilters(), (TVKCompoundItemFilter::Subfilters{lowerCase}));
}

// --- Raw form ---------------------------------------------------------------------------------

struct RawCase
{
    const char *name;
    QVariantMap raw;
    // The operator expected after repair, which may differ from the one in the raw map.
    Operator op;
    QVariant rightHandSide;
    // The complete list in the order logged. An empty list means that the map must be read without
    // a warning.
    QStringList warnings;
};

void PrintTo(const RawCase &c, std::ostream *os)
{
    *os << c.name;
}

class TypeFilterRawForm : public ::testing::TestWithParam<RawCase>
{
};

// Reading repairs where it can: for each row a filter has to come back, its left-hand side has to
// be the extension key, and whatever was replaced has to show up in the warnings.
TEST_P(TypeFilterRawForm, IsReadAndRepaired)
{
    const RawCase &c = GetParam();
    testsupport::LogCapture log;
    const auto filter = TVKTypeItemFilter::initWithRawPropertyListRepresentation(c.raw);
    ASSERT_TRUE(filter);
    EXPECT_EQ(filter->leftHandSideRepresentedObject(), kExtensionKey);
    EXPECT_EQ(filter->typeOperator(), c.op);
    EXPECT_EQ(filter->rightHandSide(), c.rightHandSide);
    EXPECT_EQ(warnings(log), c.warnings);
}

// An invalid argument leaves its key out, since a property list has no null value and nil is
// stored as absence. The left-hand side defaults to a correct one, so a row has to pass kNil
// explicitly to test a missing one.
QVariantMap raw(const QVariant &op, const QVariant &rightHandSide = {},
                const QVariant &leftHandSide = kExtensionKey)
{
    QVariantMap result;
    if (leftHandSide.isValid()) {
        result.insert(u"leftHandSideRepresentedObject"_s, leftHandSide);
    }
    if (op.isValid()) {
        result.insert(u"operator"_s, op);
    }
    if (rightHandSide.isValid()) {
        result.insert(u"rightHandSide"_s, rightHandSide);
    }
    return result;
}

// Nil is acceptable to the list operators, so a missing right-hand side does not cause this
// warning. The group operators do warn about it, with kNotAGroup.
const QString kNotAList = u"Warning: Invalid right hand side. Neither nil nor array that contains "
                          u"only non-empty strings. Defaulting to nil."_s;
const QString kNotAGroup
    = u"Warning: Invalid right hand side. Neither a valid UUID string nor 'other'. Defaulting to "
      u"nil."_s;
const QString kNotNil = u"Warning: Invalid right hand side. Not nil. Defaulting to nil."_s;
// Also logged when the operator is missing altogether, as kLeftHandSideNotAString is for a missing
// left-hand side.
const QString kOperatorNotAString
    = u"Warning: Invalid operator (not a string). Defaulting to 'is one of'."_s;
const QString kLeftHandSideNotAString
    = u"Warning: Invalid left hand side (not a string). Using 'lastResolvedFileExtension'."_s;

// The operator is repaired first, and the right-hand side is then judged by the repaired one. In
// numberOperatorDropsGroup, 2 is not a string, so the operator becomes IsOneOf; the UUID string is
// not a list, so it becomes nil, which gives two warnings. In missingOperator the list suits
// IsOneOf and is kept, so there is one. A single empty or non-string entry discards a whole list.
// A lower-case UUID is kept as written, while one in braces is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeFilterRawForm,
    ::testing::Values(
        RawCase{"list", raw(u"isNotOneOf"_s, kJpgPng), Operator::IsNotOneOf, kJpgPng, {}},
        RawCase{"noList", raw(u"isOneOf"_s), Operator::IsOneOf, kNil, {}},
        RawCase{"other", raw(u"isInGroup"_s, kOther), Operator::IsInGroup, kOther, {}},
        RawCase{"lowerCaseUuid",
                raw(u"isNotInGroup"_s, kPdfGroup.toLower()),
                Operator::IsNotInGroup,
                kPdfGroup.toLower(),
                {}},
        RawCase{"isNotNone", raw(u"isNotNone"_s), Operator::IsNotNone, kNil, {}},
        RawCase{"noneWithList", raw(u"isNone"_s, kJpgPng), Operator::IsNone, kNil, {kNotNil}},
        RawCase{"numberOperatorDropsGroup",
                raw(qint64(2), kPdfGroup),
                Operator::IsOneOf,
                kNil,
                {kOperatorNotAString, kNotAList}},
        RawCase{"missingOperator",
                raw(kNil, kJpgPng),
                Operator::IsOneOf,
                kJpgPng,
                {kOperatorNotAString}},
        RawCase{"unknownOperator",
                raw(u"isSomeOf"_s, kJpgPng),
                Operator::IsOneOf,
                kJpgPng,
                {u"Warning: Invalid operator string 'isSomeOf'. Defaulting to 'is one of'."_s}},
        RawCase{"listWithEmptyString",
                raw(u"isOneOf"_s, list({u"jpg"_s, u""_s})),
                Operator::IsOneOf,
                kNil,
                {kNotAList}},
        RawCase{"listWithNumber",
                raw(u"isOneOf"_s, QVariantList{u"jpg"_s, qint64(3)}),
                Operator::IsOneOf,
                kNil,
                {kNotAList}},
        RawCase{"stringForList",
                raw(u"isNotOneOf"_s, u"jpg"_s),
                Operator::IsNotOneOf,
                kNil,
                {kNotAList}},
        RawCase{"groupWithoutGroup", raw(u"isInGroup"_s), Operator::IsInGroup, kNil, {kNotAGroup}},
        RawCase{"groupOtherMisspelt",
                raw(u"isInGroup"_s, u"Other"_s),
                Operator::IsInGroup,
                kNil,
                {kNotAGroup}},
        RawCase{"groupBracedUuid",
                raw(u"isNotInGroup"_s, QString(u'{' + kPdfGroup + u'}')),
                Operator::IsNotInGroup,
                kNil,
                {kNotAGroup}},
        RawCase{"groupList",
                raw(u"isInGroup"_s, list({kPdfGroup})),
                Operator::IsInGroup,
                kNil,
                {kNotAGroup}},
        // Left-hand sides: a type filter compares extensions and nothing else.
        RawCase{"missingLeftHandSide",
                raw(u"isNotNone"_s, kNil, kNil),
                Operator::IsNotNone,
                kNil,
                {kLeftHandSideNotAString}},
        RawCase{"numberLeftHandSide",
                raw(u"isNotNone"_s, kNil, qint64(6)),
                Operator::IsNotNone,
                kNil,
                {kLeftHandSideNotAString}},
        RawCase{"emptyLeftHandSide",
                raw(u"isNone"_s, kNil, u""_s),
                Operator::IsNone,
                kNil,
                {u"Warning: Invalid left hand side ''. Using 'lastResolvedFileExtension'."_s}},
        RawCase{"nameLeftHandSide",
                raw(u"isNone"_s, kNil, u"name"_s),
                Operator::IsNone,
                kNil,
                {u"Warning: Invalid left hand side 'name'. Using 'lastResolvedFileExtension'."_s}},
        RawCase{"attributeLeftHandSide",
                raw(u"isNone"_s, kNil, kPdfGroup),
                Operator::IsNone,
                kNil,
                {u"Warning: Invalid left hand side '"_s + kPdfGroup
                 + u"'. Using 'lastResolvedFileExtension'."_s}}),
    [](const ::testing::TestParamInfo<RawCase> &info) { return std::string(info.param.name); });

TEST(TVKTypeItemFilter, RawFormWarningsCarryTheReadersSignature)
{
    testsupport::LogCapture log;
    TVKTypeItemFilter::initWithRawPropertyListRepresentation(raw(u"isNone"_s, kOther));
    // Looks at the untouched lines, because warnings() cuts off the signature that is checked
    // here. The size must be asserted first, or first() could be called on an empty list.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().first().startsWith(u"Error("_s));
    EXPECT_TRUE(log.lines().first().contains(
        u"TVKTypeItemFilter::initWithRawPropertyListRepresentation"_s));
}

TEST(TVKTypeItemFilter, WritesTheRawForm)
{
    // The operator is stored by name and not by number, which is the only form the reader accepts
    // without a warning.
    EXPECT_EQ(typeFilter(Operator::IsNotInGroup, kOther)->rawPropertyListRepresentation(),
              (QVariantMap{{u"leftHandSideRepresentedObject"_s, kExtensionKey},
                           {u"operator"_s, u"isNotInGroup"_s},
                           {u"rightHandSide"_s, kOther}}));
    // With a nil right-hand side the key is left out; the map holds no null entry.
    EXPECT_EQ(typeFilter(Operator::IsNone)->rawPropertyListRepresentation(),
              (QVariantMap{{u"leftHandSideRepresentedObject"_s, kExtensionKey},
                           {u"operator"_s, u"isNone"_s}}));
    // The editor may hand in a QStringList; it is kept in the form a property list stores.
    EXPECT_EQ(typeFilter(Operator::IsOneOf, QStringList{u"jpg"_s, u"PNG"_s})->rightHandSide(),
              kJpgPng);
}

// --- In a stored tree -------------------------------------------------------------------------

TEST(TVKTypeItemFilter, SurvivesTheChefAndAPropertyListInsideACompoundTree)
{
    // A filter of another class among the type filters, so that the chef has to pick the class for
    // each node from its stored identifier.
    auto name = std::make_shared<TVKStringItemFilter>(u"name"_s);
    name->setRightHandSide(u"report"_s);
    auto inner = compound({typeFilter(Operator::IsInGroup, kPicturesGroup.toLower()),
                           typeFilter(Operator::IsNotInGroup, kOther), name});
    // The two compound nodes get different modes, so a mode that was lost or taken from the other
    // level would show in the final comparison.
    inner->setMode(TVKCompoundItemFilter::Mode::NoneOf);
    // The accented entry takes non-ASCII text through the XML, and the last two filters have no
    // right-hand side, so their missing key has to survive as well.
    auto root = compound({typeFilter(Operator::IsOneOf, QStringList{u"jpg"_s, kPrecomposedUpper}),
                          inner, typeFilter(Operator::IsNone), typeFilter(Operator::IsNotOneOf)});
    root->setMode(TVKCompoundItemFilter::Mode::AnyOf);

    // The chef cooks a list of objects here, so the single root is wrapped in a vector and comes
    // back below as a list with one entry.
    const QVariant cooked = Chef::cookedPropertyListRepresentationFromObject(
        Chef::variantListFromObjects(std::vector<std::shared_ptr<TVKCompoundItemFilter>>{root}));
    ASSERT_TRUE(cooked.isValid());
    platform::Error error;
    const QByteArray xml = platform::PropertyList::writeXml(cooked, &error);
    ASSERT_FALSE(xml.isEmpty()) << qPrintable(error.message);
    EXPECT_TRUE(xml.contains("com.quillmarsh.Tamsel.itemfilter.builtin.TypeItemFilter"));

    // Started after the writing is done, so the check for an empty log concerns reading only.
    testsupport::LogCapture log;
    // The class list tells the chef which classes it may build from the stored identifiers.
    const QVariant uncooked = Chef::objectFromCookedPropertyListRepresentation(
        platform::PropertyList::readXml(xml),
        TVKTypeItemFilter::itemFilterClassesIncludingTypeItemFilter());
    ASSERT_EQ(uncooked.toList().size(), 1);
    const auto readRoot = Chef::objectFromVariant<TVKCompoundItemFilter>(uncooked.toList().first());
    ASSERT_TRUE(readRoot);
    EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join(u'\n'));
    // Cooks the tree that was read and compares it with the first cooked form. This covers modes,
    // order, operators and right-hand sides at every level without comparing the objects, which
    // are new ones.
    EXPECT_EQ(Chef::cookedPropertyListRepresentationFromObject(Chef::variantListFromObjects(
                  std::vector<std::shared_ptr<TVKCompoundItemFilter>>{readRoot})),
              cooked);
}

TEST(TVKTypeItemFilter, DamagedStoredTreeStillFilters)
{
    // A type filter without left-hand side and with a number for its operator, as a damaged or
    // hand-edited sidebar-items.plist may hold it.
    const QVariantMap cookedRoot{
        {u"class"_s, u"com.quillmarsh.Tamsel.itemfilter.builtin.CompoundItemFilter"_s},
        {u"raw"_s,
         QVariantMap{
             {u"mode"_s, u"all"_s},
             {u"subfilters"_s,
              QVariantList{QVariantMap{
                  {u"class"_s, u"com.quillmarsh.Tamsel.itemfilter.builtin.TypeItemFilter"_s},
                  {u"raw"_s,
                   QVariantMap{{u"operator"_s, qint64(5)},
                               {u"rightHandSide"_s, QVariantList{u"pdf"_s}}}}}}}}}};
    testsupport::LogCapture log;
    // This time the cooked form is a single object and not a list, so the result goes straight to
    // objectFromVariant.
    const auto root = Chef::objectFromVariant<TVKCompoundItemFilter>(
        Chef::objectFromCookedPropertyListRepresentation(
            cookedRoot, TVKTypeItemFilter::itemFilterClassesIncludingTypeItemFilter()));
    ASSERT_TRUE(root);
    ASSERT_EQ(root->subfilters().size(), 1u);
    // Repair goes from left to right: the missing left-hand side becomes the extension key, then
    // the number 5 becomes IsOneOf. The list holding "pdf" suits that operator, so it stays and
    // adds no third warning.
    EXPECT_EQ(warnings(log), (QStringList{kLeftHandSideNotAString, kOperatorNotAString}));

    // No tables are needed, because the repaired filter compares with a list and not with a group.
    provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
        *root, std::nullopt, std::nullopt);
    const std::vector<std::shared_ptr<TVKItem>> items{itemWithExtension(u"PDF"_s),
                                                      itemWithExtension(u"txt"_s)};
    // Shared pointers are compared, so the very same item has to come back: "PDF" matches the
    // entry "pdf" and "txt" does not.
    EXPECT_EQ(root->filterItems(items), (std::vector<std::shared_ptr<TVKItem>>{items[0]}));
}

// --- Tree walks -------------------------------------------------------------------------------

TEST(CompoundItemFilterTVKTypeItemFilter, HandsTheTablesToEveryTypeFilter)
{
    auto outer = typeFilter(Operator::IsInGroup, kPicturesGroup);
    auto nested = typeFilter(Operator::IsNotInGroup, kOther);
    // The walk has to pass over a string filter and a null entry, and go down two compound levels
    // to reach the nested type filter.
    auto root = compound({outer, std::make_shared<TVKStringItemFilter>(u"name"_s), nullptr,
                          compound({compound({nested})})});
    const TVKTypeItemFilter::GroupTable table{{kPicturesGroup, {u"jpg"_s}}};
    const TVKTypeItemFilter::ExtensionSet all{u"jpg"_s};

    provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
        *root, table, all);
    for (const auto &filter : {outer, nested}) {
        EXPECT_EQ(filter->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(),
                  table);
        EXPECT_EQ(filter->allLowercaseAndDecomposedTypeGroupExtensions(), all);
    }
    // The extension jpg is in kPicturesGroup, which satisfies the outer filter. It is also in the
    // set of grouped extensions, so it is not "other" and the nested filter holds too.
    EXPECT_TRUE(root->matches(*itemWithExtension(u"jpg"_s)));

    // Passing no tables takes back those handed in before, instead of leaving them as they were.
    provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
        *root, std::nullopt, std::nullopt);
    for (const auto &filter : {outer, nested}) {
        // Tests whether a table is present at all, not whether it is empty.
        EXPECT_FALSE(filter->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary());
        EXPECT_FALSE(filter->allLowercaseAndDecomposedTypeGroupExtensions());
    }
}

TEST(CompoundItemFilterTVKTypeItemFilter, FindsOtherAtAnyDepth)
{
    // The match sits two levels down behind a null sibling, so the search must neither stop at the
    // null entry nor look at direct children only.
    EXPECT_TRUE(hasAtLeastOneTypeItemFilterThatRefersToTheOtherTypeGroup(
        *compound({typeFilter(Operator::IsInGroup, kPdfGroup),
                   compound({nullptr, compound({typeFilter(Operator::IsNotInGroup, kOther)})})})));
    // "other" means the group only under a group operator.
    EXPECT_FALSE(hasAtLeastOneTypeItemFilterThatRefersToTheOtherTypeGroup(*compound(
        {typeFilter(Operator::IsOneOf, list({u"other"_s})), typeFilter(Operator::IsNone, kOther),
         compound({}), typeFilter(Operator::IsInGroup, u"Other"_s)})));
}

TEST(CompoundItemFilterTVKTypeItemFilter, RemovesOtherAtEveryLevelAndLeavesEmptiedNodes)
{
    // After the removal this node has no subfilters left, yet its parent must keep it: the
    // function takes out type filters and does not tidy up empty compounds.
    auto lonely = compound({typeFilter(Operator::IsInGroup, kOther)});
    auto onlyChild = compound({lonely});
    removeTypeItemFiltersThatReferToTheOtherTypeGroup(*onlyChild);
    EXPECT_EQ(onlyChild->subfilters(), (TVKCompoundItemFilter::Subfilters{lonely}));
    EXPECT_TRUE(lonely->subfilters().empty());

    auto name = std::make_shared<TVKStringItemFilter>(u"name"_s);
    auto pdf = typeFilter(Operator::IsInGroup, kPdfGroup);
    // Here "other" is a file extension in a list and not the group, so this filter has to stay.
    auto notOther = typeFilter(Operator::IsNotOneOf, list({u"other"_s}));
    // The same pdf filter sits in both the inner and the outer node and has to survive in both
    // places.
    auto inner = compound({pdf, typeFilter(Operator::IsNotInGroup, kOther), notOther});
    // Filters to remove are at both ends of the vector, so erasing must neither skip an entry nor
    // run past the end.
    auto root = compound({typeFilter(Operator::IsNotInGroup, kOther), name, inner, pdf,
                          typeFilter(Operator::IsInGroup, kOther)});
    removeTypeItemFiltersThatReferToTheOtherTypeGroup(*root);
    EXPECT_EQ(root->subfilters(), (TVKCompoundItemFilter::Subfilters{name, inner, pdf}));
    EXPECT_EQ(inner->subfilters(), (TVKCompoundItemFilter::Subfilters{pdf, notOther}));
    EXPECT_FALSE(hasAtLeastOneTypeItemFilterThatRefersToTheOtherTypeGroup(*root));
}

TEST(CompoundItemFilterTVKTypeItemFilter, RemovesInvalidGroupSetupsInTreeOrderWithWarnings)
{
    // These four have to stay: "other" and a UUID in either case are valid groups, and the two
    // filters without a group operator are not judged, whatever their right-hand side.
    auto other = typeFilter(Operator::IsInGroup, kOther);
    auto lowerCase = typeFilter(Operator::IsNotInGroup, kPdfGroup.toLower());
    auto oneOf = typeFilter(Operator::IsOneOf);
    auto none = typeFilter(Operator::IsNone, u"pictures"_s); // not a group operator: not a setup
    // Two invalid right-hand sides of different kinds, a list and a string that is neither "other"
    // nor a UUID, so each must give its own warning.
    auto inner = compound({typeFilter(Operator::IsInGroup, list({kPdfGroup})),
                           typeFilter(Operator::IsNotInGroup, u"Pictures"_s)});
    // The filter with a nil group comes before the inner node, so its warning must be logged
    // before the two from inside.
    auto root = compound({typeFilter(Operator::IsInGroup), inner, other, lowerCase, oneOf, none});

    testsupport::LogCapture log;
    removeTypeItemFiltersThatReferToTypeGroupButHaveInvalidSetup(*root);
    // The inner node stays in its place although both of its subfilters were removed.
    EXPECT_EQ(root->subfilters(),
              (TVKCompoundItemFilter::Subfilters{inner, other, lowerCase, oneOf, none}));
    EXPECT_TRUE(inner->subfilters().empty());
    EXPECT_EQ(warnings(log),
              (QStringList{u"Warning: A 'group' type filter with nil RHS encountered."_s,
                           u"Warning: A 'group' type filter and with non-nil but non-string RHS "
                           u"encountered. Should never happen."_s,
                           u"Warning: A 'group' type filter encountered with a string RHS which "
                           u"is neither 'other' nor a valid uuid string. Should never happen."_s}));
}

} // namespace
