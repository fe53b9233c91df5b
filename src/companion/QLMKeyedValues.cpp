/*
 * Supplies the fallback resolver, which makes a key an attribute if QLMUuid takes its text for a
 * UUID string, else a property.
 */
#include "companion/QLMKeyedValues.h"

#include "companion/QLMUuid.h"

QLMKeyedValues::~QLMKeyedValues() = default;

QLMKeyResolver::~QLMKeyResolver() = default;

namespace {

class ByNameKeyResolver final : public QLMKeyResolver
{
public:
    QLMResolvedKey resolveKey(const QString &key) const override
    {
        // Number and attribute pointer keep their defaults, so readers must go by the key text.
        QLMResolvedKey resolved;
        resolved.kind = QLMUuid::isUuidString(key) ? QLMResolvedKey::Kind::Attribute
                                                   : QLMResolvedKey::Kind::Property;
        resolved.key = key;
        return resolved;
    }
};

} // namespace

const QLMKeyResolver &QLMKeyResolver::byName()
{
    static const ByNameKeyResolver resolver;
    return resolver;
}
