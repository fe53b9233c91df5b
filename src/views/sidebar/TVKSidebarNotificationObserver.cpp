/*
 * Lets the sidebar's observers tell whether a notification's sender is their own outline view.
 */
#include "views/sidebar/TVKSidebarNotificationObserver.h"

#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

TVKSidebarNotificationObserver::TVKSidebarNotificationObserver(
    TVKSidebarViewController *sidebarViewController)
    : m_sidebarViewController(sidebarViewController)
{
}

TVKSidebarNotificationObserver::~TVKSidebarNotificationObserver() = default;

TVKSidebarOutlineView *TVKSidebarNotificationObserver::ownOutlineView(const void *object) const
{
    TVKSidebarOutlineView *outline
        = m_sidebarViewController ? m_sidebarViewController->sidebarOutlineView() : nullptr;
    // The outline has several bases, so its address is converted to QObject, the form in which the
    // view posts itself, before the untyped comparison.
    return outline && object == static_cast<const QObject *>(outline) ? outline : nullptr;
}
