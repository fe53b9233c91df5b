/*
 * Keeps notification registrations alive by storing their tokens: one made through observe, or
 * handed over directly to addObserverToken, stays in the same vector until the object is
 * destroyed.
 */
#include "companion/TVKNotificationObserver.h"

TVKNotificationObserver::TVKNotificationObserver() = default;

// The tokens end their registrations as they are destroyed.
TVKNotificationObserver::~TVKNotificationObserver() = default;

void TVKNotificationObserver::addObserverToken(platform::NotificationToken token)
{
    m_observers.push_back(std::move(token));
}

void TVKNotificationObserver::observe(const QString &name,
                                      platform::NotificationCenter::Handler handler)
{
    addObserverToken(platform::NotificationCenter::defaultCenter()->addObserver(
        name, nullptr, platform::NotificationQueue::Main, std::move(handler)));
}
