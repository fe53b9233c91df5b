// Feeds arbitrary bytes to the reader of the previous version's compiled model. A refusal must
// say why.

#include "migration/oldformats/TVKOldTamselStore.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    platform::Error error;
    if (!TVKOldTamselStore::modelFromData(input, &error) && error.isNull()) {
        std::fprintf(stderr, "a refused model gave no error\n");
        std::abort();
    }
    return 0;
}
