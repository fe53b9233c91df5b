// Feeds arbitrary bytes, as the store "Data", to the reader of the previous version's store, with
// the model of fuzz/OldStoreShape.h. A refusal, of the store or of a fetch, must say why; the
// objects of every fetch must answer every property of the model.

#include "OldStoreShape.h"

#include "migration/oldformats/TVKOldTamselStore.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

struct Place
{
    QTemporaryDir folder;
    QString model = folder.filePath(QStringLiteral("Model"));
    QString data = folder.filePath(QStringLiteral("Data"));
    QString work = folder.filePath(QStringLiteral("work"));
    std::vector<TVKOldTamselStore::ModelEntity> entities;

    Place()
    {
        const QByteArray model = oldformats::archivedModel(oldstoreshape::emptyStore().model());
        QFile file(this->model);
        if (!folder.isValid() || !file.open(QIODevice::WriteOnly) || file.write(model) < 0) {
            fail("unable to write the model");
        }
        entities = TVKOldTamselStore::modelFromData(model).value_or(entities);
        if (entities.empty()) {
            fail("the model is refused");
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const Place place;
    // A fresh private folder every time, as every migration has: no journal is left from before.
    QDir(place.work).removeRecursively();
    QDir().mkpath(place.work);
    QFile file(place.data);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) {
        fail("unable to write the store");
    }
    file.close();

    platform::Error error;
    const std::unique_ptr<TVKOldTamselStore> store
        = TVKOldTamselStore::open(place.model, place.data, place.work, &error);
    if (!store) {
        if (error.isNull()) {
            fail("a refused store gave no error");
        }
        return 0;
    }
    for (const TVKOldTamselStore::ModelEntity &entity : place.entities) {
        platform::Error fetchError;
        const auto objects = store->fetch(entity.name, &fetchError);
        if (!objects) {
            if (fetchError.isNull()) {
                fail("a refused fetch gave no error");
            }
            continue;
        }
        for (const TVKOldTamselObject *object : *objects) {
            for (const TVKOldTamselStore::ModelEntity &declaring : place.entities) {
                for (const TVKOldTamselStore::ModelProperty &property : declaring.properties) {
                    if (object->respondsTo(property.name)) {
                        (void)object->valueForKey(property.name);
                    }
                    if (const auto members = object->setForKey(property.name)) {
                        for (const TVKOldTamselObject *member : *members) {
                            if (!member) {
                                fail("a set holds no object");
                            }
                            (void)member->entityName();
                        }
                    }
                }
            }
        }
    }
    return 0;
}
