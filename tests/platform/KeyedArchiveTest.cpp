// Keyed archives of item ids: round trips, and hand-made archives that must be read or refused.

#include "platform/KeyedArchive.h"

#include "platform/PropertyList.h"

#include <QVariantList>
#include <QVariantMap>

#include <plist/plist.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace platform;
using KeyedArchive::Collection;

namespace {

// A binary property list of `value`, written by libplist; {"CF$UID": n} stands for a UID.
plist_t node(const QVariant &value)
{
    // The node returned belongs to the caller until it is put into an array or dictionary, which
    // then owns it.
    switch (value.typeId()) {
    case QMetaType::QString:
        return plist_new_string(value.toString().toUtf8().constData());
    case QMetaType::Bool:
        return plist_new_bool(value.toBool() ? 1 : 0);
    case QMetaType::Double:
        return plist_new_real(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
        // The cast keeps the bits, so -1 is handed to libplist as 18446744073709551615.
        return plist_new_uint(uint64_t(value.toLongLong()));
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &item : value.toList()) {
            plist_array_append_item(array, node(item));
        }
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // The lone key is what marks a UID. A map with further keys is written as an ordinary
        // dictionary, even if CF$UID is among them.
        if (map.size() == 1 && map.contains(QStringLiteral("CF$UID"))) {
            return plist_new_uid(uint64_t(map.value(QStringLiteral("CF$UID")).toLongLong()));
        }
        plist_t dictionary = plist_new_dict();
        for (auto it = map.begin(); it != map.end(); ++it) {
            plist_dict_set_item(dictionary, it.key().toUtf8().constData(), node(it.value()));
        }
        return dictionary;
    }
    default:
        // The failure is recorded without stopping the test, so a node is still needed for the
        // parent to take in.
        ADD_FAILURE() << "no plist for " << value.typeName();
        return plist_new_string("");
    }
}

QByteArray binary(const QVariant &value)
{
    plist_t root = node(value);
    char *bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // Freeing the root frees the whole tree, because the containers own their items. The written
    // bytes are a separate buffer and outlive it.
    plist_free(root);
    // QByteArray copies the buffer, which has to happen before it is freed. The length is passed
    // along because binary data may hold zero bytes.
    const QByteArray data(bytes, qsizetype(length));
    std::free(bytes);
    return data;
}

QVariant uid(qint64 index)
{
    return QVariantMap{{QStringLiteral("CF$UID"), index}};
}

// The class itself first, then its parents up to NSObject. The mutable kinds have their immutable
// kind in between; other names, NSDictionary included, go straight to NSObject.
QVariantList chainOf(const QString &className)
{
    if (className == u"NSMutableSet") {
        return {QStringLiteral("NSMutableSet"), QStringLiteral("NSSet"),
                QStringLiteral("NSObject")};
    }
    if (className == u"NSMutableArray") {
        return {QStringLiteral("NSMutableArray"), QStringLiteral("NSArray"),
                QStringLiteral("NSObject")};
    }
    return {className, QStringLiteral("NSObject")};
}

// The parts of an archive holding the elements `elements` (any values) under `className`, which
// each case changes before it is written.
struct Archive
{
    // Object 1 is the collection's place in `objects`.
    QVariantMap top{{QStringLiteral("root"), uid(1)}};
    // Kept apart from `objects` so that a case can change single keys; build() puts it at index 1.
    QVariantMap collection;
    QVariantList objects;
    QVariantMap archive;

    // For the elements 3, 5 and 9 the objects are "$null" at 0, an empty place for the collection
    // at 1, the values at 2 to 4 and the class description at 5. The collection's members are then
    // the UIDs 2, 3 and 4, and its class is UID 5.
    Archive(const QVariantList &elements, const QString &className)
    {
        QVariantList members;
        objects = {QStringLiteral("$null"), QVariant()};
        for (const QVariant &element : elements) {
            // The size before appending is the index that the element is about to get, so these
            // two lines must keep their order.
            members.append(uid(objects.size()));
            objects.append(element);
        }
        collection = {{QStringLiteral("NS.objects"), members},
                      {QStringLiteral("$class"), uid(objects.size())}};
        objects.append(QVariantMap{{QStringLiteral("$classname"), className},
                                   {QStringLiteral("$classes"), chainOf(className)}});
        archive = {{QStringLiteral("$archiver"), QStringLiteral("NSKeyedArchiver")},
                   {QStringLiteral("$version"), 100000}};
    }

    QByteArray build() const
    {
        QVariantList all = objects;
        // The empty place has to be filled before writing, as node() reports a test failure for an
        // invalid QVariant.
        all[1] = collection;
        QVariantMap whole = archive;
        // "$top" and "$objects" are set from the members here and replace entries of the same name
        // in `archive`. A case that wants to damage them has to change `top`, `collection` or
        // `objects`.
        whole.insert(QStringLiteral("$top"), top);
        whole.insert(QStringLiteral("$objects"), all);
        return binary(whole);
    }
};

} // namespace

TEST(KeyedArchive, RoundTripsOfNoneOneAndManyIds)
{
    std::vector<quint64> many;
    // Multiples of 7919 from 0 to 39587081, so the values take from one to four bytes. With the
    // largest id added there are 5001 of them, too many for one-byte UIDs.
    for (quint64 i = 0; i < 5000; ++i) {
        many.push_back(i * 7919);
    }
    many.push_back(KeyedArchive::MaximumValue);
    const struct
    {
        const char *name;
        std::vector<quint64> values;
    } cases[] = {
        {"none", {}},
        {"one", {42}},
        {"zero and the largest", {0, KeyedArchive::MaximumValue}},
        {"every byte width", {1, 255, 256, 65535, 65536, 4294967295ULL, 4294967296ULL}},
        {"many", many},
    };
    for (const auto &c : cases) {
        for (const Collection collection : {Collection::Set, Collection::MutableSet,
                                            Collection::Array, Collection::MutableArray}) {
            SCOPED_TRACE(std::string(c.name) + " as " + KeyedArchive::className(collection));
            Error error;
            const QByteArray data
                = KeyedArchive::archivedDataWithUnsignedIntegers(c.values, collection, &error);
            ASSERT_TRUE(data.startsWith("bplist00")) << qPrintable(error.description());
            // A binary property list that any reader takes, in the archiver's layout.
            const QVariantMap archive = PropertyList::readBinary(data, &error).toMap();
            EXPECT_EQ(archive.value(QStringLiteral("$archiver")),
                      QStringLiteral("NSKeyedArchiver"));
            // Beside the values there are "$null", the collection and its class description, so an
            // empty collection still has three objects.
            EXPECT_EQ(archive.value(QStringLiteral("$objects")).toList().size(),
                      qsizetype(c.values.size() + 3));
            const std::optional<KeyedArchive::UnsignedIntegers> decoded
                = KeyedArchive::unarchivedUnsignedIntegers(data, &error);
            ASSERT_TRUE(decoded) << qPrintable(error.description());
            EXPECT_EQ(decoded->collection, collection);
            // The vectors are compared in order, so the sets too must give the values back in the
            // order they were written.
            EXPECT_EQ(decoded->values, c.values);
        }
    }
}

TEST(KeyedArchive, ValuesAboveTheLargestIdAreNotArchived)
{
    Error error;
    // One value past the limit refuses the whole call: the result is empty even though the 1 could
    // have been archived.
    EXPECT_TRUE(KeyedArchive::archivedDataWithUnsignedIntegers({1, KeyedArchive::MaximumValue + 1},
                                                               Collection::MutableSet, &error)
                    .isEmpty());
    EXPECT_EQ(error.code, KeyedArchive::UnarchivableValueError);
}

// Archives as another program may have written them, and damaged ones.
TEST(KeyedArchive, HandMadeArchivesAreReadOrRefused)
{
    const QVariantList ids{qint64(3), qint64(5), qint64(9)};
    struct Case
    {
        const char *name;
        QByteArray data;
        std::optional<Collection> collection; // nothing: refused
    };
    std::vector<Case> cases;
    // The archive is built at once, so `archive` may be a temporary or a local of the blocks
    // below. No collection given means that the archive must be refused.
    const auto add
        = [&](const char *name, const Archive &archive, std::optional<Collection> collection) {
              cases.push_back({name, archive.build(), collection});
          };
    add("NSSet", Archive(ids, QStringLiteral("NSSet")), Collection::Set);
    add("NSMutableSet", Archive(ids, QStringLiteral("NSMutableSet")), Collection::MutableSet);
    add("NSArray", Archive(ids, QStringLiteral("NSArray")), Collection::Array);
    add("NSMutableArray", Archive(ids, QStringLiteral("NSMutableArray")), Collection::MutableArray);
    // The layout is the same as in the accepted cases, so the class name is what decides.
    add("wrong class", Archive(ids, QStringLiteral("NSDictionary")), std::nullopt);
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        // The class description is the last object. It says NSSet, while its chain runs from
        // NSArray to NSObject.
        archive.objects.last()
            = QVariantMap{{QStringLiteral("$classname"), QStringLiteral("NSSet")},
                          {QStringLiteral("$classes"), chainOf(QStringLiteral("NSArray"))}};
        add("class chain of another class", archive, std::nullopt);
    }
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        QVariantList members = archive.collection.value(QStringLiteral("NS.objects")).toList();
        // With three ids there are six objects, 0 to 5, so UID 6 is the first one out of range.
        members[1] = uid(archive.objects.size());
        archive.collection.insert(QStringLiteral("NS.objects"), members);
        add("member UID out of range", archive, std::nullopt);
    }
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        archive.top.insert(QStringLiteral("root"), uid(99));
        add("root UID out of range", archive, std::nullopt);
    }
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        QVariantList members = archive.collection.value(QStringLiteral("NS.objects")).toList();
        // UID 0 is in range, so a range check alone would let this through; "$null" is not an id.
        members[0] = uid(0);
        archive.collection.insert(QStringLiteral("NS.objects"), members);
        add("member is $null", archive, std::nullopt);
    }
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        QVariantList members = archive.collection.value(QStringLiteral("NS.objects")).toList();
        // UID 1 is the set itself, which a reader that followed members without checking their
        // type would enter again.
        members[2] = uid(1);
        archive.collection.insert(QStringLiteral("NS.objects"), members);
        add("a cycle: the set holds itself", archive, std::nullopt);
    }
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        archive.collection.insert(QStringLiteral("$class"), uid(1));
        add("a cycle: the set is its own class", archive, std::nullopt);
    }
    // The valid 3 in front shows that one bad element refuses the whole archive instead of being
    // left out.
    add("negative value", Archive({qint64(3), qint64(-1)}, QStringLiteral("NSSet")), std::nullopt);
    add("real value", Archive({qint64(3), 2.5}, QStringLiteral("NSSet")), std::nullopt);
    add("text value", Archive({QStringLiteral("3")}, QStringLiteral("NSSet")), std::nullopt);
    add("boolean value", Archive({true}, QStringLiteral("NSSet")), std::nullopt);
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        archive.archive.insert(QStringLiteral("$archiver"), QStringLiteral("NSArchiver"));
        add("another archiver", archive, std::nullopt);
    }
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        archive.archive.insert(QStringLiteral("$version"), 99999);
        add("another version", archive, std::nullopt);
    }
    {
        Archive archive(ids, QStringLiteral("NSSet"));
        // The list of keys is empty, so it is the presence of NS.keys that is refused, not its
        // contents.
        archive.collection.insert(QStringLiteral("NS.keys"), QVariantList{});
        add("a dictionary's keys", archive, std::nullopt);
    }
    // The right signature with nothing usable behind it, so the check of the first bytes cannot be
    // what refuses it.
    cases.push_back({"not a property list", QByteArray("bplist00 and nothing else"), std::nullopt});
    cases.push_back({"XML property list",
                     QByteArray("<?xml version=\"1.0\"?><plist><array/></plist>"), std::nullopt});
    // This is a well-formed binary property list, but its top is an array and not an archive's
    // dictionary.
    cases.push_back({"a plain array", binary(QVariantList{qint64(3)}), std::nullopt});
    const QByteArray good = Archive(ids, QStringLiteral("NSSet")).build();
    // The trailer is the last 32 bytes, so cutting 40 takes it away together with the 8 bytes
    // before it.
    cases.push_back({"cut short", good.left(good.size() - 40), std::nullopt});
    QByteArray farOffsets = good;
    // The trailer starts 32 bytes before the end, so this is its byte 6, the width of an offset
    // table entry.
    farOffsets[farOffsets.size() - 26] = char(8); // 8-byte offsets, reading into the trailer
    cases.push_back({"offsets beyond the table", farOffsets, std::nullopt});
    QByteArray manyObjects = good;
    // Bytes 8 to 15 of the trailer hold the object count with the highest byte first. This is byte
    // 15, the lowest, so the count becomes 127.
    manyObjects[manyObjects.size() - 17] = char(0x7F); // an object count beyond the table
    cases.push_back({"more objects than offsets", manyObjects, std::nullopt});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const std::optional<KeyedArchive::UnsignedIntegers> decoded
            = KeyedArchive::unarchivedUnsignedIntegers(c.data, &error);
        if (c.collection) {
            // An ASSERT, because the lines below dereference `decoded`.
            ASSERT_TRUE(decoded) << qPrintable(error.description());
            EXPECT_EQ(decoded->collection, *c.collection);
            EXPECT_EQ(decoded->values, (std::vector<quint64>{3, 5, 9}));
        } else {
            EXPECT_FALSE(decoded);
            // The refused cases share one code, whether the property list itself or the archive
            // inside it is wrong.
            EXPECT_EQ(error.code, KeyedArchive::MalformedArchiveError);
        }
    }
}
