#pragma once

#include "library/window/TVKLibraryWindowCommandsInterface.h"

// The editor sheets, Edit Smart List and Delete go to the window's inner library controller and
// are enabled while it can carry them out: the sheets and Edit Smart List once the library is
// ready, Delete as soon as there is an inner controller (a library that failed to load can still
// be deleted). Location… shows the location sheet once the library is ready, keeping its
// controller in the window controller while it is up.
class TVKLibraryWindowCommands final : public TVKLibraryWindowCommandsInterface
{
public:
    void libraryEditSmartList(TVKLibraryWindowController *controller) override;
    void showFoldersSheet(TVKLibraryWindowController *controller) override;
    void showAttributesSheet(TVKLibraryWindowController *controller) override;
    void showTypesSheet(TVKLibraryWindowController *controller) override;
    bool libraryDeletionWillShowSheet(TVKLibraryWindowController *controller, bool *willShow,
                                      QString *error) override;
    void deleteAndCloseLibraryAfterPotentiallyShowingSheet(
        TVKLibraryWindowController *controller) override;
    void libraryLocation(TVKLibraryWindowController *controller) override;
    bool validateCommand(TVKLibraryWindowController *controller, const QString &action) override;
};
