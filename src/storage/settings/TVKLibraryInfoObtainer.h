#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariant>

// Reads the info.plist of a library that need not be open (the File menu, the "file-libraries"
// list). It only looks: a library folder without info.plist keeps having none, and its keys read
// as absent, so that opening the File menu never writes into folders the user merely listed.
class TVKLibraryInfoObtainer
{
public:
    TVKLibraryInfoObtainer() = delete;

    // `*value` receives the value under `key` in "info.plist" of the folder at
    // `libraryFolderUrl`, invalid when the key or the file is absent. False (logged) when the
    // file exists but cannot be read as a dictionary.
    static bool value(QVariant *value, const QString &key, const QString &libraryFolderUrl,
                      platform::Error *error);

    // The library's "name"; a null QString when absent or not a string (the latter with a
    // warning).
    static bool name(QString *name, const QString &libraryFolderUrl, platform::Error *error);
};
