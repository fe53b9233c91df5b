#pragma once

#include "platform/NotificationCenter.h"

#include <vector>

// The base of every notification-observer object. An owner (a window controller, a view
// controller, a sheet) keeps its observer objects and drops them when it is destroyed or closed
// down; destroying an observer ends all of its registrations at once. There is no way to end
// a single registration.
//
// Concrete observers register on the default centre on the main queue with handlers that hold
// their owner weakly (QPointer), and hand each token to addObserverToken().
class TVKNotificationObserver
{
public:
    TVKNotificationObserver();
    virtual ~TVKNotificationObserver();
    TVKNotificationObserver(const TVKNotificationObserver &) = delete;
    TVKNotificationObserver &operator=(const TVKNotificationObserver &) = delete;

    std::size_t observerCount() const { return m_observers.size(); }

protected:
    void addObserverToken(platform::NotificationToken token);
    // Registers `handler` on the main queue for `name` from any object and keeps the token.
    void observe(const QString &name, platform::NotificationCenter::Handler handler);
    std::vector<platform::NotificationToken> &observers() { return m_observers; }

private:
    std::vector<platform::NotificationToken> m_observers;
};
