/*
 * Joins an operator pop-up and a typed value into one filter. The constructor takes over the given
 * field, fills both controls and lays them out; after that the widgets themselves hold the
 * operator and the value, with no copy kept here. OK calls readValuesWithError first, and the
 * filter is then built from the pop-up's tag and a fresh parse of the field's text.
 */
#include "companion/widgets/TVKSharedSmartListSheetOrderedComparisonRightViewController.h"

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/widgets/QLMObjectValueTextField.h"
#include "platform/Log.h"

#include <QComboBox>
#include <QHBoxLayout>

using namespace Qt::StringLiterals;

TVKSharedSmartListSheetOrderedComparisonRightViewController::
    TVKSharedSmartListSheetOrderedComparisonRightViewController(quint64 filterOperator,
                                                                const QVariant &rightHandSide,
                                                                QLMObjectValueTextField *valueField,
                                                                MakeFilter makeFilter,
                                                                Titles titles, QWidget *parent)
    : TVKSharedSmartListSheetComparisonRightViewController(parent)
    , m_valueField(valueField)
    , m_makeFilter(std::move(makeFilter))
{
    QLM_ASSERT(m_valueField && m_makeFilter, u"field and filter maker expected"_s);
    // In the order of TVKItemFilterConstants::OrderedOperator.
    const QStringList operators = titles == Titles::Days
        ? QStringList{u"is"_s,       u"is not"_s,          u"is before"_s,
                      u"is after"_s, u"is on or before"_s, u"is on or after"_s}
        : QStringList{u"is"_s,
                      u"is not"_s,
                      u"is less than"_s,
                      u"is greater than"_s,
                      u"is less than or equal to"_s,
                      u"is greater than or equal to"_s};
    // Both title lists share the same tags, so only the wording differs: tag 2 reads "is before"
    // for days and "is less than" for numbers.
    m_operatorPopUpButton = makeTaggedPopUpButton(operators, u"operatorPopUpButton"_s, view());
    selectTag(m_operatorPopUpButton, filterOperator);
    // The field arrives without a parent; from here the view owns it, and it is deleted along with
    // the view.
    m_valueField->setParent(view());
    m_valueField->setObjectName(u"valueField"_s);
    m_valueField->setObjectValue(rightHandSide);
    layout()->addWidget(m_operatorPopUpButton);
    layout()->addWidget(m_valueField, 1);
}

TVKSharedSmartListSheetOrderedComparisonRightViewController::
    ~TVKSharedSmartListSheetOrderedComparisonRightViewController()
    = default;

QWidget *TVKSharedSmartListSheetOrderedComparisonRightViewController::keyView() const
{
    return m_valueField;
}

bool TVKSharedSmartListSheetOrderedComparisonRightViewController::readValuesWithError(
    QWidget **field, platform::Error *error) const
{
    // Only the verdict matters here, so no value is asked for; on a refusal this call has already
    // filled `error`.
    if (m_valueField->objectValue(nullptr, error)) {
        return true;
    }
    if (field) {
        *field = m_valueField;
    }
    return false;
}

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKSharedSmartListSheetOrderedComparisonRightViewController::
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const
{
    std::shared_ptr<TVKAbstractComparisonItemFilter> filter = m_makeFilter(key);
    QLM_ASSERT(filter, u"filter expected"_s);
    filter->setOperator(selectedTag(m_operatorPopUpButton));
    // A text that gives no value was refused before OK builds filters; should one reach here
    // all the same, it is no value rather than an old one.
    QVariant value;
    // With 10 set earlier and "12x" typed, objectValue() without arguments would answer 10; this
    // overload returns false and no right-hand side is set. An empty text succeeds with nil, which
    // isValid() filters out.
    if (m_valueField->objectValue(&value, nullptr) && value.isValid()) {
        filter->setRightHandSide(value);
    }
    return filter;
}
