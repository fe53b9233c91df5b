#pragma once

#include <QString>
#include <QVariant>

// What the item filters read of an item. The filters sit below the item store, so they know an
// item only through this interface; TVKItem (storage) implements it.
//
// A key is either the name of a built-in value ("name", "dateAdded", ... see TVKItemKeys) or an
// attribute's UUID string. Looking a key up by its text means parsing it as a UUID first; a smart
// list filters 100,000 items and a sort compares a million pairs, so callers that read one key of
// many items resolve it once (QLMKeyResolver::resolveKey) and read with the resolved form.

// A key in the form its resolver understands. For a built-in key `property` is the resolver's own
// number of it (-1 when the resolver does not number properties); for an attribute key
// `attribute`, when set, points at a copy of the key text that lives for the rest of the run and
// that the implementer may compare by address, and `attributeNumber` is the implementer's own
// number of it. `key` always holds the text as given.
struct QLMResolvedKey
{
    enum class Kind : quint8 {
        Unknown, // neither a UUID string nor a built-in key that the resolver knows
        Property,
        Attribute,
    };

    Kind kind = Kind::Unknown;
    qint32 property = -1;
    const QString *attribute = nullptr;
    quint32 attributeNumber = 0;
    QString key;
};

class QLMKeyedValues
{
public:
    virtual ~QLMKeyedValues();

    // The value for `key`: an attribute's value for a UUID string (nothing when the item has
    // none), the built-in value of that name otherwise; an invalid QVariant for nil and for a key
    // the item does not know.
    virtual QVariant valueForKey(const QString &key) const = 0;

    // The same as valueForKey(key.key), without parsing the key again. An implementer must also
    // take keys made by QLMKeyResolver::byName() (property -1, attribute null).
    virtual QVariant valueForResolvedKey(const QLMResolvedKey &key) const = 0;
};

// Turns key text into a QLMResolvedKey once per run of a filter or sort.
class QLMKeyResolver
{
public:
    virtual ~QLMKeyResolver();
    virtual QLMResolvedKey resolveKey(const QString &key) const = 0;

    // A resolver that knows no implementer: UUID strings are attribute keys, any other text a
    // property key without a number, so values are then looked up by name.
    static const QLMKeyResolver &byName();

    // The resolver of item type T: T::keyResolver() when T declares one, byName() otherwise.
    template<typename T>
    static const QLMKeyResolver &forType()
    {
        if constexpr (requires { T::keyResolver(); }) {
            return T::keyResolver();
        } else {
            return byName();
        }
    }
};
