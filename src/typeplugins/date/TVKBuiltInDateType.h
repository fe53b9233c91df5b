#pragma once

#include "storage/types/TVKTamsel10TypeProtocol.h"
#include "storage/widgets/TVKTamsel10TypeWidgetProtocol.h"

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
// Its cells write the day in the locale's short date format with a four-digit year (a two-digit
// year would not read back as the same day), and read that form, the locale's long form and the
// ISO form yyyy-MM-dd; a blank text removes the value, any other text is refused.
class TVKBuiltInDateType final
    : public QObject
    , public TVKTamsel10TypeProtocol
    , public TVKTamsel10TypeWidgetProtocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TVKTamsel10TypeProtocol_iid)
    Q_INTERFACES(TVKTamsel10TypeProtocol TVKTamsel10TypeWidgetProtocol)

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
};
