#include "typeplugins/number/TVKBuiltInNumberType.h"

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
