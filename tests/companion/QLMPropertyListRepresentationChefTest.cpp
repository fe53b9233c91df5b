/*
 * Checks the chef in both directions: objects are cooked into nested dictionaries of class and raw
 * form, and cooked values are rebuilt into objects with the class table from allClasses(). Many
 * tests close the loop by cooking the rebuilt value again and comparing it with the input, so a
 * lost or altered part shows up as a difference. Damaged input goes through a table of cases,
 * where a cooked value stands beside the warning it must log and, usually, a check of the rebuilt
 * value. The last tests push nesting up to and past the limit and put wrong values at every
 * position of a sample tree.
 */
#include "FakeItem.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"

#include "platform/PropertyList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QPoint>

#include <functional>

using namespace Qt::StringLiterals;
using namespace TVKItemFilterConstants;
using Chef = QLMPropertyListRepresentationChef;

namespace {

// A left hand side for number and GMT date filters. A key such as 'name' would not do there: a
// number filter on 'name' is refused outright, as the refusedLeaf case below shows.
const QString kAttribute = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
// Spelled out as literals, as is the compound name, so that a changed stored class name fails the
// layout test instead of changing on both sides of the comparison.
const QString kStringClass = u"com.quillmarsh.Tamsel.itemfilter.builtin.StringItemFilter"_s;
const QString kCompoundClass = u"com.quillmarsh.Tamsel.itemfilter.builtin.CompoundItemFilter"_s;

// A stand-in for the program's own stored classes (the sidebar lists): a raw form that holds
// plain values, plain dictionaries and other objects.
class Note final : public QLMPropertyListRepresentationProtocol
{
public:
    // Inside the initializer's parentheses `raw` is the parameter, which hides the member of the
    // same name.
    explicit Note(QVariantMap raw) : raw(std::move(raw)) { }
    QVariantMap rawPropertyListRepresentation() const override { return raw; }
    // Forwards to the static name, so the name an instance reports and the one the class gives
    // without an instance cannot drift apart.
    QString cookedClassName() const override
    {
        return classNameInCookedPropertyListRepresentation();
    }
    static QString classNameInCookedPropertyListRepresentation() { return u"Note"_s; }
    static std::shared_ptr<Note> initWithRawPropertyListRepresentation(const QVariantMap &raw)
    {
        // The presence of the key decides, whatever its value. The null result makes the chef
        // treat the class as known but the object as unmakeable, which is a different path from an
        // unknown class name.
        if (raw.contains(u"refuse"_s)) {
            return nullptr;
        }
        return std::make_shared<Note>(raw);
    }
    // Public and mutable because the cycle test has to insert a note into its own raw form after
    // construction, and clear it again afterwards.
    QVariantMap raw;
};

// Builds the table the rebuilding tests pass in. Without the added Note entry, cooked 'Note'
// objects would count as an unknown class and be kept unread instead of being rebuilt.
Chef::Classes allClasses()
{
    Chef::Classes classes = TVKItemFilter::itemFilterClasses();
    Chef::addClass<Note>(classes);
    return classes;
}

// Every kind of filter, nested, with every kind of right-hand side.
std::shared_ptr<TVKCompoundItemFilter> sampleTree()
{
    auto string = std::make_shared<TVKStringItemFilter>(u"lastResolvedFilePath"_s);
    string->setOperator(StringOperator::DoesNotEndWith);
    string->setRightHandSide(u"/tmp"_s);
    auto number = std::make_shared<TVKNumberItemFilter>(kAttribute);
    number->setOperator(OrderedOperator::IsGreaterThan);
    number->setRightHandSide(2.5);
    auto ordinary = std::make_shared<TVKOrdinaryDateItemFilter>(u"dateAdded"_s);
    ordinary->setOperator(OrderedOperator::IsLessThanOrEqualTo);
    ordinary->setRightHandSide(QDateTime(QDate(2010, 3, 5), QTime(0, 0), Qt::UTC));
    // Gets neither an operator nor a right hand side, so the round trip also covers a filter as
    // its constructor leaves it. The lower-case key adds a second spelling of the attribute.
    auto pure = std::make_shared<TVKPureGMTDateItemFilter>(kAttribute.toLower());
    auto size = std::make_shared<TVKFileSizeItemFilter>(u"lastResolvedFileSize"_s);
    size->setOperator(OrderedOperator::IsGreaterThanOrEqualTo);
    size->setRightHandSide(qint64(3));
    size->setSizeUnit(SizeUnit::Gigabytes);

    auto inner = std::make_shared<TVKCompoundItemFilter>();
    inner->setMode(TVKCompoundItemFilter::Mode::NoneOf);
    // The order matters to FilterTreeRoundTrips, which finds the size filter as element 1 of
    // `inner`, itself element 2 of the root. The empty compound at the end covers a node without
    // subfilters.
    inner->subfilters() = {pure, size, std::make_shared<TVKCompoundItemFilter>()};
    auto root = std::make_shared<TVKCompoundItemFilter>();
    root->setMode(TVKCompoundItemFilter::Mode::AnyOf);
    root->subfilters() = {string, number, inner, ordinary};
    return root;
}

// Puts the object into a one-element array before cooking, so expected values in the tests are
// arrays too. firstObject() undoes this wrapping after a rebuild.
QVariant cook(const std::shared_ptr<QLMPropertyListRepresentationProtocol> &object)
{
    return Chef::cookedPropertyListRepresentationFromObject(
        QVariantList{Chef::variantFromObject(object)});
}

// The first object of a rebuilt top-level array.
template<typename T>
std::shared_ptr<T> firstObject(const QVariant &rebuilt)
{
    // An invalid or non-array variant converts to an empty list, so a failed rebuild ends in a
    // null pointer that the caller's ASSERT_TRUE catches, not in a call to first() on an empty
    // list.
    const QVariantList list = rebuilt.toList();
    return list.isEmpty() ? nullptr : Chef::objectFromVariant<T>(list.first());
}

// Writes the cooked form of an object by hand, without the chef. It must hold exactly these two
// keys: a third one makes the dictionary unreadable as an object, as the extraKeyInObject case
// shows.
QVariantMap cookedObject(const QString &className, const QVariantMap &raw)
{
    return {{u"class"_s, className}, {u"raw"_s, raw}};
}

TEST(QLMPropertyListRepresentationChef, FilterTreeRoundTrips)
{
    const QVariant cooked = cook(sampleTree());
    ASSERT_TRUE(cooked.isValid());
    const QVariant rebuilt = Chef::objectFromCookedPropertyListRepresentation(cooked, allClasses());
    const auto root = firstObject<TVKCompoundItemFilter>(rebuilt);
    ASSERT_TRUE(root);
    // Comparing the two cooked forms covers the whole tree at once, without needing an equality
    // operator on the filters.
    EXPECT_EQ(cook(root), cooked);

    // Has to be fatal, because the next statement indexes element 2.
    ASSERT_EQ(root->subfilters().size(), 4u);
    auto size = std::dynamic_pointer_cast<TVKFileSizeItemFilter>(
        std::dynamic_pointer_cast<TVKCompoundItemFilter>(root->subfilters()[2])->subfilters()[1]);
    ASSERT_TRUE(size);
    EXPECT_EQ(size->sizeUnit(), quint64(SizeUnit::Gigabytes));
    // The number comes back as it was set: 3 with the unit gigabytes stays 3 and is not multiplied
    // out to bytes.
    EXPECT_EQ(size->rightHandSide(), QVariant(qint64(3)));
}

// Pins the stored layout against a hand-written value. A round trip alone would still pass if the
// writing and the reading side changed together. It also pins two defaults: a compound without a
// set mode cooks as 'all', and a string filter without a set operator as 'contains'.
TEST(QLMPropertyListRepresentationChef, CookedLayoutIsClassAndRaw)
{
    auto filter = std::make_shared<TVKStringItemFilter>(u"name"_s);
    filter->setRightHandSide(u"report"_s);
    auto root = std::make_shared<TVKCompoundItemFilter>();
    root->subfilters().push_back(filter);

    const QVariantMap stringRaw{{u"leftHandSideRepresentedObject"_s, u"name"_s},
                                {u"operator"_s, u"contains"_s},
                                {u"rightHandSide"_s, u"report"_s}};
    const QVariantList expected{
        cookedObject(kCompoundClass,
                     {{u"mode"_s, u"all"_s},
                      {u"subfilters"_s, QVariantList{cookedObject(kStringClass, stringRaw)}}})};
    EXPECT_EQ(cook(root), QVariant(expected));
}

TEST(QLMPropertyListRepresentationChef, PlainValuesAndLookalikeDictionariesSurvive)
{
    // Lies before 1970, so its offset from the Unix epoch is negative.
    const QDateTime date(QDate(1904, 1, 1), QTime(12, 0), Qt::UTC);
    // A plain dictionary shaped like a cooked object must come back as a plain dictionary.
    const QVariantMap lookalike{{u"class"_s, u"Note"_s}, {u"raw"_s, QVariantMap()}};
    // Holds the awkward values of several kinds. `big` is 2^64 - 1, which neither a qint64 nor a
    // double can represent exactly. `data` needs its explicit length of 2, since a C string would
    // end at the leading zero byte. The empty array and the empty dictionary inside `list` must
    // not vanish or turn into one another.
    const QVariantMap raw{
        {u"text"_s, u"ü"_s},
        {u"integer"_s, qint64(-7)},
        {u"big"_s, quint64(18446744073709551615ull)},
        {u"real"_s, 0.25},
        {u"flag"_s, false},
        {u"date"_s, date},
        {u"data"_s, QByteArray("\0\1", 2)},
        {u"lookalike"_s, lookalike},
        {u"list"_s, QVariantList{qint64(1), QVariantList{}, QVariantMap{}}},
        {u"child"_s,
         Chef::variantFromObject(std::make_shared<Note>(QVariantMap{{u"n"_s, qint64(1)}}))}};
    const QVariant cooked = cook(std::make_shared<Note>(raw));
    ASSERT_TRUE(cooked.isValid());
    const auto note
        = firstObject<Note>(Chef::objectFromCookedPropertyListRepresentation(cooked, allClasses()));
    ASSERT_TRUE(note);
    // The child is taken out and compared by its raw form, because the rebuilt note is a new
    // instance and a variant holding a pointer to it would not equal the one in `raw`. The same
    // key is removed from the expected map below.
    QVariantMap rebuilt = note->raw;
    const auto child = Chef::objectFromVariant<Note>(rebuilt.take(u"child"_s));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->raw, (QVariantMap{{u"n"_s, qint64(1)}}));
    QVariantMap expected = raw;
    expected.remove(u"child"_s);
    EXPECT_EQ(rebuilt, expected);
    // Needed beside the comparison above: QVariant equality converts between numeric types, so a
    // flag that came back as the integer 0 would still equal false.
    EXPECT_EQ(rebuilt.value(u"flag"_s).metaType().id(), QMetaType::Bool);
}

TEST(QLMPropertyListRepresentationChef, CookingRefusesWhatCannotBeStored)
{
    struct Case
    {
        const char *name;
        QVariant object;
    };
    auto cyclic = std::make_shared<Note>(QVariantMap());
    // The note can only refer to itself once a shared pointer to it exists, so the entry is
    // inserted after construction. From here on it owns itself until its raw form is cleared.
    cyclic->raw.insert(u"self"_s, Chef::variantFromObject(cyclic));
    // One bad part is enough to refuse the whole value. An invalid variant is refused as an array
    // element, while under a dictionary key it is simply left out, as the end of this test shows.
    // The QPoint is a valid QVariant, but of a kind that property lists do not have.
    const Case cases[] = {
        {"nullObject", QVariantList{QVariant::fromValue(Chef::Object())}},
        {"invalidInList", QVariantList{QVariant()}},
        {"notAPropertyListValue", QVariantList{QVariant(QPoint(1, 2))}},
        {"cycle", QVariantList{Chef::variantFromObject(cyclic)}},
    };
    for (const Case &c : cases) {
        // A new capture for each case, so that a message from an earlier case cannot satisfy the
        // check below.
        testsupport::LogCapture log;
        EXPECT_FALSE(Chef::cookedPropertyListRepresentationFromObject(c.object).isValid())
            << c.name;
        EXPECT_TRUE(log.contains(u"Unable to cook: "_s)) << c.name;
    }
    cyclic->raw.clear(); // break the cycle so that the note is freed

    // nil under a key is an absent key, not a failure.
    const QVariant cooked = cook(std::make_shared<Note>(QVariantMap{{u"gone"_s, QVariant()}}));
    EXPECT_EQ(cooked, QVariant(QVariantList{cookedObject(u"Note"_s, {})}));
}

// --- Damaged cooked forms: repaired with a warning, or refused ------------------------------

struct DamageCase
{
    // Shown through SCOPED_TRACE, which is what ties a failure inside a shared check function to
    // its case.
    const char *name;
    QVariant cooked;
    // Text that must occur in the log. It may be just the beginning of the message, as in several
    // of the dictionary cases.
    const char16_t *warning;
    // Checks the rebuilt top-level value.
    std::function<void(const QVariant &rebuilt)> check;
};

// Starts from an intact raw form and applies the changes: a valid value replaces or adds its key,
// an invalid one removes it. So {operator: QVariant()} leaves just the left hand side. The base
// operator is 'is' and not 'contains', so that a fallback to the default 'contains' can be told
// from an untouched operator.
QVariantMap stringRaw(QVariantMap changes)
{
    QVariantMap raw{{u"leftHandSideRepresentedObject"_s, u"name"_s}, {u"operator"_s, u"is"_s}};
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid()) {
            raw.insert(it.key(), it.value());
        } else {
            raw.remove(it.key());
        }
    }
    return raw;
}

QVariant one(const QString &className, const QVariantMap &raw)
{
    return QVariantList{cookedObject(className, raw)};
}

QVariant compoundWith(const QVariantMap &raw)
{
    return one(kCompoundClass, raw);
}

// A dropped element leaves a valid, empty array, which differs from the invalid variant of a
// failed rebuild.
void expectEmptyList(const QVariant &rebuilt)
{
    EXPECT_EQ(rebuilt, QVariant(QVariantList()));
}

// The one element of the top-level array `cooked`, kept unread: it cooks back as it was.
std::function<void(const QVariant &)> expectKept(const QVariant &cooked)
{
    // Captures `cooked` by value, because the returned function runs after damageCases() and its
    // local variables are gone.
    return [cooked](const QVariant &rebuilt) {
        const QVariantList list = rebuilt.toList();
        // Fatal to protect first() below. It leaves just this lambda, so the loop over the cases
        // goes on.
        ASSERT_EQ(list.size(), 1);
        EXPECT_TRUE(Chef::holdsUnreadValue(list.first()));
        EXPECT_EQ(Chef::cookedPropertyListRepresentationFromObject(rebuilt), cooked);
    };
}

// A compound node that keeps what it could not read: it holds an unread condition, so it matches
// nothing, and it cooks back as it was read.
std::function<void(const QVariant &)> expectCompoundKept(const QVariant &cooked, size_t subfilters)
{
    return [cooked, subfilters](const QVariant &rebuilt) {
        const auto filter = firstObject<TVKCompoundItemFilter>(rebuilt);
        ASSERT_TRUE(filter);
        EXPECT_TRUE(filter->holdsUnreadCondition());
        // Elements kept unread count as well: an array with three unusable elements and one valid
        // filter gives 4, while a subfilters value that is no array gives 0.
        EXPECT_EQ(filter->subfilters().size(), subfilters);
        EXPECT_EQ(Chef::cookedPropertyListRepresentationFromObject(rebuilt), cooked);
    };
}

// T must be named at the call, because it cannot be deduced from a lambda. The returned function
// stops at a missing or differently typed object, so `check` can take a reference and need not
// test for null.
template<typename T>
std::function<void(const QVariant &)> expectFilter(std::function<void(const T &)> check)
{
    return [check](const QVariant &rebuilt) {
        const auto filter = firstObject<T>(rebuilt);
        ASSERT_TRUE(filter);
        check(*filter);
    };
}

// Forms that must survive unchanged are named first, since each serves twice: as the input and as
// what cooking must give back. Forms that get repaired are written in place, because their rebuilt
// objects no longer match the input.
std::vector<DamageCase> damageCases()
{
    const QVariantList validSubfilter{cookedObject(kStringClass, stringRaw({}))};
    const QVariant unknownClass = one(u"com.example.Unknown"_s, {{u"n"_s, qint64(1)}});
    const QVariant classNotAString
        = QVariantList{QVariantMap{{u"class"_s, qint64(1)}, {u"raw"_s, QVariantMap()}}};
    const QVariant rawNotADictionary
        = QVariantList{QVariantMap{{u"class"_s, kStringClass}, {u"raw"_s, u"x"_s}}};
    const QVariant extraKeyInObject = QVariantList{
        QVariantMap{{u"class"_s, kStringClass}, {u"raw"_s, stringRaw({})}, {u"x"_s, true}}};
    // The class is in the table, but its factory returns null for this raw form.
    const QVariant refusingFactory = one(u"Note"_s, {{u"refuse"_s, true}});
    const QVariant modeNotAString
        = compoundWith({{u"mode"_s, qint64(1)}, {u"subfilters"_s, validSubfilter}});
    const QVariant unknownMode
        = compoundWith({{u"mode"_s, u"sometimes"_s}, {u"subfilters"_s, validSubfilter}});
    const QVariant subfiltersNotAnArray
        = compoundWith({{u"mode"_s, u"any"_s}, {u"subfilters"_s, u"x"_s}});
    // Three unusable elements of different kinds, a string, an object that is no filter and a
    // wrapped plain dictionary, followed by one valid filter. The compound must keep all four.
    const QVariant subfilterNotAFilter = compoundWith(
        {{u"mode"_s, u"all"_s},
         {u"subfilters"_s,
          QVariantList{u"x"_s, cookedObject(u"Note"_s, {}),
                       QVariantMap{{u"dictionary"_s, QVariantMap()}}, validSubfilter.first()}}});
    // A number filter has no key to fall back on when its left hand side is 'name', unlike a
    // string filter, which turns to 'name' itself. It is therefore refused as a whole, and its
    // parent has to keep the unread form.
    const QVariant refusedLeaf = compoundWith(
        {{u"mode"_s, u"all"_s},
         {u"subfilters"_s,
          QVariantList{cookedObject(u"com.quillmarsh.Tamsel.itemfilter.builtin.NumberItemFilter"_s,
                                    {{u"leftHandSideRepresentedObject"_s, u"name"_s},
                                     {u"operator"_s, u"isEqualTo"_s}})}}});
    // The compound cases draw a line between absent and unreadable. A missing mode or subfilters
    // key gets a default and the filter stays usable; a value that is there but cannot be read is
    // kept, and the filter then matches nothing. Leaf filters behave differently: a bad operator,
    // right hand side or size unit is replaced by a default.
    return {
        {"unknownClass", unknownClass,
         u"Warning: Unknown class name 'com.example.Unknown' in cooked property list. Keeping the "
         u"object as it stands.",
         expectKept(unknownClass)},
        {"classNotAString", classNotAString,
         u"Warning: Dictionary that is neither an object nor a plain dictionary in cooked "
         u"property list. Keeping it as it stands.",
         expectKept(classNotAString)},
        {"rawNotADictionary", rawNotADictionary,
         u"Warning: Dictionary that is neither an object nor a plain dictionary",
         expectKept(rawNotADictionary)},
        {"extraKeyInObject", extraKeyInObject,
         u"Warning: Dictionary that is neither an object nor a plain dictionary",
         expectKept(extraKeyInObject)},
        {"foreignValueKind", QVariantList{QVariant(QPoint(1, 1))},
         u"Warning: Value of kind QPoint in cooked property list. Dropping it.", expectEmptyList},
        {"topLevelDamagedDictionary", QVariantMap{{u"x"_s, true}},
         u"Warning: Dictionary that is neither",
         [](const QVariant &rebuilt) {
             // There is no array around this dictionary, so the rebuilt value itself is the unread
             // one and expectKept(), which looks for a single element, does not fit.
             EXPECT_TRUE(Chef::holdsUnreadValue(rebuilt));
             EXPECT_EQ(Chef::cookedPropertyListRepresentationFromObject(rebuilt),
                       QVariant(QVariantMap{{u"x"_s, true}}));
         }},
        {"refusingFactory", refusingFactory,
         u"Warning: Unable to make an object of class 'Note' from its raw property list. Keeping "
         u"the object as it stands.",
         expectKept(refusingFactory)},
        {"modeMissing", compoundWith({{u"subfilters"_s, validSubfilter}}),
         u"Warning: Invalid mode (not a string). Defaulting to 'all'.",
         expectFilter<TVKCompoundItemFilter>([](const TVKCompoundItemFilter &f) {
             EXPECT_EQ(f.compoundMode(), TVKCompoundItemFilter::Mode::AllOf);
             EXPECT_EQ(f.subfilters().size(), 1u);
             // Nothing was lost by filling in the missing mode, so the filter must still be able
             // to match.
             EXPECT_FALSE(f.holdsUnreadCondition());
         })},
        {"modeNotAString", modeNotAString,
         u"Warning: Invalid mode (not a string). Keeping it as it stands; the filter matches "
         u"nothing.",
         expectCompoundKept(modeNotAString, 1)},
        {"unknownMode", unknownMode,
         u"Warning: Invalid mode string 'sometimes'. Keeping it as it stands; the filter matches "
         u"nothing.",
         expectCompoundKept(unknownMode, 1)},
        {"subfiltersMissing", compoundWith({{u"mode"_s, u"any"_s}}),
         u"Warning: Invalid subfilters (not an array). Using no subfilters.",
         expectFilter<TVKCompoundItemFilter>([](const TVKCompoundItemFilter &f) {
             EXPECT_EQ(f.compoundMode(), TVKCompoundItemFilter::Mode::AnyOf);
             EXPECT_TRUE(f.subfilters().empty());
             EXPECT_FALSE(f.holdsUnreadCondition());
         })},
        {"subfiltersNotAnArray", subfiltersNotAnArray,
         u"Warning: Invalid subfilters (not an array). Keeping them as they stand; the filter "
         u"matches nothing.",
         expectCompoundKept(subfiltersNotAnArray, 0)},
        {"subfilterNotAFilter", subfilterNotAFilter,
         u"Warning: Subfilter that is not an item filter. Keeping it as it stands; the filter "
         u"matches nothing.",
         expectCompoundKept(subfilterNotAFilter, 4)},
        {"refusedLeafStaysInItsParent", refusedLeaf,
         u"Warning: Invalid left hand side 'name'. Refusing the filter.",
         expectCompoundKept(refusedLeaf, 1)},
        {"leftHandSideNotAString",
         one(kStringClass, stringRaw({{u"leftHandSideRepresentedObject"_s, qint64(4)}})),
         u"Warning: Invalid left hand side (not a string). Using 'name'.",
         expectFilter<TVKStringItemFilter>([](const TVKStringItemFilter &f) {
             EXPECT_EQ(f.leftHandSideRepresentedObject(), u"name"_s);
         })},
        {"leftHandSideOfAnotherKind",
         one(kStringClass, stringRaw({{u"leftHandSideRepresentedObject"_s, u"dateAdded"_s}})),
         u"Warning: Invalid left hand side 'dateAdded'. Using 'name'.",
         expectFilter<TVKStringItemFilter>([](const TVKStringItemFilter &f) {
             EXPECT_EQ(f.leftHandSideRepresentedObject(), u"name"_s);
         })},
        {"unknownOperator", one(kStringClass, stringRaw({{u"operator"_s, u"bigger"_s}})),
         u"Warning: Invalid operator string 'bigger'. Defaulting to 'contains'.",
         expectFilter<TVKStringItemFilter>(
             [](const TVKStringItemFilter &f) { EXPECT_EQ(f.filterOperator(), 0u); })},
        {"operatorAsNumber", one(kStringClass, stringRaw({{u"operator"_s, qint64(6)}})),
         u"Warning: Invalid operator (not a string). Defaulting to 'contains'.",
         expectFilter<TVKStringItemFilter>(
             [](const TVKStringItemFilter &f) { EXPECT_EQ(f.filterOperator(), 0u); })},
        {"missingOperator", one(kStringClass, stringRaw({{u"operator"_s, QVariant()}})),
         u"Warning: Invalid operator (not a string). Defaulting to 'contains'.", nullptr},
        {"stringRightHandSideOfWrongKind",
         one(kStringClass, stringRaw({{u"rightHandSide"_s, qint64(1)}})),
         u"Warning: Invalid right hand side. Neither nil nor a string. Defaulting to nil.",
         expectFilter<TVKStringItemFilter>([](const TVKStringItemFilter &f) {
             // Dropping the right hand side must not reset the operator, which stays at the 'is'
             // that was read.
             EXPECT_FALSE(f.rightHandSide().isValid());
             EXPECT_EQ(f.stringOperator(), StringOperator::Is);
         })},
        {"numberRightHandSideBoolean",
         one(u"com.quillmarsh.Tamsel.itemfilter.builtin.NumberItemFilter"_s,
             {{u"leftHandSideRepresentedObject"_s, kAttribute},
              {u"operator"_s, u"isLessThan"_s},
              {u"rightHandSide"_s, true}}),
         u"Warning: Invalid right hand side. Neither nil nor a number. Defaulting to nil.",
         expectFilter<TVKNumberItemFilter>([](const TVKNumberItemFilter &f) {
             // QVariant would convert true to 1 without complaint, so a boolean has to be rejected
             // by its type before any conversion.
             EXPECT_FALSE(f.rightHandSide().isValid());
             EXPECT_EQ(f.orderedOperator(), OrderedOperator::IsLessThan);
         })},
        {"dateRightHandSideString",
         one(u"com.quillmarsh.Tamsel.itemfilter.builtin.PureGMTDateItemFilter"_s,
             {{u"leftHandSideRepresentedObject"_s, kAttribute},
              {u"operator"_s, u"isEqualTo"_s},
              {u"rightHandSide"_s, u"2010-03-05"_s}}),
         u"Warning: Invalid right hand side. Neither nil nor a date. Defaulting to nil.",
         expectFilter<TVKPureGMTDateItemFilter>(
             [](const TVKPureGMTDateItemFilter &f) { EXPECT_FALSE(f.rightHandSide().isValid()); })},
        {"negativeSize",
         one(u"com.quillmarsh.Tamsel.itemfilter.builtin.FileSizeItemFilter"_s,
             {{u"leftHandSideRepresentedObject"_s, u"lastResolvedFileSize"_s},
              {u"operator"_s, u"isEqualTo"_s},
              {u"rightHandSide"_s, qint64(-5)},
              {u"sizeUnit"_s, u"MB"_s}}),
         u"Warning: Invalid right hand side. Neither nil nor a number that is not negative. "
         u"Defaulting to nil.",
         expectFilter<TVKFileSizeItemFilter>([](const TVKFileSizeItemFilter &f) {
             EXPECT_FALSE(f.rightHandSide().isValid());
             // The unit is still read after the negative number was dropped.
             EXPECT_EQ(f.sizeUnit(), quint64(SizeUnit::Megabytes));
         })},
        {"unknownSizeUnit",
         one(u"com.quillmarsh.Tamsel.itemfilter.builtin.FileSizeItemFilter"_s,
             {{u"leftHandSideRepresentedObject"_s, u"lastResolvedFileSize"_s},
              {u"operator"_s, u"isEqualTo"_s},
              {u"rightHandSide"_s, qint64(5)},
              {u"sizeUnit"_s, u"TB"_s}}),
         u"Warning: Invalid size unit string 'TB'. Defaulting to 'bytes'.",
         expectFilter<TVKFileSizeItemFilter>([](const TVKFileSizeItemFilter &f) {
             EXPECT_EQ(f.sizeUnit(), quint64(SizeUnit::Bytes));
             // Just the unit is repaired. A stored 5 with the unit 'TB' therefore becomes 5 bytes;
             // the number is not rescaled.
             EXPECT_EQ(f.rightHandSide(), QVariant(qint64(5)));
         })},
        {"sizeUnitAsNumber",
         one(u"com.quillmarsh.Tamsel.itemfilter.builtin.FileSizeItemFilter"_s,
             {{u"leftHandSideRepresentedObject"_s, u"size"_s},
              {u"operator"_s, u"isEqualTo"_s},
              {u"sizeUnit"_s, qint64(2)}}),
         u"Warning: Invalid size unit (not a string). Defaulting to 'bytes'.",
         expectFilter<TVKFileSizeItemFilter>([](const TVKFileSizeItemFilter &f) {
             // Two repairs in one filter: the size unit falls back to 'bytes', and the key 'size'
             // is replaced by the one key this case expects. The warning looked for is the one
             // about the unit.
             EXPECT_EQ(f.leftHandSideRepresentedObject(), u"lastResolvedFileSize"_s);
         })},
    };
}

TEST(QLMPropertyListRepresentationChef, DamagedFormsAreRepairedOrRefusedWithAWarning)
{
    for (const DamageCase &c : damageCases()) {
        SCOPED_TRACE(c.name);
        // Opened anew for each case, so that a warning can only come from the rebuild below it.
        testsupport::LogCapture log;
        const QVariant rebuilt
            = Chef::objectFromCookedPropertyListRepresentation(c.cooked, allClasses());
        EXPECT_TRUE(log.contains(QString::fromUtf16(c.warning)))
            << log.lines().join(u'\n').toStdString();
        // A case may have no check and test just its warning; missingOperator does so.
        if (c.check) {
            c.check(rebuilt);
        }
    }
}

// Returns a whole cooked object, with its class and raw keys, ready to be an array element. It
// wraps one string filter in `levels` compounds from the inside out; with 0 levels the string
// filter itself is returned.
QVariantMap nestedCompoundRaw(int levels)
{
    QVariantList subfilters{cookedObject(kStringClass, stringRaw({}))};
    for (int i = 0; i < levels; ++i) {
        // Each pass adds three levels of nesting: the object's dictionary, its raw dictionary and
        // the subfilters array.
        subfilters = {
            cookedObject(kCompoundClass, {{u"mode"_s, u"all"_s}, {u"subfilters"_s, subfilters}})};
    }
    return subfilters.first().toMap();
}

int compoundDepth(const std::shared_ptr<TVKItemFilter> &filter)
{
    // A leaf filter or a null pointer gives 0 and a compound without subfilters gives 1, so the
    // tree from nestedCompoundRaw(40) must give 40.
    const auto compound = std::dynamic_pointer_cast<TVKCompoundItemFilter>(filter);
    if (!compound) {
        return 0;
    }
    int deepest = 0;
    for (const auto &subfilter : compound->subfilters()) {
        deepest = std::max(deepest, compoundDepth(subfilter));
    }
    return deepest + 1;
}

TEST(QLMPropertyListRepresentationChef, NestingIsBounded)
{
    // Forty levels of filters are read whole.
    {
        // These filters make 1 + 40 * 3 + 2 = 123 levels: the top-level array, three for each
        // compound and two for the string filter's dictionaries. That is well inside the limit of
        // 512, so not even a warning is allowed.
        testsupport::LogCapture log;
        const auto root
            = firstObject<TVKCompoundItemFilter>(Chef::objectFromCookedPropertyListRepresentation(
                QVariantList{nestedCompoundRaw(40)}, allClasses()));
        ASSERT_TRUE(root);
        EXPECT_EQ(compoundDepth(root), 40);
        EXPECT_TRUE(log.lines().isEmpty());
    }
    // A thousand, deeper than any property-list file holds, are cut off at the limit with one
    // warning; the filter there keeps the unread part, so the tree matches nothing, and it is
    // never written back without it: cooking refuses what lies too deep.
    {
        testsupport::LogCapture log;
        const auto root
            = firstObject<TVKCompoundItemFilter>(Chef::objectFromCookedPropertyListRepresentation(
                QVariantList{nestedCompoundRaw(1000)}, allClasses()));
        // With a limit of 512, the integer division below allows at most 512 / 3 + 1 = 171
        // compounds.
        ASSERT_TRUE(root);
        // Three levels per filter, one for the top-level array.
        EXPECT_LE(compoundDepth(root), Chef::MaximumDepth / 3 + 1);
        // Counts the matching lines, because a plain containment test would also pass if every
        // enclosing filter repeated the warning.
        int depthWarnings = 0;
        for (const QString &line : log.lines()) {
            depthWarnings += line.contains(u"nested deeper than 512 levels"_s);
        }
        EXPECT_EQ(depthWarnings, 1);
        // The cut lies far down the tree, so this holds only if an unread condition in a nested
        // filter is reported by the compounds around it.
        EXPECT_TRUE(root->holdsUnreadCondition());
        EXPECT_FALSE(root->matches(*fakeItem(u"name"_s, u"a"_s)));
        EXPECT_FALSE(cook(root).isValid());
    }
    // Plain arrays far deeper than the limit are cut off, not followed.
    {
        // Builds 5001 nested arrays. There is no filter among them to hold the part that is cut
        // off, so this checks just that the rebuild still gives a valid value and logs the
        // warning.
        QVariant deep = QVariantList();
        for (int i = 0; i < 5000; ++i) {
            deep = QVariantList{deep};
        }
        testsupport::LogCapture log;
        const QVariant rebuilt
            = Chef::objectFromCookedPropertyListRepresentation(deep, allClasses());
        EXPECT_TRUE(rebuilt.isValid());
        EXPECT_TRUE(log.contains(u"nested deeper than"_s));
    }
}

// The levels of arrays and dictionaries of a plain value.
int heightOf(const QVariant &value)
{
    // A scalar gives 0, an empty container 1, and [[1]] gives 2. The exact type is tested, so a
    // variant holding an object counts as a scalar; the function is meant for cooked values, in
    // which objects have already become dictionaries.
    int below = 0;
    if (value.metaType().id() == QMetaType::QVariantList) {
        for (const QVariant &child : value.toList()) {
            below = std::max(below, heightOf(child));
        }
    } else if (value.metaType().id() == QMetaType::QVariantMap) {
        for (const QVariant &child : value.toMap()) {
            below = std::max(below, heightOf(child));
        }
    } else {
        return 0;
    }
    return below + 1;
}

// A chain of `notes` notes, each holding the next, the last one holding `leaf`.
QVariant chainOfNotes(int notes, const QVariant &leaf)
{
    QVariantMap raw{{u"leaf"_s, leaf}};
    std::shared_ptr<Note> note;
    // Works from the innermost note outwards: the first holds `leaf`, and each later one holds its
    // predecessor under 'next'. At least one note is needed, since otherwise the array would hold
    // a null object.
    for (int i = 0; i < notes; ++i) {
        note = std::make_shared<Note>(raw);
        raw = {{u"next"_s, Chef::variantFromObject(note)}};
    }
    return QVariantList{Chef::variantFromObject(note)};
}

// What is cooked can be written, read and rebuilt whole, however deep: the chef reads as deep as
// it writes, and as deep as property-list files go.
TEST(QLMPropertyListRepresentationChef, ReadingGoesAsDeepAsWriting)
{
    static_assert(Chef::MaximumDepth == platform::PropertyList::MaximumDepth);
    // The top-level array, two levels per note, and the empty array at the end.
    const int notes = (Chef::MaximumDepth - 2) / 2;
    const QVariant deepest = chainOfNotes(notes, QVariantList());
    // Makes sure that the integer division above lost nothing. For 512 it gives 255 notes, and 1 +
    // 510 + 1 is 512 again; an odd limit such as 513 would also give 255 notes and fail here
    // instead of quietly testing one level too few.
    ASSERT_EQ(1 + 2 * notes + 1, Chef::MaximumDepth);
    // Measured on the objects before cooking. The result is checked further down against
    // heightOf(), which counts the levels of the finished cooked value on its own.
    EXPECT_EQ(Chef::cookedHeight(deepest), Chef::MaximumDepth);
    const QVariant cooked = Chef::cookedPropertyListRepresentationFromObject(deepest);
    ASSERT_TRUE(cooked.isValid());
    EXPECT_EQ(heightOf(cooked), Chef::MaximumDepth);
    platform::Error error;
    // Goes through real XML, so the property-list writer and reader must accept the full depth as
    // well.
    const QVariant read
        = platform::PropertyList::readXml(platform::PropertyList::writeXml(cooked), &error);
    ASSERT_TRUE(read.isValid()) << qPrintable(error.message);
    // The capture also serves the refusal below. It must be empty after the rebuild, which is what
    // shows that the depth warning found later comes from the chain that is one level too deep.
    testsupport::LogCapture log;
    const QVariant rebuilt = Chef::objectFromCookedPropertyListRepresentation(read, allClasses());
    EXPECT_TRUE(log.lines().isEmpty()) << qPrintable(log.lines().join(u'\n'));
    EXPECT_EQ(Chef::cookedPropertyListRepresentationFromObject(rebuilt), cooked);

    // One level more is refused, for writing as for measuring.
    const QVariant tooDeep = chainOfNotes(notes, QVariantList{QVariantList()});
    // The leaf [[]] has two levels where the empty array had one, which makes 1 + 510 + 2 = 513.
    // The height just has to exceed the limit and need not be exact.
    EXPECT_GT(Chef::cookedHeight(tooDeep), Chef::MaximumDepth);
    EXPECT_FALSE(Chef::cookedPropertyListRepresentationFromObject(tooDeep).isValid());
    EXPECT_TRUE(log.contains(u"nested deeper than 512 levels"_s));
    EXPECT_EQ(Chef::cookedHeight(QVariant(u"scalar"_s)), 0);
}

// Another writer's layout, at the top level and inside an object's raw dictionary, comes back
// out of the chef as it went in, through a real file.
TEST(QLMPropertyListRepresentationChef, WhatCannotBeReadIsWrittenBackAsItStood)
{
    // Has neither the class and raw keys of an object nor the 'dictionary' key that wraps a plain
    // dictionary. The similar dictionary inside it is kept along with it and gets no warning of
    // its own.
    const QVariantMap foreign{{u"isa"_s, u"Folder"_s},
                              {u"items"_s, QVariantList{QVariantMap{{u"isa"_s, u"List"_s}}}}};
    const QVariantMap unknown = cookedObject(u"com.example.Unknown"_s, {{u"n"_s, qint64(1)}});
    const QVariantMap refused = cookedObject(u"Note"_s, {{u"refuse"_s, true}});
    // Puts the same unreadable parts inside an object that can be rebuilt, so keeping them must
    // also work within a raw dictionary and within an array in it.
    const QVariantMap note
        = cookedObject(u"Note"_s,
                       {{u"child"_s, unknown},
                        {u"odd"_s, foreign},
                        {u"plain"_s, QVariantMap{{u"dictionary"_s, QVariantMap{{u"a"_s, 2.5}}}}},
                        {u"list"_s, QVariantList{refused, qint64(3)}}});
    const QVariant cooked = QVariantList{foreign, note, unknown, refused};
    const QVariant read
        = platform::PropertyList::readXml(platform::PropertyList::writeXml(cooked), nullptr);
    // Shows that the file passes the value through unchanged, so any difference found later comes
    // from the chef.
    ASSERT_EQ(read, cooked);

    // Six warnings are expected: for `foreign`, `unknown` and `refused` at the top level, and for
    // the same three again inside the note. The wrapped plain dictionary is readable and adds
    // none.
    testsupport::LogCapture log;
    const QVariant rebuilt = Chef::objectFromCookedPropertyListRepresentation(read, allClasses());
    const QVariantList elements = rebuilt.toList();
    ASSERT_EQ(elements.size(), 4);
    EXPECT_TRUE(Chef::holdsUnreadValue(elements[0]));
    const auto rebuiltNote = Chef::objectFromVariant<Note>(elements[1]);
    ASSERT_TRUE(rebuiltNote);
    EXPECT_TRUE(Chef::holdsUnreadValue(rebuiltNote->raw.value(u"odd"_s)));
    // The 'dictionary' wrapper exists just in the cooked form; the rebuilt note holds the inner
    // dictionary directly.
    EXPECT_EQ(rebuiltNote->raw.value(u"plain"_s), QVariant(QVariantMap{{u"a"_s, 2.5}}));
    // One warning for each part kept.
    EXPECT_EQ(log.warnings().size(), 6) << qPrintable(log.lines().join(u'\n'));
    EXPECT_EQ(Chef::cookedPropertyListRepresentationFromObject(rebuilt), cooked);
    // An unread part must be measured with the levels it will have when written back, not as a
    // scalar.
    EXPECT_EQ(Chef::cookedHeight(rebuilt), heightOf(cooked));
}

// Replaces the value at every position of a cooked tree, in turn, by values of every kind: the
// chef must never crash, and whatever it rebuilds must cook again (a repaired tree is storable).
void forEachPosition(const QVariant &tree,
                     const std::function<void(const QVariant &mutated)> &visit,
                     const std::function<QVariant(const QVariant &)> &rebuild = {})
{
    // `rebuild` turns a value for the current position into the whole tree around it. At the root
    // nothing surrounds the value, so it is the tree.
    const auto wrap = rebuild ? rebuild : [](const QVariant &v) { return v; };
    const QVariantList replacements{
        QVariant(u"x"_s),
        QVariant(qint64(-1)),
        QVariant(true),
        QVariant(1e300),
        QVariant(QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC)),
        QVariant(QByteArray("x")),
        QVariantList(),
        QVariantMap(),
        QVariantMap{{u"dictionary"_s, QVariantMap{{u"a"_s, qint64(1)}}}}};
    for (const QVariant &replacement : replacements) {
        // Each visited tree differs from the original at one position, since a replacement is
        // wrapped in unchanged copies of its ancestors.
        visit(wrap(replacement));
    }
    if (tree.metaType().id() == QMetaType::QVariantList) {
        const QVariantList list = tree.toList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            // Extends the path by one step: the element is replaced in a copy of this array, and
            // `wrap` carries the result further up. Capturing by reference works because the
            // function is used just during this call, while `list` and `wrap` are alive.
            forEachPosition(list[i], visit, [&, i](const QVariant &v) {
                QVariantList changed = list;
                changed[i] = v;
                return wrap(changed);
            });
        }
    } else if (tree.metaType().id() == QMetaType::QVariantMap) {
        const QVariantMap map = tree.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            const QString key = it.key();
            // The same step for a dictionary. The key already exists, so insert() replaces its
            // value; keys are neither added, removed nor renamed by this walk.
            forEachPosition(it.value(), visit, [&, key](const QVariant &v) {
                QVariantMap changed = map;
                changed.insert(key, v);
                return wrap(changed);
            });
        }
    }
}

TEST(QLMPropertyListRepresentationChef, WrongKindsAtEveryPositionNeverCrash)
{
    const QVariant cooked = cook(sampleTree());
    int trees = 0;
    forEachPosition(cooked, [&](const QVariant &mutated) {
        ++trees;
        testsupport::LogCapture log;
        const QVariant rebuilt
            = Chef::objectFromCookedPropertyListRepresentation(mutated, allClasses());
        // A mutated tree may fail to rebuild at all. What does come out, however, must be storable
        // again.
        if (rebuilt.isValid()) {
            EXPECT_TRUE(Chef::cookedPropertyListRepresentationFromObject(rebuilt).isValid());
        }
    });
    // Guards against a walk that tests next to nothing: if cooking the sample had failed, the root
    // would be the one position and just the 9 replacements would be visited.
    EXPECT_GT(trees, 100);
}

} // namespace
