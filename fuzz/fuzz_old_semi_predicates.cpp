// Feeds arbitrary bytes to the readers of the previous version's archived predicates. A refusal
// must say why.

#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    static const TVKOldTamselSemiPredicate::ClassMapping mapping
        = TVKOldTamselSemiPredicate::classMapping();
    platform::Error error;
    if (!TVKOldTamselCompoundSemiPredicate::decodedFromData(input, mapping, &error)
        && error.isNull()) {
        std::fprintf(stderr, "a refused predicate gave no error\n");
        std::abort();
    }
    return 0;
}
