#pragma once

// The text of SQLite's result columns, shared by TVKSQLiteFile's reading of rows and of the
// table's schema. Inline: it runs for every text of a library's load.

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <sqlite3.h>

#include <cstring>

namespace SQLiteColumnText {

// The bytes of a result column as SQLite holds them; empty for NULL.
inline QByteArrayView columnBytes(sqlite3_stmt *preparedStatement, int columnIndex)
{
    const auto *text
        = reinterpret_cast<const char *>(sqlite3_column_text(preparedStatement, columnIndex));
    const int length = sqlite3_column_bytes(preparedStatement, columnIndex);
    return text ? QByteArrayView(text, length) : QByteArrayView();
}

// Whether every byte is ASCII, tested eight at a time: most texts of a library are, and for them
// the UTF-8 check and the decoding can make way for a plain widening of the bytes.
inline bool isAscii(QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype size = bytes.size();
    constexpr quint64 kHighBits = 0x8080808080808080ULL;
    for (; size >= 8; data += 8, size -= 8) {
        quint64 word;
        std::memcpy(&word, data, sizeof word);
        if (word & kHighBits) {
            return false;
        }
    }
    quint64 seen = 0;
    for (; size > 0; ++data, --size) {
        seen |= uchar(*data);
    }
    return (seen & kHighBits) == 0;
}

// Valid UTF-8 as text. A leading byte order mark is part of the stored text and is kept;
// fromUtf8 would drop it.
inline QString textFromUtf8(QByteArrayView bytes)
{
    // Tested byte by byte: this runs for every text of a library's load, and startsWith() with a
    // C string measures it and calls memcmp.
    if (bytes.size() >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB
        && uchar(bytes[2]) == 0xBF) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless
                                   | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

} // namespace SQLiteColumnText
