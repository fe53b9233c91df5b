/*
 * Decodes a keyed archive of mixed objects into QVariant values, starting from its root.
 * unarchivedRootObject() checks the outer shape and hands "$objects" to an ObjectDecoder, which
 * follows UIDs recursively: referenced() resolves a UID, decodeObject() returns plain values as
 * they are, and decodeKeyed() turns class instances into lists, strings, data, dates or
 * ArchivedObject values. An object is decoded at most once and its result reused. An empty
 * optional means failure and ends the whole decoding, while an invalid QVariant inside one stands
 * for the archive's null.
 */
#include "platform/KeyedArchiveObjects.h"

#include "platform/PropertyList.h"

#include <QDateTime>
#include <QVariantList>

#include <vector>

namespace platform::KeyedArchive {

namespace {

const QString kUidKey = QStringLiteral("CF$UID");
const QString kClassKey = QStringLiteral("$class");
// Seconds from 1970 to the archives' reference date, 2001-01-01 00:00:00 GMT.
constexpr qint64 kReferenceDateOffset = 978307200;

bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
}

bool isScalar(const QVariant &value)
{
    return isInteger(value) || value.typeId() == QMetaType::Double
        || value.typeId() == QMetaType::Bool;
}

// The UID in `value` ({"CF$UID": n}), or nothing.
std::optional<quint64> uidOf(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap map = value.toMap();
    // A dictionary with further keys beside the UID is not a reference. A negative number wraps to
    // a huge one in the conversion, which the callers' range checks then refuse.
    if (map.size() != 1 || !map.contains(kUidKey) || !isInteger(map.value(kUidKey))) {
        return std::nullopt;
    }
    return map.value(kUidKey).toULongLong();
}

bool hasExactlyKeys(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    // Equal sizes plus the presence of each key leave no room for extra ones, provided that keys
    // holds no duplicates.
    if (map.size() != qsizetype(keys.size())) {
        return false;
    }
    for (const char *key : keys) {
        if (!map.contains(QLatin1String(key))) {
            return false;
        }
    }
    return true;
}

// Holds the state of one decoding run. The object list and the class names are kept by reference,
// so both must outlive the decoder. A failure leaves the objects on its path marked InProgress, so
// a decoder that has failed is not to be used again.
class ObjectDecoder
{
public:
    ObjectDecoder(const QVariantList &objects, const QSet<QString> &classNames)
        : m_objects(objects)
        , m_classNames(classNames)
        , m_state(size_t(objects.size()), State::NotStarted)
        , m_decoded(size_t(objects.size()))
    {
    }

    // The value that `reference` (a UID) leads to; `where` says who refers to it.
    std::optional<QVariant> referenced(const QVariant &reference, const QString &where, int depth);

    const QString &failure() const { return m_failure; }

private:
    enum class State : char { NotStarted, InProgress, Done };

    std::optional<QVariant> decodeObject(quint64 index, int depth);
    std::optional<QVariant> decodeKeyed(quint64 index, const QVariantMap &map, int depth);
    std::optional<QString> className(const QVariant &classReference, const QString &where);
    // A keyed value: a UID or an inline integer, real or boolean.
    std::optional<QVariant> keyedValue(const QVariant &value, const QString &where, int depth);

    std::nullopt_t fail(const QString &where, const QString &expected)
    {
        // The first failure is kept because it lies nearest the cause: a caller further up may
        // report a vaguer one while the recursion unwinds, as the NS.string case does.
        if (m_failure.isEmpty()) {
            m_failure = where + u": " + expected;
        }
        return std::nullopt;
    }

    const QVariantList &m_objects;
    const QSet<QString> &m_classNames;
    std::vector<State> m_state;
    std::vector<QVariant> m_decoded;
    QString m_failure;
};

QString at(quint64 index)
{
    return QStringLiteral("$objects[%1]").arg(index);
}

std::optional<QVariant> ObjectDecoder::referenced(const QVariant &reference, const QString &where,
                                                  int depth)
{
    const std::optional<quint64> index = uidOf(reference);
    if (!index) {
        return fail(where, QStringLiteral("expected a reference (UID)"));
    }
    // UID 0 is "$null" and succeeds with an invalid QVariant, so callers that need a real value
    // must check its type.
    if (*index == 0) {
        return QVariant();
    }
    if (*index >= quint64(m_objects.size())) {
        return fail(where,
                    QStringLiteral("reference %1 lies past the %2 objects")
                        .arg(*index)
                        .arg(m_objects.size()));
    }
    // Marking an object before descending is what finds cycles: if object 3 holds object 5 and 5
    // refers to 3, the second visit meets 3 still InProgress. An object that two others share is
    // Done at its second visit and comes from m_decoded.
    switch (m_state[*index]) {
    case State::Done:
        return m_decoded[*index];
    case State::InProgress:
        return fail(where,
                    QStringLiteral("reference %1 leads back to an object being decoded (a cycle)")
                        .arg(*index));
    case State::NotStarted:
        break;
    }
    // Bounds the recursion and so the stack. Finished objects were returned above, so the limit
    // applies to the path on which an object is first reached.
    if (depth >= MaximumObjectDepth) {
        return fail(where, QStringLiteral("objects nest deeper than %1").arg(MaximumObjectDepth));
    }
    m_state[*index] = State::InProgress;
    std::optional<QVariant> value = decodeObject(*index, depth + 1);
    if (!value) {
        return std::nullopt;
    }
    m_state[*index] = State::Done;
    m_decoded[*index] = *value;
    return value;
}

std::optional<QVariant> ObjectDecoder::decodeObject(quint64 index, int depth)
{
    const QVariant &object = m_objects.at(qsizetype(index));
    switch (object.typeId()) {
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
    case QMetaType::QByteArray:
    case QMetaType::QDateTime:
        return object;
    case QMetaType::QVariantMap: {
        const QVariantMap map = object.toMap();
        // A UID stored directly in "$objects" and a class description reached through an ordinary
        // reference both lack "$class" and are refused here.
        if (!map.contains(kClassKey)) {
            return fail(at(index), QStringLiteral("expected a value or an object with \"$class\""));
        }
        return decodeKeyed(index, map, depth);
    }
    default:
        return fail(at(index), QStringLiteral("expected a value or an object, found an array"));
    }
}

std::optional<QString> ObjectDecoder::className(const QVariant &classReference,
                                                const QString &where)
{
    // The description is read straight from the list and not through referenced(), which would
    // refuse it for having no "$class".
    const std::optional<quint64> index = uidOf(classReference);
    if (!index || *index == 0 || *index >= quint64(m_objects.size())) {
        fail(where, QStringLiteral("expected \"$class\" to refer to a class description"));
        return std::nullopt;
    }
    const QVariant description = m_objects.at(qsizetype(*index));
    const QVariantMap map = description.toMap();
    if (description.typeId() != QMetaType::QVariantMap
        || !hasExactlyKeys(map, {"$classname", "$classes"})
        || map.value(QStringLiteral("$classname")).typeId() != QMetaType::QString
        || map.value(QStringLiteral("$classes")).typeId() != QMetaType::QVariantList) {
        fail(at(*index),
             QStringLiteral("expected a class description of exactly \"$classname\" "
                            "and \"$classes\""));
        return std::nullopt;
    }
    const QString name = map.value(QStringLiteral("$classname")).toString();
    const QVariantList chain = map.value(QStringLiteral("$classes")).toList();
    // The list must begin with the class's own name; of the names behind it, the loop below checks
    // just that they are strings.
    if (chain.isEmpty() || chain.constFirst() != QVariant(name)) {
        fail(at(*index), QStringLiteral("expected \"$classes\" to start with \"%1\"").arg(name));
        return std::nullopt;
    }
    for (const QVariant &entry : chain) {
        if (entry.typeId() != QMetaType::QString) {
            fail(at(*index), QStringLiteral("expected \"$classes\" to hold class names"));
            return std::nullopt;
        }
    }
    return name;
}

std::optional<QVariant> ObjectDecoder::keyedValue(const QVariant &value, const QString &where,
                                                  int depth)
{
    // Numbers and booleans may stand inline. A string, data or array written inline is no
    // reference, so referenced() refuses it.
    if (isScalar(value)) {
        return value;
    }
    return referenced(value, where, depth);
}

std::optional<QVariant> ObjectDecoder::decodeKeyed(quint64 index, const QVariantMap &map, int depth)
{
    const std::optional<QString> name = className(map.value(kClassKey), at(index));
    if (!name) {
        return std::nullopt;
    }
    const QString where = at(index) + u" (\"" + *name + u"\")";
    const auto only = [&](const char *key) -> std::optional<QVariant> {
        if (!hasExactlyKeys(map, {"$class", key})) {
            return fail(
                where,
                QStringLiteral("expected exactly \"$class\" and \"%1\"").arg(QLatin1String(key)));
        }
        return map.value(QLatin1String(key));
    };
    // Ends with an open quote; each use adds the key and closes it. A full place reads like
    // $objects[3] ("NSArray") key "NS.objects" element 2.
    const QString inKey = where + u" key \"";

    if (*name == u"NSArray" || *name == u"NSMutableArray") {
        const std::optional<QVariant> members = only("NS.objects");
        if (!members) {
            return std::nullopt;
        }
        if (members->typeId() != QMetaType::QVariantList) {
            return fail(inKey + u"NS.objects\"", QStringLiteral("expected an array of references"));
        }
        const QVariantList references = members->toList();
        QVariantList array;
        array.reserve(references.size());
        // A UID of 0 adds an invalid QVariant rather than being skipped, so positions in the
        // result match those in the archive.
        for (qsizetype i = 0; i < references.size(); ++i) {
            const std::optional<QVariant> element = referenced(
                references.at(i), inKey + u"NS.objects\" element " + QString::number(i), depth);
            if (!element) {
                return std::nullopt;
            }
            array.append(*element);
        }
        return QVariant(array);
    }
    if (*name == u"NSString" || *name == u"NSMutableString") {
        const std::optional<QVariant> string = only("NS.string");
        if (!string) {
            return std::nullopt;
        }
        // The text may stand inline or behind a UID, which may itself lead to another string
        // object. A null reference succeeds in referenced() but is no string, so the test below
        // refuses it.
        const std::optional<QVariant> text = string->typeId() == QMetaType::QString
            ? *string
            : referenced(*string, inKey + u"NS.string\"", depth);
        if (!text || text->typeId() != QMetaType::QString) {
            return fail(inKey + u"NS.string\"", QStringLiteral("expected a string"));
        }
        return text;
    }
    if (*name == u"NSData" || *name == u"NSMutableData") {
        const std::optional<QVariant> bytes = only("NS.bytes");
        if (!bytes) {
            return std::nullopt;
        }
        if (bytes->typeId() != QMetaType::QByteArray) {
            return fail(inKey + u"NS.bytes\"", QStringLiteral("expected data"));
        }
        return bytes;
    }
    if (*name == u"NSDate") {
        const std::optional<QVariant> time = only("NS.time");
        if (!time) {
            return std::nullopt;
        }
        if (!isScalar(*time) || time->typeId() == QMetaType::Bool) {
            return fail(inKey + u"NS.time\"", QStringLiteral("expected a number of seconds"));
        }
        // The range test below is a negated conjunction so that NaN, for which both comparisons
        // are false, is refused too. Its bounds also keep the milliseconds within qint64: 2.5e11
        // seconds are 2.5e14 milliseconds, against a limit of about 9.2e18.
        const double seconds = time->toDouble();
        // The property lists' date range, years 1 to 9999, is far beyond any date of old data.
        if (!(seconds > -6.3e10 && seconds < 2.5e11)) {
            return fail(inKey + u"NS.time\"", QStringLiteral("expected a date of years 1 to 9999"));
        }
        // Moves the origin from 2001 to 1970 and scales to milliseconds: 0.5 becomes (0.5 +
        // 978307200) * 1000 = 978307200500. Anything finer than a millisecond is cut off.
        return QVariant(QDateTime::fromMSecsSinceEpoch(
            qint64((seconds + double(kReferenceDateOffset)) * 1000.0), Qt::UTC));
    }
    // The classes handled above are accepted whether or not the caller lists them. A class with no
    // branch of its own, NSDictionary and NSSet included, must be in classNames and then arrives
    // as an ArchivedObject.
    if (!m_classNames.contains(*name)) {
        return fail(where, QStringLiteral("expected an object of another class"));
    }
    // Held by shared pointer, so two references to the same archive entry yield the same instance
    // through m_decoded.
    auto object = std::make_shared<ArchivedObject>();
    object->className = *name;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.key() == kClassKey) {
            continue;
        }
        // A key whose UID is 0 is still entered, with an invalid QVariant, so a null value differs
        // from a missing key.
        const std::optional<QVariant> value
            = keyedValue(it.value(), inKey + it.key() + u'"', depth);
        if (!value) {
            return std::nullopt;
        }
        object->values.insert(it.key(), *value);
    }
    return QVariant::fromValue(ArchivedObjectPointer(std::move(object)));
}

Error refused(const QString &why)
{
    return Error{
        ErrorDomain::Platform,
        MalformedObjectArchiveError,
        QStringLiteral("The data is not a keyed archive of the expected objects (%1).").arg(why),
        {}};
}

} // namespace

ArchivedObjectPointer archivedObject(const QVariant &value)
{
    // The exact type is compared, so a null, a list or a string gives a null pointer instead of an
    // attempted conversion.
    if (value.metaType() != QMetaType::fromType<ArchivedObjectPointer>()) {
        return nullptr;
    }
    return value.value<ArchivedObjectPointer>();
}

std::optional<QVariant> unarchivedRootObject(const QByteArray &data,
                                             const QSet<QString> &classNames, Error *error)
{
    Error readError;
    const QVariant archive = PropertyList::readBinary(data, &readError);
    if (!archive.isValid()) {
        setError(error, refused(readError.message));
        return std::nullopt;
    }
    const QVariantMap top = archive.toMap();
    if (archive.typeId() != QMetaType::QVariantMap
        || !hasExactlyKeys(top, {"$archiver", "$version", "$top", "$objects"})) {
        setError(error,
                 refused(QStringLiteral("the top level: expected exactly \"$archiver\", "
                                        "\"$version\", \"$top\" and \"$objects\"")));
        return std::nullopt;
    }
    // The version's type is tested as well as its number, since toLongLong() would also accept the
    // text "100000".
    if (top.value(QStringLiteral("$archiver")) != QVariant(QStringLiteral("NSKeyedArchiver"))
        || !isInteger(top.value(QStringLiteral("$version")))
        || top.value(QStringLiteral("$version")).toLongLong() != 100000) {
        setError(error,
                 refused(QStringLiteral("\"$archiver\" and \"$version\": expected "
                                        "\"NSKeyedArchiver\" and 100000")));
        return std::nullopt;
    }
    const QVariant objects = top.value(QStringLiteral("$objects"));
    const QVariantList objectList = objects.toList();
    if (objects.typeId() != QMetaType::QVariantList || objectList.isEmpty()
        || objectList.constFirst() != QVariant(QStringLiteral("$null"))) {
        setError(error,
                 refused(QStringLiteral("\"$objects\": expected an array starting with "
                                        "\"$null\"")));
        return std::nullopt;
    }
    const QVariant root = top.value(QStringLiteral("$top"));
    const QVariantMap rootMap = root.toMap();
    if (root.typeId() != QMetaType::QVariantMap || !hasExactlyKeys(rootMap, {"root"})) {
        setError(error, refused(QStringLiteral("\"$top\": expected exactly \"root\"")));
        return std::nullopt;
    }
    ObjectDecoder decoder(objectList, classNames);
    // The root starts at depth 0. A root of UID 0 succeeds with an invalid QVariant, so a caller
    // must test the value as well as the optional.
    std::optional<QVariant> value
        = decoder.referenced(rootMap.value(QStringLiteral("root")), QStringLiteral("\"root\""), 0);
    if (!value) {
        setError(error, refused(decoder.failure()));
        return std::nullopt;
    }
    return value;
}

} // namespace platform::KeyedArchive
