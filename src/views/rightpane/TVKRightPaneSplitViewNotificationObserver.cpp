/*
 * Registers two callbacks that pass the split view's mouse notifications on to the controller.
 * Turning the arrow during the drag and writing the preferences only at mouse-up keeps a drag from
 * writing at every step.
 */
#include "views/rightpane/TVKRightPaneSplitViewNotificationObserver.h"

#include "platform/Log.h"
#include "views/rightpane/TVKRightPaneSplitView.h"
#include "views/rightpane/TVKRightPaneViewController.h"

#include <QWidget>

using namespace Qt::StringLiterals;

TVKRightPaneSplitViewNotificationObserver::TVKRightPaneSplitViewNotificationObserver(
    TVKRightPaneViewController *rightPaneViewController)
    : TVKRightPaneNotificationObserver(rightPaneViewController)
{
    observe(
        kTVKRightPaneSplitViewDividerDraggedWithMouseNotification,
        [this](const platform::Notification &notification) {
            TVKRightPaneViewController *controller = this->rightPaneViewController();
            // Split views of other libraries post under the same name, so the object must be this
            // controller's own view.
            if (controller && notification.object == static_cast<QObject *>(controller->view())) {
                controller
                    ->updateBottomRightArrowAccordingToCurrentRightPaneBottomViewCollapsedStatus();
            }
        });
    observe(kTVKRightPaneSplitViewDividerFinishedMovingNotification,
            [this](const platform::Notification &notification) {
                TVKRightPaneViewController *controller = this->rightPaneViewController();
                // Has to come before the assertion, which reads the controller's view. The
                // assertion checks this pane's view whichever split view posted.
                if (!controller) {
                    return;
                }
                QLM_ASSERT(qobject_cast<TVKRightPaneSplitView *>(controller->view()),
                           u"invalid class"_s);
                if (notification.object == static_cast<QObject *>(controller->view())) {
                    controller->saveCurrentRightPaneBottomViewCollapsedStatusToPreferences();
                }
            });
}

TVKRightPaneSplitViewNotificationObserver::~TVKRightPaneSplitViewNotificationObserver() = default;
