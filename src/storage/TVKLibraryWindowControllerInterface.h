#pragma once

#include "platform/Error.h"

#include <QString>

// What storage asks of a library window controller: where a named file of the library lies.
// TVKLibraryWindowController implements it; storage never sees the window or its widgets.
class TVKLibraryWindowControllerInterface
{
public:
    virtual ~TVKLibraryWindowControllerInterface() = default;

    // The absolute path of `fileName` ("items.sqlite3", "bookmarks.sqlite3", "info.plist", ...)
    // inside the library folder. The folder is located anew on every call, so that file access
    // follows a library that was moved or renamed while open. A null QString, with `error` set
    // (it may be null), when the folder cannot be reached.
    virtual QString urlForFile(const QString &fileName, platform::Error *error) = 0;
};
