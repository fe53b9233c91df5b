#pragma once

#include "library/window/TVKLibraryNotificationObserver.h"

// Follows the library window: the first time it becomes main the opening sequence runs, and
// every later time the library folder is located again (a folder deleted meanwhile leads to
// "Library not found"); becoming and resigning main update the toolbar's look, and the end of a
// resize and every move write the window's frame.
class TVKLibraryWindowNotificationObserver final : public TVKLibraryNotificationObserver
{
public:
    // The controller's window must exist ("window expected").
    explicit TVKLibraryWindowNotificationObserver(
        TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryWindowNotificationObserver() override;

    bool hasBecomeMainWindowBefore() const { return m_hasBecomeMainWindowBefore; }

private:
    void windowDidBecomeMain();

    bool m_hasBecomeMainWindowBefore = false;
};
