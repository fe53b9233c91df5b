/*
 * Walks a folder recursively and adds up the sizes of everything that is not a directory. Failures
 * arrive by two ways, the walk's callback and the facts of a single item, and both obey
 * skipErrors.
 */
#include "storage/filesystem/FileManagerQLMFolderSize.h"

#include "platform/FileSystem.h"

namespace FileManagerQLMFolderSize {

std::optional<qint64> sizeOfFolder(const QString &folder, bool useAllocatedSizes,
                                   bool useTotalFileSizes, bool skipErrors, platform::Error *error)
{
    Q_UNUSED(useTotalFileSizes); // one fork per file on Linux: total == plain
    platform::Error walkError;
    platform::FileSystem::Enumerator enumerator(
        folder, {}, [&](const QString &, const platform::Error &failure) {
            // True lets the walk go on past the failure; false stops it, with the error kept for
            // after the loop.
            if (skipErrors) {
                return true;
            }
            walkError = failure;
            return false;
        });
    qint64 sum = 0;
    while (enumerator.next()) {
        const auto &facts = enumerator.facts();
        if (!facts) {
            if (skipErrors) {
                continue;
            }
            platform::setError(error, enumerator.factsError());
            return std::nullopt;
        }
        if (facts->isDirectory()) {
            continue;
        }
        sum += useAllocatedSizes ? facts->allocatedSize : facts->size;
    }
    // A stopped walk leaves the loop just like a finished one; without this check a partial sum
    // would be returned as the size.
    if (!walkError.isNull()) {
        platform::setError(error, walkError);
        return std::nullopt;
    }
    return sum;
}

} // namespace FileManagerQLMFolderSize
