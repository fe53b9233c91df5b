/*
 * Builds one attribute record for a path: dates and a file's size come from its facts, a folder's
 * size from a separate sum, and name, extension and parent from the standardized path.
 */
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/filesystem/FileManagerQLMFolderSize.h"

namespace FileManagerTVKFileSystemAttributes {

std::optional<TVKFileSystemAttributes> fileSystemAttributesOfFile(const QString &file,
                                                                  platform::Error *error)
{
    const auto facts
        = platform::FileSystem::facts(file, platform::FileSystem::Links::Follow, error);
    if (!facts) {
        QLM_ERROR(u"Unable to get resource values for file: " + file);
        return std::nullopt;
    }
    std::optional<qint64> size;
    if (facts->isRegular()) {
        size = facts->size;
    } else if (facts->isDirectory()) {
        size = FileManagerQLMFolderSize::sizeOfFolder(file, false, true, true, error);
        // A failed sum gives up the whole record, so an empty size in a returned record only means
        // an item that is neither file nor folder.
        if (!size) {
            QLM_ERROR(u"Unable to obtain size of folder: " + file);
            return std::nullopt;
        }
    }
    const QString path = platform::Paths::standardizedPath(file);
    const qsizetype slash = path.lastIndexOf(u'/');
    // For "/docs/a.pdf" the last slash is at 5, giving "/docs"; for "/a.pdf" it is at 0, where
    // cutting would leave an empty string, so "/" is used, as it is when no slash is found (-1).
    const QString parent = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    return TVKFileSystemAttributes(facts->modificationDate, facts->birthDate,
                                   platform::FileSystem::pathExtension(path),
                                   platform::FileSystem::lastPathComponent(path),
                                   platform::Paths::standardizedPath(parent), size);
}

} // namespace FileManagerTVKFileSystemAttributes
