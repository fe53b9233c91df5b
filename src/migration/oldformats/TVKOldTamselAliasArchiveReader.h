#pragma once

#include "migration/oldformats/TVKOldTamselAliasRecord.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Reads the archived alias records of one migration, as TVKOldTamselAliasRecord::
// recordFromArchive does, without decoding every archive from its start.
//
// An archive is the header, the wrapper object with its class, and in it the data object with its
// class, the group "i" and the record's length, the group "[<length>c]" and the record, then the
// ends of the two objects (SequentialArchive.h). Everything before the length is the same in
// every archive that one writer made. Once an archive has been decoded in full, the bytes before
// its length are kept; an archive that starts with them and goes on with a length, that group as a
// new type string, a record of that length and the two ends is read from the length on, which is
// what the decoder would do after reading those same bytes. Lengths are read only in the
// shortest form an integer has, and records are longer than the forms' one-byte range, so that
// the kept bytes end where the length begins. Anything else is decoded in full; a record that
// is refused is decoded in full too, for the decoder's error.
class TVKOldTamselAliasArchiveReader
{
public:
    std::optional<TVKOldTamselAliasRecord> recordFromArchive(const QByteArray &archive,
                                                             platform::Error *error = nullptr);

private:
    // The record's bytes when `archive` goes on after m_prefix as described above.
    std::optional<QByteArrayView> recordAfterPrefix(const QByteArray &archive) const;

    QByteArray m_prefix;
};
