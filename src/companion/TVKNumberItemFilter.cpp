/*
 * Tests how the number an item holds compares with a fixed number. The setters check the operator
 * and the right-hand side before storing them, and predicate copies both into a closure that does
 * the comparing. The raw form is written from that stored state and read back through the same
 * setters, so damaged input meets the same checks as a direct call.
 */
#include "companion/TVKNumberItemFilter.h"

#include "companion/TVKItemFilterEvaluation.h"

using namespace TVKItemFilterConstants;
using namespace TVKItemFilterEvaluation;

TVKNumberItemFilter::TVKNumberItemFilter(const QString &leftHandSideRepresentedObject)
    : TVKAbstractComparisonItemFilter(leftHandSideRepresentedObject)
{
}

TVKNumberItemFilter::~TVKNumberItemFilter() = default;

void TVKNumberItemFilter::setOperator(quint64 filterOperator)
{
    // The bound matters because orderedOperator() casts m_operator to the enum without checking
    // it.
    setOperatorIfInTable(filterOperator, kOrderedOperatorCount,
                         orderedOperatorName(orderedOperator()));
}

void TVKNumberItemFilter::setRightHandSide(const QVariant &rightHandSide)
{
    // A refused value clears the right-hand side instead of keeping the previous one.
    if (!isValidRightHandSide(rightHandSide)) {
        warnInvalidRightHandSide(QStringLiteral("a number"));
        m_rightHandSide = QVariant();
        return;
    }
    if (rightHandSide.isValid()) {
        // The optional is never empty here: a valid variant passes the check above only by
        // yielding a number.
        m_rightHandSide = variantFromNumber(*numberFromVariant(rightHandSide));
    } else {
        m_rightHandSide = QVariant();
    }
}

bool TVKNumberItemFilter::isValidRightHandSide(const QVariant &rightHandSide)
{
    return !rightHandSide.isValid() || numberFromVariant(rightHandSide).has_value();
}

TVKItemFilter::Predicate TVKNumberItemFilter::predicate(const QLMKeyResolver &resolver) const
{
    // Key, number and operator are captured by value, so later setter calls do not change a
    // predicate that was already made.
    const QLMResolvedKey key = resolvedLeftHandSide(resolver);
    const std::optional<Number> rightHandSide = numberFromVariant(m_rightHandSide);
    const auto op = orderedOperator();
    return [key, rightHandSide, op](const QLMKeyedValues &item) {
        return orderedNumberTest(op, item, key, rightHandSide);
    };
}

QVariantMap TVKNumberItemFilter::rawPropertyListRepresentation() const
{
    QVariantMap raw = TVKAbstractComparisonItemFilter::rawPropertyListRepresentation();
    raw.insert(kOperatorKey, orderedOperatorName(orderedOperator()));
    // Left out when unset; on reading, raw.value() then gives an invalid variant, which the setter
    // accepts as no right-hand side.
    if (m_rightHandSide.isValid()) {
        raw.insert(kRightHandSideKey, m_rightHandSide);
    }
    return raw;
}

QString TVKNumberItemFilter::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKNumberItemFilter::classNameInCookedPropertyListRepresentation()
{
    return kCookedClassNamePrefix + u"NumberItemFilter";
}

std::shared_ptr<TVKNumberItemFilter>
TVKNumberItemFilter::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    const std::optional<QString> leftHandSide
        = leftHandSideFromRawPropertyListRepresentation(raw, leftHandSideRule());
    if (!leftHandSide) {
        return nullptr;
    }
    auto filter = std::make_shared<TVKNumberItemFilter>(*leftHandSide);
    filter->setOperator(namedNumberFromRawPropertyListRepresentation(
        raw, kOperatorKey, QStringLiteral("operator"), orderedOperatorFromName, orderedOperatorName,
        Operator::IsEqualTo));
    filter->setRightHandSide(raw.value(kRightHandSideKey));
    return filter;
}

const TVKAbstractComparisonItemFilter::LeftHandSideRule &TVKNumberItemFilter::leftHandSideRule()
{
    // No item keys and no fallback key: a left-hand side that is not an attribute's UUID string
    // makes reading fail.
    static const LeftHandSideRule rule{{}, true, QString()};
    return rule;
}
