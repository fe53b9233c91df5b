/*
 * Keeps the controller in a QPointer, which reads as null once the controller is destroyed.
 */
#include "views/sidebar/TVKSidebarHelper.h"

#include "views/sidebar/TVKSidebarViewController.h"

TVKSidebarHelper::TVKSidebarHelper(TVKSidebarViewController *sidebarViewController)
    : m_sidebarViewController(sidebarViewController)
{
}

TVKSidebarHelper::~TVKSidebarHelper() = default;
