#pragma once

#include "companion/TVKNotificationObserver.h"

#include <QPointer>

class TVKRightPaneViewController;

// The base of the right pane's observers: holds the right pane controller weakly. Subclasses
// register in their constructors and act only on notifications of their own library.
class TVKRightPaneNotificationObserver : public TVKNotificationObserver
{
public:
    explicit TVKRightPaneNotificationObserver(TVKRightPaneViewController *rightPaneViewController);
    ~TVKRightPaneNotificationObserver() override;

    TVKRightPaneViewController *rightPaneViewController() const;

private:
    QPointer<TVKRightPaneViewController> m_rightPaneViewController;
};
