// Feeds arbitrary bytes to the reader of classic alias records, both bare and as the archive
// that wraps them. A refusal must say why; an accepted path is never empty. The migration's
// alias reader, which keeps the layout of the first archive it decoded for the ones after, must
// read every archive as the full decoder does.

#include "migration/oldformats/TVKOldTamselAliasArchiveReader.h"
#include "migration/oldformats/TVKOldTamselAliasRecord.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool archived : {false, true}) {
        platform::Error error;
        const std::optional<TVKOldTamselAliasRecord> record = archived
            ? TVKOldTamselAliasRecord::recordFromArchive(input, &error)
            : TVKOldTamselAliasRecord::recordFromData(input, &error);
        if (!record && error.isNull()) {
            std::fprintf(stderr, "a refused alias record gave no error\n");
            std::abort();
        }
        if (record && record->lastKnownPath() && record->lastKnownPath()->isEmpty()) {
            std::fprintf(stderr, "an accepted alias record gave an empty path\n");
            std::abort();
        }
        if (archived) {
            static TVKOldTamselAliasArchiveReader reader;
            const std::optional<TVKOldTamselAliasRecord> read = reader.recordFromArchive(input);
            if (read.has_value() != record.has_value()
                || (read && read->lastKnownPath() != record->lastKnownPath())) {
                std::fprintf(stderr,
                             "the alias reader read an archive otherwise than the decoder\n");
                std::abort();
            }
        }
    }
    return 0;
}
