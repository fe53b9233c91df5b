// Feeds arbitrary bytes to the keyed-archive decoder. Whatever it accepts must archive again and
// decode to the same collection: an accepted archive never holds a value that could not be
// written back.

#include "platform/KeyedArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Error error;
    const std::optional<KeyedArchive::UnsignedIntegers> decoded
        = KeyedArchive::unarchivedUnsignedIntegers(input, &error);
    if (!decoded) {
        if (error.isNull()) {
            std::fprintf(stderr, "a refused archive gave no error\n");
            std::abort();
        }
        return 0;
    }
    const QByteArray written = KeyedArchive::archivedDataWithUnsignedIntegers(
        decoded->values, decoded->collection, &error);
    if (written.isEmpty()) {
        std::fprintf(stderr, "an accepted archive could not be written back: %s\n",
                     error.description().toUtf8().constData());
        std::abort();
    }
    const std::optional<KeyedArchive::UnsignedIntegers> again
        = KeyedArchive::unarchivedUnsignedIntegers(written, &error);
    if (!again || again->collection != decoded->collection || again->values != decoded->values) {
        std::fprintf(stderr, "writing an accepted archive back gave another collection\n");
        std::abort();
    }
    return 0;
}
