/*
 * Takes a click notification through to the right pane's split view. The sender is matched against
 * the window reached through the inner library controller, and the split view's present state then
 * picks expansion or collapse. The split view keeps an end block that stores the new state, turns
 * the arrow and clears m_animating, the flag that drops clicks in between.
 */
#include "views/rightpane/TVKRightPaneBottomBarArrowButtonNotificationObserver.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "platform/Log.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"
#include "views/rightpane/TVKRightPaneSplitView.h"
#include "views/rightpane/TVKRightPaneViewController.h"

#include <QMainWindow>

using namespace Qt::StringLiterals;

TVKRightPaneBottomBarArrowButtonNotificationObserver::
    TVKRightPaneBottomBarArrowButtonNotificationObserver(
        TVKRightPaneViewController *rightPaneViewController)
    : TVKRightPaneNotificationObserver(rightPaneViewController)
{
    // Every library window has an arrow button: from any object, this window's checked below.
    observe(
        LibraryBottomBarArrowButton::clickedNotificationName(),
        [this](const platform::Notification &notification) { arrowButtonClicked(notification); });
}

TVKRightPaneBottomBarArrowButtonNotificationObserver::
    ~TVKRightPaneBottomBarArrowButtonNotificationObserver()
    = default;

void TVKRightPaneBottomBarArrowButtonNotificationObserver::arrowButtonClicked(
    const platform::Notification &notification)
{
    TVKRightPaneViewController *controller = rightPaneViewController();
    if (!controller) {
        return;
    }
    auto *split = qobject_cast<TVKRightPaneSplitView *>(controller->view());
    QLM_ASSERT(split, u"invalid split view class"_s);
    // Null when the sender is gone or is no widget; the click is then dropped below.
    auto *button = qobject_cast<QWidget *>(notification.sender.data());
    TVKInnerLibraryViewControllerInterface *inner = controller->innerLibraryViewController();
    TVKLibraryWindowControllerWidgetInterface *windowController
        = inner ? inner->libraryWindowControllerInterface() : nullptr;
    QMainWindow *window = windowController ? windowController->window() : nullptr;
    QWidget *content = window ? window->centralWidget() : nullptr;
    // A button in another library's window is not below this central widget, so its click ends
    // here.
    if (!button || !content || !content->isAncestorOf(button) || m_animating) {
        return;
    }
    // Set before the split view is called: a second click during the animation would otherwise
    // reach its assertion that none is running.
    m_animating = true;
    // The end block runs after the animation, when the controller may already be gone.
    const QPointer<TVKRightPaneViewController> weakController(controller);
    auto endBlock = [this, weakController] {
        TVKRightPaneViewController *owner = weakController.data();
        if (owner) {
            owner->saveCurrentRightPaneBottomViewCollapsedStatusToPreferences();
            owner->updateBottomRightArrowAccordingToCurrentRightPaneBottomViewCollapsedStatus();
            if (QWidget *view = owner->view()) {
                // The cursor shapes of the views that moved.
                view->update();
            }
        }
        // The split view has dropped its animation pointer by now, so the next click can start a
        // new one.
        m_animating = false;
    };
    if (split->bottomViewIsCollapsed()) {
        split->expandBottomViewWithEndBlock(endBlock);
    } else {
        split->collapseBottomViewWithEndBlock(endBlock);
    }
}
