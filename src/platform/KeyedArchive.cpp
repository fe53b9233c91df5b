#include "platform/KeyedArchive.h"

#include "platform/PropertyList.h"

#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <cstdlib>
#include <memory>

namespace platform::KeyedArchive {

namespace {

const QString kArchiverKey = QStringLiteral("$archiver");
const QString kVersionKey = QStringLiteral("$version");
const QString kTopKey = QStringLiteral("$top");
const QString kObjectsKey = QStringLiteral("$objects");
const QString kRootKey = QStringLiteral("root");
const QString kClassKey = QStringLiteral("$class");
const QString kMembersKey = QStringLiteral("NS.objects");
const QString kClassNameKey = QStringLiteral("$classname");
const QString kClassesKey = QStringLiteral("$classes");
const QString kUidKey = QStringLiteral("CF$UID");
const QString kArchiver = QStringLiteral("NSKeyedArchiver");
constexpr qint64 kVersion = 100000;

// "$objects" index of the collection, and of its first element.
constexpr quint64 kCollectionIndex = 1;
constexpr quint64 kFirstElementIndex = 2;

struct PlistDeleter
{
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};

Error malformed(const QString &why)
{
    return Error{ErrorDomain::Platform,
                 MalformedArchiveError,
                 QStringLiteral("The data is not a keyed archive of integers (%1).").arg(why),
                 {}};
}

// The class chain that the archiver records for each collection class, most derived first.
QStringList classChain(Collection collection)
{
    switch (collection) {
    case Collection::Set:
        return {QStringLiteral("NSSet"), QStringLiteral("NSObject")};
    case Collection::MutableSet:
        return {QStringLiteral("NSMutableSet"), QStringLiteral("NSSet"),
                QStringLiteral("NSObject")};
    case Collection::Array:
        return {QStringLiteral("NSArray"), QStringLiteral("NSObject")};
    case Collection::MutableArray:
        return {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                QStringLiteral("NSObject")};
    }
    return {};
}

// A dictionary holding exactly `keys`.
bool hasExactlyKeys(const QVariantMap &map, std::initializer_list<QString> keys)
{
    if (map.size() != qsizetype(keys.size())) {
        return false;
    }
    for (const QString &key : keys) {
        if (!map.contains(key)) {
            return false;
        }
    }
    return true;
}

// The index of a UID ({"CF$UID": n} as the binary reader gives it) inside "$objects", never the
// "$null" entry at 0; nothing for anything else.
std::optional<quint64> uidIndex(const QVariant &value, quint64 objectCount)
{
    if (value.typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    const QVariantMap &map = *static_cast<const QVariantMap *>(value.constData());
    if (map.size() != 1) {
        return std::nullopt;
    }
    const auto it = map.constBegin();
    if (it.key() != kUidKey || it.value().typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    const qint64 index = it.value().toLongLong();
    if (index <= 0 || quint64(index) >= objectCount) {
        return std::nullopt;
    }
    return quint64(index);
}

bool isInteger(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong;
}

} // namespace

const char *className(Collection collection)
{
    switch (collection) {
    case Collection::Set:
        return "NSSet";
    case Collection::MutableSet:
        return "NSMutableSet";
    case Collection::Array:
        return "NSArray";
    case Collection::MutableArray:
        return "NSMutableArray";
    }
    return "";
}

QByteArray archivedDataWithUnsignedIntegers(const std::vector<quint64> &values,
                                            Collection collection, Error *error)
{
    for (const quint64 value : values) {
        if (value > MaximumValue) {
            setError(error,
                     Error{ErrorDomain::Platform,
                           UnarchivableValueError,
                           QStringLiteral("%1 is larger than an item id can be.").arg(value),
                           {}});
            return {};
        }
    }
    const quint64 count = values.size();
    const std::unique_ptr<void, PlistDeleter> root(plist_new_dict());
    plist_t archive = root.get();
    plist_dict_set_item(archive, "$archiver", plist_new_string("NSKeyedArchiver"));
    plist_t top = plist_new_dict();
    plist_dict_set_item(top, "root", plist_new_uid(kCollectionIndex));
    plist_dict_set_item(archive, "$top", top);

    plist_t objects = plist_new_array();
    plist_array_append_item(objects, plist_new_string("$null"));
    plist_t object = plist_new_dict();
    plist_t members = plist_new_array();
    for (quint64 i = 0; i < count; ++i) {
        plist_array_append_item(members, plist_new_uid(kFirstElementIndex + i));
    }
    plist_dict_set_item(object, "NS.objects", members);
    plist_dict_set_item(object, "$class", plist_new_uid(kFirstElementIndex + count));
    plist_array_append_item(objects, object);
    for (const quint64 value : values) {
        plist_array_append_item(objects, plist_new_uint(value));
    }
    plist_t classDescription = plist_new_dict();
    plist_t classes = plist_new_array();
    for (const QString &name : classChain(collection)) {
        plist_array_append_item(classes, plist_new_string(name.toLatin1().constData()));
    }
    plist_dict_set_item(classDescription, "$classes", classes);
    plist_dict_set_item(classDescription, "$classname", plist_new_string(className(collection)));
    plist_array_append_item(objects, classDescription);
    plist_dict_set_item(archive, "$objects", objects);
    plist_dict_set_item(archive, "$version", plist_new_uint(quint64(kVersion)));

    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(archive, &bytes, &length);
    const std::unique_ptr<char, decltype(&std::free)> guard(bytes, &std::free);
    if (!bytes || length == 0) {
        setError(error,
                 Error{ErrorDomain::Platform,
                       UnarchivableValueError,
                       QStringLiteral("The archive could not be written."),
                       {}});
        return {};
    }
    return QByteArray(bytes, qsizetype(length));
}

std::optional<UnsignedIntegers> unarchivedUnsignedIntegers(const QByteArray &data, Error *error)
{
    const auto refuse = [error](const QString &why) -> std::optional<UnsignedIntegers> {
        setError(error, malformed(why));
        return std::nullopt;
    };
    if (!data.startsWith("bplist00")) {
        return refuse(QStringLiteral("not a binary property list"));
    }
    Error readError;
    const QVariant value = PropertyList::readBinary(data, &readError);
    if (!value.isValid()) {
        setError(error, Error{ErrorDomain::Platform, MalformedArchiveError, readError.message, {}});
        return std::nullopt;
    }
    if (value.typeId() != QMetaType::QVariantMap) {
        return refuse(QStringLiteral("its top is not a dictionary"));
    }
    const QVariantMap archive = value.toMap();
    if (!hasExactlyKeys(archive, {kArchiverKey, kVersionKey, kTopKey, kObjectsKey})) {
        return refuse(QStringLiteral("its top does not hold exactly the four archive keys"));
    }
    if (archive.value(kArchiverKey).typeId() != QMetaType::QString
        || archive.value(kArchiverKey).toString() != kArchiver) {
        return refuse(QStringLiteral("another archiver"));
    }
    if (archive.value(kVersionKey).typeId() != QMetaType::LongLong
        || archive.value(kVersionKey).toLongLong() != kVersion) {
        return refuse(QStringLiteral("another archive version"));
    }
    const QVariant objectsValue = archive.value(kObjectsKey);
    if (objectsValue.typeId() != QMetaType::QVariantList) {
        return refuse(QStringLiteral("no object array"));
    }
    const QVariantList &objects = *static_cast<const QVariantList *>(objectsValue.constData());
    const auto objectCount = quint64(objects.size());

    const QVariant topValue = archive.value(kTopKey);
    if (topValue.typeId() != QMetaType::QVariantMap) {
        return refuse(QStringLiteral("no top dictionary"));
    }
    const QVariantMap top = topValue.toMap();
    if (!hasExactlyKeys(top, {kRootKey})) {
        return refuse(QStringLiteral("the top dictionary holds more than the root"));
    }
    const std::optional<quint64> rootIndex = uidIndex(top.value(kRootKey), objectCount);
    if (!rootIndex) {
        return refuse(QStringLiteral("the root is not a reference into the objects"));
    }
    const QVariant &rootValue = objects.at(qsizetype(*rootIndex));
    if (rootValue.typeId() != QMetaType::QVariantMap) {
        return refuse(QStringLiteral("the root is not a collection"));
    }
    const QVariantMap root = rootValue.toMap();
    if (!hasExactlyKeys(root, {kClassKey, kMembersKey})) {
        return refuse(QStringLiteral("the root is not a collection"));
    }

    const std::optional<quint64> classIndex = uidIndex(root.value(kClassKey), objectCount);
    if (!classIndex || *classIndex == *rootIndex) {
        return refuse(QStringLiteral("the class is not a reference to a class description"));
    }
    const QVariant &classValue = objects.at(qsizetype(*classIndex));
    if (classValue.typeId() != QMetaType::QVariantMap) {
        return refuse(QStringLiteral("the class is not a class description"));
    }
    const QVariantMap classDescription = classValue.toMap();
    if (!hasExactlyKeys(classDescription, {kClassNameKey, kClassesKey})
        || classDescription.value(kClassNameKey).typeId() != QMetaType::QString
        || classDescription.value(kClassesKey).typeId() != QMetaType::QVariantList) {
        return refuse(QStringLiteral("the class is not a class description"));
    }
    const QString name = classDescription.value(kClassNameKey).toString();
    std::optional<Collection> collection;
    for (const Collection candidate :
         {Collection::Set, Collection::MutableSet, Collection::Array, Collection::MutableArray}) {
        if (name == QLatin1String(className(candidate))) {
            collection = candidate;
        }
    }
    if (!collection) {
        return refuse(QStringLiteral("the class \"%1\" is no set or array").arg(name));
    }
    const QVariantList chain = classDescription.value(kClassesKey).toList();
    const QStringList expectedChain = classChain(*collection);
    if (chain.size() != expectedChain.size()) {
        return refuse(QStringLiteral("the class chain of \"%1\" is not its own").arg(name));
    }
    for (qsizetype i = 0; i < chain.size(); ++i) {
        if (chain.at(i).typeId() != QMetaType::QString
            || chain.at(i).toString() != expectedChain.at(i)) {
            return refuse(QStringLiteral("the class chain of \"%1\" is not its own").arg(name));
        }
    }

    const QVariant membersValue = root.value(kMembersKey);
    if (membersValue.typeId() != QMetaType::QVariantList) {
        return refuse(QStringLiteral("the collection has no member array"));
    }
    const QVariantList &members = *static_cast<const QVariantList *>(membersValue.constData());
    UnsignedIntegers result;
    result.collection = *collection;
    result.values.reserve(size_t(members.size()));
    for (const QVariant &member : members) {
        const std::optional<quint64> index = uidIndex(member, objectCount);
        if (!index) {
            return refuse(QStringLiteral("a member is not a reference into the objects"));
        }
        // The collection itself and its class description are no integers, so a member that
        // leads back to either is refused here.
        const QVariant &element = objects.at(qsizetype(*index));
        if (!isInteger(element)) {
            return refuse(QStringLiteral("a member is not an integer"));
        }
        if (element.typeId() == QMetaType::ULongLong || element.toLongLong() < 0) {
            return refuse(QStringLiteral("a member is outside 0 to 2^63 - 1"));
        }
        result.values.push_back(quint64(element.toLongLong()));
    }
    return result;
}

} // namespace platform::KeyedArchive
