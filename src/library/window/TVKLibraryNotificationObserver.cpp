/*
 * Registers handlers on the main queue for subclasses and hands the resulting tokens to the base
 * class, while the window controller is held only weakly.
 */
#include "library/window/TVKLibraryNotificationObserver.h"

#include "library/window/TVKLibraryWindowController.h"

TVKLibraryNotificationObserver::TVKLibraryNotificationObserver(
    TVKLibraryWindowController *libraryWindowController)
    : m_libraryWindowController(libraryWindowController)
{
}

TVKLibraryNotificationObserver::~TVKLibraryNotificationObserver() = default;

void TVKLibraryNotificationObserver::observeObject(const QString &name, const void *object,
                                                   platform::NotificationCenter::Handler handler)
{
    addObserverToken(platform::NotificationCenter::defaultCenter()->addObserver(
        name, object, platform::NotificationQueue::Main, std::move(handler)));
}

TVKLibraryWindowController *TVKLibraryNotificationObserver::libraryWindowController() const
{
    // Null once the controller has been destroyed, so callers check it on every use.
    return m_libraryWindowController.data();
}
