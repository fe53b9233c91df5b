/*
 * Stores the list controller in a weak pointer and registers for nothing itself, leaving that to
 * subclasses.
 */
#include "views/list/TVKListNotificationObserver.h"

#include "views/list/TVKListViewControllerInterface.h"

TVKListNotificationObserver::TVKListNotificationObserver(
    TVKListViewControllerInterface *listViewController)
    : m_listViewController(listViewController)
{
}

TVKListNotificationObserver::~TVKListNotificationObserver() = default;
