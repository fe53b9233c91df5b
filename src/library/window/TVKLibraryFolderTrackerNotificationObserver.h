#pragma once

#include "library/window/TVKLibraryNotificationObserver.h"

#include <QString>

// Reacts to a library folder that is gone (deleted, or not found again) with the "Library not
// found" sheet. It follows whichever tracker the controller has now, so a relocation or a move to
// another file system does not leave it listening to the tracker that was replaced. The loss is
// not reported while the window shows a sheet, while the library is being moved (the move decides
// itself) or once the window is closing; the next time the window becomes main reports it again.
//
// When the tracker finds the folder at another place (the user moved it in the file manager, or
// located it after it was lost), the File menu's and the start-up list's entries of the library
// follow it there, so that it is found at its new place after its window has closed.
class TVKLibraryFolderTrackerNotificationObserver final : public TVKLibraryNotificationObserver
{
public:
    // The controller's tracker must exist ("library folder tracker expected").
    explicit TVKLibraryFolderTrackerNotificationObserver(
        TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryFolderTrackerNotificationObserver() override;

private:
    void libraryFolderWasFound();

    // Where the lists last saw the library folder through this window (standardized).
    QString m_followedPath;
};
