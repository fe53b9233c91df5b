#pragma once

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKItemFilterConstants.h"

#include <memory>

// Compares the size of an item's file with an amount in a unit: bytes, KB, MB or GB, decimal
// (1 KB = 1000 bytes, TVKItemFilterConstants::SizeUnit). The comparison is made in bytes, exactly
// for whole amounts: "is greater than 1.5 MB" matches a file of 1,500,001 bytes. An item whose
// size was never recorded, or a filter without amount, matches "is not equal to" only.
//
// Left-hand side: "lastResolvedFileSize" (anything else is read as it). Right-hand side: nil or
// a number that is not negative. Raw form: the base's, "operator", "rightHandSide", "sizeUnit"
// (stored name).
class TVKFileSizeItemFilter : public TVKAbstractComparisonItemFilter
{
public:
    using Operator = TVKItemFilterConstants::OrderedOperator;
    using SizeUnit = TVKItemFilterConstants::SizeUnit;

    // Operator 0 ("is equal to"), no right-hand side, unit 0 (bytes).
    explicit TVKFileSizeItemFilter(const QString &leftHandSideRepresentedObject);
    ~TVKFileSizeItemFilter() override;

    Operator orderedOperator() const { return static_cast<Operator>(m_operator); }
    void setOperator(quint64 filterOperator) override;
    void setOperator(Operator filterOperator) { m_operator = static_cast<quint64>(filterOperator); }
    void setRightHandSide(const QVariant &rightHandSide) override;
    static bool isValidRightHandSide(const QVariant &rightHandSide);

    quint64 sizeUnit() const { return static_cast<quint64>(m_sizeUnit); }
    // A number outside the table is refused with a warning and leaves the unit as it was.
    void setSizeUnit(quint64 sizeUnit);
    void setSizeUnit(SizeUnit sizeUnit) { m_sizeUnit = sizeUnit; }

    Predicate predicate(const QLMKeyResolver &resolver) const override;

    QVariantMap rawPropertyListRepresentation() const override;
    QString cookedClassName() const override;
    static QString classNameInCookedPropertyListRepresentation();
    // Never null: every damage is repaired with a warning.
    static std::shared_ptr<TVKFileSizeItemFilter>
    initWithRawPropertyListRepresentation(const QVariantMap &raw);

    static const LeftHandSideRule &leftHandSideRule();

    static inline const QString kSizeUnitKey = QStringLiteral("sizeUnit");

private:
    SizeUnit m_sizeUnit = SizeUnit::Bytes;
};
