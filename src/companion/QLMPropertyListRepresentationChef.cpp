#include "companion/QLMPropertyListRepresentationChef.h"

#include "platform/Log.h"

#include <QByteArray>
#include <QDateTime>

#include <limits>
#include <optional>

namespace {

using Object = QLMPropertyListRepresentationChef::Object;

int objectMetaTypeId()
{
    static const int id = QMetaType::fromType<Object>().id();
    return id;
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
        const quint64 number = value.toULongLong();
        if (number <= quint64(std::numeric_limits<qint64>::max())) {
            return QVariant(qint64(number));
        }
        return value;
    }
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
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
        if (type == QMetaType::QVariantList) {
            if (!checkDepth(depth)) {
                return false;
            }
            QVariantList cooked;
            const QVariantList list = value.toList();
            cooked.reserve(list.size());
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
            if (!cookMap(value.toMap(), depth + 1, &cooked)) {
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

    QString problem;

private:
    bool checkDepth(int depth)
    {
        if (depth > QLMPropertyListRepresentationChef::MaximumCookingDepth) {
            problem = u"nested deeper than "
                + QString::number(QLMPropertyListRepresentationChef::MaximumCookingDepth)
                + u" levels (or cyclic)";
            return false;
        }
        return true;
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
        if (type == QMetaType::QVariantList) {
            if (!checkDepth(depth)) {
                return std::nullopt;
            }
            QVariantList result;
            const QVariantList list = value.toList();
            result.reserve(list.size());
            for (const QVariant &element : list) {
                if (std::optional<QVariant> uncooked = uncook(element, depth + 1)) {
                    result.append(std::move(*uncooked));
                }
            }
            return QVariant(result);
        }
        if (type == QMetaType::QVariantMap) {
            if (!checkDepth(depth)) {
                return std::nullopt;
            }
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
        if (depth <= QLMPropertyListRepresentationChef::MaximumDepth) {
            return true;
        }
        // One line per reading: a damaged file can hold very many too-deep branches.
        if (!m_depthWarned) {
            m_depthWarned = true;
            QLM_WARNING(u"Cooked property list nested deeper than "
                        + QString::number(QLMPropertyListRepresentationChef::MaximumDepth)
                        + u" levels. Dropping the deeper parts.");
        }
        return false;
    }

    std::optional<QVariantMap> uncookMap(const QVariantMap &map, int depth)
    {
        if (!checkDepth(depth)) {
            return std::nullopt;
        }
        QVariantMap result;
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (std::optional<QVariant> uncooked = uncook(it.value(), depth + 1)) {
                result.insert(it.key(), std::move(*uncooked));
            }
        }
        return result;
    }

    std::optional<QVariant> uncookDictionary(const QVariantMap &map, int depth)
    {
        using Chef = QLMPropertyListRepresentationChef;
        const QVariant className = map.value(Chef::kClassKey);
        const QVariant raw = map.value(Chef::kRawKey);
        if (map.size() == 2 && className.metaType().id() == QMetaType::QString
            && !className.toString().isEmpty() && raw.metaType().id() == QMetaType::QVariantMap) {
            return uncookObject(className.toString(), raw.toMap(), depth);
        }
        const QVariant dictionary = map.value(Chef::kDictionaryKey);
        if (map.size() == 1 && dictionary.metaType().id() == QMetaType::QVariantMap) {
            if (std::optional<QVariantMap> uncooked = uncookMap(dictionary.toMap(), depth + 1)) {
                return QVariant(*uncooked);
            }
            return std::nullopt;
        }
        QLM_WARNING(QStringLiteral(
            "Dictionary that is neither an object nor a plain dictionary in cooked property list. "
            "Dropping it."));
        return std::nullopt;
    }

    std::optional<QVariant> uncookObject(const QString &className, const QVariantMap &raw,
                                         int depth)
    {
        const auto factory = m_classes.constFind(className);
        if (factory == m_classes.cend() || !*factory) {
            QLM_WARNING(u"Unknown class name '" + className
                        + u"' in cooked property list. Dropping the object.");
            return std::nullopt;
        }
        const std::optional<QVariantMap> uncookedRaw = uncookMap(raw, depth + 1);
        if (!uncookedRaw) {
            return std::nullopt;
        }
        Object object = (*factory)(*uncookedRaw);
        if (!object) {
            QLM_WARNING(u"Unable to make an object of class '" + className
                        + u"' from its raw property list. Dropping the object.");
            return std::nullopt;
        }
        return QVariant::fromValue(std::move(object));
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
        QLM_ERROR(u"Unable to cook: " + cook.problem + u".");
        return QVariant();
    }
    return cooked;
}

QVariant QLMPropertyListRepresentationChef::objectFromCookedPropertyListRepresentation(
    const QVariant &cooked, const Classes &classes)
{
    Uncook uncook(classes);
    if (std::optional<QVariant> object = uncook.uncook(cooked, 0)) {
        return *object;
    }
    return QVariant();
}

QLMPropertyListRepresentationChef::Object
QLMPropertyListRepresentationChef::objectFromVariant(const QVariant &value)
{
    if (value.metaType().id() != objectMetaTypeId()) {
        return nullptr;
    }
    return value.value<Object>();
}

bool QLMPropertyListRepresentationChef::holdsObject(const QVariant &value)
{
    return value.metaType().id() == objectMetaTypeId();
}
