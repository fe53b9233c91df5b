/*
 * Backs filter tests with one map that serves both lookups, so a resolved key finds what its key
 * text finds; an absent key gives an invalid QVariant.
 */
#pragma once

#include "companion/QLMKeyedValues.h"

#include <QVariantMap>

#include <memory>

// An item for the filter tests: values by key text, looked up by name.
class FakeItem final : public QLMKeyedValues
{
public:
    explicit FakeItem(QVariantMap values = {}) : m_values(std::move(values)) { }

    QVariant valueForKey(const QString &key) const override { return m_values.value(key); }
    QVariant valueForResolvedKey(const QLMResolvedKey &key) const override
    {
        return m_values.value(key.key);
    }

private:
    QVariantMap m_values;
};

inline std::shared_ptr<FakeItem> fakeItem(const QString &key, const QVariant &value)
{
    // An invalid value means an item without the key, not a key holding nothing.
    if (!value.isValid()) {
        return std::make_shared<FakeItem>();
    }
    return std::make_shared<FakeItem>(QVariantMap{{key, value}});
}
