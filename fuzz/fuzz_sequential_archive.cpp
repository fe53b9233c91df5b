// Feeds arbitrary bytes to the sequential-archive decoder, with the sort descriptors mapped as
// the migration maps them. A refusal must say why.

#include "platform/SequentialArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    static const SequentialArchive::ClassReaders readers{
        {QStringLiteral("KvTypeSortDescriptor"), SequentialArchive::sortDescriptorReader()}};
    Error error;
    if (!SequentialArchive::unarchivedRootObject(input, readers, &error) && error.isNull()) {
        std::fprintf(stderr, "a refused archive gave no error\n");
        std::abort();
    }
    return 0;
}
