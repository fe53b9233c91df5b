#pragma once

#include "companion/widgets/TVKSharedSmartListSheetComparisonRightViewController.h"

// What a comparison row shows for an attribute whose type gives no editor (its type plug-in is
// missing, or has none): a note instead of controls, and on OK a copy of the stored filter as it
// was, so that the condition is kept unchanged rather than replaced or lost.
class TVKSmartListSheetReadOnlyComparisonRightViewController final
    : public TVKSharedSmartListSheetComparisonRightViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSmartListSheetReadOnlyComparisonRightViewController)

public:
    TVKSmartListSheetReadOnlyComparisonRightViewController(
        std::shared_ptr<TVKAbstractComparisonItemFilter> comparisonItemFilter,
        QWidget *parent = nullptr);
    ~TVKSmartListSheetReadOnlyComparisonRightViewController() override;

    // A copy of the filter, made from its stored form; `key` must be the filter's own.
    std::shared_ptr<TVKAbstractComparisonItemFilter>
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const override;

    // A new filter equal to `filter`, through its stored form; the filter itself when its class
    // has no reader.
    static std::shared_ptr<TVKAbstractComparisonItemFilter>
    copyOfFilter(const std::shared_ptr<TVKAbstractComparisonItemFilter> &filter);

private:
    std::shared_ptr<TVKAbstractComparisonItemFilter> m_comparisonItemFilter;
};
