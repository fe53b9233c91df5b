// Feeds arbitrary bytes to the decoder of keyed archives of objects. A refusal must say why;
// whatever is accepted must be a value tree that can be walked to its end.

#include "platform/KeyedArchiveObjects.h"

#include <QSet>
#include <QVariantList>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

// Touches every value; a shared object or array is walked once, where it is first reached, as a
// graph of shared references may reach one exponentially often. A decoded array shared by two
// places shares its elements too, which tells it apart.
size_t walk(const QVariant &value, int depth, QSet<const void *> *walked)
{
    if (depth > KeyedArchive::MaximumObjectDepth + 1) {
        std::fprintf(stderr, "a decoded tree is deeper than the bound\n");
        std::abort();
    }
    size_t count = 1;
    if (value.typeId() == QMetaType::QVariantList) {
        const QVariantList list = value.toList();
        if (list.isEmpty() || walked->contains(list.constData())) {
            return count;
        }
        walked->insert(list.constData());
        for (const QVariant &element : list) {
            count += walk(element, depth + 1, walked);
        }
    } else if (const KeyedArchive::ArchivedObjectPointer object
               = KeyedArchive::archivedObject(value)) {
        if (walked->contains(object.get())) {
            return count;
        }
        walked->insert(object.get());
        for (const QVariant &member : object->values) {
            count += walk(member, depth + 1, walked);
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
        input,
        {QStringLiteral("Node"), QStringLiteral("CompoundSemiPredicate"),
         QStringLiteral("TextComparisonSemiPredicate"), QStringLiteral("NSManagedObjectModel"),
         QStringLiteral("NSEntityDescription"), QStringLiteral("NSAttributeDescription")},
        &error);
    if (!root) {
        if (error.isNull()) {
            std::fprintf(stderr, "a refused archive gave no error\n");
            std::abort();
        }
        return 0;
    }
    QSet<const void *> walked;
    walk(*root, 0, &walked);
    return 0;
}
