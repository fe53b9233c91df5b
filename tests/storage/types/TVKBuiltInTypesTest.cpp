/*
 * Checks the text, number and date plug-ins through the shared registry. The fixture fetches the
 * registry before each test, and the tests then ask for a type's contract, convert values to and
 * from their stored form, send them through a real SQLite file, and show and parse them in table
 * cells and inspector fields. Most conversions are tables of input and expected value run by one
 * helper, where an invalid QVariant stands for nil. Stored reals go through a second conversion as
 * well, the one without QVariants, which has to agree with the first. Dates are days in UTC
 * throughout, whatever the local time zone.
 */
#include "storage/types/TVKAppLevelTypeHelper.h"

#include "storage/widgets/TVKTamsel10TypeWidgetProtocol.h"

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKNumberItemFilter.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "companion/TVKStringItemFilter.h"
#include "platform/Bundle.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <iterator>
#include <limits>
#include <vector>

using namespace Qt::StringLiterals;

// The three built-in type plug-ins, loaded the way the program loads them: by the shared registry
// from the TypePlugIns folder next to bin/ (the build tree's, for this test program).

namespace {

using ValueType = TVKTamsel10TypeProtocol::ItemValueType;

const QString kText = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
const QString kNumber = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
const QString kDate = u"com.quillmarsh.Tamsel.type.builtin.date"_s;
// Stands for an attribute: it is the left-hand side of the filters and the name of the value
// column in the items file.
const QString kUuid = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

class TVKBuiltInTypesTest : public ::testing::Test
{
protected:
    // GTEST_SKIP and a failed ASSERT_TRUE both return from here, and GoogleTest then leaves out
    // the test body. The tests can therefore use m_helper without checking it for null.
    void SetUp() override
    {
#ifndef TAMSEL_HAVE_BUILT_IN_TYPE_PLUGINS
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
#endif
        m_helper = TVKAppLevelTypeHelper::sharedInstance();
        ASSERT_TRUE(m_helper) << "no registry from "
                              << platform::Bundle::mainBundle()->builtInPlugInsPath().toStdString();
    }

    // What the type's conversion of a stored real without QVariants gives, as the QVariant that
    // it stands for; nil, failing the test, when the type leaves it to the QVariant conversion.
    QVariant itemNumber(const QString &type, double number) const
    {
        // The type has to be registered and its instance has to implement the protocol, since the
        // result of the cast is used without a check.
        const auto *protocol
            = qobject_cast<TVKTamsel10TypeProtocol *>(m_helper->typeDictionary().value(type));
        using Kind = TVKTamsel10TypeProtocol::ItemNumber::Kind;
        const TVKTamsel10TypeProtocol::ItemNumber value
            = protocol->itemNumberFromSqliteDouble(number);
        // Without a default label the compiler can warn when a new kind is not handled here. The
        // return after the switch serves only a value outside the listed kinds.
        switch (value.kind) {
        case Kind::Unanswered:
            ADD_FAILURE() << "unanswered";
            return {};
        case Kind::Nil:
            return {};
        case Kind::Number:
            return value.number;
        case Kind::UtcDate:
            return QDateTime::fromMSecsSinceEpoch(value.utcMilliseconds, Qt::UTC);
        }
        return {};
    }

    // Points to the one registry of the process and is not deleted here. The tests share it, so a
    // change made to it in one test would be seen by the next.
    TVKAppLevelTypeHelper *m_helper = nullptr;
};

TEST_F(TVKBuiltInTypesTest, TheThreeTypesAreAvailableWithTheirContracts)
{
    // The expected order is that of the identifiers, date before number before text, and not the
    // order of the rows below.
    EXPECT_EQ(m_helper->allAvailableTypes(), (QStringList{kDate, kNumber, kText}));

    struct Row
    {
        QString type;
        QString displayName;
        TVKSortComparison sort;
        ValueType valueType;
        TVKSQLiteFile::ColumnType storage;
        QString filterClass;
    };
    const std::vector<Row> rows = {
        {kText, u"Text"_s, TVKSortComparison::LocalizedStandard, ValueType::String,
         TVKSQLiteFile::TextColumn,
         TVKStringItemFilter::classNameInCookedPropertyListRepresentation()},
        {kNumber, u"Number"_s, TVKSortComparison::Plain, ValueType::Number,
         TVKSQLiteFile::DoubleColumn,
         TVKNumberItemFilter::classNameInCookedPropertyListRepresentation()},
        {kDate, u"Date"_s, TVKSortComparison::Plain, ValueType::Date, TVKSQLiteFile::DoubleColumn,
         TVKPureGMTDateItemFilter::classNameInCookedPropertyListRepresentation()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.type.toStdString());
        // The class name is put together from the display name: "Text" gives "TVKBuiltInTextType".
        // A new display name in the table therefore needs a class of the same name.
        EXPECT_STREQ(m_helper->typeDictionary().value(row.type)->metaObject()->className(),
                     ("TVKBuiltIn" + row.displayName.toStdString() + "Type").c_str());
        EXPECT_EQ(m_helper->displayNameForType(row.type), row.displayName);
        EXPECT_EQ(m_helper->tableColumnSortingSelectorForType(row.type), row.sort);
        EXPECT_EQ(m_helper->itemValueTypeForType(row.type), row.valueType);
        EXPECT_EQ(m_helper->sqliteValueTypeForType(row.type), row.storage);
        EXPECT_EQ(m_helper->comparisonItemFilterClassForType(row.type), row.filterClass);

        // A new filter per call, on the attribute, with the class's defaults.
        const auto filter = m_helper->newComparisonItemFilter(kUuid, row.type);
        ASSERT_TRUE(filter);
        EXPECT_EQ(filter->cookedClassName(), row.filterClass);
        EXPECT_EQ(filter->leftHandSideRepresentedObject(), kUuid);
        EXPECT_EQ(filter->filterOperator(), 0u);
        EXPECT_FALSE(filter->rightHandSide().isValid());
        // The first filter is still alive at this point, so equal pointers could only mean that
        // both calls gave the same object.
        EXPECT_NE(filter, m_helper->newComparisonItemFilter(kUuid, row.type));
    }
}

struct Conversion
{
    const char *name;
    QVariant input;
    QVariant expected; // invalid: nil
};

// The conversions of stored reals among `conversions`.
std::vector<Conversion> ofReals(const std::vector<Conversion> &conversions)
{
    std::vector<Conversion> reals;
    // Only QVariants that hold a double pass. Of the number table these are 2.5, -0.0, negative
    // infinity and NaN; the integer rows stay out because the conversion without QVariants takes a
    // double.
    std::copy_if(conversions.begin(), conversions.end(), std::back_inserter(reals),
                 [](const Conversion &c) { return c.input.typeId() == QMetaType::Double; });
    return reals;
}

void expectConversions(const std::vector<Conversion> &conversions,
                       const std::function<QVariant(const QVariant &)> &convert)
{
    for (const Conversion &conversion : conversions) {
        SCOPED_TRACE(conversion.name);
        const QVariant result = convert(conversion.input);
        // Nil is checked by validity alone and leaves the loop early, as there is no class or
        // value left to compare.
        if (!conversion.expected.isValid()) {
            EXPECT_FALSE(result.isValid()) << result.toString().toStdString();
            continue;
        }
        // Same class as well as same value: the items database checks the class.
        EXPECT_EQ(result.metaType(), conversion.expected.metaType());
        // QVariant compares numbers across their types, so an integer 42 would equal 42.0 here.
        // Only the comparison of the meta types above tells the two apart.
        EXPECT_EQ(result, conversion.expected);
        if (conversion.expected.typeId() == QMetaType::QDateTime) {
            // Two QDateTimes are equal when they name the same moment, even in different zones, so
            // the check above would let a local time pass for a UTC one.
            EXPECT_EQ(result.toDateTime().timeSpec(), Qt::UTC);
        }
    }
}

TEST_F(TVKBuiltInTypesTest, TextKeepsStringsAndRefusesEverythingElse)
{
    // One table serves both directions, since a string is stored unchanged. The empty string has
    // to stay a valid, empty value and must not turn into nil, while a number or data is refused
    // rather than converted to text.
    const std::vector<Conversion> both = {
        {"string", u"Résumé"_s, u"Résumé"_s},     {"empty string", u""_s, u""_s},
        {"nil", QVariant(), QVariant()},          {"number", qint64(5), QVariant()},
        {"data", QByteArray("text"), QVariant()}, {"date", utc(2024, 3, 5), QVariant()},
    };
    expectConversions(
        both, [&](const QVariant &v) { return m_helper->sqliteObjectFromItemObject(v, kText); });
    expectConversions(
        both, [&](const QVariant &v) { return m_helper->itemObjectFromSqliteObject(v, kText); });
}

TEST_F(TVKBuiltInTypesTest, NumbersAreDoublesWhateverNumberComesIn)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // What counts is the class of the input, not whether it could be converted: QVariant would
    // turn true into 1.0 and "5" into 5.0, yet both have to give nil. Infinity is kept but NaN
    // becomes nil. The large integer is 2 to the power of 53, up to which a double holds every
    // integer exactly.
    const std::vector<Conversion> both = {
        {"double", 2.5, 2.5},
        {"negative zero", -0.0, -0.0},
        {"infinity", -infinity, -infinity},
        {"integer, as the migration writes", qint64(42), 42.0},
        {"large integer", qint64(1) << 53, double(qint64(1) << 53)},
        {"int", -7, -7.0},
        {"nil", QVariant(), QVariant()},
        {"NaN", nan, QVariant()},
        {"bool", true, QVariant()},
        {"numeric string", u"5"_s, QVariant()},
        {"data", QByteArray("5"), QVariant()},
        {"date", utc(2024, 3, 5), QVariant()},
    };
    expectConversions(
        both, [&](const QVariant &v) { return m_helper->sqliteObjectFromItemObject(v, kNumber); });
    expectConversions(
        both, [&](const QVariant &v) { return m_helper->itemObjectFromSqliteObject(v, kNumber); });
    // A library's load converts stored reals without QVariants, to the same values.
    expectConversions(ofReals(both),
                      [&](const QVariant &v) { return itemNumber(kNumber, v.toDouble()); });
}

TEST_F(TVKBuiltInTypesTest, DatesAreStoredAsTheSecondsOfTheirDay)
{
    // This is 19787 days of 86400 seconds, so it lies exactly on a midnight in UTC.
    const double march5 = 1709596800.0; // 2024-03-05T00:00:00Z
    // The time of day is dropped towards the earlier midnight, also before 1970: noon on
    // 1969-12-31 is -43200 and has to become -86400, where cutting towards zero would give 0, the
    // next day. Years from -9999 to 9999 are held, both ends included, and the days just outside
    // them give nil.
    const std::vector<Conversion> toSqlite = {
        {"pure GMT date", utc(2024, 3, 5), march5},
        {"time of day", utc(2024, 3, 5, 23, 59), march5},
        // 05:00 at +10:00 is 19:00 UTC of the day before.
        {"other time zone", QDateTime(QDate(2024, 3, 5), QTime(5, 0), QTimeZone(10 * 3600)),
         march5 - 86400},
        {"before 1970", utc(1969, 12, 31, 12), -86400.0},
        {"first day", utc(-9999, 1, 1), double(utc(-9999, 1, 1).toSecsSinceEpoch())},
        {"before the first day", utc(-10000, 12, 31), QVariant()},
        {"after the last day", utc(10000, 1, 1), QVariant()},
        {"invalid date", QDateTime(), QVariant()},
        {"nil", QVariant(), QVariant()},
        {"seconds", march5, QVariant()},
        {"string", u"2024-03-05"_s, QVariant()},
    };
    expectConversions(toSqlite, [&](const QVariant &v) {
        return m_helper->sqliteObjectFromItemObject(v, kDate);
    });

    // Reading goes down to the start of the day as well, so -0.5 belongs to 1969-12-31 and march5
    // + 86399.9 is still 5 March. The year 1900 had no leap day: 28 February 06:00 plus 86400
    // seconds is 1 March. Values such as 1e300 fit no 64-bit integer and have to give nil, like
    // infinity and NaN.
    const std::vector<Conversion> fromSqlite = {
        {"real, as the migration writes", march5, utc(2024, 3, 5)},
        {"integer", qint64(1709596800), utc(2024, 3, 5)},
        {"fraction of a day", march5 + 0.5, utc(2024, 3, 5)},
        {"last second of the day", march5 + 86399.9, utc(2024, 3, 5)},
        {"before 1970", -0.5, utc(1969, 12, 31)},
        {"last day", double(utc(9999, 12, 31, 23, 59).toSecsSinceEpoch()), utc(9999, 12, 31)},
        {"first day", double(utc(-9999, 1, 1, 12).toSecsSinceEpoch()), utc(-9999, 1, 1)},
        {"before the first day", double(utc(-10000, 12, 31, 12).toSecsSinceEpoch()), QVariant()},
        {"after the last day", double(utc(10000, 1, 1).toSecsSinceEpoch()), QVariant()},
        {"leap day before 1970", double(utc(1900, 2, 28, 6).toSecsSinceEpoch()) + 86400.0,
         utc(1900, 3, 1)},
        {"leap day", double(utc(2000, 2, 29, 6).toSecsSinceEpoch()), utc(2000, 2, 29)},
        {"far future", 1e300, QVariant()},
        {"far past", -1e300, QVariant()},
        {"infinity", std::numeric_limits<double>::infinity(), QVariant()},
        {"NaN", std::numeric_limits<double>::quiet_NaN(), QVariant()},
        {"bool", true, QVariant()},
        {"nil", QVariant(), QVariant()},
        {"date", utc(2024, 3, 5), QVariant()},
        {"string", u"1709596800"_s, QVariant()},
    };
    expectConversions(fromSqlite, [&](const QVariant &v) {
        return m_helper->itemObjectFromSqliteObject(v, kDate);
    });
    // The integer, bool, string, date and nil rows drop out here; the reals have to give the same
    // days, and nil for the same inputs, as the conversion above.
    expectConversions(ofReals(fromSqlite),
                      [&](const QVariant &v) { return itemNumber(kDate, v.toDouble()); });
}

// Through a real items file: each value is bound with the type's storage code into a blob
// column, read back with that code and converted, as the items database does. The migration
// writes integers for numbers and dates, which the types read back as well.
TEST_F(TVKBuiltInTypesTest, ValuesSurviveTheItemsFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    auto file
        = TVKSQLiteFile::initWithSQLiteFileUrl(folder.filePath(u"items.sqlite3"_s), u"Item"_s,
                                               {u"itemId integer primary key autoincrement"_s});
    ASSERT_TRUE(file);
    // The column is a blob column for each of the types. SQLite applies no conversion to values in
    // such a column, so an integer stays an integer in the file, as the migration rows need.
    ASSERT_TRUE(file->addNewBlobColumnWithName(kUuid));

    struct Row
    {
        const char *name;
        QString type;
        QVariant stored; // bound with storageCode
        uint storageCode;
        QVariant expected;
    };
    // The stored values of the text, number and date rows come from the type's own conversion,
    // while the migration rows are given as raw integers. 951782400 is 11016 days of 86400 seconds
    // after 1970-01-01, which is 2000-02-29.
    const std::vector<Row> rows = {
        {"text", kText, m_helper->sqliteObjectFromItemObject(u"Zoë"_s, kText),
         TVKSQLiteFile::TextColumn, u"Zoë"_s},
        {"number", kNumber, m_helper->sqliteObjectFromItemObject(-12.25, kNumber),
         TVKSQLiteFile::DoubleColumn, -12.25},
        {"number written as an integer", kNumber, qint64(42), TVKSQLiteFile::IntegerColumn, 42.0},
        {"date", kDate, m_helper->sqliteObjectFromItemObject(utc(1999, 12, 31), kDate),
         TVKSQLiteFile::DoubleColumn, utc(1999, 12, 31)},
        {"date written as an integer", kDate, qint64(951782400), TVKSQLiteFile::IntegerColumn,
         utc(2000, 2, 29)},
        {"no value", kNumber, QVariant(), TVKSQLiteFile::DoubleColumn, QVariant()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        platform::Error error;
        // The insert is prepared anew for each row because the storage code of the single column
        // changes with the row.
        ASSERT_TRUE(file->prepareMultipleInsertsWithColumnNames({kUuid}, {row.storageCode}));
        ASSERT_TRUE(file->insertData({row.stored}, &error));
        ASSERT_TRUE(file->finalizeMultipleInserts());
        const quint64 id = file->lastInsertRowId();

        // The value is asked for with the storage code of its type, not with the one it was bound
        // with, so the integer 42 is read as a real.
        ASSERT_TRUE(file->prepareForGettingAllRowsWithColumnNames(
            {u"itemId"_s, kUuid},
            {TVKSQLiteFile::IntegerColumn, m_helper->sqliteValueTypeForType(row.type)},
            u"itemId=?1"_s, {TVKSQLiteFile::IntegerColumn}));
        // The row id fills ?1. As itemId is the primary key, no more than one row can match, and a
        // single call of data() is enough.
        ASSERT_TRUE(file->bindWhereValues({id}));
        QVariantList values;
        ASSERT_TRUE(file->data(&values));
        // The values follow the order of the requested columns, itemId at 0 and the attribute at
        // 1. Checking the size first keeps at(1) below within bounds.
        ASSERT_EQ(values.size(), 2);
        ASSERT_TRUE(file->finalizeGetAllRows());

        const QVariant item = m_helper->itemObjectFromSqliteObject(values.at(1), row.type);
        EXPECT_EQ(item, row.expected);
        // Nil is of no value kind, so the "no value" row has to stay out of this check.
        if (item.isValid()) {
            EXPECT_TRUE(TVKTamsel10TypeProtocol::valueIsOfItemValueType(
                item, m_helper->itemValueTypeForType(row.type)));
        }
    }
    EXPECT_TRUE(file->close());
}

// The cells of the item list show a value as text and turn an edited text back into a value.
TEST_F(TVKBuiltInTypesTest, TableCellTextsReadBackAsTheSameValue)
{
    // The same plug-in object is cast to a second interface, the one for widgets. The loop below
    // checks once for each type that the cast works, so the later calls use the result directly.
    const auto cells = [this](const QString &type) {
        return qobject_cast<TVKTamsel10TypeWidgetProtocol *>(
            m_helper->typeDictionary().value(type));
    };
    for (const QString &type : {kText, kNumber, kDate}) {
        ASSERT_NE(cells(type), nullptr) << type.toStdString();
    }
    // Fixed locales keep the expected texts independent of the settings of the machine that runs
    // the test.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);

    struct Shown
    {
        const char *name;
        QString type;
        QLocale locale;
        QVariant value;
        QString text;
    };
    // Each row is tested in both directions, so the text has to hold the whole value. A short date
    // with two digits for the year could not tell 1905 from 2005, and 1e15 has to be written out
    // with its separators instead of an exponent.
    const Shown shown[] = {
        {"text", kText, english, u" Two words "_s, u" Two words "_s},
        {"integral number", kNumber, english, 1234567.0, u"1,234,567"_s},
        {"fraction", kNumber, english, -0.25, u"-0.25"_s},
        {"german separators", kNumber, german, 1234.5, u"1.234,5"_s},
        {"large number, no exponent", kNumber, english, 1e15, u"1,000,000,000,000,000"_s},
        {"date, four-digit year", kDate, english, utc(2031, 3, 9), u"3/9/2031"_s},
        {"german date", kDate, german, utc(1905, 12, 24), u"24.12.1905"_s},
    };
    for (const Shown &row : shown) {
        SCOPED_TRACE(row.name);
        const TVKTamsel10TypeWidgetProtocol *type = cells(row.type);
        EXPECT_EQ(type->tableCellStringForObjectValue(row.value, row.locale), row.text);
        const std::optional<QVariant> back
            = type->tableCellObjectValueForString(row.text, row.locale);
        // A refused text gives an empty optional, which must not be dereferenced below.
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, row.value);
    }

    // Values a type does not hold show nothing.
    EXPECT_EQ(cells(kText)->tableCellStringForObjectValue(3.0, english), QString());
    EXPECT_EQ(cells(kNumber)->tableCellStringForObjectValue(true, english), QString());
    EXPECT_EQ(cells(kNumber)->tableCellStringForObjectValue(QVariant(), english), QString());
    EXPECT_EQ(cells(kDate)->tableCellStringForObjectValue(u"2031-03-09"_s, english), QString());
    // A date with a time of day shows its day in UTC, whatever the local zone.
    EXPECT_EQ(cells(kDate)->tableCellStringForObjectValue(utc(2031, 3, 9, 23, 30), english),
              u"3/9/2031"_s);

    struct Typed
    {
        const char *name;
        QString type;
        QLocale locale;
        QString text;
        std::optional<QVariant> value; // nullopt: refused
    };
    // There are three outcomes: a value, nil as an optional that holds an invalid QVariant, and
    // nullopt for a refused text. Blanks are content for text but are ignored around a number, so
    // "  " stays a string in one type and is nil in the other. The ISO form has to be read in the
    // German locale too, besides the locale's own forms.
    const Typed typed[] = {
        {"empty text is nil", kText, english, u""_s, QVariant()},
        {"blank text stays text", kText, english, u"  "_s, QVariant(u"  "_s)},
        {"empty number is nil", kNumber, english, u""_s, QVariant()},
        {"blank number is nil", kNumber, english, u"  "_s, QVariant()},
        {"number without separators", kNumber, english, u" 42 "_s, QVariant(42.0)},
        {"german decimal comma", kNumber, german, u"3,5"_s, QVariant(3.5)},
        {"letters", kNumber, english, u"12abc"_s, std::nullopt},
        {"infinity", kNumber, english, u"inf"_s, std::nullopt},
        {"not a number", kNumber, english, u"nan"_s, std::nullopt},
        {"empty date is nil", kDate, english, u""_s, QVariant()},
        {"iso date", kDate, german, u"2024-02-29"_s, QVariant(utc(2024, 2, 29))},
        {"long form", kDate, english, english.toString(QDate(2024, 2, 29), QLocale::LongFormat),
         QVariant(utc(2024, 2, 29))},
        {"no such day", kDate, english, u"2/30/2024"_s, std::nullopt},
        {"words", kDate, english, u"tomorrow"_s, std::nullopt},
    };
    for (const Typed &row : typed) {
        SCOPED_TRACE(row.name);
        // An optional that holds nil does not equal nullopt, so this comparison also tells an
        // emptied cell from a refused text.
        EXPECT_EQ(cells(row.type)->tableCellObjectValueForString(row.text, row.locale), row.value);
    }
    // The mask removes the vertical part of the alignment, which is left open here.
    EXPECT_EQ(cells(kNumber)->tableCellTextAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(cells(kText)->tableCellTextAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

} // namespace

namespace {

// Sets the process's time zone while it lives.
class TimeZoneScope
{
public:
    // The old value is read in the member initializer, before the body overwrites TZ. The variable
    // belongs to the whole process, so other threads would see the new zone as well.
    explicit TimeZoneScope(const char *zone) : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library keeps the zone it has read, and tzset makes it read TZ again.
        tzset();
    }
    ~TimeZoneScope()
    {
        qputenv("TZ", m_previous);
        tzset();
    }
    // A copy would set the zone a second time when it is destroyed, possibly in the middle of
    // another scope.
    TimeZoneScope(const TimeZoneScope &) = delete;
    TimeZoneScope &operator=(const TimeZoneScope &) = delete;

private:
    QByteArray m_previous;
};

} // namespace

// The fields of the attributes inspector carry the value as "objectValue": set, shown and read
// back unchanged, days in a zone west and one east of Greenwich alike.
TEST_F(TVKBuiltInTypesTest, AttributesPaneFieldsRoundTripTheirValues)
{
    struct Row
    {
        const char *name;
        QString type;
        QVariant value;
    };
    // The sum 0.1 + 0.2 is 0.30000000000000004 and differs from 0.3 only in the last of its 17
    // digits, so a field that rounds what it shows would not read back the same number.
    const Row rows[] = {
        {"text", kText, u" Two words "_s},
        {"nil text", kText, QVariant()},
        {"number with all its digits", kNumber, 0.1 + 0.2},
        {"large number", kNumber, 123456789012.75},
        {"date", kDate, utc(2031, 3, 9)},
        {"first day of a year", kDate, utc(2024, 1, 1)},
    };
    // Midnight in UTC on 2031-03-09 is 16:00 on 8 March in Los Angeles, and midnight in Tokyo is
    // 15:00 UTC of the day before. A field that mixes local and UTC days would thus be off by one
    // day in one zone or the other; for 2024-01-01 even the year would change.
    for (const char *zone : {"America/Los_Angeles", "Asia/Tokyo"}) {
        const TimeZoneScope timeZone(zone);
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(zone) + ": " + row.name);
            // The field is a child of this widget and is deleted with it at the end of each turn,
            // while the zone is still set.
            QWidget parent;
            auto *type = qobject_cast<TVKTamsel10TypeWidgetProtocol *>(
                m_helper->typeDictionary().value(row.type));
            ASSERT_NE(type, nullptr);
            QLineEdit *field = type->attributesPaneViewController(&parent);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->parent(), &parent);
            // QObject::setProperty returns true only for a property that the class declares. An
            // unknown name would merely add a dynamic property and return false.
            ASSERT_TRUE(field->setProperty("objectValue", row.value));
            EXPECT_EQ(field->text().isEmpty(), !row.value.isValid());
            EXPECT_TRUE(field->hasAcceptableInput());
            EXPECT_EQ(field->property("objectValue"), row.value) << field->text().toStdString();
            // What the user would type back.
            const QString shown = field->text();
            // Emptying the field first makes the next setText a real change of text, so the field
            // has to read what it showed instead of keeping its state.
            field->setText(QString());
            field->setText(shown);
            EXPECT_EQ(field->property("objectValue"), row.value);
        }
    }

    // An empty field is nil; a text that is no number is no acceptable input and never reads as
    // nil.
    QWidget parent;
    QLineEdit *number
        = qobject_cast<TVKTamsel10TypeWidgetProtocol *>(m_helper->typeDictionary().value(kNumber))
              ->attributesPaneViewController(&parent);
    number->setProperty("objectValue", 7.0);
    number->setText(QString());
    EXPECT_EQ(number->property("objectValue"), QVariant());
    number->setText(u"seven"_s);
    EXPECT_FALSE(number->hasAcceptableInput());
    // The value read is the 7.0 set through the property, although the field was empty, and thus
    // nil, in between. Callers therefore have to ask hasAcceptableInput to learn that the text
    // shown is not the value they get.
    EXPECT_EQ(number->property("objectValue"), QVariant(7.0));
}
