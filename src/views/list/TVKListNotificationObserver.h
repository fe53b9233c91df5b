#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

class TVKListViewControllerInterface;

// The base of the observers that an item list controller owns: it keeps the controller weakly,
// so that a handler that runs after the controller went finds none and does nothing. Subclasses
// register in their constructors (main queue) and act only on notifications of their own list.
class TVKListNotificationObserver : public TVKNotificationObserver
{
public:
    // initWithListViewController:
    explicit TVKListNotificationObserver(TVKListViewControllerInterface *listViewController);
    ~TVKListNotificationObserver() override;

    // Null once the controller is gone.
    TVKListViewControllerInterface *listViewController() const
    {
        return m_listViewController.data();
    }

private:
    QPointer<TVKListViewControllerInterface> m_listViewController;
};
