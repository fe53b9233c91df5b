// Sequential archives: arrays of strings and sort descriptors as the tests' writer writes them,
// and each kind of damage refused with the offset and what was expected.

#include "platform/SequentialArchive.h"

#include "support/OldFormatsWriters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace platform;
using namespace Qt::StringLiterals;
using oldformats::SequentialWriter;

namespace {

// Unarchiving gets this map only where sort descriptors are expected; without it their class is
// refused, as the last part of the damage test checks.
SequentialArchive::ClassReaders sortDescriptors()
{
    return {{u"KvTypeSortDescriptor"_s, SequentialArchive::sortDescriptorReader()}};
}

// An array holding an array of strings, the first of them again by reference, and data.
QByteArray nested()
{
    SequentialWriter writer;
    writer.types("@");
    writer.beginObject(u"NSMutableArray"_s, {u"NSArray"_s, u"NSObject"_s});
    writer.types("i");
    // The count must equal the members that follow: the inner array, the reference and the data,
    // each announced by its own "@".
    writer.integer(3);
    writer.types("@");
    // Must be taken before the inner array is written. That array gets the number entryCount()
    // returns now, and its first string, "pdf", the next one.
    const int firstString = writer.entryCount() + 1; // after the inner array
    writer.stringArrayObject({u"pdf"_s, u"Zürich"_s});
    writer.types("@");
    writer.reference(firstString);
    writer.types("@");
    // 300 bytes is more than a single byte can count, so a longer form of the length has to be
    // read back as well.
    writer.dataObject(QByteArray(300, 'x'));
    writer.endObject();
    return writer.bytes();
}

} // namespace

TEST(SequentialArchive, AcceptedArchivesGiveBackWhatWasWritten)
{
    Error error;
    QStringList many;
    // 200 members put the count above 127, the largest value of a signed byte.
    for (int i = 0; i < 200; ++i) {
        many.append(QString::number(i));
    }
    const std::optional<QVariant> strings
        = SequentialArchive::unarchivedRootObject(oldformats::archivedStrings(many), {}, &error);
    ASSERT_TRUE(strings) << error.description().toStdString();
    EXPECT_EQ(strings->toStringList(), many);

    // No class readers are passed: arrays, strings and data are understood without them.
    const std::optional<QVariant> tree
        = SequentialArchive::unarchivedRootObject(nested(), {}, &error);
    ASSERT_TRUE(tree) << error.description().toStdString();
    const QVariantList members = tree->toList();
    ASSERT_EQ(members.size(), 3);
    EXPECT_EQ(members.at(0).toStringList(), (QStringList{u"pdf"_s, u"Zürich"_s}));
    // The reference comes back as the string it points to, equal to the first member of the inner
    // array.
    EXPECT_EQ(members.at(1), QVariant(u"pdf"_s));
    EXPECT_EQ(members.at(2), QVariant(QByteArray(300, 'x')));

    const std::optional<QVariant> sorted = SequentialArchive::unarchivedRootObject(
        oldformats::archivedSortDescriptors({{u"name"_s, false}, {QVariant(), true}}),
        sortDescriptors(), &error);
    ASSERT_TRUE(sorted) << error.description().toStdString();
    const QVariantList descriptors = sorted->toList();
    ASSERT_EQ(descriptors.size(), 2);
    const auto first = descriptors.at(0).value<SequentialArchive::SortDescriptor>();
    EXPECT_EQ(first.key, QVariant(u"name"_s));
    EXPECT_FALSE(first.ascending);
    EXPECT_EQ(first.selector, u"compare:"_s);
    // The second descriptor was written with an invalid QVariant as its key, and the key must
    // still be invalid after reading, not an empty string.
    EXPECT_FALSE(descriptors.at(1).value<SequentialArchive::SortDescriptor>().key.isValid());
}

TEST(SequentialArchive, DamagedArchivesAreRefusedWithWhereAndWhat)
{
    struct Case
    {
        const char *name;
        QByteArray archive;
        const char *expected; // part of the error message
    };
    // Starts an archive with the "@" of its root object and leaves the rest to body. Nothing is
    // closed or checked here, so a body can leave an object open or write a count that does not
    // fit.
    const auto written = [](const std::function<void(SequentialWriter &)> &body) {
        SequentialWriter writer;
        writer.types("@");
        body(writer);
        return writer.bytes();
    };
    QByteArray badHeader = oldformats::archivedStrings({u"a"_s});
    // Only the fourth byte changes; the rest stays a valid archive, so the refusal has to come
    // from the header.
    badHeader[3] = 'X';
    const Case cases[] = {
        {"a count past the end", written([](SequentialWriter &w) {
             w.beginObject(u"NSArray"_s);
             w.types("i");
             // Claims 1000 members but writes none, so the count itself must be refused before any
             // member is read.
             w.integer(1000);
             w.endObject();
         }),
         "count"},
        {"a reference forward", written([](SequentialWriter &w) {
             w.beginObject(u"NSArray"_s);
             w.types("i");
             w.integer(1);
             w.types("@");
             // Only the array has been started at this point, so entry 7 does not exist yet.
             w.reference(7);
             w.endObject();
         }),
         "read before"},
        {"an array holding itself", written([](SequentialWriter &w) {
             w.beginObject(u"NSArray"_s);
             w.types("i");
             w.integer(1);
             w.types("@");
             // Entry 0 is the array that is still being read, so it exists but is not finished.
             // This needs a check of its own, apart from the one for forward references.
             w.reference(0);
             w.endObject();
         }),
         "inside itself"},
        {"a class that was not named", written([](SequentialWriter &w) {
             w.beginObject(u"Stranger"_s);
             w.endObject();
         }),
         "another class"},
        {"another type code", written([](SequentialWriter &w) {
             w.beginObject(u"NSString"_s);
             w.types("*");
             w.sharedString(QByteArray("a"));
             w.endObject();
         }),
         "type \"+\""},
        {"text that is not UTF-8", written([](SequentialWriter &w) {
             w.beginObject(u"NSString"_s);
             w.types("+");
             // The byte 0xff never occurs in UTF-8, while the length of 2 is correct, so only the
             // decoding can fail.
             w.countedBytes(QByteArray("\xff\xfe", 2));
             w.endObject();
         }),
         "UTF-8"},
        {"a missing end of object", written([](SequentialWriter &w) {
             w.beginObject(u"NSString"_s);
             w.types("+");
             w.countedBytes("a");
         }),
         "more data"},
        {"nesting past the limit", written([](SequentialWriter &w) {
             // The loop includes the limit and so opens one array more than allowed: with a limit
             // of 2, levels 0, 1 and 2 would open three. None is closed, so the depth must be
             // refused on the way down, before the missing ends are noticed.
             for (int level = 0; level <= SequentialArchive::MaximumObjectDepth; ++level) {
                 w.beginObject(u"NSArray"_s);
                 w.types("i");
                 w.integer(1);
                 w.types("@");
             }
             w.nil();
         }),
         "nested"},
        {"trailing bytes", oldformats::archivedStrings({u"a"_s}) + "\x86", "end of the data"},
        {"another header", badHeader, "header"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Error for each case keeps the code and message of an earlier refusal from
        // satisfying the checks.
        Error error;
        EXPECT_FALSE(SequentialArchive::unarchivedRootObject(c.archive, {}, &error));
        EXPECT_EQ(error.code, SequentialArchive::MalformedSequentialArchiveError);
        // Each case must fail for its own reason; a refusal with some other message does not
        // count.
        EXPECT_TRUE(error.message.contains(QLatin1String(c.expected)))
            << error.message.toStdString();
    }

    // A sort descriptor's class is only read where it is mapped.
    Error error;
    EXPECT_FALSE(SequentialArchive::unarchivedRootObject(
        oldformats::archivedSortDescriptors({{u"name"_s, true}}), {}, &error));

    const QByteArray whole = nested();
    // Cuts the archive at every length from 0 to one byte short of the whole, so each proper
    // prefix, the empty one included, must be refused.
    for (qsizetype length = 0; length < whole.size(); ++length) {
        Error cutError;
        ASSERT_FALSE(SequentialArchive::unarchivedRootObject(whole.left(length), {}, &cutError))
            << length;
        // A refusal has to fill in the error too, not just return nothing.
        ASSERT_FALSE(cutError.isNull()) << length;
    }
}
