#pragma once

#include "platform/Error.h"

#include <QString>

// Makes the folder of a new library: an empty folder named after a new UUID, with the library
// extension, in the private folder for new libraries beside the managed "Libraries" folder (on
// the same file system, so that naming the library moves it with a rename). The library window
// fills it and the name sheet moves it to its place. Callable from any thread (the migration
// calls it from its background queue).
class TVKNewLibraryCreator
{
public:
    TVKNewLibraryCreator() = delete;

    // The new folder's path, or null with the error.
    static QString newLibraryFolderWithError(platform::Error *error);
};
