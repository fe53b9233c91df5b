#pragma once

#include "platform/NotificationCenter.h"

#include <QRectF>
#include <QString>

class QWidget;

namespace platform::widgets {
class PreviewPanel;
class PreviewPanelController;
} // namespace platform::widgets

// A top-level window whose controller can take the preview panel (a library window). The panel
// asks the window it is over, or the window under the sheet it is over.
class TVKPreviewPanelControllerWindow
{
public:
    virtual platform::widgets::PreviewPanelController *previewPanelController() const = 0;

    // The controller of the window `widget` is in, looking through sheets; null when that
    // window has none.
    static platform::widgets::PreviewPanelController *controllerOfWindow(const QWidget *widget);

protected:
    ~TVKPreviewPanelControllerWindow() = default;
};

// Shows and hides the application's one preview panel (platform::widgets::PreviewPanel) and
// remembers where the user put it: the panel's frame (y-up, as WindowYUpFrame gives it) is kept
// under "1.0-quickLookPanelFrame" in the RectStringCodec form, rewritten after every move and
// every completed resize of the panel, and the panel is kept at least 250 by 150.
//
// `shown` follows only this toggle's own doings: a panel closed by someone else (a library
// window's close button closes a visible panel first) leaves it YES, and a panel that is visible
// while it is NO was put on screen otherwise and is left alone.
//
// Where the window system does not let a program place its windows (Wayland), the stored size
// is restored and the position is the system's. Main thread only.
class TVKAppLevelQuickLookHelper final
{
public:
    static inline const QString kQuickLookPanelFrameKey = QStringLiteral("1.0-quickLookPanelFrame");
    static constexpr int kMinimumWidth = 250;
    static constexpr int kMinimumHeight = 150;

    // The shared instance, made once on first use: it gives the panel its minimum size, and the
    // library windows' controllers (TVKPreviewPanelControllerWindow) as the panel's controllers.
    static TVKAppLevelQuickLookHelper *sharedInstance();

    TVKAppLevelQuickLookHelper(const TVKAppLevelQuickLookHelper &) = delete;
    TVKAppLevelQuickLookHelper &operator=(const TVKAppLevelQuickLookHelper &) = delete;

    bool isQuickLookPanelVisible() const;
    // Closes the panel, leaving `shown` as it is.
    void closeQuickLookPanel();
    // Shows the panel at its stored frame (centred when there is none) when it is hidden, closes
    // it when this toggle showed it, and does nothing when it is visible but was shown otherwise.
    void showOrHideQuickLookPanel();
    // Stores the panel's frame under "1.0-quickLookPanelFrame": the rectangle that the next
    // showing gives back, its client area (WindowYUpFrame::storedFrame).
    void saveQuickLookPanelFrameToUserDefaults();
    // Moves the panel, narrowing it when needed, onto its screen's visible area.
    void fitQuickLookPanelFrameToScreen();

    bool shown() const { return m_shown; }

    // Whether the window system lets the program place its windows; tests set it.
    static bool windowPlacementAllowed();
    static void setWindowPlacementAllowedForTesting(bool allowed);
    // For tests: `shown` back to NO and the panel closed.
    void resetForTesting();

private:
    TVKAppLevelQuickLookHelper() = default;
    // Gives the panel the frame (title bar and borders included, as far as they are known).
    void setPanelFrame(platform::widgets::PreviewPanel *panel, double x, double y, double width,
                       double height);
    // Gives the panel the stored frame (its client area).
    void setPanelStoredFrame(platform::widgets::PreviewPanel *panel, const QRectF &stored);

    platform::NotificationToken m_obs1;
    platform::NotificationToken m_obs2;
    bool m_shown = false;
};
