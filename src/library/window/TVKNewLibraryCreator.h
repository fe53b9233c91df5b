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

    // Removes the new libraries that were left unfinished (the program quit while a name sheet
    // was up): every "<UUID>.tqlib" package in the folder for new libraries that neither
    // "startup-libraries" nor "file-libraries" lists, that no open library window holds and that
    // was never named. A library that got its name but could not be moved into the Libraries
    // folder is the user's and stays. When a list cannot be read nothing is removed. Each removal
    // is logged as a warning. Main thread only; run at launch. The number of packages removed.
    static int removeUnfinishedNewLibraries();
};
