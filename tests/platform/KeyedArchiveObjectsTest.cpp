// Keyed archives of objects: what the writer of the tests writes reads back, and each kind of
// damage is refused with an error saying where.

#include "platform/KeyedArchiveObjects.h"

#include "support/OldFormatsWriters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using namespace Qt::StringLiterals;
using oldformats::KeyedArchiveBuilder;
using oldformats::uid;

namespace {

// The classes named to the reader in these tests. The strings, arrays and dates of everyKind() are
// accepted although they are not listed here.
const QSet<QString> kClasses{u"Node"_s};

// A "Node" holding every kind of value, and a child that it refers to twice.
KeyedArchiveBuilder everyKind()
{
    KeyedArchiveBuilder builder;
    // The empty value holds the node's place until its members have their indices. Index 0 is
    // "$null", so the node becomes object 1 and the child object 2. The damage cases below address
    // both by these numbers, so the order of adding matters.
    const int node = builder.add(QVariant());
    const int child = builder.addObject(u"Node"_s, {{u"depth"_s, 1}});
    const int text = builder.addString(u"Zürich"_s);
    const int boxed = builder.addObject(u"NSMutableString"_s, {{u"NS.string"_s, uid(text)}});
    const int data = builder.add(QByteArray("\x00\x01", 2));
    const int date = builder.addDate(QDateTime(QDate(2010, 3, 5), QTime(12, 0), Qt::UTC));
    // The 0 in the middle refers to "$null", which makes the third member nil. The child's index
    // appears twice to check that one archived object is not read as two.
    const int array = builder.addArray({text, child, 0, child}, u"NSMutableArray"_s);
    // The node can be filled in now that the objects it refers to have indices. It replaces the
    // placeholder in place, so those indices stay valid.
    builder.objects()[node] = QVariantMap{
        {u"$class"_s, uid(builder.classDescription(u"Node"_s))},
        {u"mode"_s, -1},
        {u"ratio"_s, 2.75},
        {u"flag"_s, true},
        {u"text"_s, uid(boxed)},
        {u"data"_s, uid(data)},
        {u"date"_s, uid(date)},
        {u"members"_s, uid(array)},
        {u"nothing"_s, uid(0)},
    };
    builder.setRoot(node);
    return builder;
}

} // namespace

TEST(KeyedArchiveObjects, AcceptedArchivesGiveBackWhatWasWritten)
{
    Error error;
    const std::optional<QVariant> root
        = KeyedArchive::unarchivedRootObject(everyKind().build(), kClasses, &error);
    ASSERT_TRUE(root) << error.description().toStdString();
    const KeyedArchive::ArchivedObjectPointer node = KeyedArchive::archivedObject(*root);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->className, u"Node"_s);
    EXPECT_EQ(node->value(u"mode"_s), QVariant(qint64(-1)));
    EXPECT_EQ(node->value(u"ratio"_s), QVariant(2.75));
    EXPECT_EQ(node->value(u"flag"_s), QVariant(true));
    // The text was archived as an NSMutableString object that refers to the string, and it comes
    // back as the plain string.
    EXPECT_EQ(node->value(u"text"_s), QVariant(u"Zürich"_s));
    EXPECT_EQ(node->value(u"data"_s), QVariant(QByteArray("\x00\x01", 2)));
    EXPECT_EQ(node->value(u"date"_s).toDateTime(),
              QDateTime(QDate(2010, 3, 5), QTime(12, 0), Qt::UTC));
    // A nil member keeps its key: the key is present and its value is an invalid QVariant, so
    // contains() and value() have to be asked separately to tell nil from absent.
    EXPECT_TRUE(node->contains(u"nothing"_s));
    EXPECT_FALSE(node->value(u"nothing"_s).isValid());
    const QVariantList members = node->value(u"members"_s).toList();
    ASSERT_EQ(members.size(), 4);
    EXPECT_EQ(members.at(0), QVariant(u"Zürich"_s));
    EXPECT_FALSE(members.at(2).isValid());
    // The child reached twice is one object.
    EXPECT_EQ(KeyedArchive::archivedObject(members.at(1)),
              KeyedArchive::archivedObject(members.at(3)));
    EXPECT_EQ(KeyedArchive::archivedObject(members.at(1))->value(u"depth"_s), QVariant(qint64(1)));

    // A nil root is a value too.
    KeyedArchiveBuilder nilRoot;
    nilRoot.setRoot(0);
    const std::optional<QVariant> nothing
        = KeyedArchive::unarchivedRootObject(nilRoot.build(), kClasses, &error);
    // The optional says whether reading succeeded and the QVariant inside says what was read. A
    // nil root is therefore a filled optional with an invalid QVariant, not the empty optional of
    // a refusal.
    ASSERT_TRUE(nothing);
    EXPECT_FALSE(nothing->isValid());
}

TEST(KeyedArchiveObjects, DamagedArchivesAreRefusedWithWhereAndWhat)
{
    struct Case
    {
        const char *name;
        std::function<QByteArray()> archive;
        const char *where; // part of the error message
    };
    // Gives back a function that builds a fresh archive and damages it, so no case sees another's
    // damage. The inner lambda copies `damage`, because the parameter is gone by the time the case
    // runs.
    const auto damaged = [](std::function<void(KeyedArchiveBuilder &)> damage) {
        return [damage] {
            KeyedArchiveBuilder builder = everyKind();
            damage(builder);
            return builder.build();
        };
    };
    const auto setKey
        = [](KeyedArchiveBuilder &builder, int index, const QString &key, const QVariant &value) {
              // toMap() gives a copy, so the changed map has to be written back into the list for
              // the change to reach the archive.
              QVariantMap object = builder.objects().at(index).toMap();
              object.insert(key, value);
              builder.objects()[index] = object;
          };
    const Case cases[] = {
        {"a reference past the objects",
         damaged([&](KeyedArchiveBuilder &b) { setKey(b, 1, u"extra"_s, uid(999)); }), "past the"},
        {"an object holding itself",
         damaged([&](KeyedArchiveBuilder &b) { setKey(b, 1, u"extra"_s, uid(1)); }), "cycle"},
        {"a cycle through a child",
         damaged([&](KeyedArchiveBuilder &b) { setKey(b, 2, u"parent"_s, uid(1)); }),
         "$objects[2]"},
        {"a class that was not named", damaged([&](KeyedArchiveBuilder &b) {
             // The reference is in range and leads to a class description; what is wrong is that
             // "Stranger" is missing from kClasses.
             setKey(b, 2, u"$class"_s, uid(b.classDescription(u"Stranger"_s)));
         }),
         "another class"},
        {"an inline dictionary", damaged([&](KeyedArchiveBuilder &b) {
             setKey(b, 1, u"extra"_s, QVariantMap{{u"a"_s, 1}, {u"b"_s, 2}});
         }),
         "key \"extra\""},
        {"an array with another key", damaged([&](KeyedArchiveBuilder &b) {
             // The array's index depends on how many objects were added before it, so it is found
             // by its NS.objects key. Entries that are no maps give an empty map from toMap() and
             // are passed over.
             for (int i = 0; i < b.objects().size(); ++i) {
                 if (b.objects().at(i).toMap().contains(u"NS.objects"_s)) {
                     setKey(b, i, u"NS.keys"_s, 1);
                 }
             }
         }),
         "NS.objects"},
        {"a class description of another shape", damaged([&](KeyedArchiveBuilder &b) {
             // This damages the archive only if classDescription() gives back the description that
             // the nodes already use, so the builder has to keep one per class.
             const int description = b.classDescription(u"Node"_s);
             setKey(b, description, u"$classes"_s, QVariantList{u"Other"_s});
         }),
         "$classes"},
        {"no \"$null\" first", damaged([](KeyedArchiveBuilder &b) { b.objects()[0] = u"null"_s; }),
         "$null"},
        {"a bare array among the objects", damaged([](KeyedArchiveBuilder &b) {
             b.objects()[4] = QVariantList{1, 2};
         }),
         "array"},
        {"another archiver",
         [] {
             QVariantMap archive = everyKind().archive();
             archive.insert(u"$archiver"_s, u"NSArchiver"_s);
             return oldformats::binaryPropertyList(archive);
         },
         "$archiver"},
        {"more than the root at the top",
         [] {
             QVariantMap archive = everyKind().archive();
             // Both references lead to existing objects, so the second key alone is the reason for
             // the refusal.
             archive.insert(u"$top"_s, QVariantMap{{u"root"_s, uid(1)}, {u"other"_s, uid(2)}});
             return oldformats::binaryPropertyList(archive);
         },
         "$top"},
        {"nesting past the limit",
         [] {
             KeyedArchiveBuilder builder;
             int inner = builder.addArray({});
             // The empty array is wrapped MaximumObjectDepth times, which makes MaximumObjectDepth
             // + 1 arrays inside one another.
             for (int level = 0; level < KeyedArchive::MaximumObjectDepth; ++level) {
                 inner = builder.addArray({inner});
             }
             builder.setRoot(inner);
             return builder.build();
         },
         "deeper"},
        {"trailing bytes",
         [] { return QByteArray(everyKind().build() + QByteArray("\x00\x01\x02", 3)); },
         "keyed archive"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        // `error` is new in each round, so a message from an earlier case cannot satisfy the
        // checks below.
        EXPECT_FALSE(KeyedArchive::unarchivedRootObject(c.archive(), kClasses, &error));
        EXPECT_EQ(error.code, KeyedArchive::MalformedObjectArchiveError);
        EXPECT_TRUE(error.message.contains(QLatin1String(c.where))) << error.message.toStdString();
    }

    // Cut at every byte.
    const QByteArray whole = everyKind().build();
    // The lengths run from 0 to one byte less than the whole, so the undamaged archive is not
    // among them. Where a cut falls decides what is noticed first, so just the presence of an
    // error is checked, not its code or text.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        Error error;
        ASSERT_FALSE(KeyedArchive::unarchivedRootObject(whole.left(length), kClasses, &error))
            << length;
        ASSERT_FALSE(error.isNull()) << length;
    }
}
