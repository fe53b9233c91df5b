#pragma once

#include "library/window/TVKLibraryNotificationObserver.h"

// Reacts to a library folder that is gone (deleted, or not found again) with the "Library not
// found" sheet. It follows whichever tracker the controller has now, so a relocation or a move to
// another file system does not leave it listening to the tracker that was replaced. The loss is
// not reported while the window shows a sheet, while the library is being moved (the move decides
// itself) or once the window is closing; the next time the window becomes main reports it again.
class TVKLibraryFolderTrackerNotificationObserver final : public TVKLibraryNotificationObserver
{
public:
    // The controller's tracker must exist ("library folder tracker expected").
    explicit TVKLibraryFolderTrackerNotificationObserver(
        TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryFolderTrackerNotificationObserver() override;
};
