#include "companion/widgets/TVKSharedSmartListSheetStringComparisonRightViewController.h"

#include "companion/TVKStringItemFilter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TVKSharedSmartListSheetStringComparisonRightViewController::
    TVKSharedSmartListSheetStringComparisonRightViewController(quint64 filterOperator,
                                                               const QVariant &rightHandSide,
                                                               QWidget *parent)
    : TVKSharedSmartListSheetComparisonRightViewController(parent)
{
    // In the order of TVKItemFilterConstants::StringOperator.
    m_operatorPopUpButton = makeTaggedPopUpButton(
        {u"contains"_s, u"does not contain"_s, u"begins with"_s, u"does not begin with"_s,
         u"ends with"_s, u"does not end with"_s, u"is"_s, u"is not"_s},
        u"operatorPopUpButton"_s, view());
    selectTag(m_operatorPopUpButton, filterOperator);
    m_textField = new QLineEdit(view());
    m_textField->setObjectName(u"textField"_s);
    if (rightHandSide.metaType().id() == QMetaType::QString) {
        m_textField->setText(rightHandSide.toString());
    }
    layout()->addWidget(m_operatorPopUpButton);
    layout()->addWidget(m_textField, 1);
}

TVKSharedSmartListSheetStringComparisonRightViewController::
    ~TVKSharedSmartListSheetStringComparisonRightViewController()
    = default;

QWidget *TVKSharedSmartListSheetStringComparisonRightViewController::keyView() const
{
    return m_textField;
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKSharedSmartListSheetStringComparisonRightViewController::
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const
{
    auto filter = std::make_shared<TVKStringItemFilter>(key);
    filter->setOperator(selectedTag(m_operatorPopUpButton));
    const QString text = propertyListString(m_textField->text());
    if (!text.isEmpty()) {
        filter->setRightHandSide(text);
    }
    return filter;
}
