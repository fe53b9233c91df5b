/*
 * Reads many alias archives from one writer, fully decoding as few as it can. A fully decoded
 * archive yields its record, and the bytes before that record's length are kept in m_prefix. The
 * next archive is first compared with that prefix and cut directly, and falls back to the full
 * decoder when the comparison or the record fails. The order of calls affects speed only, since
 * both ways end in TVKOldTamselAliasRecord::recordFromData.
 */
#include "migration/oldformats/TVKOldTamselAliasArchiveReader.h"

#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr char kNewString = char(0x84);
constexpr char kEndOfObject = char(0x86);

// The shortest form of an integer in a sequential archive.
QByteArray shortestInteger(qint64 value)
{
    QByteArray bytes;
    int width = 8;
    if (value >= -110 && value <= 127) {
        bytes.append(char(qint8(value)));
        return bytes;
    }
    if (value >= std::numeric_limits<qint16>::min()
        && value <= std::numeric_limits<qint16>::max()) {
        bytes.append(char(0x81));
        width = 2;
    } else if (value >= std::numeric_limits<qint32>::min()
               && value <= std::numeric_limits<qint32>::max()) {
        bytes.append(char(0x82));
        width = 4;
    } else {
        bytes.append(char(0x87));
    }
    // Least significant byte first: 200 is outside the one-byte range and becomes 0x81 0xC8 0x00.
    for (int i = 0; i < width; ++i) {
        bytes.append(char((quint64(value) >> (8 * i)) & 0xff));
    }
    return bytes;
}

// The length of a record, the group of its bytes as a new type string, and the record's place.
QByteArray lengthAndGroup(qint64 length)
{
    // For 200 this is "[200c]", whose own length, 6, is written before it as a one-byte integer.
    const QByteArray codes = '[' + QByteArray::number(length) + "c]";
    return shortestInteger(length) + kNewString + shortestInteger(codes.size()) + codes;
}

} // namespace

std::optional<QByteArrayView>
TVKOldTamselAliasArchiveReader::recordAfterPrefix(const QByteArray &archive) const
{
    // An empty prefix means that no archive has been learned from yet. The three bytes asked for
    // after it are the marker and the shorter of the two length forms.
    const qsizetype at = m_prefix.size();
    if (at == 0 || archive.size() < at + 3
        || std::memcmp(archive.constData(), m_prefix.constData(), size_t(at)) != 0) {
        return std::nullopt;
    }
    const auto *bytes = reinterpret_cast<const uchar *>(archive.constData());
    qint64 length = 0;
    if (bytes[at] == 0x81) {
        length = qint16(quint16(bytes[at + 1] | (bytes[at + 2] << 8)));
    } else if (archive.size() >= at + 5 && bytes[at] == 0x82) {
        length = qint32(quint32(bytes[at + 1]) | (quint32(bytes[at + 2]) << 8)
                        | (quint32(bytes[at + 3]) << 16) | (quint32(bytes[at + 4]) << 24));
    } else {
        return std::nullopt;
    }
    // This also drops negative lengths, which the signed reads above can give, before the length
    // is used in any size arithmetic.
    if (length < TVKOldTamselAliasRecord::kFixedPartSize) {
        return std::nullopt;
    }
    // The length in its shortest form (3 or 5 bytes here), then "[<length>c]" as a new type
    // string.
    char head[40];
    // Five bytes are copied only for a length above 32767, which only the 0x82 branch can give,
    // and that branch has checked that they exist.
    qsizetype size = length <= std::numeric_limits<qint16>::max() ? 3 : 5;
    std::memcpy(head, bytes + at, size_t(size));
    char digits[16];
    const int digitCount
        = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(length));
    head[size++] = kNewString;
    head[size++] = char(digitCount + 3);
    head[size++] = '[';
    std::memcpy(head + size, digits, size_t(digitCount));
    size += digitCount;
    head[size++] = 'c';
    head[size++] = ']';
    // The head takes 8 bytes plus the digits in the two-byte form, so 11 for a length of 200. A
    // small length written with 0x82 therefore fails here. The total size is compared before
    // memcmp and at(), which keeps their reads inside the archive.
    if ((size == 8 + digitCount) != (bytes[at] == 0x81) || archive.size() != at + size + length + 2
        || std::memcmp(archive.constData() + at, head, size_t(size)) != 0
        || archive.at(archive.size() - 2) != kEndOfObject
        || archive.at(archive.size() - 1) != kEndOfObject) {
        return std::nullopt;
    }
    // The view points into `archive` and is valid only as long as that array is.
    return QByteArrayView(archive).sliced(at + size, length);
}

std::optional<TVKOldTamselAliasRecord>
TVKOldTamselAliasArchiveReader::recordFromArchive(const QByteArray &archive, platform::Error *error)
{
    if (const std::optional<QByteArrayView> record = recordAfterPrefix(archive)) {
        // No error is passed here, because a refusal is not final: the full decoding below decides
        // and reports.
        if (std::optional<TVKOldTamselAliasRecord> read
            = TVKOldTamselAliasRecord::recordFromData(*record)) {
            return read;
        }
    }
    QByteArray record;
    const std::optional<QVariant> root = platform::SequentialArchive::unarchivedRootObject(
        archive, TVKOldTamselAliasRecord::classReadersKeepingRecord(&record), error);
    if (!root) {
        return std::nullopt;
    }
    if (root->metaType() != QMetaType::fromType<TVKOldTamselAliasRecord>()) {
        // The archive's own check, with its error.
        return TVKOldTamselAliasRecord::recordFromArchive(archive, error);
    }
    const QByteArray tail = lengthAndGroup(record.size()) + record + kEndOfObject + kEndOfObject;
    // The rebuilt tail must match byte for byte, otherwise the bytes before it would not end where
    // a length begins. When it doesn't match, the earlier prefix stays in use.
    if (record.size() >= TVKOldTamselAliasRecord::kFixedPartSize && archive.size() > tail.size()
        && archive.endsWith(tail)) {
        m_prefix = archive.first(archive.size() - tail.size());
    }
    return root->value<TVKOldTamselAliasRecord>();
}
