#pragma once

#include "companion/TVKItemFilter.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The base of the comparison filters at the leaves of a filter tree: an item key on the left
// (leftHandSideRepresentedObject: a built-in key such as "name", or an attribute's UUID string),
// an operator and a right-hand side.
//
// This base keeps the operator and the right-hand side and sets them without checks; each
// subclass of this framework overrides the setters to refuse, with a warning, a number that is
// not in its table (TVKItemFilterConstants) or a right-hand side of the wrong kind, so that a
// filter in memory is always one that the editor and the property-list writer can take.
//
// Raw form of the base: "leftHandSideRepresentedObject" (string). Subclasses add "operator"
// (stored name), "rightHandSide" (left out when nil) and what else they hold.
class TVKAbstractComparisonItemFilter : public TVKItemFilter
{
public:
    explicit TVKAbstractComparisonItemFilter(const QString &leftHandSideRepresentedObject);
    TVKAbstractComparisonItemFilter() = delete;
    ~TVKAbstractComparisonItemFilter() override;

    const QString &leftHandSideRepresentedObject() const { return m_leftHandSideRepresentedObject; }

    quint64 filterOperator() const { return m_operator; }
    virtual void setOperator(quint64 filterOperator);

    // nil is an invalid QVariant.
    const QVariant &rightHandSide() const { return m_rightHandSide; }
    virtual void setRightHandSide(const QVariant &rightHandSide);

    // The left-hand side when it is a UUID string (an attribute), else nothing.
    virtual QSet<QString> associatedUuidStrings() const;
    QSet<QString> recursivelyAggregatedAssociatedUuidStrings() const override;

    QVariantMap rawPropertyListRepresentation() const override;

    static inline const QString kLeftHandSideKey = QStringLiteral("leftHandSideRepresentedObject");
    static inline const QString kOperatorKey = QStringLiteral("operator");
    static inline const QString kRightHandSideKey = QStringLiteral("rightHandSide");

protected:
    // Which left-hand sides a subclass reads from a raw form: some built-in keys, attribute UUID
    // strings or both. A key outside them is replaced by `fallbackKey` with a warning; a class
    // without fallback refuses the raw form.
    struct LeftHandSideRule
    {
        QStringList builtInKeys;
        bool attributeKeys = false;
        QString fallbackKey;
    };

    // The left-hand side of `raw` under `rule`; nothing (after a warning) when refused.
    static std::optional<QString>
    leftHandSideFromRawPropertyListRepresentation(const QVariantMap &raw,
                                                  const LeftHandSideRule &rule);

    // The left-hand key resolved for a run, with a warning when the resolver does not know it
    // (no item then has a value for it).
    QLMResolvedKey resolvedLeftHandSide(const QLMKeyResolver &resolver) const;

    // For the subclasses' readers: the number named by the string under `key` in `raw`, or
    // `fallback` with a warning that calls it `what` ("operator", "size unit").
    template<typename Enum, typename Parse, typename Name>
    static Enum namedNumberFromRawPropertyListRepresentation(const QVariantMap &raw,
                                                             const QString &key,
                                                             const QString &what, Parse parse,
                                                             Name name, Enum fallback)
    {
        const QVariant value = raw.value(key);
        if (value.metaType().id() == QMetaType::QString) {
            if (const std::optional<Enum> parsed = parse(value.toString())) {
                return *parsed;
            }
            warnInvalidName(what, value.toString(), name(fallback));
        } else {
            warnInvalidName(what, QString(), name(fallback));
        }
        return fallback;
    }

    // For the subclasses' operator setters: takes `filterOperator` when it is in the subclass's
    // table of `operatorCount` operators; otherwise keeps the current operator, which the warning
    // calls `currentName`.
    void setOperatorIfInTable(quint64 filterOperator, quint64 operatorCount,
                              const QString &currentName);

    static void warnInvalidName(const QString &what, const QString &invalidName,
                                const QString &fallbackName);
    static void warnInvalidNumber(const QString &what, quint64 number, const QString &currentName);
    static void warnInvalidRightHandSide(const QString &expected);

    quint64 m_operator = 0;
    QVariant m_rightHandSide;

private:
    QString m_leftHandSideRepresentedObject;
};
