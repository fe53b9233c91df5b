#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

class TVKLibraryWindowController;

// The base of the window-level observers of a library window controller. It holds the controller
// weakly; subclasses register on the main queue with handlers that reach the controller only
// through libraryWindowController(), so that a handler that comes after the controller has gone
// does nothing. The controller owns its observers, and destroying one ends its registrations.
class TVKLibraryNotificationObserver : public TVKNotificationObserver
{
public:
    explicit TVKLibraryNotificationObserver(TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryNotificationObserver() override;

    TVKLibraryWindowController *libraryWindowController() const;

protected:
    // Registers `handler` on the main queue for `name` posted by `object` (null: any object).
    void observeObject(const QString &name, const void *object,
                       platform::NotificationCenter::Handler handler);

private:
    QPointer<TVKLibraryWindowController> m_libraryWindowController;
};
