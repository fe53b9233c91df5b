/*
 * Takes numbers between item values, database values, cell texts and smart-list comparisons, with
 * a double as the common form. Values held in a QVariant pass through one helper in both
 * directions and before display, so the same inputs count as no value in each place. The
 * raw-double reading path makes its own NaN test and has to agree with that helper. The inspector
 * field and the comparison editor reuse the cell conversions, so a number is written and read
 * alike in all three.
 */
#include "typeplugins/number/TVKBuiltInNumberType.h"

#include "companion/widgets/QLMObjectValueTextField.h"
#include "companion/widgets/TVKSharedSmartListSheetOrderedComparisonRightViewController.h"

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
    // Only NaN is dropped here; infinities pass through. An integer 3 comes out as 3.0.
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

// The same answer as itemObjectFromSqliteObject() gives for a double, without a QVariant in
// between. `number` is set only for Kind::Number, so look at `kind` first.
TVKTamsel10TypeProtocol::ItemNumber
TVKBuiltInNumberType::itemNumberFromSqliteDouble(double sqliteNumber) const
{
    ItemNumber value;
    if (std::isnan(sqliteNumber)) {
        value.kind = ItemNumber::Kind::Nil;
    } else {
        value.kind = ItemNumber::Kind::Number;
        value.number = sqliteNumber;
    }
    return value;
}

// The name has to belong to the class that newComparisonItemFilter() makes and that the comparison
// editor casts to and creates; change all of them together.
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
    // A value that is no number reaches the formatter as an invalid QVariant.
    return QLMObjectValueTextField::stringFromNumber(doubleOrNil(objectValue), locale);
}

// Two kinds of nothing must stay apart: an empty optional refuses the text, while an optional
// holding an invalid QVariant accepts it and removes the value.
std::optional<QVariant>
TVKBuiltInNumberType::tableCellObjectValueForString(const QString &string,
                                                    const QLocale &locale) const
{
    return QLMObjectValueTextField::numberFromString(string, locale);
}

Qt::Alignment TVKBuiltInNumberType::tableCellTextAlignment() const
{
    return Qt::AlignRight | Qt::AlignVCenter;
}

QLineEdit *TVKBuiltInNumberType::attributesPaneViewController(QWidget *parent) const
{
    // Both closures keep `this`, so the type object has to outlive the field. QLocale() is made
    // anew at each call, so a later change of the default locale takes effect.
    auto *field = new QLMObjectValueTextField(
        [this](const QVariant &objectValue) {
            return tableCellStringForObjectValue(objectValue, QLocale());
        },
        [this](const QString &string) { return tableCellObjectValueForString(string, QLocale()); },
        parent);
    field->setRefusalMessage(u"\u201c%1\u201d is not a number."_s);
    return field;
}

TVKSharedSmartListSheetComparisonRightViewController *
TVKBuiltInNumberType::comparisonRightViewControllerForComparisonItemFilter(
    const std::shared_ptr<TVKAbstractComparisonItemFilter> &comparisonItemFilter,
    QWidget *parent) const
{
    // Null for a missing filter and for one of another class; the editor then starts with operator
    // 0 and no right-hand value.
    const auto *filter = dynamic_cast<const TVKNumberItemFilter *>(comparisonItemFilter.get());
    // Made without a parent and handed to the controller just below. The static_cast there relies
    // on attributesPaneViewController() creating a QLMObjectValueTextField; another class there
    // needs a change here too.
    QLineEdit *field = attributesPaneViewController(nullptr);
    return new TVKSharedSmartListSheetOrderedComparisonRightViewController(
        filter ? filter->filterOperator() : 0, filter ? filter->rightHandSide() : QVariant(),
        static_cast<QLMObjectValueTextField *>(field),
        [](const QString &key) { return std::make_shared<TVKNumberItemFilter>(key); },
        TVKSharedSmartListSheetOrderedComparisonRightViewController::Titles::Numbers, parent);
}
