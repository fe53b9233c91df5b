// Alias records: the last known path of what the tests' writer writes, and damaged records and
// archives refused with an error.

#include "migration/oldformats/TVKOldTamselAliasRecord.h"
#include "migration/oldformats/TVKOldTamselAliasArchiveReader.h"

#include "support/OldFormatsWriters.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

// Checks how alias records are read, with the archives and records built by the writers in
// oldformats. A path, or its absence, must come back as written, and damaged input must be refused
// with an error. The last test passes each archive through both
// TVKOldTamselAliasRecord::recordFromArchive and a reader that lives across all its cases, and
// compares the two results, so the order of those cases matters.
TEST(TVKOldTamselAliasRecord, GivesTheLastKnownPathOrNone)
{
    platform::Error error;
    for (const std::optional<QString> &path :
         {std::optional<QString>(u"/Users/a/Documents/Report.pdf"_s),
          std::optional<QString>(u"/Users/a/Zürich Notes"_s), std::optional<QString>()}) {
        SCOPED_TRACE(path.value_or(u"(none)"_s).toStdString());
        const auto record = TVKOldTamselAliasRecord::recordFromArchive(
            oldformats::archivedAlias(oldformats::aliasRecord(path)), &error);
        ASSERT_TRUE(record) << error.description().toStdString();
        // Compares optionals, so a record without a path must still be read and give nullopt, not
        // an empty string.
        EXPECT_EQ(record->lastKnownPath(), path);
    }
}

TEST(TVKOldTamselAliasRecord, DamagedRecordsAndArchivesAreRefused)
{
    const QByteArray good = oldformats::aliasRecord(u"/Users/a/Report.pdf"_s);
    // Edits a copy, so each case starts from an undamaged record and differs from it in one place.
    const auto changed = [&](const std::function<void(QByteArray &)> &change) {
        QByteArray record = good;
        change(record);
        return record;
    };
    // Bytes 4 and 5 hold the record's size, high byte first. Cases that change the length rewrite
    // it here; otherwise the size check would refuse them before the check they are meant for.
    const auto withSize = [](QByteArray record) {
        record[4] = char((record.size() >> 8) & 0xff);
        record[5] = char(record.size() & 0xff);
        return record;
    };
    struct Case
    {
        const char *name;
        QByteArray record;
        const char *expected;
    };
    // Tags start at byte 150, each with a two-byte tag and a two-byte length, high byte first.
    // Setting byte 152 to 0x7f thus claims at least 32512 bytes. The last four bytes are the end
    // tag, so the second path is put in place of them and brings its own end tag. Its literal
    // needs the explicit 10 because it contains zero bytes.
    const Case cases[] = {
        {"a size that is not the length", changed([](QByteArray &r) { r[5] = char(r[5] + 2); }),
         "record size"},
        {"another version", changed([](QByteArray &r) { r[7] = 3; }), "version 2"},
        {"a file name too long", changed([](QByteArray &r) { r[50] = char(64); }), "file name"},
        {"a tag length past the end", changed([](QByteArray &r) { r[152] = char(0x7f); }),
         "length within"},
        {"trailing bytes after the end tag", withSize(good + QByteArray(2, '\0')),
         "end of the record"},
        {"no end tag", withSize(good.left(good.size() - 4)), "a tag and a length"},
        {"a second path",
         withSize(good.left(good.size() - 4)
                  + QByteArray("\x00\x12\x00\x02/x\xff\xff\x00\x00", 10)),
         "one POSIX path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        EXPECT_FALSE(TVKOldTamselAliasRecord::recordFromData(c.record, &error));
        // Matching the message shows that the intended check refused the record, not an earlier
        // one.
        EXPECT_TRUE(error.message.contains(QLatin1String(c.expected)))
            << error.message.toStdString();
    }
    // Tries every proper prefix, from the empty record to one byte short.
    for (qsizetype length = 0; length < good.size(); ++length) {
        platform::Error error;
        ASSERT_FALSE(TVKOldTamselAliasRecord::recordFromData(good.left(length), &error)) << length;
        ASSERT_FALSE(error.isNull());
    }

    // The archive around it: another class, or a root that is no alias object.
    oldformats::SequentialWriter other;
    other.types("@");
    other.beginObject(u"OtherAlias"_s);
    other.types("@");
    other.dataObject(good);
    other.endObject();
    // The last archive does hold an alias, but its record is cut to 100 bytes, so an error in the
    // record must also come out through recordFromArchive.
    for (const QByteArray &archive : {other.bytes(), oldformats::archivedStrings({u"a"_s}),
                                      oldformats::archivedAlias(good.left(100))}) {
        platform::Error error;
        EXPECT_FALSE(TVKOldTamselAliasRecord::recordFromArchive(archive, &error));
        EXPECT_FALSE(error.isNull());
    }
}

// After the first archive, archives of the same layout are read from the record's length on:
// every archive, good or damaged, of a short or a long record (a length of four bytes), reads
// as the decoder reads it.
TEST(TVKOldTamselAliasArchiveReader, ReadsEveryArchiveAsTheDecoderDoes)
{
    const auto archive = [](const std::optional<QString> &path) {
        return oldformats::archivedAlias(oldformats::aliasRecord(path));
    };
    const QByteArray good = archive(u"/Users/a/Documents/Report.pdf"_s);
    // Counts from the end, where the record's position is known: fromEnd 1 is the last byte, and
    // recordSize + 2 - 7 is byte 7 of the record, the low byte of its version.
    const auto changed = [](QByteArray bytes, qsizetype fromEnd, char value) {
        bytes[bytes.size() - fromEnd] = value;
        return bytes;
    };
    // The record's version (byte 6 of the record, which ends 2 bytes before the archive).
    const qsizetype recordSize = oldformats::aliasRecord(u"/Users/a/Documents/Report.pdf"_s).size();
    struct Case
    {
        const char *name;
        QByteArray archive;
    };
    const Case cases[] = {
        {"the first", good},
        {"another path", archive(u"/Users/b/Zürich Notes"_s)},
        {"no path", archive(std::nullopt)},
        {"a record of four-byte length", archive(u"/"_s + QString(33000, u'x'))},
        {"a record of another version", changed(good, recordSize + 2 - 7, 3)},
        {"no end of the wrapper", changed(good, 1, char(0x85))},
        {"a byte more", good + "x"},
        {"a byte less", good.chopped(1)},
        {"the length one less",
         [&] {
             // In the archive the length is the byte 0x81, then the low byte and the high byte,
             // the reverse of the order inside the record.
             QByteArray length("\x81");
             length.append(char(recordSize & 0xff));
             length.append(char(recordSize >> 8));
             QByteArray bytes = good;
             bytes[bytes.lastIndexOf(length) + 1] = char((recordSize - 1) & 0xff);
             return bytes;
         }()},
        {"good again", good},
    };
    // Shared by all cases, so what it keeps from one archive meets the next. The closing good
    // archive shows that the damaged ones before it left nothing behind that spoils a later read.
    TVKOldTamselAliasArchiveReader reader;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error decoderError;
        platform::Error readerError;
        const auto decoded = TVKOldTamselAliasRecord::recordFromArchive(c.archive, &decoderError);
        const auto read = reader.recordFromArchive(c.archive, &readerError);
        // Stops the test on a mismatch, because read is dereferenced below whenever decoded has a
        // value.
        ASSERT_EQ(read.has_value(), decoded.has_value()) << decoderError.message.toStdString();
        if (decoded) {
            EXPECT_EQ(read->lastKnownPath(), decoded->lastKnownPath());
        } else {
            EXPECT_EQ(readerError.message, decoderError.message);
        }
    }
}
