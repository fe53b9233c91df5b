// Feeds arbitrary bytes to the decoder of keyed archives of objects. A refusal must say why;
// whatever is accepted must be a value tree that can be walked to its end.

#include "platform/KeyedArchiveObjects.h"

#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

// Touches every value once; shared objects are walked as often as they are reached, which the
// decoder's depth bound keeps finite.
size_t walk(const QVariant &value, int depth)
{
    if (depth > KeyedArchive::MaximumObjectDepth + 1) {
        std::fprintf(stderr, "a decoded tree is deeper than the bound\n");
        std::abort();
    }
    size_t count = 1;
    if (value.typeId() == QMetaType::QVariantList) {
        for (const QVariant &element : value.toList()) {
            count += walk(element, depth + 1);
        }
    } else if (const KeyedArchive::ArchivedObjectPointer object = KeyedArchive::archivedObject(value)) {
        for (const QVariant &member : object->values) {
            count += walk(member, depth + 1);
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    Error error;
    const std::optional<QVariant> root = KeyedArchive::unarchivedRootObject(
        input, {QStringLiteral("Node"), QStringLiteral("CompoundSemiPredicate"),
                QStringLiteral("TextComparisonSemiPredicate"),
                QStringLiteral("NSManagedObjectModel"), QStringLiteral("NSEntityDescription"),
                QStringLiteral("NSAttributeDescription")},
        &error);
    if (!root) {
        if (error.isNull()) {
            std::fprintf(stderr, "a refused archive gave no error\n");
            std::abort();
        }
        return 0;
    }
    walk(*root, 0);
    return 0;
}
