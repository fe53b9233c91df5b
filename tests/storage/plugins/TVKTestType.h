#pragma once

#include "storage/types/TVKTamsel10TypeProtocol.h"

#include <QObject>

// A conforming type plug-in for the registry's tests: data values stored as blobs. Each build of
// it names itself through TAMSEL_TEST_TYPE_DISPLAY_NAME, so that a test can tell which plug-in a
// forwarder reached.
class TVKTestType final
    : public QObject
    , public TVKTamsel10TypeProtocol
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TVKTamsel10TypeProtocol_iid)
    Q_INTERFACES(TVKTamsel10TypeProtocol)

public:
    explicit TVKTestType(QObject *parent = nullptr);
    ~TVKTestType() override;
    Q_DISABLE_COPY_MOVE(TVKTestType)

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
