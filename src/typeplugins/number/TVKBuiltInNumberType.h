#pragma once

#include "storage/types/TVKTamsel10TypeProtocol.h"
#include "storage/widgets/TVKTamsel10TypeWidgetProtocol.h"

#include <QObject>

// The built-in number type ("com.quillmarsh.Tamsel.type.builtin.number"): values are doubles in
// memory and SQL reals in items.sqlite3, sorted by value.
//
// One class in memory keeps sorting, filtering and the inspector simple; a double holds every
// integer a person types (up to 2^53) exactly. The old-data migration writes SQL integers, and an
// integer may reach the conversions from elsewhere too: both directions take any number (never a
// bool) and give a double. NaN is no value: it has no place in an order and SQLite stores it as
// NULL anyway.
//
// Its cells write a number as the user's locale does (decimal and group separators, no exponent)
// and read what that locale writes back; a blank text removes the value, and a text that is no
// finite number is refused. Numbers line up on the right.
class TVKBuiltInNumberType final
    : public QObject
    , public TVKTamsel10TypeProtocol
    , public TVKTamsel10TypeWidgetProtocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TVKTamsel10TypeProtocol_iid)
    Q_INTERFACES(TVKTamsel10TypeProtocol TVKTamsel10TypeWidgetProtocol)

public:
    explicit TVKBuiltInNumberType(QObject *parent = nullptr);
    ~TVKBuiltInNumberType() override;
    Q_DISABLE_COPY_MOVE(TVKBuiltInNumberType)

    QString displayName() const override;
    TVKSortComparison tableColumnSortingSelector() const override;
    ItemValueType itemValueType() const override;
    TVKSQLiteFile::ColumnType sqliteValueType() const override;
    QVariant sqliteObjectFromItemObject(const QVariant &itemObject) const override;
    QVariant itemObjectFromSqliteObject(const QVariant &sqliteObject) const override;
    ItemNumber itemNumberFromSqliteDouble(double sqliteNumber) const override;
    QString comparisonItemFilterClass() const override;
    std::shared_ptr<TVKAbstractComparisonItemFilter>
    newComparisonItemFilter(const QString &leftHandSideRepresentedObject) const override;

    QString tableCellStringForObjectValue(const QVariant &objectValue,
                                          const QLocale &locale) const override;
    std::optional<QVariant> tableCellObjectValueForString(const QString &string,
                                                          const QLocale &locale) const override;
    // A QLMObjectValueTextField with the cells' conversions in the user's locale.
    QLineEdit *attributesPaneViewController(QWidget *parent) const override;
    // The smart-list sheet's editor of a comparison on an attribute of this type.
    TVKSharedSmartListSheetComparisonRightViewController *
    comparisonRightViewControllerForComparisonItemFilter(
        const std::shared_ptr<TVKAbstractComparisonItemFilter> &comparisonItemFilter,
        QWidget *parent) const override;
    Qt::Alignment tableCellTextAlignment() const override;
};
