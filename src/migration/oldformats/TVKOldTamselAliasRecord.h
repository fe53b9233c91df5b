#pragma once

#include "platform/Error.h"
#include "platform/SequentialArchive.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QMetaType>
#include <QString>

#include <optional>

// A classic file alias record as the previous version kept one per file item: a sequential
// archive holding one object of the alias wrapper class, which holds the record as data. Only the
// record's last known POSIX path is read; nothing is resolved on disk.
//
// What is documented and what is assumed here: that the previous version archived one alias
// object per file item in a sequential archive, and that only the record's last known path is
// wanted, is documented. The wrapper's class name, that it holds the record as one NSData object,
// and the record's layout below are assumed here, after the classic alias record format as it is
// generally described; no alias written by the previous version was at hand, and the reader has
// been checked against records made up by the tests' writer only.
//
// The layout accepted, assumed here (numbers big-endian):
//
// | offset | bytes | field                                                                     |
// |--------|-------|---------------------------------------------------------------------------|
// | 0      | 4     | user type (any)                                                           |
// | 4      | 2     | record size: exactly the length of the data                               |
// | 6      | 2     | version: 2                                                                |
// | 8      | 2     | kind: 0 file, 1 folder                                                    |
// | 10     | 28    | volume name: a length byte (at most 27) and the name                      |
// | 38     | 12    | volume date, signature, type; parent folder id (any)                      |
// | 50     | 64    | file name: a length byte (at most 63) and the name                        |
// | 114    | 36    | file number, dates, type and creator, levels, volume attributes and file  |
// |        |       | system, reserved (any)                                                    |
// | 150    | ...   | tagged fields: a signed 2-byte tag, a 2-byte length, the bytes, one pad   |
// |        |       | byte after an odd length; tag -1 with length 0 ends the record exactly    |
// |        |       | at its size. Tag 18 (at most once, not empty, UTF-8): the POSIX path      |
//
// The archive: one object of class kArchivedClassName whose contents are one group "@" holding
// an NSData object (SequentialArchive.h) with the record. Anything else is refused with an error.
class TVKOldTamselAliasRecord
{
public:
    // The class under which the previous version archived its alias objects (assumed here).
    static inline const QString kArchivedClassName = QStringLiteral("KvAlias");
    static constexpr qint64 kFixedPartSize = 150;
    static constexpr qint16 kPosixPathTag = 18;

    TVKOldTamselAliasRecord() = default;
    explicit TVKOldTamselAliasRecord(std::optional<QString> lastKnownPath)
        : m_lastKnownPath(std::move(lastKnownPath))
    {
    }

    // The path the record knew when it was last updated; nothing when it holds none.
    const std::optional<QString> &lastKnownPath() const { return m_lastKnownPath; }

    // The record in `record`; nothing, with the error, when it is refused.
    static std::optional<TVKOldTamselAliasRecord> recordFromData(QByteArrayView record,
                                                                 platform::Error *error = nullptr);
    // The class map entry for the wrapper class: its objects decode to a TVKOldTamselAliasRecord.
    static platform::SequentialArchive::ClassReaders classReaders();
    // The same, also keeping the bytes of the last record read in `record`.
    static platform::SequentialArchive::ClassReaders classReadersKeepingRecord(QByteArray *record);
    // The record in a sequential archive of the wrapper; nothing, with the error, when refused.
    static std::optional<TVKOldTamselAliasRecord>
    recordFromArchive(const QByteArray &archive, platform::Error *error = nullptr);

private:
    std::optional<QString> m_lastKnownPath;
};

Q_DECLARE_METATYPE(TVKOldTamselAliasRecord)
