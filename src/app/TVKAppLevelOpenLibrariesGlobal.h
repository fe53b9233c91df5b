#pragma once

#include <QStringList>

// The one operation that every request to open existing libraries ends in: the startup list at
// launch, the system's requests to open files (the command line, a later launch naming files)
// and the File menu's library items.
class TVKAppLevelOpenLibrariesGlobal
{
public:
    TVKAppLevelOpenLibrariesGlobal() = delete;

    // Opens the libraries at `urls` (absolute paths), in order: a library already open (same
    // standardized path, however it is spelled) has its window brought to the front; a folder
    // whose extension is not one of the library extensions (compared case-sensitively) is refused
    // with a warning; one with a library file that cannot be read (TVKLibraryDamagedFiles) is
    // refused with the "Library not opened" alert naming the file, and nothing in it is written
    // (damage found only by the reading of its files, later, is refused the same way by its
    // window); every other one gets a new library window controller, created with
    // librariesBeingOpened the number of URLs requested. The controllers go into the open set at
    // once and their windows are shown at the next turn of the event loop. Only when the request
    // held URLs and none of them could be opened, for reasons not told already, does the user see
    // the generic error alert.
    // Main thread only.
    static void openLibrariesAtUrls(const QStringList &urls);
};
