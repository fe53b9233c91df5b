/*
 * Answers the type protocol with fixed values: byte arrays are kept in blob columns, sorted as
 * localized text and filtered as strings. The display name comes from a constant that the linking
 * module defines, so one source serves several distinguishable plug-ins.
 */
#include "TVKTestType.h"

#include "companion/TVKStringItemFilter.h"

// Defined by a source of each module that links this class (see CMakeLists.txt).
extern const char kTVKTestTypeDisplayName[];

namespace {

// Tests the exact type and converts nothing: a QString gives an invalid QVariant, while an empty
// QByteArray still passes. Both directions use it, so a value that is let through comes back
// unchanged.
QVariant dataOrNil(const QVariant &value)
{
    return value.typeId() == QMetaType::QByteArray ? value : QVariant();
}

} // namespace

TVKTestType::TVKTestType(QObject *parent) : QObject(parent) { }

TVKTestType::~TVKTestType() = default;

QString TVKTestType::displayName() const
{
    return QString::fromUtf8(kTVKTestTypeDisplayName);
}

TVKSortComparison TVKTestType::tableColumnSortingSelector() const
{
    return TVKSortComparison::Localized;
}

TVKTamsel10TypeProtocol::ItemValueType TVKTestType::itemValueType() const
{
    return ItemValueType::Data;
}

TVKSQLiteFile::ColumnType TVKTestType::sqliteValueType() const
{
    return TVKSQLiteFile::BlobColumn;
}

QVariant TVKTestType::sqliteObjectFromItemObject(const QVariant &itemObject) const
{
    return dataOrNil(itemObject);
}

QVariant TVKTestType::itemObjectFromSqliteObject(const QVariant &sqliteObject) const
{
    return dataOrNil(sqliteObject);
}

QString TVKTestType::comparisonItemFilterClass() const
{
    // Has to name the class that newComparisonItemFilter makes, so change the two together.
    return TVKStringItemFilter::classNameInCookedPropertyListRepresentation();
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKTestType::newComparisonItemFilter(const QString &leftHandSideRepresentedObject) const
{
    return std::make_shared<TVKStringItemFilter>(leftHandSideRepresentedObject);
}
