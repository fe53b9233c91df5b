/*
 * Stores the controller for subclasses in a QPointer, which neither owns it nor keeps it alive.
 */
#include "library/inner/TVKInnerLibraryNotificationObserver.h"

#include "library/inner/TVKInnerLibraryViewController.h"

TVKInnerLibraryNotificationObserver::TVKInnerLibraryNotificationObserver(
    TVKInnerLibraryViewController *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
}

TVKInnerLibraryNotificationObserver::~TVKInnerLibraryNotificationObserver() = default;
