#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

class TVKSidebarOutlineView;
class TVKSidebarViewController;

// The base of the sidebar's observers: holds the sidebar controller weakly. Every registration
// takes notifications from any sender, and each handler first checks that the notification is
// about this sidebar (its outline view, a field inside it, a row of it), so that several open
// libraries never act on each other's events.
class TVKSidebarNotificationObserver : public TVKNotificationObserver
{
public:
    // initWithSidebarViewController:
    explicit TVKSidebarNotificationObserver(TVKSidebarViewController *sidebarViewController);
    ~TVKSidebarNotificationObserver() override;

    TVKSidebarViewController *sidebarViewController() const { return m_sidebarViewController; }

protected:
    // This sidebar's outline view when `object` is it; null otherwise.
    TVKSidebarOutlineView *ownOutlineView(const void *object) const;

private:
    QPointer<TVKSidebarViewController> m_sidebarViewController;
};
