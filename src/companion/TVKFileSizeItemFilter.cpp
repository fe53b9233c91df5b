/*
 * Tests an item's recorded file size against an amount multiplied by a unit. The operator and the
 * amount live in the base class and the unit here; the setters that take raw values check them
 * first, and loading goes through setters too, so stored data meets the same rules as edits. The
 * predicate converts the amount to bytes once and then only compares.
 */
#include "companion/TVKFileSizeItemFilter.h"

#include "companion/TVKItemFilterEvaluation.h"
#include "companion/TVKItemKeys.h"

using namespace TVKItemFilterConstants;
using namespace TVKItemFilterEvaluation;

TVKFileSizeItemFilter::TVKFileSizeItemFilter(const QString &leftHandSideRepresentedObject)
    : TVKAbstractComparisonItemFilter(leftHandSideRepresentedObject)
{
}

TVKFileSizeItemFilter::~TVKFileSizeItemFilter() = default;

void TVKFileSizeItemFilter::setOperator(quint64 filterOperator)
{
    // orderedOperator() casts m_operator without a check, so a number must be held against the
    // table's count before it is stored.
    setOperatorIfInTable(filterOperator, kOrderedOperatorCount,
                         orderedOperatorName(orderedOperator()));
}

void TVKFileSizeItemFilter::setRightHandSide(const QVariant &rightHandSide)
{
    if (!isValidRightHandSide(rightHandSide)) {
        warnInvalidRightHandSide(QStringLiteral("a number that is not negative"));
        // An invalid amount clears the old one, whereas a refused size unit leaves the previous
        // unit in place.
        m_rightHandSide = QVariant();
        return;
    }
    if (rightHandSide.isValid()) {
        // The optional can be dereferenced directly because isValidRightHandSide has just accepted
        // the same value. The round trip through Number also reduces the stored types to two:
        // 64-bit integer or double.
        m_rightHandSide = variantFromNumber(*numberFromVariant(rightHandSide));
    } else {
        m_rightHandSide = QVariant();
    }
}

bool TVKFileSizeItemFilter::isValidRightHandSide(const QVariant &rightHandSide)
{
    if (!rightHandSide.isValid()) {
        return true;
    }
    // Zero and 2.5 pass, -1 fails. Text, NaN and infinities give no number and fail as well.
    const std::optional<Number> number = numberFromVariant(rightHandSide);
    return number && compareNumbers(*number, Number{}) >= 0;
}

void TVKFileSizeItemFilter::setSizeUnit(quint64 sizeUnit)
{
    if (sizeUnit >= kSizeUnitCount) {
        warnInvalidNumber(QStringLiteral("size unit"), sizeUnit, sizeUnitName(m_sizeUnit));
        return;
    }
    m_sizeUnit = static_cast<SizeUnit>(sizeUnit);
}

TVKItemFilter::Predicate TVKFileSizeItemFilter::predicate(const QLMKeyResolver &resolver) const
{
    const QLMResolvedKey key = resolvedLeftHandSide(resolver);
    // Stays empty without an amount, which orderedTest treats as a missing value. For 1.5 MB it
    // becomes 1.5 × 1,000,000 = 1,500,000, so a file of 1,500,001 bytes is greater.
    std::optional<Number> bytes;
    if (const std::optional<Number> amount = numberFromVariant(m_rightHandSide)) {
        bytes = multiplied(*amount, bytesPerUnit(m_sizeUnit));
    }
    const auto op = orderedOperator();
    return [key, bytes, op](const QLMKeyedValues &item) {
        return orderedNumberTest(op, item, key, bytes);
    };
}

QVariantMap TVKFileSizeItemFilter::rawPropertyListRepresentation() const
{
    QVariantMap raw = TVKAbstractComparisonItemFilter::rawPropertyListRepresentation();
    raw.insert(kOperatorKey, orderedOperatorName(orderedOperator()));
    // A missing amount is stored as a missing key. On loading, that key reads as an invalid
    // QVariant, which setRightHandSide takes as "no amount" without a warning.
    if (m_rightHandSide.isValid()) {
        raw.insert(kRightHandSideKey, m_rightHandSide);
    }
    raw.insert(kSizeUnitKey, sizeUnitName(m_sizeUnit));
    return raw;
}

QString TVKFileSizeItemFilter::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKFileSizeItemFilter::classNameInCookedPropertyListRepresentation()
{
    return kCookedClassNamePrefix + u"FileSizeItemFilter";
}

std::shared_ptr<TVKFileSizeItemFilter>
TVKFileSizeItemFilter::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    const std::optional<QString> leftHandSide
        = leftHandSideFromRawPropertyListRepresentation(raw, leftHandSideRule());
    if (!leftHandSide) {
        return nullptr;
    }
    auto filter = std::make_shared<TVKFileSizeItemFilter>(*leftHandSide);
    filter->setOperator(namedNumberFromRawPropertyListRepresentation(
        raw, kOperatorKey, QStringLiteral("operator"), orderedOperatorFromName, orderedOperatorName,
        Operator::IsEqualTo));
    // A stored amount that is negative or not a number is cleared here with a warning, and loading
    // continues.
    filter->setRightHandSide(raw.value(kRightHandSideKey));
    filter->setSizeUnit(namedNumberFromRawPropertyListRepresentation(
        raw, kSizeUnitKey, QStringLiteral("size unit"), sizeUnitFromName, sizeUnitName,
        SizeUnit::Bytes));
    return filter;
}

const TVKAbstractComparisonItemFilter::LeftHandSideRule &TVKFileSizeItemFilter::leftHandSideRule()
{
    // Static because callers receive a reference; it is built on first use.
    static const LeftHandSideRule rule{
        {TVKItemKeys::lastResolvedFileSize}, false, TVKItemKeys::lastResolvedFileSize};
    return rule;
}
