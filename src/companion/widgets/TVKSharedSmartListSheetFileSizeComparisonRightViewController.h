#pragma once

#include "companion/widgets/TVKSharedSmartListSheetOrderedComparisonRightViewController.h"

// Comparisons of the size of an item's file with an amount in bytes, KB, MB or GB: the ordered
// operators, an amount read as the number cells read numbers (the user's locale), never
// negative, and the unit. Builds TVKFileSizeItemFilter; a whole amount is kept as an integer, so
// that it compares exactly.
class TVKSharedSmartListSheetFileSizeComparisonRightViewController final
    : public TVKSharedSmartListSheetOrderedComparisonRightViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSharedSmartListSheetFileSizeComparisonRightViewController)

public:
    // initWithOperator:rightHandSide:sizeUnit:
    TVKSharedSmartListSheetFileSizeComparisonRightViewController(quint64 filterOperator,
                                                                 const QVariant &rightHandSide,
                                                                 quint64 sizeUnit,
                                                                 QWidget *parent = nullptr);
    ~TVKSharedSmartListSheetFileSizeComparisonRightViewController() override;

    QComboBox *sizeUnitPopUpButton() const { return m_sizeUnitPopUpButton; }

    std::shared_ptr<TVKAbstractComparisonItemFilter>
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const override;

private:
    QComboBox *m_sizeUnitPopUpButton = nullptr;
};
