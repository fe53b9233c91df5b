#pragma once

#include "library/inner/TVKInnerLibraryNotificationObserver.h"

// Turns a click on the bottom bar's tools button of this library's window into a collapse or an
// expansion of the right pane, fades the arrow button out or in with it, and saves the new
// state. Clicks while its animation runs are ignored; a failed save is reported and leaves the
// toggle usable.
class TVKInnerLibraryToolsButtonNotificationObserver final
    : public TVKInnerLibraryNotificationObserver
{
public:
    // A right pane that was never given a width opens this wide.
    static constexpr double kDefaultRightViewWidth = 180;

    explicit TVKInnerLibraryToolsButtonNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibraryToolsButtonNotificationObserver() override;

    bool isAnimating() const { return m_animating; }

private:
    void toolsButtonClicked(const platform::Notification &notification);
    void animationEnded(bool collapsed);

    bool m_animating = false;
};
