#include "views/list/TVKListKeyboardNotificationObserver.h"

#include "platform/Alert.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

TVKListKeyboardNotificationObserver::TVKListKeyboardNotificationObserver(
    TVKListViewControllerInterface *listViewController)
    : TVKListNotificationObserver(listViewController)
{
    // From any sender: the table is checked when the key arrives.
    observe(kTVKListTableViewBackspaceOrDeleteKeyNotification,
            [this](const platform::Notification &notification) {
                backspaceOrDeleteKey(notification.object);
            });
}

TVKListKeyboardNotificationObserver::~TVKListKeyboardNotificationObserver() = default;

void TVKListKeyboardNotificationObserver::backspaceOrDeleteKey(const void *tableView)
{
    TVKListViewControllerInterface *list = listViewController();
    const QObject *ownTable = list ? list->tableView() : nullptr;
    if (!ownTable || tableView != ownTable) {
        return;
    }
    const TVKInnerLibraryViewControllerInterface *inner = list->innerLibraryViewController();
    if (!list->selectedTableViewRowIndexes().isEmpty() && inner
        && inner->itemDeleteIsAllowedFromCurrentlySelectedSidebarItem()) {
        list->postRequestingItemDeletionNotification();
        return;
    }
    platform::Alerts::beep();
}
