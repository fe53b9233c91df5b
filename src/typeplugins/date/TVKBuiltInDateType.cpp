#include "typeplugins/date/TVKBuiltInDateType.h"

#include "companion/widgets/QLMDateTextField.h"
#include "companion/widgets/TVKSharedSmartListSheetOrderedComparisonRightViewController.h"

#include "companion/TVKPureGMTDateItemFilter.h"

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kSecondsPerDay = 86400;

// The days (since 1 January 1970) of the first and the last day taken.
qint64 firstDay()
{
    static const qint64 day = QDate(1970, 1, 1).daysTo(QDate(-9999, 1, 1));
    return day;
}

qint64 lastDay()
{
    static const qint64 day = QDate(1970, 1, 1).daysTo(QDate(9999, 12, 31));
    return day;
}

// The pure GMT date of a day counted from 1 January 1970; nil outside the range. Made from its
// milliseconds, which gives the same date and time in UTC as
// TVKPureGMTDateItemFilter::pureGmtDateFromDay() without the detour through a QDate and a time
// of day: every date attribute of every row read comes through here.
QVariant pureGmtDateOrNil(qint64 day)
{
    if (day < firstDay() || day > lastDay()) {
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(day * kSecondsPerDay * 1000, Qt::UTC);
}

// The day (since 1 January 1970) of a stored number of seconds; nothing for NaN, infinities and
// days outside the range.
std::optional<qint64> dayOfSeconds(double seconds)
{
    if (!std::isfinite(seconds)) {
        return std::nullopt;
    }
    const double day = std::floor(seconds / double(kSecondsPerDay));
    // Tested as a double first: far outside the range, the conversion to an integer is undefined.
    if (day < double(firstDay()) || day > double(lastDay())) {
        return std::nullopt;
    }
    return qint64(day);
}

// The day of a valid date, in UTC.
qint64 dayOfDate(const QDateTime &date)
{
    const qint64 msecs = date.toMSecsSinceEpoch();
    constexpr qint64 msecsPerDay = kSecondsPerDay * 1000;
    // Rounds toward the earlier day for moments before 1970 as well.
    return msecs >= 0 ? msecs / msecsPerDay : -((-msecs + msecsPerDay - 1) / msecsPerDay);
}

QVariant dateOrNil(const QVariant &value)
{
    if (!TVKTamsel10TypeProtocol::valueIsOfItemValueType(
            value, TVKTamsel10TypeProtocol::ItemValueType::Date)) {
        return {};
    }
    return pureGmtDateOrNil(dayOfDate(value.toDateTime()));
}

} // namespace

TVKBuiltInDateType::TVKBuiltInDateType(QObject *parent) : QObject(parent) { }

TVKBuiltInDateType::~TVKBuiltInDateType() = default;

QString TVKBuiltInDateType::displayName() const
{
    return u"Date"_s;
}

TVKSortComparison TVKBuiltInDateType::tableColumnSortingSelector() const
{
    return TVKSortComparison::Plain;
}

TVKTamsel10TypeProtocol::ItemValueType TVKBuiltInDateType::itemValueType() const
{
    return ItemValueType::Date;
}

TVKSQLiteFile::ColumnType TVKBuiltInDateType::sqliteValueType() const
{
    return TVKSQLiteFile::DoubleColumn;
}

QVariant TVKBuiltInDateType::sqliteObjectFromItemObject(const QVariant &itemObject) const
{
    const QVariant date = dateOrNil(itemObject);
    if (!date.isValid()) {
        return {};
    }
    return double(date.toDateTime().toSecsSinceEpoch());
}

QVariant TVKBuiltInDateType::itemObjectFromSqliteObject(const QVariant &sqliteObject) const
{
    if (!TVKTamsel10TypeProtocol::valueIsOfItemValueType(
            sqliteObject, TVKTamsel10TypeProtocol::ItemValueType::Number)) {
        return {};
    }
    const std::optional<qint64> day = dayOfSeconds(sqliteObject.toDouble());
    return day ? pureGmtDateOrNil(*day) : QVariant();
}

TVKTamsel10TypeProtocol::ItemNumber
TVKBuiltInDateType::itemNumberFromSqliteDouble(double sqliteNumber) const
{
    ItemNumber value;
    const std::optional<qint64> day = dayOfSeconds(sqliteNumber);
    if (!day) {
        value.kind = ItemNumber::Kind::Nil;
        return value;
    }
    value.kind = ItemNumber::Kind::UtcDate;
    value.utcMilliseconds = *day * kSecondsPerDay * 1000;
    return value;
}

QString TVKBuiltInDateType::comparisonItemFilterClass() const
{
    return TVKPureGMTDateItemFilter::classNameInCookedPropertyListRepresentation();
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKBuiltInDateType::newComparisonItemFilter(const QString &leftHandSideRepresentedObject) const
{
    return std::make_shared<TVKPureGMTDateItemFilter>(leftHandSideRepresentedObject);
}

QString TVKBuiltInDateType::tableCellStringForObjectValue(const QVariant &objectValue,
                                                          const QLocale &locale) const
{
    const QVariant date = dateOrNil(objectValue);
    if (!date.isValid()) {
        return {};
    }
    // The day in UTC: pure GMT dates are that day everywhere.
    return QLMDateTextField::stringFromDay(date.toDateTime().toUTC().date(), locale);
}

std::optional<QVariant>
TVKBuiltInDateType::tableCellObjectValueForString(const QString &string,
                                                  const QLocale &locale) const
{
    const std::optional<QDate> day = QLMDateTextField::dayFromString(string, locale);
    if (!day) {
        return std::nullopt;
    }
    if (!day->isValid()) {
        return QVariant();
    }
    const QVariant date = pureGmtDateOrNil(QDate(1970, 1, 1).daysTo(*day));
    if (!date.isValid()) {
        return std::nullopt;
    }
    return date;
}

QLineEdit *TVKBuiltInDateType::attributesPaneViewController(QWidget *parent) const
{
    auto *field = new QLMObjectValueTextField(
        [this](const QVariant &objectValue) {
            return tableCellStringForObjectValue(objectValue, QLocale());
        },
        [this](const QString &string) { return tableCellObjectValueForString(string, QLocale()); },
        parent);
    // The words the date fields of the smart-list sheet use, for the list's cells too.
    field->setRefusalMessage(QLMDateTextField::refusalMessage(QLocale()));
    return field;
}

TVKSharedSmartListSheetComparisonRightViewController *
TVKBuiltInDateType::comparisonRightViewControllerForComparisonItemFilter(
    const std::shared_ptr<TVKAbstractComparisonItemFilter> &comparisonItemFilter,
    QWidget *parent) const
{
    const auto *filter = dynamic_cast<const TVKPureGMTDateItemFilter *>(comparisonItemFilter.get());
    auto *field = new QLMDateTextField(
        [this](const QVariant &objectValue) {
            return tableCellStringForObjectValue(objectValue, QLocale());
        },
        [this](const QString &string) { return tableCellObjectValueForString(string, QLocale()); });
    return new TVKSharedSmartListSheetOrderedComparisonRightViewController(
        filter ? filter->filterOperator() : 0, filter ? filter->rightHandSide() : QVariant(), field,
        [](const QString &key) { return std::make_shared<TVKPureGMTDateItemFilter>(key); },
        TVKSharedSmartListSheetOrderedComparisonRightViewController::Titles::Days, parent);
}
