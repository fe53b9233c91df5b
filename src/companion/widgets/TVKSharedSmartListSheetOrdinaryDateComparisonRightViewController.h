#pragma once

#include "companion/widgets/TVKSharedSmartListSheetOrderedComparisonRightViewController.h"

class QLMDateTextField;

// Comparisons of the items' own dates (added, modified, created) with a day: the ordered
// operators and a date field (QLMDateTextField) in the date cells' forms. Builds
// TVKOrdinaryDateItemFilter.
class TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController final
    : public TVKSharedSmartListSheetOrderedComparisonRightViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController)

public:
    // initWithOperator:rightHandSide: — the right-hand side is the day's pure GMT date or nil.
    TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController(quint64 filterOperator,
                                                                     const QVariant &rightHandSide,
                                                                     QWidget *parent = nullptr);
    ~TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController() override;

    QLMDateTextField *dateField() const;
};
