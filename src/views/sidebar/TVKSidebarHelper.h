#pragma once

#include <QPointer>

class TVKSidebarViewController;

// The base of the sidebar's helpers: holds the sidebar controller weakly.
class TVKSidebarHelper
{
public:
    // initWithSidebarViewController:
    explicit TVKSidebarHelper(TVKSidebarViewController *sidebarViewController);
    virtual ~TVKSidebarHelper();
    TVKSidebarHelper(const TVKSidebarHelper &) = delete;
    TVKSidebarHelper &operator=(const TVKSidebarHelper &) = delete;

    TVKSidebarViewController *sidebarViewController() const { return m_sidebarViewController; }

private:
    QPointer<TVKSidebarViewController> m_sidebarViewController;
};
