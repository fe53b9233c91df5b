#pragma once

#include "views/rightpane/TVKRightPaneNotificationObserver.h"

// Follows the right pane's own split view: a drag of its divider updates the bottom bar's arrow,
// and the end of a mouse-down that resized the views stores the collapsed flag.
class TVKRightPaneSplitViewNotificationObserver final : public TVKRightPaneNotificationObserver
{
public:
    explicit TVKRightPaneSplitViewNotificationObserver(
        TVKRightPaneViewController *rightPaneViewController);
    ~TVKRightPaneSplitViewNotificationObserver() override;
};
