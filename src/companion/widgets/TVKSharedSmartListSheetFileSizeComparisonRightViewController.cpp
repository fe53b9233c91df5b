/*
 * Adds a unit pop-up to the ordered editor and supplies its amount field and filter maker. The
 * base constructor runs first and puts in the operator and the amount, so the unit comes last in
 * the row. When a filter is requested, the base class builds it with operator and amount, and the
 * override then sets the unit and turns whole amounts into integers.
 */
#include "companion/widgets/TVKSharedSmartListSheetFileSizeComparisonRightViewController.h"

#include "companion/TVKFileSizeItemFilter.h"
#include "companion/widgets/QLMObjectValueTextField.h"

#include <QComboBox>
#include <QHBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QLMObjectValueTextField *makeAmountField()
{
    auto *field = new QLMObjectValueTextField(
        [](const QVariant &amount) {
            return QLMObjectValueTextField::stringFromNumber(amount, QLocale());
        },
        [](const QString &string) -> std::optional<QVariant> {
            const std::optional<QVariant> number
                = QLMObjectValueTextField::numberFromString(string, QLocale());
            // Nil passes through, so an empty field stays allowed; -5 becomes no value and is
            // refused with the message set below, while 0 is kept.
            if (number && number->isValid() && number->toDouble() < 0) {
                return std::nullopt;
            }
            return number;
        });
    field->setRefusalMessage(u"\u201c%1\u201d is not a size."_s);
    return field;
}

} // namespace

TVKSharedSmartListSheetFileSizeComparisonRightViewController::
    TVKSharedSmartListSheetFileSizeComparisonRightViewController(quint64 filterOperator,
                                                                 const QVariant &rightHandSide,
                                                                 quint64 sizeUnit, QWidget *parent)
    : TVKSharedSmartListSheetOrderedComparisonRightViewController(
        filterOperator, rightHandSide, makeAmountField(),
        [](const QString &key) { return std::make_shared<TVKFileSizeItemFilter>(key); },
        Titles::Numbers, parent)
{
    // In the order of TVKItemFilterConstants::SizeUnit.
    m_sizeUnitPopUpButton = makeTaggedPopUpButton({u"bytes"_s, u"KB"_s, u"MB"_s, u"GB"_s},
                                                  u"sizeUnitPopUpButton"_s, view());
    selectTag(m_sizeUnitPopUpButton, sizeUnit);
    layout()->addWidget(m_sizeUnitPopUpButton);
}

TVKSharedSmartListSheetFileSizeComparisonRightViewController::
    ~TVKSharedSmartListSheetFileSizeComparisonRightViewController()
    = default;

std::shared_ptr<TVKAbstractComparisonItemFilter>
TVKSharedSmartListSheetFileSizeComparisonRightViewController::
    comparisonItemFilterUsingLeftHandSideRepresentedObject(const QString &key) const
{
    std::shared_ptr<TVKAbstractComparisonItemFilter> filter
        = TVKSharedSmartListSheetOrderedComparisonRightViewController::
            comparisonItemFilterUsingLeftHandSideRepresentedObject(key);
    // The cast holds because the maker passed to the base constructor builds nothing but
    // TVKFileSizeItemFilter; the two must change together.
    auto *sizeFilter = static_cast<TVKFileSizeItemFilter *>(filter.get());
    sizeFilter->setSizeUnit(selectedTag(m_sizeUnitPopUpButton));
    const QVariant amount = sizeFilter->rightHandSide();
    if (amount.isValid()) {
        const double number = amount.toDouble();
        // 2^53: every integer below it is a double exactly.
        if (number == std::floor(number) && number < 9007199254740992.0) {
            // 2048 becomes the integer 2048, while 1.5 differs from its floor 1 and stays a
            // double. The bound also keeps large amounts inside qint64's range, beyond which the
            // conversion is undefined.
            sizeFilter->setRightHandSide(qint64(number));
        }
    }
    return filter;
}
