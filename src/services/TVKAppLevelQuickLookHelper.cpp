/*
 * Shows and hides the shared Quick Look panel and remembers its frame between uses.
 * showOrHideQuickLookPanel() takes the frame from the user defaults or centres the panel, fits it
 * to the screen and brings it up; the observers set up in sharedInstance() save the frame again
 * after a move or a finished resize. Placement goes through setPanelFrame() and
 * setPanelStoredFrame(), which fall back to resizing alone where windows cannot be positioned. The
 * lookup at the top finds the window that controls the panel.
 */
#include "services/TVKAppLevelQuickLookHelper.h"

#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/PreviewPanel.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/settings/RectStringCodec.h"
#include "storage/widgets/WindowQLMScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"

#include <QGuiApplication>
#include <QWidget>

#include <memory>
#include <optional>

using platform::widgets::PreviewPanel;

namespace {

// Empty means that the platform name decides; a value set by a test wins over it.
std::optional<bool> g_windowPlacementAllowedForTesting;

} // namespace

platform::widgets::PreviewPanelController *
TVKPreviewPanelControllerWindow::controllerOfWindow(const QWidget *widget)
{
    const QWidget *window = widget ? widget->window() : nullptr;
    // A sheet belongs to the window it is on.
    while (window && window->windowModality() == Qt::WindowModal && window->parentWidget()) {
        window = window->parentWidget()->window();
    }
    const auto *owner = dynamic_cast<const TVKPreviewPanelControllerWindow *>(window);
    return owner ? owner->previewPanelController() : nullptr;
}

TVKAppLevelQuickLookHelper *TVKAppLevelQuickLookHelper::sharedInstance()
{
    static TVKAppLevelQuickLookHelper *instance = [] {
        // When the allocation fails, the static keeps null for the rest of the run and later calls
        // return it too, so callers have to check the result.
        auto *made = new (std::nothrow) TVKAppLevelQuickLookHelper;
        if (!made) {
            QLM_ERROR(QStringLiteral("Unable to allocate singleton object"));
            return made;
        }
        PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
        QLM_ASSERT(panel, QStringLiteral("quick look panel expected"));
        panel->setMinimumSize(kMinimumWidth, kMinimumHeight);
        // The library windows take the panel (acceptsPreviewPanelControl and the rest).
        PreviewPanel::setControllerLookup(
            [](QWidget *window) -> platform::widgets::PreviewPanelController * {
                return TVKPreviewPanelControllerWindow::controllerOfWindow(window);
            });
        platform::widgets::WindowEvents::install();
        platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
        // Goes back through sharedInstance(), so it must not run before the surrounding lambda has
        // returned: entering the initialisation of a function static again from within itself is
        // undefined behaviour.
        const auto save = [](const platform::Notification &) {
            if (TVKAppLevelQuickLookHelper *helper = sharedInstance()) {
                helper->saveQuickLookPanelFrameToUserDefaults();
            }
        };
        // Passing the panel as the object limits both observers to its own notifications; other
        // windows' moves do not save a frame.
        const QObject *object = panel;
        made->m_obs1
            = center->addObserver(platform::widgets::WindowEvents::kWindowDidMoveNotification,
                                  object, platform::NotificationQueue::Main, save);
        made->m_obs2 = center->addObserver(
            platform::widgets::WindowEvents::kWindowDidEndLiveResizeNotification, object,
            platform::NotificationQueue::Main, save);
        return made;
    }();
    return instance;
}

bool TVKAppLevelQuickLookHelper::isQuickLookPanelVisible() const
{
    // Asking for existence first gives false for a panel not made yet, without reaching for it.
    return PreviewPanel::sharedPreviewPanelExists()
        && PreviewPanel::sharedPreviewPanel()->isVisible();
}

void TVKAppLevelQuickLookHelper::closeQuickLookPanel()
{
    if (PreviewPanel::sharedPreviewPanelExists()) {
        PreviewPanel::sharedPreviewPanel()->close();
    }
}

void TVKAppLevelQuickLookHelper::showOrHideQuickLookPanel()
{
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    if (!panel) {
        return;
    }
    if (panel->isVisible()) {
        // A visible panel is closed only when m_shown is set. With the flag clear, a panel that is
        // already on screen is left alone, and the call does nothing.
        if (m_shown) {
            panel->close();
            m_shown = false;
        }
        return;
    }
    const QString stored
        = platform::UserDefaults::standardUserDefaults()->stringForKey(kQuickLookPanelFrameKey);
    const std::optional<QRectF> frame = RectStringCodec::rectFromString(stored);
    // A rectangle that parses but has no area counts as not stored, so the panel is centred
    // instead of being given an empty size.
    const bool hasStoredFrame = frame && frame->width() > 0 && frame->height() > 0;
    if (hasStoredFrame) {
        setPanelStoredFrame(panel, *frame);
    } else if (const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(panel)) {
        // Centred on the visible area of its screen.
        const YUpRect current = WindowYUpFrame::frame(panel);
        // Half of the free space goes on each side: with a visible area at x 0, width 1920 and a
        // panel 800 wide, x becomes 0 + (1920 - 800) / 2 = 560. Adding the area's own origin keeps
        // this right on a screen that does not start at 0.
        setPanelFrame(panel, visible->x + (visible->width - current.width) / 2,
                      visible->y + (visible->height - current.height) / 2, current.width,
                      current.height);
    }
    // Fitted before it is shown, since a stored frame may come from a larger screen or one that is
    // gone.
    fitQuickLookPanelFrameToScreen();
    panel->orderFront();
    m_shown = true;
    // Where the window system has put its borders around the panel by now, they are fitted too.
    fitQuickLookPanelFrameToScreen();
    // Only a first placement is written here, after both fits, so that the next showing finds a
    // frame. An existing stored frame is not replaced by its fitted form at this point.
    if (!hasStoredFrame) {
        saveQuickLookPanelFrameToUserDefaults();
    }
}

void TVKAppLevelQuickLookHelper::saveQuickLookPanelFrameToUserDefaults()
{
    YUpRect frame;
    if (PreviewPanel::sharedPreviewPanelExists()) {
        // Has to stay paired with setPanelStoredFrame(): what storedFrame() reads is what
        // setStoredFrame() expects, which is not the form that frame() and setFrame() use.
        frame = WindowYUpFrame::storedFrame(PreviewPanel::sharedPreviewPanel());
    }
    platform::Error error;
    if (!platform::UserDefaults::standardUserDefaults()->setObject(
            RectStringCodec::stringFromRect(QRectF(frame.x, frame.y, frame.width, frame.height)),
            kQuickLookPanelFrameKey, &error)) {
        QLM_ERROR(QStringLiteral("Unable to save Quick Look panel frame. Error: ")
                  + error.description());
    }
}

void TVKAppLevelQuickLookHelper::fitQuickLookPanelFrameToScreen()
{
    if (!PreviewPanel::sharedPreviewPanelExists()) {
        return;
    }
    PreviewPanel *panel = PreviewPanel::sharedPreviewPanel();
    const YUpRect fitted = WindowQLMScreenFit::fitFrameToScreenAlsoAllowingWidthReduction(
        panel, WindowYUpFrame::frame(panel));
    setPanelFrame(panel, fitted.x, fitted.y, fitted.width, fitted.height);
}

void TVKAppLevelQuickLookHelper::setPanelFrame(PreviewPanel *panel, double x, double y,
                                               double width, double height)
{
    if (windowPlacementAllowed()) {
        WindowYUpFrame::setFrame(panel, YUpRect{x, y, width, height});
        return;
    }
    // The frame's size less the margins that the window has now.
    const QSize margins = panel->frameGeometry().size() - panel->size();
    panel->resize(qRound(width) - margins.width(), qRound(height) - margins.height());
}

void TVKAppLevelQuickLookHelper::setPanelStoredFrame(PreviewPanel *panel, const QRectF &stored)
{
    if (windowPlacementAllowed()) {
        WindowYUpFrame::setStoredFrame(
            panel, YUpRect{stored.x(), stored.y(), stored.width(), stored.height()});
        return;
    }
    // Unlike in setPanelFrame(), no margins are subtracted: a stored 800 x 600 is given to the
    // panel as it is, and the stored position is ignored.
    panel->resize(qRound(stored.width()), qRound(stored.height()));
}

bool TVKAppLevelQuickLookHelper::windowPlacementAllowed()
{
    if (g_windowPlacementAllowedForTesting) {
        return *g_windowPlacementAllowedForTesting;
    }
    // Wayland does not let a client position its own top-level windows. Comparing the start of the
    // name also covers variants such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TVKAppLevelQuickLookHelper::setWindowPlacementAllowedForTesting(bool allowed)
{
    g_windowPlacementAllowedForTesting = allowed;
}

void TVKAppLevelQuickLookHelper::resetForTesting()
{
    // Closing leaves m_shown as it was, so the flag is cleared separately. The placement override
    // of the tests is not reset here.
    closeQuickLookPanel();
    m_shown = false;
}
