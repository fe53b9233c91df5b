/*
 * Builds the paths of the application's folders and makes the folders exist before handing them
 * out. The functions stack: the named subfolders go through appSupportFolderSubfolder(), which
 * first gets the application folder, which in turn starts from the platform's root. A failure at
 * any level comes back as an empty path, with a log line from each level it passes.
 */
#include "storage/filesystem/FileManagerAppSupportFolder.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/filesystem/StringQLMPath.h"

namespace FileManagerAppSupportFolder {

namespace {

// The folders hold the installation's identity files, bookmark data and the user's managed
// libraries: nobody else needs to read them.
constexpr quint32 FolderMode = 0700;

} // namespace

QString appSupportFolderWithError(platform::Error *error)
{
    const QString root = platform::Paths::applicationSupportFolder(error);
    if (root.isEmpty()) {
        QLM_ERROR(QStringLiteral("Unable to obtain app support root folder"));
        return {};
    }
    const QString folder = platform::Paths::standardizedPath(root + u'/' + kAppSupportFolderName);
    if (!platform::FileSystem::createDirectory(folder, true, FolderMode, error)) {
        QLM_ERROR(QStringLiteral("Unable to create app support folder"));
        return {};
    }
    return folder;
}

// Makes the application folder first, so the subfolder's parent has the owner-only mode too.
// `error` is handed down to the platform calls as it is.
QString appSupportFolderSubfolder(const QString &subfolder, platform::Error *error)
{
    const QString appSupport = appSupportFolderWithError(error);
    if (appSupport.isEmpty()) {
        QLM_ERROR(QStringLiteral("Unable to obtain app support folder"));
        return {};
    }
    const QString folder = platform::Paths::standardizedPath(appSupport + u'/' + subfolder);
    if (!platform::FileSystem::createDirectory(folder, true, FolderMode, error)) {
        QLM_ERROR(QStringLiteral("Unable to create subfolder"));
        return {};
    }
    return folder;
}

QString appSupportAppLevelFolderWithError(platform::Error *error)
{
    const QString folder = appSupportFolderSubfolder(kAppLevelSubfolderName, error);
    if (folder.isEmpty()) {
        QLM_ERROR(QStringLiteral("Unable to obtain app level folder"));
    }
    return folder;
}

QString appSupportLibrariesFolderWithError(platform::Error *error)
{
    const QString folder = appSupportFolderSubfolder(kLibrariesSubfolderName, error);
    if (folder.isEmpty()) {
        QLM_ERROR(QStringLiteral("Unable to obtain libraries folder"));
    }
    return folder;
}

// Joins the same parts as the creating functions, so a root of "/data" gives
// "/data/Tamsel/Libraries" in both. Change the two together, or messages would name a different
// folder.
QString appSupportLibrariesFolderPath()
{
    const QString root = platform::Paths::applicationSupportFolderPath();
    return root.isEmpty() ? QString()
                          : platform::Paths::standardizedPath(root + u'/' + kAppSupportFolderName
                                                              + u'/' + kLibrariesSubfolderName);
}

// Asking has a side effect: the "Libraries" folder is created when it does not exist. On a false
// return the answer is left unwritten, so callers must look at the return value first.
bool url(const QString &url, bool *isWithinAppSupportLibrariesFolder, platform::Error *error)
{
    QLM_ASSERT(isWithinAppSupportLibrariesFolder, QStringLiteral("pointer expected"));
    const QString libraries = appSupportLibrariesFolderWithError(error);
    if (libraries.isEmpty()) {
        QLM_ERROR(QStringLiteral("Unable to obtain libraries folder."));
        return false;
    }
    *isWithinAppSupportLibrariesFolder = StringQLMPath::isAccessibleFromPath(url, libraries);
    return true;
}

} // namespace FileManagerAppSupportFolder
