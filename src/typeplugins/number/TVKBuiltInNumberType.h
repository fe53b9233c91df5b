#pragma once

#include "storage/types/TVKTamsel10TypeProtocol.h"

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
// The widget facet (TVKTamsel10TypeWidgetProtocol: the item list's cell, the smart-list
// comparison editor and the inspector field) joins this class, with its Q_INTERFACES entry, once
// those views exist; until then storage is all that a type offers.
class TVKBuiltInNumberType final
    : public QObject
    , public TVKTamsel10TypeProtocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TVKTamsel10TypeProtocol_iid)
    Q_INTERFACES(TVKTamsel10TypeProtocol)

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
    QString comparisonItemFilterClass() const override;
    std::shared_ptr<TVKAbstractComparisonItemFilter>
    newComparisonItemFilter(const QString &leftHandSideRepresentedObject) const override;
};
