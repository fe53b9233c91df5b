/*
 * Answers the outline's delete key by posting a request for the selected item; it deletes nothing
 * itself. The handler ignores outlines of other sidebars, beeps when the selection is not under
 * the lists group, and otherwise sends the item with its folder.
 */
#include "views/sidebar/TVKSidebarKeyboardNotificationObserver.h"

#include "platform/Alert.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

TVKSidebarKeyboardNotificationObserver::TVKSidebarKeyboardNotificationObserver(
    TVKSidebarViewController *controller)
    : TVKSidebarNotificationObserver(controller)
{
    observe(kTVKSidebarOutlineViewBackspaceOrDeleteKeyNotification,
            [this](const platform::Notification &notification) {
                TVKSidebarViewController *sidebar = sidebarViewController();
                if (!sidebar || !ownOutlineView(notification.object)) {
                    return;
                }
                const TVKSidebarItem item = sidebar->selectedItem();
                if (!item || !sidebar->listsGroupItemIsAncestorOfCurrentlySelectedItem()) {
                    platform::Alerts::beep();
                    return;
                }
                // For an item directly under the group the parent would be the group row, which is
                // no folder, so null is sent instead.
                sidebar->postRequestingSidebarItemDeletionNotificationWithItem(
                    item,
                    sidebar->listsGroupItemIsParentOfCurrentlySelectedItem()
                        ? nullptr
                        : sidebar->parentOfItem(item));
            });
}

TVKSidebarKeyboardNotificationObserver::~TVKSidebarKeyboardNotificationObserver() = default;
