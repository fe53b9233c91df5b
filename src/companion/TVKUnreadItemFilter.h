#pragma once

#include "companion/TVKItemFilter.h"

#include <QVariant>

// A condition of a filter tree that this program cannot read: another writer's, a later
// version's, or one its own class refused. It stands in its compound node in place of the
// condition, so that the node writes it back as it was read (TVKCompoundItemFilter puts
// storedValue() into its raw form where the condition stood) and so that it never widens what
// the tree selects: it matches no item, and a compound node that holds one at any depth matches
// no item either, whatever its mode (see holdsUnreadCondition).
//
// It has no raw form of its own and no class name: only its compound node writes it.
class TVKUnreadItemFilter final : public TVKItemFilter
{
public:
    // `storedValue`: the element of the node's subfilters as the chef gave it back (an unread
    // value, an object of another class, a plain value).
    explicit TVKUnreadItemFilter(QVariant storedValue);
    ~TVKUnreadItemFilter() override;

    const QVariant &storedValue() const { return m_storedValue; }

    Predicate predicate(const QLMKeyResolver &resolver) const override;
    QSet<QString> recursivelyAggregatedAssociatedUuidStrings() const override { return {}; }
    bool holdsUnreadCondition() const override { return true; }

    QVariantMap rawPropertyListRepresentation() const override { return {}; }
    QString cookedClassName() const override { return {}; }

private:
    QVariant m_storedValue;
};
