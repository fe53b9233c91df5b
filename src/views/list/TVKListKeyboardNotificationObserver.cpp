#include "views/list/TVKListKeyboardNotificationObserver.h"

#include "platform/Alert.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QItemSelectionModel>
#include <QTableView>

TVKListKeyboardNotificationObserver::TVKListKeyboardNotificationObserver(
    TVKListViewControllerInterface *listViewController)
    : TVKListNotificationObserver(listViewController)
{
    // From this list's own table, which exists before its observers: the other lists' keys are
    // not delivered here at all.
    const QTableView *table = listViewController ? listViewController->tableView() : nullptr;
    addObserverToken(platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKListTableViewBackspaceOrDeleteKeyNotification, static_cast<const QObject *>(table),
        platform::NotificationQueue::Main, [this](const platform::Notification &notification) {
            backspaceOrDeleteKey(notification.object);
        }));
}

TVKListKeyboardNotificationObserver::~TVKListKeyboardNotificationObserver() = default;

void TVKListKeyboardNotificationObserver::backspaceOrDeleteKey(const void *tableView)
{
    TVKListViewControllerInterface *list = listViewController();
    const QTableView *ownTable = list ? list->tableView() : nullptr;
    if (!ownTable || tableView != static_cast<const QObject *>(ownTable)) {
        return;
    }
    // Whether a row is selected, not which: the selected indexes of every row of a large library
    // would be copied at each key press.
    const QItemSelectionModel *selection = ownTable->selectionModel();
    const TVKInnerLibraryViewControllerInterface *inner = list->innerLibraryViewController();
    if (selection && selection->hasSelection() && inner
        && inner->itemDeleteIsAllowedFromCurrentlySelectedSidebarItem()) {
        list->postRequestingItemDeletionNotification();
        return;
    }
    platform::Alerts::beep();
}
