/*
 * Holds the stored value for its compound node and rejects each item without looking at it.
 */
#include "companion/TVKUnreadItemFilter.h"

TVKUnreadItemFilter::TVKUnreadItemFilter(QVariant storedValue)
    : m_storedValue(std::move(storedValue))
{
}

TVKUnreadItemFilter::~TVKUnreadItemFilter() = default;

TVKItemFilter::Predicate TVKUnreadItemFilter::predicate(const QLMKeyResolver &) const
{
    return [](const QLMKeyedValues &) { return false; };
}
