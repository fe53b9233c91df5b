/*
 * Passes text unchanged between items, the database and the cells, and connects it to the string
 * filter and its editor. Nothing is converted to text: a value of another type counts as no value
 * when stored or read, and shows as an empty cell. Typed text is never refused, and the locale
 * plays no part in either cell conversion.
 */
#include "typeplugins/text/TVKBuiltInTextType.h"

#include "companion/widgets/QLMObjectValueTextField.h"
#include "companion/widgets/TVKSharedSmartListSheetStringComparisonRightViewController.h"

#include "companion/TVKStringItemFilter.h"

using namespace Qt::StringLiterals;

namespace {

// Tests the exact type instead of calling toString(), so a number 5 gives nil and not "5". An
// empty string is still a string and passes, unlike an empty text typed into a cell.
QVariant stringOrNil(const QVariant &value)
{
    return value.typeId() == QMetaType::QString ? value : QVariant();
}

} // namespace

TVKBuiltInTextType::TVKBuiltInTextType(QObject *parent) : QObject(parent) { }

TVKBuiltInTextType::~TVKBuiltInTextType() = default;

QString TVKBuiltInTextType::displayName() const
{
    return u"Text"_s;
}

TVKSortComparison TVKBuiltInTextType::tableColumnSortingSelector() const
{
    // Titles such as "Part 2" and "Part 10" sort the way people read them.
    return TVKSortComparison::LocalizedStandard;
}

TVKTamsel10TypeProtocol::ItemValueType TVKBuiltInTextType::itemValueType() const
{
    return ItemValueType::String;
}

TVKSQLiteFile::ColumnType TVKBuiltInTextType::sqliteValueType() const
{
    return TVKSQLiteFile::TextColumn;
}

QVariant TVKBuiltInTextType::sqliteObjectFromItemObject(const QVariant &itemObject) const
{
    return stringOrNil(itemObject);
}

QVariant TVKBuiltInTextType::itemObjectFromSqliteObject(const QVariant &sqliteObject) const
{
    return stringOrNil(sqliteObject);
}

// Has to name the class that newComparisonItemFilter() creates and the comparison editor casts to.
QString TVKBuiltInTextType::comparisonItemFilterClass() const
{
    return TVKStringItemFilter::classNameInCookedPropertyListRepresentation();
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKBuiltInTextType::newComparisonItemFilter(const QString &leftHandSideRepresentedObject) const
{
    return std::make_shared<TVKStringItemFilter>(leftHandSideRepresentedObject);
}

// A missing value and an empty string look the same in the cell.
QString TVKBuiltInTextType::tableCellStringForObjectValue(const QVariant &objectValue,
                                                          const QLocale &locale) const
{
    (void)locale;
    return objectValue.typeId() == QMetaType::QString ? objectValue.toString() : QString();
}

// The optional always holds something: an invalid QVariant for removal, otherwise the text. "  "
// is therefore kept as two spaces.
std::optional<QVariant>
TVKBuiltInTextType::tableCellObjectValueForString(const QString &string,
                                                  const QLocale &locale) const
{
    (void)locale;
    // Spaces are part of a text: only an empty one removes the value.
    return string.isEmpty() ? QVariant() : QVariant(string);
}

QLineEdit *TVKBuiltInTextType::attributesPaneViewController(QWidget *parent) const
{
    // No refusal message is set, since the parsing closure accepts every text. The closures keep
    // `this`, so the type object must outlive the field.
    return new QLMObjectValueTextField(
        [this](const QVariant &objectValue) {
            return tableCellStringForObjectValue(objectValue, QLocale());
        },
        [this](const QString &string) { return tableCellObjectValueForString(string, QLocale()); },
        parent);
}

TVKSharedSmartListSheetComparisonRightViewController *
TVKBuiltInTextType::comparisonRightViewControllerForComparisonItemFilter(
    const std::shared_ptr<TVKAbstractComparisonItemFilter> &comparisonItemFilter,
    QWidget *parent) const
{
    // A null filter or one of another class gives null, and the editor then opens with operator 0
    // and no right-hand value.
    const auto *filter = dynamic_cast<const TVKStringItemFilter *>(comparisonItemFilter.get());
    return new TVKSharedSmartListSheetStringComparisonRightViewController(
        filter ? filter->filterOperator() : 0, filter ? filter->rightHandSide() : QVariant(),
        parent);
}
