/*
 * Configures the ordered editor for days: a date field with its calendar, the day wording of the
 * operators, and a maker of TVKOrdinaryDateItemFilter. Reading the text, refusing it and filling
 * the filter all stay in the base class.
 */
#include "companion/widgets/TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController.h"

#include "companion/TVKOrdinaryDateItemFilter.h"
#include "companion/widgets/QLMDateTextField.h"

TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController::
    TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController(quint64 filterOperator,
                                                                     const QVariant &rightHandSide,
                                                                     QWidget *parent)
    : TVKSharedSmartListSheetOrderedComparisonRightViewController(
        filterOperator, rightHandSide, new QLMDateTextField,
        [](const QString &key) { return std::make_shared<TVKOrdinaryDateItemFilter>(key); },
        Titles::Days, parent)
{
}

TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController::
    ~TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController()
    = default;

QLMDateTextField *
TVKSharedSmartListSheetOrdinaryDateComparisonRightViewController::dateField() const
{
    // The constructor always passes a QLMDateTextField and the base class never replaces its
    // field, so the static cast holds.
    return static_cast<QLMDateTextField *>(valueField());
}
