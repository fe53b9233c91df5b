#pragma once

#include "library/inner/TVKInnerLibraryNotificationObserver.h"

// Saves the pane widths and the right pane's collapsed state into the library's preferences
// once the user has finished dragging a divider, and keeps the bottom bar's arrow button in step
// with the right pane after every change of the panes' widths.
class TVKInnerLibraryMainSplitViewNotificationObserver final
    : public TVKInnerLibraryNotificationObserver
{
public:
    explicit TVKInnerLibraryMainSplitViewNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibraryMainSplitViewNotificationObserver() override;

private:
    void dividerFinishedMoving(const platform::Notification &notification);
    void didResizeSubviews();
};
