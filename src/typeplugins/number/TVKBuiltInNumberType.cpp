#include "typeplugins/number/TVKBuiltInNumberType.h"

#include "companion/widgets/QLMObjectValueTextField.h"

#include "companion/TVKNumberItemFilter.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Any number as a double; nil for NaN, for a bool and for anything that is no number.
QVariant doubleOrNil(const QVariant &value)
{
    if (!TVKTamsel10TypeProtocol::valueIsOfItemValueType(
            value, TVKTamsel10TypeProtocol::ItemValueType::Number)) {
        return {};
    }
    const double number = value.toDouble();
    return std::isnan(number) ? QVariant() : QVariant(number);
}

} // namespace

TVKBuiltInNumberType::TVKBuiltInNumberType(QObject *parent) : QObject(parent) { }

TVKBuiltInNumberType::~TVKBuiltInNumberType() = default;

QString TVKBuiltInNumberType::displayName() const
{
    return u"Number"_s;
}

TVKSortComparison TVKBuiltInNumberType::tableColumnSortingSelector() const
{
    return TVKSortComparison::Plain;
}

TVKTamsel10TypeProtocol::ItemValueType TVKBuiltInNumberType::itemValueType() const
{
    return ItemValueType::Number;
}

TVKSQLiteFile::ColumnType TVKBuiltInNumberType::sqliteValueType() const
{
    return TVKSQLiteFile::DoubleColumn;
}

QVariant TVKBuiltInNumberType::sqliteObjectFromItemObject(const QVariant &itemObject) const
{
    return doubleOrNil(itemObject);
}

QVariant TVKBuiltInNumberType::itemObjectFromSqliteObject(const QVariant &sqliteObject) const
{
    return doubleOrNil(sqliteObject);
}

QString TVKBuiltInNumberType::comparisonItemFilterClass() const
{
    return TVKNumberItemFilter::classNameInCookedPropertyListRepresentation();
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKBuiltInNumberType::newComparisonItemFilter(const QString &leftHandSideRepresentedObject) const
{
    return std::make_shared<TVKNumberItemFilter>(leftHandSideRepresentedObject);
}

QString TVKBuiltInNumberType::tableCellStringForObjectValue(const QVariant &objectValue,
                                                            const QLocale &locale) const
{
    const QVariant number = doubleOrNil(objectValue);
    if (!number.isValid() || !std::isfinite(number.toDouble())) {
        return {};
    }
    // The fewest digits that read back as the same double, never in exponent form ('g' would
    // write a million as 1E+06, which nobody types).
    return locale.toString(number.toDouble(), 'f', QLocale::FloatingPointShortest);
}

std::optional<QVariant>
TVKBuiltInNumberType::tableCellObjectValueForString(const QString &string,
                                                    const QLocale &locale) const
{
    const QString trimmed = string.trimmed();
    if (trimmed.isEmpty()) {
        return QVariant();
    }
    bool ok = false;
    const double number = locale.toDouble(trimmed, &ok);
    // "inf" and "nan" read as numbers but are none a value can be.
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return QVariant(number);
}

Qt::Alignment TVKBuiltInNumberType::tableCellTextAlignment() const
{
    return Qt::AlignRight | Qt::AlignVCenter;
}

QLineEdit *TVKBuiltInNumberType::attributesPaneViewController(QWidget *parent) const
{
    return new QLMObjectValueTextField(
        [this](const QVariant &objectValue) {
            return tableCellStringForObjectValue(objectValue, QLocale());
        },
        [this](const QString &string) { return tableCellObjectValueForString(string, QLocale()); },
        parent);
}
