#pragma once

#include "platform/Error.h"

#include <QString>

// The application's own folders: "Tamsel" in the per-user Application Support folder
// ($XDG_DATA_HOME), with "AppLevel" (app-level files) and "Libraries" (libraries the application
// manages itself) inside it. Every folder is created on demand, with intermediate folders,
// owner-only. Paths are standardized; an empty path is nil.
namespace FileManagerAppSupportFolder {

inline const QString kAppSupportFolderName = QStringLiteral("Tamsel");
inline const QString kAppLevelSubfolderName = QStringLiteral("AppLevel");
inline const QString kLibrariesSubfolderName = QStringLiteral("Libraries");

QString appSupportFolderWithError(platform::Error *error);
QString appSupportFolderSubfolder(const QString &subfolder, platform::Error *error);
QString appSupportAppLevelFolderWithError(platform::Error *error);
QString appSupportLibrariesFolderWithError(platform::Error *error);
// The path of the "Libraries" folder, without making anything: for naming the folder in a text
// when it or a library in it could not be made. Empty when there is no per-user data folder.
QString appSupportLibrariesFolderPath();

// Answers whether the check could be made; the answer goes to `isWithinAppSupportLibrariesFolder`
// (which must be given): true when `url`'s standardized path is the "Libraries" folder or lies
// inside it, by whole path components.
bool url(const QString &url, bool *isWithinAppSupportLibrariesFolder, platform::Error *error);

} // namespace FileManagerAppSupportFolder
