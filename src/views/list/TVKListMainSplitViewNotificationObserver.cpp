/*
 * Passes the start and end of a split view's animation on to the list's table as turning fast
 * drawing on and off. Both registrations are made in the constructor and tied to the inner
 * library's view, so animations of another library's split view do not arrive here. The table is
 * looked up again at each notification, since the list may have gone in the meantime.
 */
#include "views/list/TVKListMainSplitViewNotificationObserver.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "views/TVKInnerLibraryMainSplitView.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

namespace {

// Null without a list, and also when its table view is of another class; the handlers then do
// nothing.
TVKListTableView *listTableOf(TVKListViewControllerInterface *list)
{
    return list ? qobject_cast<TVKListTableView *>(list->tableView()) : nullptr;
}

} // namespace

TVKListMainSplitViewNotificationObserver::TVKListMainSplitViewNotificationObserver(
    TVKListViewControllerInterface *listViewController)
    : TVKListNotificationObserver(listViewController)
{
    TVKInnerLibraryViewControllerInterface *inner
        = listViewController ? listViewController->innerLibraryViewController() : nullptr;
    const QWidget *innerView = inner ? inner->view() : nullptr;
    QLM_ASSERT(innerView, QStringLiteral("inner library view expected"));
    // The pointer is converted to QObject before it serves as the notification's object, because
    // senders are told apart by address.
    const QObject *splitView = innerView;
    platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
    addObserverToken(center->addObserver(
        kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification, splitView,
        platform::NotificationQueue::Main, [this](const platform::Notification &) {
            // Fast drawing starts within the notification itself, before the animation moves
            // anything, whereas the end is put off by a turn.
            if (TVKListTableView *table = listTableOf(this->listViewController())) {
                table->turnOnFastDrawingForCurrentlyVisibleRows();
            }
        }));
    addObserverToken(center->addObserver(
        kTVKInnerLibraryMainSplitViewAnimationDidEndNotification, splitView,
        platform::NotificationQueue::Main, [this](const platform::Notification &) {
            TVKListTableView *table = listTableOf(this->listViewController());
            if (!table) {
                return;
            }
            // After the end's other work (the right pane's own end block and observers): the
            // table, not this observer, guards the later turn.
            platform::Dispatch::mainAsync(table, [table] { table->turnOffFastDrawing(); });
        }));
}

TVKListMainSplitViewNotificationObserver::~TVKListMainSplitViewNotificationObserver() = default;
