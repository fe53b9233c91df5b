/*
 * Handles a selection change of the outline in two steps: the title fields are updated for the
 * selected rows, then the selected item, if there is one, is announced. The quiet flag is read
 * only in the notification handler, so calling selectionDidChange directly takes both steps even
 * while quiet.
 */
#include "views/sidebar/TVKSidebarSelectionNotificationObserver.h"

#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

TVKSidebarSelectionNotificationObserver::TVKSidebarSelectionNotificationObserver(
    TVKSidebarViewController *controller)
    : TVKSidebarNotificationObserver(controller)
{
    observe(kOutlineViewSelectionDidChangeNotification,
            [this](const platform::Notification &notification) {
                // The flag is read on delivery, so it has to stay set until the notification has
                // arrived.
                if (!m_quiet && ownOutlineView(notification.object)) {
                    selectionDidChange();
                }
            });
}

TVKSidebarSelectionNotificationObserver::~TVKSidebarSelectionNotificationObserver() = default;

void TVKSidebarSelectionNotificationObserver::selectionDidChange()
{
    TVKSidebarViewController *sidebar = sidebarViewController();
    if (!sidebar) {
        return;
    }
    // Done before the item is looked up, so an empty selection updates the fields too.
    sidebar->sidebarOutlineView()->setTextFieldAllowsFirstResponderForAndOnlyForSelectedRows();
    if (const TVKSidebarItem item = sidebar->selectedItem()) {
        sidebar->postSidebarSelectionChangedNotificationWithItem(item);
    }
}
