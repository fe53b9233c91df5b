#pragma once

#include "companion/widgets/TVKSharedSmartListSheetComparisonRightViewController.h"

#include <functional>

class QLMObjectValueTextField;

// Comparisons of ordered values (numbers, days, sizes): one of the ordered operators
// (TVKItemFilterConstants::OrderedOperator) and a value typed in a field whose conversions come
// from the maker, such as a type plug-in's cells. The filter comes from `makeFilter`.
//
// The field's text is read as OK reads it: a text that gives no value is refused by
// readValuesWithError and never becomes the last value; an empty field is no right-hand side.
class TVKSharedSmartListSheetOrderedComparisonRightViewController
    : public TVKSharedSmartListSheetComparisonRightViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSharedSmartListSheetOrderedComparisonRightViewController)

public:
    using MakeFilter
        = std::function<std::shared_ptr<TVKAbstractComparisonItemFilter>(const QString &key)>;
    // How the operators read: of numbers ("is less than") or of days ("is before").
    enum class Titles { Numbers, Days };

    // The editor takes `valueField` (made with no parent) and shows `rightHandSide` in it (nil
    // for none).
    TVKSharedSmartListSheetOrderedComparisonRightViewController(
        quint64 filterOperator, const QVariant &rightHandSide, QLMObjectValueTextField *valueField,
        MakeFilter makeFilter, Titles titles, QWidget *parent = nullptr);
    ~TVKSharedSmartListSheetOrderedComparisonRightViewController() override;

    QComboBox *operatorPopUpButton() const { return m_operatorPopUpButton; }
    QLMObjectValueTextField *valueField() const { return m_valueField; }
    QWidget *keyView() const override;

    std::shared_ptr<TVKAbstractComparisonItemFilter>
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const override;
    bool readValuesWithError(QWidget **field, platform::Error *error) const override;

private:
    QComboBox *m_operatorPopUpButton = nullptr;
    QLMObjectValueTextField *m_valueField = nullptr;
    MakeFilter m_makeFilter;
};
