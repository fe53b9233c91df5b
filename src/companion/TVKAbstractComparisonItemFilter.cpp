/*
 * Holds what comparison filters share: a left-hand key fixed at construction, and an operator
 * number and right-hand side that change through setters. Static helpers check the values of a raw
 * form, log what they cannot use, and then substitute a fallback or refuse the filter. For a run,
 * the key is resolved through the caller's resolver. The setters here store whatever they are
 * given, so a subclass that limits its operators goes through setOperatorIfInTable.
 */
#include "companion/TVKAbstractComparisonItemFilter.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"

TVKAbstractComparisonItemFilter::TVKAbstractComparisonItemFilter(
    const QString &leftHandSideRepresentedObject)
    : m_leftHandSideRepresentedObject(leftHandSideRepresentedObject)
{
}

TVKAbstractComparisonItemFilter::~TVKAbstractComparisonItemFilter() = default;

void TVKAbstractComparisonItemFilter::setOperator(quint64 filterOperator)
{
    m_operator = filterOperator;
}

void TVKAbstractComparisonItemFilter::setRightHandSide(const QVariant &rightHandSide)
{
    m_rightHandSide = rightHandSide;
}

QSet<QString> TVKAbstractComparisonItemFilter::associatedUuidStrings() const
{
    if (QLMUuid::isUuidString(m_leftHandSideRepresentedObject)) {
        return {m_leftHandSideRepresentedObject};
    }
    return {};
}

// A leaf has no subfilters, so its own set is the whole aggregate; the virtual call picks up a
// subclass's override.
QSet<QString> TVKAbstractComparisonItemFilter::recursivelyAggregatedAssociatedUuidStrings() const
{
    return associatedUuidStrings();
}

QVariantMap TVKAbstractComparisonItemFilter::rawPropertyListRepresentation() const
{
    return {{kLeftHandSideKey, m_leftHandSideRepresentedObject}};
}

std::optional<QString>
TVKAbstractComparisonItemFilter::leftHandSideFromRawPropertyListRepresentation(
    const QVariantMap &raw, const LeftHandSideRule &rule)
{
    const QVariant value = raw.value(kLeftHandSideKey);
    QString problem;
    // A missing key yields an invalid QVariant, so it takes this path too. The type is tested
    // first because toString() would turn a number such as 5 into the string "5".
    if (value.metaType().id() != QMetaType::QString) {
        problem = QStringLiteral("Invalid left hand side (not a string).");
    } else {
        const QString key = value.toString();
        // With builtInKeys holding just "name" and attributeKeys false, "name" passes, while a
        // well-formed UUID string goes on to the fallback.
        if (rule.builtInKeys.contains(key) || (rule.attributeKeys && QLMUuid::isUuidString(key))) {
            return key;
        }
        problem = u"Invalid left hand side '" + key + u"'.";
    }
    // An empty fallbackKey means that the class has no fallback.
    if (rule.fallbackKey.isEmpty()) {
        QLM_WARNING(problem + u" Refusing the filter.");
        return std::nullopt;
    }
    QLM_WARNING(problem + u" Using '" + rule.fallbackKey + u"'.");
    return rule.fallbackKey;
}

QLMResolvedKey
TVKAbstractComparisonItemFilter::resolvedLeftHandSide(const QLMKeyResolver &resolver) const
{
    QLMResolvedKey key = resolver.resolveKey(m_leftHandSideRepresentedObject);
    // An unknown key is logged but still returned, so the caller can build its predicate.
    if (key.kind == QLMResolvedKey::Kind::Unknown) {
        QLM_WARNING(u"Unknown left hand side '" + m_leftHandSideRepresentedObject
                    + u"'. No item has a value for it.");
    }
    return key;
}

void TVKAbstractComparisonItemFilter::setOperatorIfInTable(quint64 filterOperator,
                                                           quint64 operatorCount,
                                                           const QString &currentName)
{
    // Operators count from 0: with a count of 6, 5 is the last one taken and 6 leaves m_operator
    // as it was.
    if (filterOperator >= operatorCount) {
        warnInvalidNumber(QStringLiteral("operator"), filterOperator, currentName);
        return;
    }
    m_operator = filterOperator;
}

void TVKAbstractComparisonItemFilter::warnInvalidName(const QString &what,
                                                      const QString &invalidName,
                                                      const QString &fallbackName)
{
    // A null name stands for a value that was no string; an empty but non-null name is reported as
    // a bad string instead.
    if (invalidName.isNull()) {
        QLM_WARNING(u"Invalid " + what + u" (not a string). Defaulting to '" + fallbackName
                    + u"'.");
    } else {
        QLM_WARNING(u"Invalid " + what + u" string '" + invalidName + u"'. Defaulting to '"
                    + fallbackName + u"'.");
    }
}

void TVKAbstractComparisonItemFilter::warnInvalidNumber(const QString &what, quint64 number,
                                                        const QString &currentName)
{
    QLM_WARNING(u"Invalid " + what + u" " + QString::number(number) + u". Keeping '" + currentName
                + u"'.");
}

void TVKAbstractComparisonItemFilter::warnInvalidRightHandSide(const QString &expected)
{
    QLM_WARNING(u"Invalid right hand side. Neither nil nor " + expected + u". Defaulting to nil.");
}
