/*
 * Ties the outline's expand and collapse notifications to the items' expansion flags and to the
 * selection. Each handler does nothing unless the controller is there and ownOutlineView accepts
 * the notification's object; after that it takes the row's item from userInfo. The will-collapse
 * handler touches only the selection, while the other two write flags, on the one item or through
 * mark on its subtree. A plain expansion also calls back into the outline, so its handler is
 * entered again for each sub-folder it reopens.
 */
#include "views/sidebar/TVKSidebarOutlineViewNotificationObserver.h"

#include "platform/Log.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

using namespace Qt::StringLiterals;

namespace {

// The two handlers that write flags dereference the result without a check, so whoever posts these
// notifications has to put an item under kItemKey.
TVKSidebarItem itemOf(const platform::Notification &notification)
{
    const TVKSidebarItem item = TVKSidebarViewControllerInterface::itemFromUserInfo(
        notification.userInfo, TVKSidebarOutlineView::kItemKey);
    QLM_ASSERT(item, u"item expected"_s);
    return item;
}

// Sets the flag on the item and on every expandable row below it; other rows keep theirs.
void mark(const TVKSidebarItem &item, bool expanded)
{
    item->setIsExpanded(expanded);
    if (const auto children = item->children()) {
        for (const TVKSidebarItem &child : *children) {
            // The recursion ends at a child that is null or not expandable, so nothing below such
            // a child is visited.
            if (child && child->isExpandable()) {
                mark(child, expanded);
            }
        }
    }
}

} // namespace

TVKSidebarOutlineViewNotificationObserver::TVKSidebarOutlineViewNotificationObserver(
    TVKSidebarViewController *controller)
    : TVKSidebarNotificationObserver(controller)
{
    observe(kTVKSidebarOutlineViewItemWillCollapseNotification,
            [this](const platform::Notification &notification) {
                TVKSidebarViewController *sidebar = sidebarViewController();
                if (!sidebar || !ownOutlineView(notification.object)) {
                    return;
                }
                const TVKSidebarItem item = itemOf(notification);
                const TVKSidebarItem selected = sidebar->selectedItem();
                // With a selected row in folder B inside folder A, collapsing A finds A among the
                // ancestors and moves the selection there; collapsing an unrelated folder leaves
                // the selection alone.
                if (selected && sidebar->ancestorsOfItem(selected).contains(item)) {
                    sidebar->selectItem(item);
                }
            });
    observe(kTVKSidebarOutlineViewItemDidCollapseNotification,
            [this](const platform::Notification &notification) {
                if (!sidebarViewController() || !ownOutlineView(notification.object)) {
                    return;
                }
                const TVKSidebarItem item = itemOf(notification);
                // Without this key the value is an invalid variant, which reads as false, so the
                // collapse counts as a plain one.
                if (notification.userInfo.value(TVKSidebarOutlineView::kChildrenCollapsedTooKey)
                        .toBool()) {
                    mark(item, false);
                } else {
                    // The flags of the sub-folders have to survive here, because the loop in the
                    // expansion handler reads them to decide what to open again.
                    item->setIsExpanded(false);
                }
            });
    observe(kTVKSidebarOutlineViewItemDidExpandNotification,
            [this](const platform::Notification &notification) {
                TVKSidebarOutlineView *outline = ownOutlineView(notification.object);
                if (!sidebarViewController() || !outline) {
                    return;
                }
                const TVKSidebarItem item = itemOf(notification);
                if (notification.userInfo.value(TVKSidebarOutlineView::kChildrenExpandedTooKey)
                        .toBool()) {
                    mark(item, true);
                    return;
                }
                item->setIsExpanded(true);
                // Each of these expansions is reported too, and reopens its own sub-folders.
                if (const auto children = item->children()) {
                    // The loop runs over a copy, because expandItem leads back into this handler
                    // and a change to the item's child list meanwhile would upset the iteration.
                    const auto copy = *children;
                    for (const TVKSidebarItem &child : copy) {
                        if (child && child->isExpandable() && child->isExpanded()) {
                            // If A holds B (flag set) and C (flag clear), and B holds D (flag
                            // set), expanding A opens B, the report for B opens D, and C stays
                            // closed.
                            outline->expandItem(child, false);
                        }
                    }
                }
            });
}

TVKSidebarOutlineViewNotificationObserver::~TVKSidebarOutlineViewNotificationObserver() = default;
