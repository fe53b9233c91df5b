/*
 * Turns two notifications about a library's main split view into work on its controller. The
 * constructor registers both handlers for that one view, and the base class holds the controller
 * weakly, so each handler fetches it anew and returns if it is gone. The end of a divider drag
 * writes the pane layout to the preferences, while a resize of the panes updates the bottom bar's
 * arrow button and then posts a position update request for attached windows.
 */
#include "library/inner/TVKInnerLibraryMainSplitViewNotificationObserver.h"

#include "companion/SharedNotificationNames.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "views/TVKInnerLibraryMainSplitView.h"

using namespace Qt::StringLiterals;

TVKInnerLibraryMainSplitViewNotificationObserver::TVKInnerLibraryMainSplitViewNotificationObserver(
    TVKInnerLibraryViewController *innerLibraryViewController)
    : TVKInnerLibraryNotificationObserver(innerLibraryViewController)
{
    // A null controller leaves the view null as well, so the assertion below covers both cases.
    QWidget *view = innerLibraryViewController ? innerLibraryViewController->view() : nullptr;
    QLM_ASSERT(view, u"view expected"_s);
    // The notification object is compared as an untyped address, so the view is converted to
    // QObject first, just as dividerFinishedMoving() does in its own check.
    const void *object = static_cast<QObject *>(view);
    addObserverToken(platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKInnerLibraryMainSplitViewDividerFinishedMovingNotification, object,
        platform::NotificationQueue::Main, [this](const platform::Notification &notification) {
            dividerFinishedMoving(notification);
        }));
    addObserverToken(platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKSplitViewDidResizeSubviewsNotification, object, platform::NotificationQueue::Main,
        [this](const platform::Notification &) { didResizeSubviews(); }));
}

TVKInnerLibraryMainSplitViewNotificationObserver::
    ~TVKInnerLibraryMainSplitViewNotificationObserver()
    = default;

void TVKInnerLibraryMainSplitViewNotificationObserver::dividerFinishedMoving(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    if (!controller) {
        return;
    }
    QLM_ASSERT(notification.object == static_cast<QObject *>(controller->view()),
               u"invalid object"_s);
    // A view of another type or absent preferences end the handler before anything is written.
    auto *view = qobject_cast<TVKInnerLibraryMainSplitView *>(controller->view());
    TVKInnerLibraryPreferencesHelper *preferences = controller->innerLibraryPreferencesHelper();
    if (!view || !preferences) {
        return;
    }
    const QList<int> sizes = view->sizes();
    // QList::value() returns 0 for an empty list instead of reading out of bounds.
    const double left = sizes.value(0);
    const bool collapsed = view->rightViewIsCollapsed();
    // A collapsed pane keeps the width it had before: a drag of the left divider meanwhile must
    // not change the width of the next expansion.
    const double right = view->rightViewWidth();
    platform::Error error;
    // The three values are saved one by one, and the first failure ends the sequence with a single
    // alert. Values written before it stay written: if the right width fails, the new left width
    // is already stored and the collapsed state is not attempted.
    if (!preferences->setMainSplitViewLeftViewWidth(left, &error)) {
        QLM_ERROR(u"Unable to save left view width. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->libraryName(), error, ErrorCustom::Access::Write));
        return;
    }
    if (!preferences->setMainSplitViewRightViewWidth(right, &error)) {
        QLM_ERROR(u"Unable to save right view width. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->libraryName(), error, ErrorCustom::Access::Write));
        return;
    }
    if (!preferences->setMainSplitViewRightViewIsCollapsed(collapsed, &error)) {
        QLM_ERROR(u"Unable to save right view is collapsed. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->libraryName(), error, ErrorCustom::Access::Write));
    }
}

void TVKInnerLibraryMainSplitViewNotificationObserver::didResizeSubviews()
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    if (!controller) {
        return;
    }
    controller->setHiddenStatusOfBottomBarArrowButtonAccordingToTheCollapsedStatusOfRightPane();
    // Posted after the arrow button is updated, with this observer rather than the view as the
    // notification's object.
    platform::NotificationCenter::defaultCenter()->post(
        kQLMDateTextFieldOutsideWorldRequestingAttachedWindowPositionUpdateNotification,
        static_cast<const void *>(this));
}
