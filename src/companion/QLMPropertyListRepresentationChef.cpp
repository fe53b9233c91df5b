/*
 * Turns a tree of objects, lists and dictionaries into a plain property list and back. Cook
 * replaces an object by a two-key dictionary of class name and raw form, and a plain dictionary by
 * a one-key wrapper, so that reading can tell the two apart. Uncook recognises these shapes and
 * passes the raw form to the factory listed for the class. Writing is all or nothing: one value
 * that cannot be represented fails the whole tree. Reading is lenient: a dictionary it cannot
 * interpret becomes an UnreadValue, which Cook later writes back unchanged.
 */
#include "companion/QLMPropertyListRepresentationChef.h"

#include "platform/Log.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

using Object = QLMPropertyListRepresentationChef::Object;

// Custom types get their id at run time, so it cannot be a case label; callers compare with this
// cached id instead.
int objectMetaTypeId()
{
    static const int id = QMetaType::fromType<Object>().id();
    return id;
}

int unreadMetaTypeId()
{
    static const int id
        = QMetaType::fromType<QLMPropertyListRepresentationChef::UnreadValue>().id();
    return id;
}

QVariant unread(const QVariant &cooked)
{
    return QVariant::fromValue(QLMPropertyListRepresentationChef::UnreadValue{cooked});
}

bool isContainer(const QVariant &value)
{
    const int type = value.metaType().id();
    return type == QMetaType::QVariantList || type == QMetaType::QVariantMap;
}

// The levels of arrays and dictionaries of a plain property list, counted up to `limit` + 1.
int heightAtMost(const QVariant &value, int limit)
{
    if (!isContainer(value)) {
        return 0;
    }
    // At the limit a container counts as 1 without a look inside, which bounds the recursion.
    // Three nested lists with limit 1: the middle one returns 1 and the outer one 2, which is
    // limit + 1 and means too high.
    if (limit <= 0) {
        return 1;
    }
    const QVariantList children = value.metaType().id() == QMetaType::QVariantList
        ? value.toList()
        : value.toMap().values();
    int below = 0;
    for (const QVariant &child : children) {
        below = std::max(below, heightAtMost(child, limit - 1));
        if (below >= limit) {
            break;
        }
    }
    return below + 1;
}

// Property-list scalars in the forms the property-list codec writes: integers as qint64 (quint64
// above INT64_MAX), dates in UTC. Nothing for any other kind.
std::optional<QVariant> propertyListScalar(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QByteArray:
    case QMetaType::LongLong:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
        return QVariant(value.toLongLong());
    case QMetaType::ULongLong: {
        // 5 becomes a qint64, while 2^63 does not fit and stays a quint64.
        const quint64 number = value.toULongLong();
        if (number <= quint64(std::numeric_limits<qint64>::max())) {
            return QVariant(qint64(number));
        }
        return value;
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        // An invalid date has no written form, so it makes Cook fail and is dropped by Uncook.
        if (!date.isValid()) {
            return std::nullopt;
        }
        return QVariant(date.toUTC());
    }
    default:
        return std::nullopt;
    }
}

QString kindName(const QVariant &value)
{
    if (!value.isValid()) {
        return QStringLiteral("nil");
    }
    return QString::fromUtf8(value.metaType().name());
}

// --- Cooking --------------------------------------------------------------------------------

// Depths count from 0 for the top-level value: a container at depth MaximumDepth or below is one
// level too many.
class Cook
{
public:
    // False, with the reason in `problem`, when some value cannot be represented.
    bool cook(const QVariant &value, int depth, QVariant *out)
    {
        const int type = value.metaType().id();
        if (type == objectMetaTypeId()) {
            return cookObject(value.value<Object>(), depth, out);
        }
        if (type == unreadMetaTypeId()) {
            const QVariant &cooked
                = value.value<QLMPropertyListRepresentationChef::UnreadValue>().cooked;
            // The kept part returns to the tree with its own levels, so it may use only those left
            // from this depth on. A scalar has height 0 and fits even where the room is 0.
            const int room = QLMPropertyListRepresentationChef::MaximumDepth - depth;
            if (heightAtMost(cooked, room) > room) {
                return tooDeep();
            }
            *out = cooked;
            return true;
        }
        if (type == QMetaType::QVariantList) {
            if (!checkDepth(depth)) {
                return false;
            }
            QVariantList cooked;
            const QVariantList list = value.toList();
            cooked.reserve(list.size());
            // nil is no property-list scalar, so a nil element fails the whole list; skipping it
            // would shift the elements after it.
            for (const QVariant &element : list) {
                QVariant cookedElement;
                if (!cook(element, depth + 1, &cookedElement)) {
                    return false;
                }
                cooked.append(cookedElement);
            }
            *out = cooked;
            return true;
        }
        if (type == QMetaType::QVariantMap) {
            QVariantMap cooked;
            // The wrapper takes one level and the map inside it another: a dictionary at depth 0
            // has its contents map at depth 1 and its values at depth 2. Uncook counts the same
            // way, so a tree that could be written is not too deep to read.
            if (!checkDepth(depth) || !cookMap(value.toMap(), depth + 1, &cooked)) {
                return false;
            }
            *out = QVariantMap{{QLMPropertyListRepresentationChef::kDictionaryKey, cooked}};
            return true;
        }
        if (const std::optional<QVariant> scalar = propertyListScalar(value)) {
            *out = *scalar;
            return true;
        }
        problem = u"a value of kind " + kindName(value) + u" is not a property-list value";
        return false;
    }

    // Holds the reason for the first failure, since a false ends the walk at once.
    QString problem;

private:
    bool tooDeep()
    {
        // If an object's raw form leads back to the object, only this limit ends the recursion.
        problem = u"nested deeper than "
            + QString::number(QLMPropertyListRepresentationChef::MaximumDepth)
            + u" levels (or cyclic)";
        return false;
    }

    bool checkDepth(int depth)
    {
        return depth < QLMPropertyListRepresentationChef::MaximumDepth || tooDeep();
    }

    bool cookMap(const QVariantMap &map, int depth, QVariantMap *out)
    {
        if (!checkDepth(depth)) {
            return false;
        }
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            // nil under a key means the key is absent, as raw forms leave out keys without value.
            if (!it.value().isValid()) {
                continue;
            }
            QVariant cooked;
            if (!cook(it.value(), depth + 1, &cooked)) {
                return false;
            }
            out->insert(it.key(), cooked);
        }
        return true;
    }

    bool cookObject(const Object &object, int depth, QVariant *out)
    {
        if (!object) {
            problem = QStringLiteral("a null object");
            return false;
        }
        if (!checkDepth(depth)) {
            return false;
        }
        const QString className = object->cookedClassName();
        // uncookDictionary() does not accept an empty class name as an object, so one written here
        // could not be read back as one.
        if (className.isEmpty()) {
            problem = QStringLiteral("an object without class name");
            return false;
        }
        QVariantMap cookedRaw;
        if (!cookMap(object->rawPropertyListRepresentation(), depth + 1, &cookedRaw)) {
            return false;
        }
        *out = QVariantMap{{QLMPropertyListRepresentationChef::kClassKey, className},
                           {QLMPropertyListRepresentationChef::kRawKey, cookedRaw}};
        return true;
    }
};

// --- Uncooking ------------------------------------------------------------------------------

class Uncook
{
public:
    explicit Uncook(const QLMPropertyListRepresentationChef::Classes &classes) : m_classes(classes)
    {
    }

    // Nothing, after a warning, for a value that is dropped.
    std::optional<QVariant> uncook(const QVariant &value, int depth)
    {
        const int type = value.metaType().id();
        // Only containers are checked, since a scalar at the limit adds no level. The whole branch
        // is kept as unread, not cut off.
        if (isContainer(value) && !checkDepth(depth)) {
            return unread(value);
        }
        if (type == QMetaType::QVariantList) {
            QVariantList result;
            const QVariantList list = value.toList();
            result.reserve(list.size());
            for (const QVariant &element : list) {
                // A dropped element leaves no gap: those after it move one place forward.
                if (std::optional<QVariant> uncooked = uncook(element, depth + 1)) {
                    result.append(std::move(*uncooked));
                }
            }
            return QVariant(result);
        }
        if (type == QMetaType::QVariantMap) {
            return uncookDictionary(value.toMap(), depth);
        }
        if (std::optional<QVariant> scalar = propertyListScalar(value)) {
            return scalar;
        }
        QLM_WARNING(u"Value of kind " + kindName(value)
                    + u" in cooked property list. Dropping it.");
        return std::nullopt;
    }

private:
    bool checkDepth(int depth)
    {
        if (depth < QLMPropertyListRepresentationChef::MaximumDepth) {
            return true;
        }
        // One line per reading: a damaged file can hold very many too-deep branches.
        if (!m_depthWarned) {
            m_depthWarned = true;
            QLM_WARNING(u"Cooked property list nested deeper than "
                        + QString::number(QLMPropertyListRepresentationChef::MaximumDepth)
                        + u" levels. Keeping the deeper parts as they stand.");
        }
        return false;
    }

    // Nothing when the map lies too deep.
    std::optional<QVariantMap> uncookMap(const QVariantMap &map, int depth)
    {
        if (!checkDepth(depth)) {
            return std::nullopt;
        }
        QVariantMap result;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (std::optional<QVariant> uncooked = uncook(it.value(), depth + 1)) {
                result.insert(it.key(), *uncooked);
            }
        }
        return result;
    }

    QVariant uncookDictionary(const QVariantMap &map, int depth)
    {
        using Chef = QLMPropertyListRepresentationChef;
        const QVariant className = map.value(Chef::kClassKey);
        const QVariant raw = map.value(Chef::kRawKey);
        // The size must match exactly: a map with both keys and a third would lose the third if
        // read as an object, so it is kept whole instead.
        if (map.size() == 2 && className.metaType().id() == QMetaType::QString
            && !className.toString().isEmpty() && raw.metaType().id() == QMetaType::QVariantMap) {
            return uncookObject(className.toString(), map, depth);
        }
        const QVariant dictionary = map.value(Chef::kDictionaryKey);
        if (map.size() == 1 && dictionary.metaType().id() == QMetaType::QVariantMap) {
            if (std::optional<QVariantMap> uncooked = uncookMap(dictionary.toMap(), depth + 1)) {
                return QVariant(*uncooked);
            }
            // uncookMap() returns nothing only because of depth. The wrapper is kept along with
            // its contents, so cooking it again gives the same form.
            return unread(map);
        }
        QLM_WARNING(QStringLiteral(
            "Dictionary that is neither an object nor a plain dictionary in cooked property list. "
            "Keeping it as it stands."));
        return unread(map);
    }

    QVariant uncookObject(const QString &className, const QVariantMap &cooked, int depth)
    {
        const auto factory = m_classes.constFind(className);
        // A class listed with a null factory is treated like an unknown one, since there is
        // nothing to call.
        if (factory == m_classes.cend() || !*factory) {
            QLM_WARNING(u"Unknown class name '" + className
                        + u"' in cooked property list. Keeping the object as it stands.");
            return unread(cooked);
        }
        // Nested values are uncooked first, so the factory receives finished objects, not their
        // cooked dictionaries, though unread parts may be among them.
        const std::optional<QVariantMap> uncookedRaw = uncookMap(
            cooked.value(QLMPropertyListRepresentationChef::kRawKey).toMap(), depth + 1);
        if (!uncookedRaw) {
            return unread(cooked);
        }
        Object object = (*factory)(*uncookedRaw);
        if (!object) {
            QLM_WARNING(u"Unable to make an object of class '" + className
                        + u"' from its raw property list. Keeping the object as it stands.");
            // Wraps the cooked dictionary, not the raw form made from it, so that the class name
            // survives the next cooking.
            return unread(cooked);
        }
        return QVariant::fromValue(object);
    }

    const QLMPropertyListRepresentationChef::Classes &m_classes;
    bool m_depthWarned = false;
};

} // namespace

QVariant QLMPropertyListRepresentationChef::cookedPropertyListRepresentationFromObject(
    const QVariant &object)
{
    Cook cook;
    QVariant cooked;
    if (!cook.cook(object, 0, &cooked)) {
        // nil at the top also ends here, so it gives an invalid QVariant and an error in the log.
        QLM_ERROR(u"Unable to cook: " + cook.problem + u".");
        return QVariant();
    }
    return cooked;
}

int QLMPropertyListRepresentationChef::cookedHeight(const QVariant &object)
{
    Cook cook;
    QVariant cooked;
    // Any failure counts as too high, not just depth, and nothing is logged. On success wrappers
    // count too: a plain dictionary of scalars has height 2.
    if (!cook.cook(object, 0, &cooked)) {
        return MaximumDepth + 1;
    }
    return heightAtMost(cooked, MaximumDepth);
}

bool QLMPropertyListRepresentationChef::holdsUnreadValue(const QVariant &value)
{
    return value.metaType().id() == unreadMetaTypeId();
}

// Nothing is checked here: Cook later tests the height of the wrapped value, but not the kinds of
// values in it.
QVariant QLMPropertyListRepresentationChef::variantFromUnreadValue(const QVariant &cooked)
{
    return unread(cooked);
}

QVariant QLMPropertyListRepresentationChef::objectFromCookedPropertyListRepresentation(
    const QVariant &cooked, const Classes &classes)
{
    Uncook uncook(classes);
    // Nothing comes back only when the top value is neither a container nor a property-list
    // scalar. A container that cannot be interpreted arrives as an UnreadValue, which
    // holdsUnreadValue() detects.
    if (std::optional<QVariant> object = uncook.uncook(cooked, 0)) {
        return *object;
    }
    return QVariant();
}

QLMPropertyListRepresentationChef::Object
QLMPropertyListRepresentationChef::objectFromVariant(const QVariant &value)
{
    // A null result can mean another type or a variant that holds a null Object; holdsObject()
    // tells them apart.
    if (value.metaType().id() != objectMetaTypeId()) {
        return nullptr;
    }
    return value.value<Object>();
}

bool QLMPropertyListRepresentationChef::holdsObject(const QVariant &value)
{
    return value.metaType().id() == objectMetaTypeId();
}
