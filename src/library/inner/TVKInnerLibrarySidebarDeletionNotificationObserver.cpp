/*
 * Carries a deletion request from the sidebar to the stored sidebar items helper.
 * deletionRequested takes the item and its parent from the notification's user info and either
 * deletes at once or puts the deletion behind a warning sheet. Both ways run the same closure,
 * which keeps the item and parent alive but holds the controller weakly, because the sheet's
 * answer can come after the library has closed.
 */
#include "library/inner/TVKInnerLibrarySidebarDeletionNotificationObserver.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Alert.h"
#include "platform/Log.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItemProtocol.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

TVKInnerLibrarySidebarDeletionNotificationObserver::
    TVKInnerLibrarySidebarDeletionNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController)
    : TVKInnerLibraryNotificationObserver(innerLibraryViewController)
{
    observe(
        kTVKSidebarViewControllerRequestingItemDeletionNotification,
        [this](const platform::Notification &notification) { deletionRequested(notification); });
}

TVKInnerLibrarySidebarDeletionNotificationObserver::
    ~TVKInnerLibrarySidebarDeletionNotificationObserver()
    = default;

void TVKInnerLibrarySidebarDeletionNotificationObserver::deletionRequested(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    // The missing sidebar has to be refused first: a notification without an object would
    // otherwise compare equal to it.
    if (!controller || !controller->sidebarViewController()
        || notification.object != static_cast<QObject *>(controller->sidebarViewController())) {
        return;
    }
    using Sidebar = TVKSidebarViewControllerInterface;
    const TVKSidebarItem item = Sidebar::itemFromUserInfo(notification.userInfo, Sidebar::kItemKey);
    const TVKSidebarItem parent
        = Sidebar::itemFromUserInfo(notification.userInfo, Sidebar::kParentKey);
    // A dynamic_cast of a null pointer gives null, so the one test below refuses both a request
    // without an item and a row that is not a stored one.
    const auto *stored = dynamic_cast<const TVKInnerLibraryStoredSidebarItemProtocol *>(item.get());
    if (!stored) {
        return;
    }
    QPointer<TVKInnerLibraryViewController> weakController(controller);
    auto deleteItem = [weakController, item, parent] {
        if (weakController && weakController->innerLibraryStoredSidebarItemsHelper()) {
            weakController->innerLibraryStoredSidebarItemsHelper()->deleteItem(item, parent);
        }
    };
    if (stored->canDeleteWithoutWarning()) {
        deleteItem();
        return;
    }
    platform::Alert alert;
    alert.style = platform::Alert::Style::Warning;
    alert.messageText = stored->deletionWarningTitle();
    alert.informativeText = stored->deletionWarningMessage();
    // The order of the titles fixes the return codes handled below: "Cancel" gives
    // AlertFirstButtonReturn and "Delete" AlertSecondButtonReturn. Swapping the titles without the
    // cases would make "Cancel" delete.
    alert.buttonTitles = {u"Cancel"_s, u"Delete"_s};
    QWidget *window = controller->view() ? controller->view()->window() : nullptr;
    platform::Alerts::beginSheet(alert, window, [deleteItem](int returnCode) {
        switch (returnCode) {
        case platform::AlertFirstButtonReturn:
            break;
        case platform::AlertSecondButtonReturn:
            deleteItem();
            break;
        default:
            QLM_ASSERT(false, u"invalid return code"_s);
        }
    });
}
