#pragma once

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKItemFilterConstants.h"

#include <memory>

// Compares a text value of an item (its name, file name or folder path, or a text attribute)
// with a text: contains, begins with, ends with, is, and their negations
// (TVKItemFilterConstants::StringOperator).
//
// Both sides are compared without regard to letter case and diacritics (canonically decomposed,
// combining marks removed, case folded), as a user searching for "resume" expects to find
// "Résumé". A missing value and a missing right-hand side both read as the empty string, so
// "contains" with an empty text matches every item, and "is" with an empty text matches the
// items without that value.
//
// Right-hand side: nil or a string. Raw form: the base's, "operator", "rightHandSide".
class TVKStringItemFilter : public TVKAbstractComparisonItemFilter
{
public:
    using Operator = TVKItemFilterConstants::StringOperator;

    // Operator 0 ("contains"), no right-hand side.
    explicit TVKStringItemFilter(const QString &leftHandSideRepresentedObject);
    ~TVKStringItemFilter() override;

    Operator stringOperator() const { return static_cast<Operator>(m_operator); }
    void setOperator(quint64 filterOperator) override;
    void setOperator(Operator filterOperator) { m_operator = static_cast<quint64>(filterOperator); }
    void setRightHandSide(const QVariant &rightHandSide) override;
    static bool isValidRightHandSide(const QVariant &rightHandSide);

    Predicate predicate(const QLMKeyResolver &resolver) const override;

    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    // Null when the left-hand side cannot be used even after repair; other damage is repaired
    // with a warning (operator 0, right-hand side nil).
    static std::shared_ptr<TVKStringItemFilter>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    // "name", "lastResolvedFileName", "lastResolvedFilePath", "lastResolvedFileExtension" or an
    // attribute; anything else is read as "name".
    static const LeftHandSideRule &leftHandSideRule();
};
