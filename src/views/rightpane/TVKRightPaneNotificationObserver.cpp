/*
 * Keeps the controller in a QPointer, so a subclass's callback that runs after the controller's
 * destruction reads null here and can return early.
 */
#include "views/rightpane/TVKRightPaneNotificationObserver.h"

#include "views/rightpane/TVKRightPaneViewController.h"

TVKRightPaneNotificationObserver::TVKRightPaneNotificationObserver(
    TVKRightPaneViewController *rightPaneViewController)
    : m_rightPaneViewController(rightPaneViewController)
{
}

TVKRightPaneNotificationObserver::~TVKRightPaneNotificationObserver() = default;

TVKRightPaneViewController *TVKRightPaneNotificationObserver::rightPaneViewController() const
{
    return m_rightPaneViewController.data();
}
