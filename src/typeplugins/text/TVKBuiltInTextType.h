#pragma once

#include "storage/types/TVKTamsel10TypeProtocol.h"
#include "storage/widgets/TVKTamsel10TypeWidgetProtocol.h"

#include <QObject>

// The built-in text type ("com.quillmarsh.Tamsel.type.builtin.text"): values are strings, stored
// as SQL text and sorted the way the file manager sorts names. The filter field of the library
// window searches the values of this type alone.
//
// Its cells show the string as it is; an edited cell gives the text as typed, and an empty text
// removes the value.
class TVKBuiltInTextType final
    : public QObject
    , public TVKTamsel10TypeProtocol
    , public TVKTamsel10TypeWidgetProtocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TVKTamsel10TypeProtocol_iid)
    Q_INTERFACES(TVKTamsel10TypeProtocol TVKTamsel10TypeWidgetProtocol)

public:
    explicit TVKBuiltInTextType(QObject *parent = nullptr);
    ~TVKBuiltInTextType() override;
    Q_DISABLE_COPY_MOVE(TVKBuiltInTextType)

    QString displayName() const override;
    TVKSortComparison tableColumnSortingSelector() const override;
    ItemValueType itemValueType() const override;
    TVKSQLiteFile::ColumnType sqliteValueType() const override;
    // A string as it is; nil for anything else.
    QVariant sqliteObjectFromItemObject(const QVariant &itemObject) const override;
    QVariant itemObjectFromSqliteObject(const QVariant &sqliteObject) const override;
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
