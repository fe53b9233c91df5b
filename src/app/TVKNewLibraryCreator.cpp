/*
 * Makes the directory for a new library in a chain of steps: a UUID for the name, the libraries
 * folder, the temporary folder that belongs to it, then the directory itself. Each step needs the
 * result of the one before, and the first to fail logs a message and ends the call with a null
 * string.
 */
#include "app/TVKNewLibraryCreator.h"

#include "companion/QLMUuid.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/FileManagerSuffix.h"

using namespace Qt::StringLiterals;

QString TVKNewLibraryCreator::newLibraryFolderWithError(platform::Error *error)
{
    if (error) {
        *error = {};
    }
    const QString uuid = QLMUuid::createUuidString();
    if (uuid.isEmpty()) {
        QLM_ERROR(u"Unable to create uuid"_s);
        return {};
    }
    const QString name = uuid + u".tqlib"_s;
    const QString librariesFolder
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(error);
    // Without a libraries folder the second lookup is skipped, so the error of the first is not
    // overwritten and both failures end in the check below.
    const QString temporaryFolder = librariesFolder.isEmpty()
        ? QString()
        : platform::Paths::temporaryFolderForNewLibraries(librariesFolder, error);
    if (temporaryFolder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain temporary folder"_s);
        return {};
    }
    const QString url = FileManagerSuffix::detail::joined(temporaryFolder, name);
    if (!platform::FileSystem::createDirectory(url, true, 0777, error)) {
        QLM_ERROR(u"Unable to create new library folder at URL: "_s + url);
        return {};
    }
    return url;
}
