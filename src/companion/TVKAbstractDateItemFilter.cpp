/*
 * Compares the day of an item's date with a chosen day, ignoring the time within the day. The
 * subclass supplies, as a function pointer, its way of taking a day from an item's value. That
 * function, the resolved key, the operator and the right-hand day are copied into the predicate,
 * which therefore does not depend on the filter afterwards. Writing and reading a raw form mirror
 * each other, with the operator stored by name.
 */
#include "companion/TVKAbstractDateItemFilter.h"

#include "companion/TVKItemFilterEvaluation.h"

using namespace TVKItemFilterConstants;
using namespace TVKItemFilterEvaluation;

TVKAbstractDateItemFilter::TVKAbstractDateItemFilter(const QString &leftHandSideRepresentedObject,
                                                     DayOfValue dayOfValue)
    : TVKAbstractComparisonItemFilter(leftHandSideRepresentedObject), m_dayOfValue(dayOfValue)
{
}

TVKAbstractDateItemFilter::~TVKAbstractDateItemFilter() = default;

void TVKAbstractDateItemFilter::setOperator(quint64 filterOperator)
{
    setOperatorIfInTable(filterOperator, kOrderedOperatorCount,
                         orderedOperatorName(orderedOperator()));
}

void TVKAbstractDateItemFilter::setRightHandSide(const QVariant &rightHandSide)
{
    // A value of the wrong kind clears the right-hand side, whereas a refused operator number
    // leaves the old operator in place.
    if (!isValidRightHandSide(rightHandSide)) {
        warnInvalidRightHandSide(QStringLiteral("a date"));
        m_rightHandSide = QVariant();
        return;
    }
    if (rightHandSide.isValid()) {
        // The dereference relies on the check above: a valid variant that passed it yields a date.
        m_rightHandSide = QVariant(*dateFromVariant(rightHandSide));
    } else {
        m_rightHandSide = QVariant();
    }
}

bool TVKAbstractDateItemFilter::isValidRightHandSide(const QVariant &rightHandSide)
{
    return !rightHandSide.isValid() || dateFromVariant(rightHandSide).has_value();
}

QDate TVKAbstractDateItemFilter::rightHandSideDay() const
{
    if (const std::optional<QDateTime> date = dateFromVariant(m_rightHandSide)) {
        return date->date();
    }
    return QDate();
}

TVKItemFilter::Predicate TVKAbstractDateItemFilter::predicate(const QLMKeyResolver &resolver) const
{
    // Resolved once for each predicate, so an unknown key is logged once and not for every item.
    const QLMResolvedKey key = resolvedLeftHandSide(resolver);
    const QDate rightHandSide = rightHandSideDay();
    const auto op = orderedOperator();
    const DayOfValue dayOfValue = m_dayOfValue;
    return [key, rightHandSide, op, dayOfValue](const QLMKeyedValues &item) {
        std::optional<int> comparison;
        if (rightHandSide.isValid()) {
            if (const std::optional<QDateTime> value
                = dateFromVariant(item.valueForResolvedKey(key))) {
                const QDate day = dayOfValue(*value);
                // A value on 3 March against 5 March gives -1, and two times on one day give 0.
                // Without a date on either side, comparison stays empty.
                comparison = day < rightHandSide ? -1 : (day > rightHandSide ? 1 : 0);
            }
        }
        return orderedTest(op, comparison);
    };
}

QVariantMap TVKAbstractDateItemFilter::rawPropertyListRepresentation() const
{
    QVariantMap raw = TVKAbstractComparisonItemFilter::rawPropertyListRepresentation();
    raw.insert(kOperatorKey, orderedOperatorName(orderedOperator()));
    // Leaving out nil round-trips: on reading, the missing key gives an invalid QVariant, which
    // the setter takes as nil.
    if (m_rightHandSide.isValid()) {
        raw.insert(kRightHandSideKey, m_rightHandSide);
    }
    return raw;
}

void TVKAbstractDateItemFilter::readRawPropertyListRepresentation(const QVariantMap &raw)
{
    // A missing or unknown operator name becomes IsEqualTo, with a warning.
    setOperator(namedNumberFromRawPropertyListRepresentation(
        raw, kOperatorKey, QStringLiteral("operator"), orderedOperatorFromName, orderedOperatorName,
        Operator::IsEqualTo));
    setRightHandSide(raw.value(kRightHandSideKey));
}
