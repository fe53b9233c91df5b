/*
 * Checks the leaf filters that compare one value of an item with a right-hand side: text, numbers,
 * days and file sizes. The tables share one path: build a filter for a key, set operator and
 * right-hand side, then match a fake item that holds the value under that key. Day results depend
 * on the process time zone, so the date fixture sets TZ first, and the test that walks through
 * several zones puts the former setting back. The last tests cover what the setters refuse and
 * which UUID strings a filter reports.
 */
#include "FakeItem.h"

#include "companion/TVKFileSizeItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <ctime>

using namespace Qt::StringLiterals;
using namespace TVKItemFilterConstants;

namespace {

// Has the form of a UUID, unlike keys such as "name", so a filter on it also reports it as an
// associated UUID string.
const QString kAttribute = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

// --- Strings ---------------------------------------------------------------------------------

struct StringCase
{
    const char *name;
    StringOperator op;
    QVariant rightHandSide;
    QVariant value;
    bool matches;
};

class StringFilterTable : public ::testing::TestWithParam<StringCase>
{
};

TEST_P(StringFilterTable, Matches)
{
    const StringCase &c = GetParam();
    TVKStringItemFilter filter(u"name"_s);
    filter.setOperator(c.op);
    filter.setRightHandSide(c.rightHandSide);
    // Filter and item use the same key, so a false result comes from the comparison and not from a
    // failed lookup.
    EXPECT_EQ(filter.matches(*fakeItem(u"name"_s, c.value)), c.matches);
}

// An invalid QVariant, used in the tables below both for a value the item lacks and for a
// right-hand side that is not set.
const QVariant kNil;
const QVariant kResume(u"Résumé 2020"_s);

// Text is compared without regard to case or accents, and Is applies the same rule to the whole
// string: "resume 2020" is "Résumé 2020", but "Résumé" alone is not. U+0130 lower-cases to i plus
// a combining dot, so that dot must be ignored too for "istanbul" to be found. A number is not
// turned into text: the value 42 does not contain "42".
INSTANTIATE_TEST_SUITE_P(
    Table, StringFilterTable,
    ::testing::Values(
        StringCase{"containsIgnoresCaseAndAccents", StringOperator::Contains, u"RESUME"_s, kResume,
                   true},
        StringCase{"containsAccentedNeedle", StringOperator::Contains, u"résumé"_s, kResume, true},
        StringCase{"containsMissing", StringOperator::Contains, u"xyz"_s, kResume, false},
        StringCase{"doesNotContain", StringOperator::DoesNotContain, u"xyz"_s, kResume, true},
        StringCase{"doesNotContainPresent", StringOperator::DoesNotContain, u"2020"_s, kResume,
                   false},
        StringCase{"beginsWith", StringOperator::BeginsWith, u"resu"_s, kResume, true},
        StringCase{"beginsWithNotAtStart", StringOperator::BeginsWith, u"2020"_s, kResume, false},
        StringCase{"doesNotBeginWith", StringOperator::DoesNotBeginWith, u"2020"_s, kResume, true},
        StringCase{"endsWith", StringOperator::EndsWith, u"2020"_s, kResume, true},
        StringCase{"doesNotEndWith", StringOperator::DoesNotEndWith, u"2020"_s, kResume, false},
        StringCase{"isWhole", StringOperator::Is, u"resume 2020"_s, kResume, true},
        StringCase{"isPart", StringOperator::Is, u"Résumé"_s, kResume, false},
        StringCase{"isNotPart", StringOperator::IsNot, u"Résumé"_s, kResume, true},
        StringCase{"decomposedValueIsComposedText", StringOperator::Is, u"café"_s,
                   QVariant(u"Cafe\u0301"_s), true},
        StringCase{"dottedCapitalI", StringOperator::Contains, u"istanbul"_s,
                   QVariant(u"\u0130stanbul"_s), true},
        // nil reads as the empty string on either side.
        StringCase{"nilValueContainsText", StringOperator::Contains, u"a"_s, kNil, false},
        StringCase{"nilValueDoesNotContainText", StringOperator::DoesNotContain, u"a"_s, kNil,
                   true},
        StringCase{"nilValueIsEmpty", StringOperator::Is, u""_s, kNil, true},
        StringCase{"emptyValueIsEmpty", StringOperator::Is, u""_s, QVariant(u""_s), true},
        StringCase{"textIsNotEmpty", StringOperator::IsNot, u""_s, kResume, true},
        StringCase{"nilRightHandSideContainedEverywhere", StringOperator::Contains, kNil, kResume,
                   true},
        StringCase{"nilRightHandSideIsNilValue", StringOperator::Is, kNil, kNil, true},
        StringCase{"numberValueIsNoText", StringOperator::Contains, u"42"_s, QVariant(qint64(42)),
                   false}),
    [](const ::testing::TestParamInfo<StringCase> &info) { return std::string(info.param.name); });

// --- Numbers ---------------------------------------------------------------------------------

struct OrderedCase
{
    const char *name;
    // Shared by the number, date and file size tables, which differ only in how they turn both
    // sides into something ordered.
    OrderedOperator op;
    QVariant rightHandSide;
    QVariant value;
    bool matches;
};

class NumberFilterTable : public ::testing::TestWithParam<OrderedCase>
{
};

TEST_P(NumberFilterTable, Matches)
{
    const OrderedCase &c = GetParam();
    TVKNumberItemFilter filter(kAttribute);
    filter.setOperator(c.op);
    filter.setRightHandSide(c.rightHandSide);
    EXPECT_EQ(filter.matches(*fakeItem(kAttribute, c.value)), c.matches);
}

const QVariant kFive(qint64(5));

// Integers and reals compare by value, so 5 equals 5.0. The right-hand side must keep its
// fraction: 4 is less than 4.5, but would not be if 4.5 were cut to 4. Text and booleans are not
// converted, so neither "5" nor true equals a number. With either side missing, the not-equal rows
// match and the equality and ordering rows do not.
INSTANTIATE_TEST_SUITE_P(
    Table, NumberFilterTable,
    ::testing::Values(
        OrderedCase{"equal", OrderedOperator::IsEqualTo, kFive, kFive, true},
        OrderedCase{"equalIntegerAndReal", OrderedOperator::IsEqualTo, kFive, QVariant(5.0), true},
        OrderedCase{"equalOther", OrderedOperator::IsEqualTo, kFive, QVariant(qint64(6)), false},
        OrderedCase{"notEqual", OrderedOperator::IsNotEqualTo, kFive, QVariant(qint64(6)), true},
        OrderedCase{"less", OrderedOperator::IsLessThan, QVariant(4.5), QVariant(qint64(4)), true},
        OrderedCase{"lessNot", OrderedOperator::IsLessThan, QVariant(4.5), kFive, false},
        OrderedCase{"greater", OrderedOperator::IsGreaterThan, QVariant(4.5), kFive, true},
        OrderedCase{"lessOrEqualAtEdge", OrderedOperator::IsLessThanOrEqualTo, kFive, kFive, true},
        OrderedCase{"greaterOrEqualBelow", OrderedOperator::IsGreaterThanOrEqualTo, kFive,
                    QVariant(qint64(4)), false},
        // 2^53 + 1 and 2^53 are one double: integers must compare exactly.
        OrderedCase{"exactBeyondDoublePrecision", OrderedOperator::IsGreaterThan,
                    QVariant(qint64(9007199254740992)), QVariant(qint64(9007199254740993)), true},
        OrderedCase{"stringIsNoNumber", OrderedOperator::IsEqualTo, kFive, QVariant(u"5"_s), false},
        OrderedCase{"boolIsNoNumber", OrderedOperator::IsEqualTo, QVariant(qint64(1)),
                    QVariant(true), false},
        OrderedCase{"missingValueEqual", OrderedOperator::IsEqualTo, kFive, kNil, false},
        OrderedCase{"missingValueNotEqual", OrderedOperator::IsNotEqualTo, kFive, kNil, true},
        OrderedCase{"missingValueGreaterOrEqual", OrderedOperator::IsGreaterThanOrEqualTo, kFive,
                    kNil, false},
        OrderedCase{"missingRightHandSideLess", OrderedOperator::IsLessThan, kNil, kFive, false},
        OrderedCase{"missingRightHandSideNotEqual", OrderedOperator::IsNotEqualTo, kNil, kFive,
                    true}),
    [](const ::testing::TestParamInfo<OrderedCase> &info) { return std::string(info.param.name); });

// --- Dates -----------------------------------------------------------------------------------

// New York is 5 hours behind UTC in early March: 03:30 UTC on 6 March is 22:30 on 5 March there.
class DateFilters : public ::testing::Test
{
protected:
    // Runs once before the first test of a suite. DateFilterTable inherits it, so the table gets
    // the same zone as the plain date tests.
    static void SetUpTestSuite()
    {
        // The final 1 overwrites a TZ already present; without it the expected days would depend
        // on the machine. tzset then makes the C library read the new value.
        setenv("TZ", "America/New_York", 1);
        tzset();
    }

    // The month is fixed to March 2010, before summer time starts in New York on the 14th, so the
    // offset of 5 hours holds for the days used here.
    static QDateTime utc(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2010, 3, day), QTime(hour, minute), Qt::UTC);
    }
};

struct DateCase
{
    const char *name;
    OrderedOperator op;
    int rightHandSideDay; // of March 2010, as its pure GMT date; 0 for nil
    bool ordinaryMatches; // value: 2010-03-06 03:30 UTC, the 5th in local time
    bool pureMatches; // value: 2010-03-06 00:00 UTC, the pure GMT date of the 6th
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from DateFilters.
class DateFilterTable
    : public DateFilters
    , public ::testing::WithParamInterface<DateCase>
{
};

TEST_P(DateFilterTable, OrdinaryDatesUseTheLocalDayPureDatesTheUtcDay)
{
    const DateCase &c = GetParam();
    // Stops the case if the zone did not take effect. The ordinary column counts on the value
    // falling on the 5th, and under UTC it would fall on the 6th, which would look like a filter
    // error.
    ASSERT_EQ(utc(6, 3, 30).toLocalTime().date(), QDate(2010, 3, 5)) << "time zone not applied";
    // Day 0 becomes an invalid QVariant, and other days become midnight UTC of that day, the form
    // in which both filters take their right-hand side.
    const QVariant rightHandSide
        = c.rightHandSideDay ? QVariant(utc(c.rightHandSideDay, 0)) : QVariant();

    TVKOrdinaryDateItemFilter ordinary(u"dateAdded"_s);
    ordinary.setOperator(c.op);
    ordinary.setRightHandSide(rightHandSide);
    // The value is reduced to its local day, while the right-hand side keeps its UTC day. 03:30
    // UTC on the 6th becomes the 5th and equals a right-hand side of 5 March 00:00 UTC.
    EXPECT_EQ(ordinary.matches(*fakeItem(u"dateAdded"_s, utc(6, 3, 30))), c.ordinaryMatches);

    TVKPureGMTDateItemFilter pure(kAttribute);
    pure.setOperator(c.op);
    pure.setRightHandSide(rightHandSide);
    // Both sides are read in UTC here. Taken in local time, midnight UTC on the 6th would be 19:00
    // on the 5th and the item would slip back a day.
    EXPECT_EQ(pure.matches(*fakeItem(kAttribute, utc(6, 0))), c.pureMatches);
}

// Whole days are compared, not instants. In afterTheFifth the ordinary value is 27.5 hours later
// than the right-hand side, yet it lies on the 5th and so is not after it. The two columns are
// opposite while a day is set, because the values fall on the 5th and the 6th; without a day both
// filters match only for not-equal.
INSTANTIATE_TEST_SUITE_P(
    Table, DateFilterTable,
    ::testing::Values(
        DateCase{"onTheFifth", OrderedOperator::IsEqualTo, 5, true, false},
        DateCase{"onTheSixth", OrderedOperator::IsEqualTo, 6, false, true},
        DateCase{"notOnTheFifth", OrderedOperator::IsNotEqualTo, 5, false, true},
        DateCase{"beforeTheSixth", OrderedOperator::IsLessThan, 6, true, false},
        DateCase{"afterTheFifth", OrderedOperator::IsGreaterThan, 5, false, true},
        DateCase{"onOrBeforeTheFifth", OrderedOperator::IsLessThanOrEqualTo, 5, true, false},
        DateCase{"onOrAfterTheSixth", OrderedOperator::IsGreaterThanOrEqualTo, 6, false, true},
        DateCase{"noDayEqual", OrderedOperator::IsEqualTo, 0, false, false},
        DateCase{"noDayNotEqual", OrderedOperator::IsNotEqualTo, 0, true, true}),
    [](const ::testing::TestParamInfo<DateCase> &info) { return std::string(info.param.name); });

TEST_F(DateFilters, ItemWithoutDateMatchesOnlyNotEqual)
{
    TVKOrdinaryDateItemFilter filter(u"dateAdded"_s);
    filter.setRightHandSide(utc(5, 0));
    // No operator has been set yet, so this runs with the one a new filter starts with.
    EXPECT_FALSE(filter.matches(FakeItem()));
    filter.setOperator(OrderedOperator::IsNotEqualTo);
    EXPECT_TRUE(filter.matches(FakeItem()));
    filter.setOperator(OrderedOperator::IsLessThan);
    // Text is not parsed as a date. If it were, 1 March would lie before 5 March and the item
    // would match.
    EXPECT_FALSE(filter.matches(*fakeItem(u"dateAdded"_s, u"2010-03-01"_s)));
}

TEST_F(DateFilters, PureGmtDateIsMidnightUtcOfTheLocalDay)
{
    // 03:30 UTC is 22:30 on the 5th in New York, so the result is midnight UTC of the 5th and not
    // of the 6th.
    EXPECT_EQ(TVKPureGMTDateItemFilter::pureGmtDateFromDate(utc(6, 3, 30)), utc(5, 0));
    // 05:00 UTC is exactly local midnight, which already belongs to the new day.
    EXPECT_EQ(TVKPureGMTDateItemFilter::pureGmtDateFromDate(utc(6, 5, 0)), utc(6, 0));
    // QDateTime equality compares instants and ignores the time spec, so the two checks above
    // would not notice a result given in local time.
    EXPECT_EQ(TVKPureGMTDateItemFilter::pureGmtDateFromDate(utc(6, 0)).timeSpec(), Qt::UTC);
    // An invalid date stays invalid and is not turned into some default day.
    EXPECT_FALSE(TVKPureGMTDateItemFilter::pureGmtDateFromDate(QDateTime()).isValid());
}

// The day taken in a time zone held for a whole run is the day that local time gives, around
// midnight and around the changes to and from summer time.
TEST(PureGmtDates, InAHeldTimeZoneTheDayIsTheLocalDay)
{
    // Null when TZ is not set, which the end of the test uses to decide how to restore it.
    const QByteArray saved = qgetenv("TZ");
    const auto at = [](int year, int month, int day, int hour, int minute) {
        return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
    };
    // Every zone below is checked against the whole list, not only against the moments picked for
    // it. The pairs straddle a local midnight: in New York the day changes at 05:00 UTC on 14
    // March, but at 04:00 UTC on 7 November, when summer time is still in force. In Berlin it
    // changes at 23:00 UTC on 27 March and at 22:00 UTC on 30 October.
    const QDateTime moments[] = {
        // New York: summer time from 07:00 UTC on 14 March 2010, back at 06:00 UTC on 7 November.
        at(2010, 3, 14, 4, 59),
        at(2010, 3, 14, 5, 0),
        at(2010, 3, 14, 6, 59),
        at(2010, 3, 14, 7, 0),
        at(2010, 11, 7, 3, 59),
        at(2010, 11, 7, 4, 0),
        at(2010, 11, 7, 5, 30),
        at(2010, 11, 7, 6, 0),
        // Berlin: summer time from 01:00 UTC on 28 March 2010, back at 01:00 UTC on 31 October.
        at(2010, 3, 27, 22, 59),
        at(2010, 3, 27, 23, 0),
        at(2010, 3, 28, 1, 0),
        at(2010, 10, 30, 21, 59),
        at(2010, 10, 30, 22, 0),
        at(2010, 10, 30, 23, 0),
        // Auckland (13 hours ahead in January), Kolkata (5:30) and midnight UTC itself.
        at(2011, 1, 1, 10, 59),
        at(2011, 1, 1, 11, 0),
        at(2011, 1, 1, 18, 29),
        at(2011, 1, 1, 18, 30),
        at(2011, 1, 1, 0, 0),
        at(2010, 12, 31, 23, 59),
        // Far from today, and the first seconds of 1970.
        at(1901, 6, 1, 4, 0),
        at(1970, 1, 1, 0, 0),
        at(2100, 7, 1, 23, 30),
    };
    for (const char *zone :
         {"America/New_York", "Europe/Berlin", "Pacific/Auckland", "Asia/Kolkata", "UTC"}) {
        SCOPED_TRACE(zone);
        // Local time has to follow the new zone before the system zone is read, so setting TZ and
        // calling tzset come first in each round.
        qputenv("TZ", zone);
        tzset();
        const QTimeZone held = QTimeZone::systemTimeZone();
        // Makes sure the round really tests the zone it names. If the change had no effect, both
        // calculations below could agree on a former zone and prove nothing.
        ASSERT_EQ(held.id(), QByteArray(zone));
        for (const QDateTime &moment : moments) {
            SCOPED_TRACE(moment.toString(Qt::ISODate).toStdString());
            const QDateTime day = TVKPureGMTDateItemFilter::pureGmtDateFromDate(moment, held);
            // The overload that is given a zone must return the same day as the one that uses the
            // current local time, so a caller may hold one zone for many dates without changing
            // results.
            EXPECT_EQ(day, TVKPureGMTDateItemFilter::pureGmtDateFromDate(moment));
            EXPECT_EQ(day.timeSpec(), Qt::UTC);
        }
        EXPECT_FALSE(TVKPureGMTDateItemFilter::pureGmtDateFromDate(QDateTime(), held).isValid());
    }
    // Null means TZ was not set before, so it is removed. Setting it to empty text would leave a
    // different state, as a variable that exists but is empty is not the same as none.
    if (saved.isNull()) {
        qunsetenv("TZ");
    } else {
        qputenv("TZ", saved);
    }
    // The C library keeps the last zone it read, so it must be told again after TZ is restored, or
    // later tests would run in the last zone of the loop.
    tzset();
}

// --- File sizes ------------------------------------------------------------------------------

struct SizeCase
{
    const char *name;
    OrderedOperator op;
    // Counted in the unit below, and may have a fraction or be nil.
    QVariant amount;
    SizeUnit unit;
    // Counted in bytes, whatever the unit of the filter; nil when the item has no known size.
    QVariant size;
    bool matches;
};

class FileSizeFilterTable : public ::testing::TestWithParam<SizeCase>
{
};

TEST_P(FileSizeFilterTable, ComparesInBytes)
{
    const SizeCase &c = GetParam();
    TVKFileSizeItemFilter filter(u"lastResolvedFileSize"_s);
    filter.setOperator(c.op);
    filter.setRightHandSide(c.amount);
    // The unit is set after the amount, and matching has to combine the two: 1.5 with Kilobytes
    // stands for 1500 bytes.
    filter.setSizeUnit(c.unit);
    EXPECT_EQ(filter.matches(*fakeItem(u"lastResolvedFileSize"_s, c.size)), c.matches);
}

const QVariant kSize1500(qint64(1500));

// Units are powers of 1000, so 1024 bytes is more than one kilobyte. The gigabyte rows differ by a
// single byte at 3000000000, beyond the range of a signed 32-bit number, so the product needs a
// wider type and must stay exact. An unknown size is not read as 0, since it counts as not equal
// to 0 bytes. Without an amount even less-or-equal does not match.
INSTANTIATE_TEST_SUITE_P(
    Table, FileSizeFilterTable,
    ::testing::Values(
        SizeCase{"bytesEqual", OrderedOperator::IsEqualTo, QVariant(qint64(1500)), SizeUnit::Bytes,
                 kSize1500, true},
        SizeCase{"kilobytesAreDecimal", OrderedOperator::IsEqualTo, QVariant(1.5),
                 SizeUnit::Kilobytes, kSize1500, true},
        SizeCase{"kibibyteIsMoreThanAKilobyte", OrderedOperator::IsGreaterThan, QVariant(qint64(1)),
                 SizeUnit::Kilobytes, QVariant(qint64(1024)), true},
        SizeCase{"lessThanTwoKilobytes", OrderedOperator::IsLessThan, QVariant(qint64(2)),
                 SizeUnit::Kilobytes, kSize1500, true},
        SizeCase{"megabytes", OrderedOperator::IsGreaterThanOrEqualTo, QVariant(qint64(3)),
                 SizeUnit::Megabytes, QVariant(qint64(3000000)), true},
        SizeCase{"gigabytesJustBelow", OrderedOperator::IsLessThan, QVariant(qint64(3)),
                 SizeUnit::Gigabytes, QVariant(qint64(2999999999)), true},
        SizeCase{"gigabytesEqual", OrderedOperator::IsEqualTo, QVariant(qint64(3)),
                 SizeUnit::Gigabytes, QVariant(qint64(3000000000)), true},
        SizeCase{"unknownSizeGreater", OrderedOperator::IsGreaterThan, QVariant(qint64(0)),
                 SizeUnit::Bytes, kNil, false},
        SizeCase{"unknownSizeNotEqual", OrderedOperator::IsNotEqualTo, QVariant(qint64(0)),
                 SizeUnit::Bytes, kNil, true},
        SizeCase{"noAmount", OrderedOperator::IsLessThanOrEqualTo, kNil, SizeUnit::Kilobytes,
                 kSize1500, false}),
    [](const ::testing::TestParamInfo<SizeCase> &info) { return std::string(info.param.name); });

// --- Setters keep filters valid ---------------------------------------------------------------

TEST(ComparisonItemFilterSetters, RefuseNumbersOutsideTheTableAndWrongKinds)
{
    TVKStringItemFilter string(u"name"_s);
    string.setOperator(StringOperator::Is);
    // The operator count is the first number outside the valid range 0 to count - 1. A refused
    // number leaves the earlier operator in place.
    string.setOperator(quint64(kStringOperatorCount));
    EXPECT_EQ(string.stringOperator(), StringOperator::Is);
    string.setRightHandSide(u"x"_s);
    // A value of the wrong kind clears the right-hand side instead of keeping the former one, so
    // "x" is gone afterwards. Operators behave the other way round and keep what they had.
    string.setRightHandSide(QVariant(qint64(3)));
    EXPECT_FALSE(string.rightHandSide().isValid());

    TVKNumberItemFilter number(kAttribute);
    // Nothing was set before, so the refusal leaves operator 0, the one a new filter starts with.
    number.setOperator(quint64(99));
    EXPECT_EQ(number.filterOperator(), 0u);
    // QVariant could convert true to 1, so the setter has to look at the stored type and not at
    // whether a conversion succeeds.
    number.setRightHandSide(QVariant(true));
    EXPECT_FALSE(number.rightHandSide().isValid());
    number.setRightHandSide(QVariant(int(7)));
    EXPECT_EQ(number.rightHandSide().metaType().id(), QMetaType::LongLong) << "kept as qint64";

    TVKOrdinaryDateItemFilter date(u"dateAdded"_s);
    // The QVariant itself is valid here and only the date inside it is not, so the setter must
    // check the date as well.
    date.setRightHandSide(QVariant(QDateTime()));
    EXPECT_FALSE(date.rightHandSide().isValid());
    // 01:00 at one hour ahead of UTC is 00:00 UTC on the same day. The setter stores the moment in
    // UTC, and the day is read from that.
    date.setRightHandSide(QDateTime(QDate(2010, 3, 5), QTime(1, 0), Qt::OffsetFromUTC, 3600));
    EXPECT_EQ(date.rightHandSide().toDateTime().timeSpec(), Qt::UTC);
    EXPECT_EQ(date.rightHandSideDay(), QDate(2010, 3, 5));

    TVKFileSizeItemFilter size(u"lastResolvedFileSize"_s);
    // A size cannot be negative, so the amount is treated like one of the wrong kind and cleared.
    size.setRightHandSide(QVariant(-1.0));
    EXPECT_FALSE(size.rightHandSide().isValid());
    size.setSizeUnit(SizeUnit::Megabytes);
    // Units follow the rule for operators: the count is one past the last valid number, and
    // Megabytes stays.
    size.setSizeUnit(quint64(kSizeUnitCount));
    EXPECT_EQ(size.sizeUnit(), quint64(SizeUnit::Megabytes));
}

TEST(ComparisonItemFilterSetters, AssociatedUuidStringsAreTheAttributeKey)
{
    EXPECT_EQ(TVKStringItemFilter(kAttribute).associatedUuidStrings(), QSet<QString>{kAttribute});
    // The key is reported as spelled and not in canonical upper case, which matters when it is
    // looked up in a set of canonical UUIDs.
    EXPECT_EQ(TVKStringItemFilter(kAttribute.toLower()).associatedUuidStrings(),
              QSet<QString>{kAttribute.toLower()});
    // A key that is not a UUID names no attribute, so the set is empty.
    EXPECT_TRUE(TVKStringItemFilter(u"name"_s).associatedUuidStrings().isEmpty());
}

} // namespace
