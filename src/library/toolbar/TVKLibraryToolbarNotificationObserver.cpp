/*
 * Connects a library window's toolbar to its list through three notifications. A menu request pops
 * up the controller's toolbar menu, a change in the search field filters the items, and a change
 * in the list's work sets the search item's busy display. Each handler fetches the window
 * controller afresh and returns quietly when it, or the part it needs, does not exist.
 */
#include "library/toolbar/TVKLibraryToolbarNotificationObserver.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/toolbar/TVKLibrarySearchToolbarItem.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QMainWindow>
#include <QMenu>
#include <QPoint>
#include <QPointer>

using namespace Qt::StringLiterals;

TVKLibraryToolbarNotificationObserver::TVKLibraryToolbarNotificationObserver(
    TVKLibraryWindowController *libraryWindowController)
    : TVKLibraryNotificationObserver(libraryWindowController)
{
    const QWidget *window = libraryWindowController ? libraryWindowController->window() : nullptr;
    QLM_ASSERT(window, u"window expected"_s);
    // Bound to this window as sender, so the handler needs no sender check of its own. The window
    // must therefore exist before this observer is made.
    observeObject(kTVKLibraryWindowRequestingToolbarMenuNotification,
                  static_cast<const QObject *>(window),
                  [this](const platform::Notification &n) { toolbarMenuRequested(n); });
    // Observed from any sender, as is the list work below, so the handlers compare the sender
    // themselves. Without that test, typing in one library window would filter the lists of the
    // others too.
    observeObject(kTVKLibraryToolbarHelperSearchFieldUpdatedNotification, nullptr,
                  [this](const platform::Notification &n) { searchFieldUpdated(n); });
    observeObject(kTVKInnerLibraryItemsHelperListWorkDidChangeNotification, nullptr,
                  [this](const platform::Notification &n) { listWorkDidChange(n); });
}

TVKLibraryToolbarNotificationObserver::~TVKLibraryToolbarNotificationObserver() = default;

void TVKLibraryToolbarNotificationObserver::toolbarMenuRequested(
    const platform::Notification &notification)
{
    TVKLibraryWindowController *controller = libraryWindowController();
    QMenu *menu = controller ? controller->toolbarMenu() : nullptr;
    if (!menu) {
        return;
    }
    menu->popup(notification.userInfo.value(u"event"_s).toPoint());
}

void TVKLibraryToolbarNotificationObserver::searchFieldUpdated(
    const platform::Notification &notification)
{
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || !controller->libraryToolbarHelper()
        || notification.object != static_cast<const void *>(controller->libraryToolbarHelper())) {
        return;
    }
    const QString text = notification.userInfo.value(u"string"_s).toString();
    // A null controller, or one of another class, gives null here, and the items then stay null as
    // well.
    auto *inner
        = qobject_cast<TVKInnerLibraryViewController *>(controller->innerLibraryViewController());
    TVKInnerLibraryItemsHelper *items = inner ? inner->innerLibraryItemsHelper() : nullptr;
    // The library's phases have not run yet.
    if (!items) {
        return;
    }
    // The refresh of the list as it stands once the search is done: no scrolling, the existence
    // column unchanged.
    items->applySearchFilterStringWithCompletion(
        text, [inner = QPointer<TVKInnerLibraryViewController>(inner)] {
            // The search can end after the inner controller is destroyed, hence the weak pointer
            // in the capture and this test before its first use.
            if (!inner) {
                return;
            }
            if (TVKListViewControllerInterface *list = inner->listViewController()) {
                list->reloadTableView();
            }
            inner->refreshEverythingThatShowsTheListedItems();
        });
}

void TVKLibraryToolbarNotificationObserver::listWorkDidChange(
    const platform::Notification &notification)
{
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || !controller->innerLibraryViewController()
        || notification.object
            != static_cast<const QObject *>(controller->innerLibraryViewController())) {
        return;
    }
    // The toolbar helper and its search item can each be absent, and the report is then dropped. A
    // missing "searches" value reads as false and ends the busy display.
    if (TVKLibrarySearchToolbarItem *item = controller->libraryToolbarHelper()
            ? controller->libraryToolbarHelper()->searchItem()
            : nullptr) {
        item->setShowsWorkUnderWay(notification.userInfo.value(u"searches"_s).toBool());
    }
}
