#pragma once

#include "views/rightpane/TVKRightPaneNotificationObserver.h"

// Turns a click of the bottom bar's arrow button in this library's window into a collapse or an
// expansion of the right pane's bottom view. Clicks while the animation runs are ignored; when it
// has ended the collapsed flag is stored and the arrow turned.
class TVKRightPaneBottomBarArrowButtonNotificationObserver final
    : public TVKRightPaneNotificationObserver
{
public:
    explicit TVKRightPaneBottomBarArrowButtonNotificationObserver(
        TVKRightPaneViewController *rightPaneViewController);
    ~TVKRightPaneBottomBarArrowButtonNotificationObserver() override;

    bool animating() const { return m_animating; }

private:
    void arrowButtonClicked(const platform::Notification &notification);

    bool m_animating = false;
};
