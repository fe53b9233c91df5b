#pragma once

#include "companion/TVKAbstractComparisonItemFilter.h"
#include "companion/TVKItemFilterConstants.h"

#include <QDate>
#include <QDateTime>

#include <memory>

// What the two date filters share: they compare calendar days (TVKItemFilterConstants::
// OrderedOperator, "less than" meaning an earlier day), and their right-hand side names a day as
// its pure GMT date, 00:00:00 UTC of that day (TVKPureGMTDateItemFilter::pureGmtDateFromDay). They
// differ in how they take the day of an item's value: an ordinary date is a moment, whose day is
// the one it falls on in local time; a pure GMT date is itself the 00:00 UTC of a day.
//
// A filter without right-hand side, or an item without a date, matches "is not equal to" only.
// Right-hand side: nil or a date (kept in UTC). Raw form: the base's, "operator",
// "rightHandSide".
class TVKAbstractDateItemFilter : public TVKAbstractComparisonItemFilter
{
public:
    using Operator = TVKItemFilterConstants::OrderedOperator;

    ~TVKAbstractDateItemFilter() override;

    Operator orderedOperator() const { return static_cast<Operator>(m_operator); }
    void setOperator(quint64 filterOperator) override;
    void setOperator(Operator filterOperator) { m_operator = static_cast<quint64>(filterOperator); }
    void setRightHandSide(const QVariant &rightHandSide) override;
    static bool isValidRightHandSide(const QVariant &rightHandSide);

    // The day that `rightHandSide` names; an invalid QDate for nil.
    QDate rightHandSideDay() const;

    Predicate predicate(const QLMKeyResolver &resolver) const override;
    QVariantMap rawPropertyListRepresentation() const override;

protected:
    using DayOfValue = QDate (*)(const QDateTime &utcValue);

    TVKAbstractDateItemFilter(const QString &leftHandSideRepresentedObject, DayOfValue dayOfValue);

    // Sets operator and right-hand side from a raw form, repairing with warnings.
    void readRawPropertyListRepresentation(const QVariantMap &raw);

private:
    DayOfValue m_dayOfValue;
};
