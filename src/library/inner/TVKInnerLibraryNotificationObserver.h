#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

class TVKInnerLibraryViewController;

// The base of the observers that an inner library controller owns: it keeps the controller
// weakly, so that a handler that runs after the controller went finds none and does nothing.
// Subclasses register in their constructors (main queue, handlers holding the observer weakly
// through the controller's QPointer) and act only on notifications of their own library.
class TVKInnerLibraryNotificationObserver : public TVKNotificationObserver
{
public:
    // initWithInnerLibraryViewController:
    explicit TVKInnerLibraryNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController);
    ~TVKInnerLibraryNotificationObserver() override;

    // Null once the controller is gone.
    TVKInnerLibraryViewController *innerLibraryViewController() const
    {
        return m_innerLibraryViewController.data();
    }

private:
    QPointer<TVKInnerLibraryViewController> m_innerLibraryViewController;
};
