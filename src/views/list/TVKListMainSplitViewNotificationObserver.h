#pragma once

#include "views/list/TVKListNotificationObserver.h"

// Switches the item list's fast drawing on when the library's main split view begins animating
// the right pane (kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification), and off one turn
// of the main queue after the animation ended (...AnimationDidEndNotification), once the end's
// other work is done. Only its own library's split view counts. Main thread only.
class TVKListMainSplitViewNotificationObserver final : public TVKListNotificationObserver
{
public:
    // initWithListViewController: — the list's inner library view controller and its view must
    // exist (a broken invariant otherwise).
    explicit TVKListMainSplitViewNotificationObserver(
        TVKListViewControllerInterface *listViewController);
    ~TVKListMainSplitViewNotificationObserver() override;
};
