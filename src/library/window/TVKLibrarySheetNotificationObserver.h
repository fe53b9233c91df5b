#pragma once

#include "library/window/TVKLibraryNotificationObserver.h"

// Disables the bottom bar's plus, tools and arrow buttons and the toolbar while a sheet is up on
// the library window, and enables them again when it has ended, but only once the opening has
// enabled them: a window never prepared (a new library whose name could not be saved, a
// library refused by its checks) keeps them disabled.
class TVKLibrarySheetNotificationObserver final : public TVKLibraryNotificationObserver
{
public:
    explicit TVKLibrarySheetNotificationObserver(
        TVKLibraryWindowController *libraryWindowController);
    ~TVKLibrarySheetNotificationObserver() override;

private:
    void setBarsEnabled(bool enabled);
};
