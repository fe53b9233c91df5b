#pragma once

#include "companion/widgets/TVKSharedSmartListSheetComparisonRightViewController.h"

class QLineEdit;

// Text comparisons (name, file name, path, text attributes): one of the string operators and a
// text.
class TVKSharedSmartListSheetStringComparisonRightViewController final
    : public TVKSharedSmartListSheetComparisonRightViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSharedSmartListSheetStringComparisonRightViewController)

public:
    // initWithOperator:rightHandSide: — a right-hand side that is no string shows as none.
    TVKSharedSmartListSheetStringComparisonRightViewController(quint64 filterOperator,
                                                               const QVariant &rightHandSide,
                                                               QWidget *parent = nullptr);
    ~TVKSharedSmartListSheetStringComparisonRightViewController() override;

    QComboBox *operatorPopUpButton() const { return m_operatorPopUpButton; }
    QLineEdit *textField() const { return m_textField; }
    QWidget *keyView() const override;

    // A TVKStringItemFilter; an empty text is no right-hand side.
    std::shared_ptr<TVKAbstractComparisonItemFilter>
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const override;

private:
    QComboBox *m_operatorPopUpButton = nullptr;
    QLineEdit *m_textField = nullptr;
};
