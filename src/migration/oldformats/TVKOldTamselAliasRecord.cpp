/*
 * Checks a classic alias record field by field and takes the POSIX path out of its tagged fields.
 * An archive is unpacked by the sequential decoder, which calls the reader registered for the
 * wrapper class; that reader passes the data object to recordFromData. Refusals from there travel
 * back through the decoder, so the caller sees one error whichever layer found the problem. A
 * record is accepted only if its tagged fields end exactly at its last byte.
 */
#include "migration/oldformats/TVKOldTamselAliasRecord.h"

#include <QStringDecoder>

namespace {

constexpr qint64 kMalformedAliasRecordError = 24;

// Each step shifts the earlier bytes up, so 0x01 0x02 gives 258. The result holds at most four
// bytes.
quint32 bigEndian(const uchar *bytes, int count)
{
    quint32 value = 0;
    for (int i = 0; i < count; ++i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

platform::Error refused(qint64 offset, const QString &expected)
{
    return platform::Error{
        platform::ErrorDomain::Platform,
        kMalformedAliasRecordError,
        QStringLiteral("The data is not an alias record (at byte %1: expected %2).")
            .arg(offset)
            .arg(expected),
        {}};
}

} // namespace

std::optional<TVKOldTamselAliasRecord>
TVKOldTamselAliasRecord::recordFromData(QByteArrayView record, platform::Error *error)
{
    const auto *bytes = reinterpret_cast<const uchar *>(record.constData());
    const qint64 size = record.size();
    const auto refuse = [&](qint64 offset, const QString &expected) {
        platform::setError(error, refused(offset, expected));
        return std::nullopt;
    };
    // The smallest record is the 150 fixed bytes and a 4-byte end tag, 154 in all. Passing this
    // check makes the fixed offsets read below, up to byte 50, valid.
    if (size < kFixedPartSize + 4) {
        return refuse(size, QStringLiteral("at least %1 bytes").arg(kFixedPartSize + 4));
    }
    if (bigEndian(bytes + 4, 2) != quint32(size)) {
        return refuse(4, QStringLiteral("the record size %1").arg(size));
    }
    if (bigEndian(bytes + 6, 2) != 2) {
        return refuse(6, QStringLiteral("version 2"));
    }
    if (bigEndian(bytes + 8, 2) > 1) {
        return refuse(8, QStringLiteral("kind 0 (file) or 1 (folder)"));
    }
    if (bytes[10] > 27) {
        return refuse(10, QStringLiteral("a volume name of at most 27 bytes"));
    }
    if (bytes[50] > 63) {
        return refuse(50, QStringLiteral("a file name of at most 63 bytes"));
    }
    std::optional<QString> path;
    qint64 offset = kFixedPartSize;
    // Only the end tag leaves this loop with success. Each pass moves on by at least the 4 bytes
    // of tag and length, so it also ends on malformed input.
    while (true) {
        if (size - offset < 4) {
            return refuse(offset, QStringLiteral("a tag and a length"));
        }
        // The tag is signed, so 0xFFFF reads as -1, while the length stays unsigned and can reach
        // 65535.
        const auto tag = qint16(quint16(bigEndian(bytes + offset, 2)));
        const qint64 length = bigEndian(bytes + offset + 2, 2);
        const qint64 start = offset + 4;
        if (tag == -1) {
            if (length != 0) {
                return refuse(offset + 2, QStringLiteral("length 0 for the end tag"));
            }
            if (start != size) {
                return refuse(
                    start,
                    QStringLiteral("the end of the record, found %1 more bytes").arg(size - start));
            }
            break;
        }
        // The pad byte must lie within the record too. A field at offset 150 with length 5 has its
        // bytes at 154, takes 6 with the pad, and puts the next tag at 160.
        const qint64 padded = length + (length % 2);
        if (padded > size - start) {
            return refuse(offset + 2, QStringLiteral("a length within the record"));
        }
        if (tag == kPosixPathTag) {
            if (path) {
                return refuse(offset, QStringLiteral("one POSIX path only"));
            }
            // Stateless makes a sequence cut off at the end of the field an error instead of input
            // held back for a next call. hasError() tells something only after the text has been
            // converted, hence the order.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString text = utf8.decode(
                QByteArrayView(reinterpret_cast<const char *>(bytes + start), length));
            if (utf8.hasError() || text.isEmpty()) {
                return refuse(start, QStringLiteral("a POSIX path of UTF-8 text"));
            }
            path = text;
        }
        // Fields with other tags are stepped over unread, so unknown ones do not cause a refusal.
        offset = start + padded;
    }
    // A record without a path field is still valid and gives an object whose path is not set.
    return TVKOldTamselAliasRecord(path);
}

platform::SequentialArchive::ClassReaders TVKOldTamselAliasRecord::classReaders()
{
    return classReadersKeepingRecord(nullptr);
}

platform::SequentialArchive::ClassReaders
TVKOldTamselAliasRecord::classReadersKeepingRecord(QByteArray *kept)
{
    using platform::SequentialArchive::Decoder;
    // The reader captures the pointer `kept`, not the array, so the array must live until decoding
    // is over. A null pointer means that the bytes are not wanted.
    return {{kArchivedClassName, [kept](Decoder &decoder) -> std::optional<QVariant> {
                 if (!decoder.expectTypes("@")) {
                     return std::nullopt;
                 }
                 const std::optional<QVariant> data = decoder.object();
                 if (!data) {
                     return std::nullopt;
                 }
                 if (data->typeId() != QMetaType::QByteArray) {
                     return decoder.fail(QStringLiteral("the alias record as data"));
                 }
                 platform::Error error;
                 const std::optional<TVKOldTamselAliasRecord> record
                     = recordFromData(data->toByteArray(), &error);
                 if (!record) {
                     // The decoder is given the message alone, as its own failure; the local error
                     // goes no further.
                     return decoder.fail(error.message);
                 }
                 // The bytes are stored only after the record was accepted, so a refused one
                 // leaves the array as it was.
                 if (kept) {
                     *kept = data->toByteArray();
                 }
                 return QVariant::fromValue(*record);
             }}};
}

std::optional<TVKOldTamselAliasRecord>
TVKOldTamselAliasRecord::recordFromArchive(const QByteArray &archive, platform::Error *error)
{
    const std::optional<QVariant> root
        = platform::SequentialArchive::unarchivedRootObject(archive, classReaders(), error);
    if (!root) {
        return std::nullopt;
    }
    // An archive can decode without fault and still have another kind of root, for example bare
    // data, and then the decoder has set no error of its own.
    if (root->metaType() != QMetaType::fromType<TVKOldTamselAliasRecord>()) {
        platform::setError(error, refused(0, QStringLiteral("an archived alias object")));
        return std::nullopt;
    }
    return root->value<TVKOldTamselAliasRecord>();
}
