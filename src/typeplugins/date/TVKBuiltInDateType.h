#pragma once

#include "storage/types/TVKTamsel10TypeProtocol.h"

#include <QObject>

// The built-in date type ("com.quillmarsh.Tamsel.type.builtin.date"): values are days, held as
// pure GMT dates (QDateTime in UTC at 00:00:00 of the day, so that the day is the same in every
// time zone) and stored as SQL reals, the seconds since 1970 of that moment. Sorted by moment.
//
// Both conversions give the 00:00 UTC of the value's day in UTC, so a value that carries a time
// of day is cut down to its day instead of showing up in one time zone and not in another. The
// old-data migration writes the seconds as SQL reals; SQL integers are taken too. Days from the
// year -9999 to 9999 are taken, the range that the property lists (smart-list comparisons) hold;
// anything outside it, NaN and infinities are no value.
//
// The widget facet (TVKTamsel10TypeWidgetProtocol: the item list's cell, the smart-list
// comparison editor and the inspector field) joins this class, with its Q_INTERFACES entry, once
// those views exist; until then storage is all that a type offers.
class TVKBuiltInDateType final
    : public QObject
    , public TVKTamsel10TypeProtocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TVKTamsel10TypeProtocol_iid)
    Q_INTERFACES(TVKTamsel10TypeProtocol)

public:
    explicit TVKBuiltInDateType(QObject *parent = nullptr);
    ~TVKBuiltInDateType() override;
    Q_DISABLE_COPY_MOVE(TVKBuiltInDateType)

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
