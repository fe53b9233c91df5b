#pragma once

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKItemFilterConstants.h"

#include <memory>

// Compares a number attribute of an item with a number (TVKItemFilterConstants::OrderedOperator).
// Integers compare exactly, reals by value; booleans are not numbers. An item without a value,
// or a filter without right-hand side, matches "is not equal to" only.
//
// Left-hand side: an attribute's UUID string. Right-hand side: nil or a number.
// Raw form: the base's, "operator", "rightHandSide".
class TVKNumberItemFilter : public TVKAbstractComparisonItemFilter
{
public:
    using Operator = TVKItemFilterConstants::OrderedOperator;

    // Operator 0 ("is equal to"), no right-hand side.
    explicit TVKNumberItemFilter(const QString &leftHandSideRepresentedObject);
    ~TVKNumberItemFilter() override;

    Operator orderedOperator() const { return static_cast<Operator>(m_operator); }
    void setOperator(quint64 filterOperator) override;
    void setOperator(Operator filterOperator) { m_operator = static_cast<quint64>(filterOperator); }
    // A number is kept as a 64-bit integer or a double.
    void setRightHandSide(const QVariant &rightHandSide) override;
    static bool isValidRightHandSide(const QVariant &rightHandSide);

    Predicate predicate(const QLMKeyResolver &resolver) const override;

    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    // Null when the left-hand side is not a UUID string; other damage is repaired with a warning.
    static std::shared_ptr<TVKNumberItemFilter>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    static const LeftHandSideRule &leftHandSideRule();
};
