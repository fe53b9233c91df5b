/*
 * Stores the right pane controller in a QPointer, so the accessor returns null once the controller
 * has been destroyed.
 */
#include "views/rightpane/TVKRightPaneHelper.h"

#include "views/rightpane/TVKRightPaneViewController.h"

TVKRightPaneHelper::TVKRightPaneHelper(TVKRightPaneViewController *rightPaneViewController)
    : m_rightPaneViewController(rightPaneViewController)
{
}

TVKRightPaneHelper::~TVKRightPaneHelper() = default;

TVKRightPaneViewController *TVKRightPaneHelper::rightPaneViewController() const
{
    return m_rightPaneViewController.data();
}
