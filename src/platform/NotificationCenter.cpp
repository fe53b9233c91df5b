#include "platform/NotificationCenter.h"

#include "platform/Dispatch.h"

#include <QHash>
#include <QObject>
#include <QVarLengthArray>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {

namespace {

struct Observer
{
    std::uint64_t id = 0;
    QString name;
    const void *object = nullptr;
    NotificationQueue queue = NotificationQueue::Main;
    NotificationCenter::Handler handler;
    // Both guarded by the registry's mutex.
    bool removed = false;
    int callsInProgress = 0;

    // The name is matched by the list the observer is found in.
    bool matchesObject(const Notification &notification) const
    {
        return !object || object == notification.object;
    }
};

using ObserverList = std::vector<std::shared_ptr<Observer>>;
// The receivers of one post: a few, kept without an allocation.
using Receivers = QVarLengthArray<std::shared_ptr<Observer>, 8>;

} // namespace

// The state of one centre. Tokens hold it weakly and queued deliveries strongly, so that neither
// depends on the centre object still existing.
struct NotificationRegistry
{
    std::mutex mutex;
    std::uint64_t nextId = 1;
    // The observers of one name, and those of any name, each in registration order; ids only
    // grow, so every list stays sorted by id. A post looks only at its name's list and the
    // any-name list, whatever the number of observers of other names.
    QHash<QString, ObserverList> observersByName;
    ObserverList observersOfAnyName;
    // Where the observer with an id is registered: its name (empty for any name).
    QHash<std::uint64_t, QString> nameOfId;

    void add(std::shared_ptr<Observer> observer);
    void remove(std::uint64_t id);
    void removeAll();
    Receivers matching(const Notification &notification);
    void call(Observer &observer, const Notification &notification);
};

void NotificationRegistry::add(std::shared_ptr<Observer> observer)
{
    observer->id = nextId++;
    nameOfId.insert(observer->id, observer->name);
    ObserverList &list
        = observer->name.isEmpty() ? observersOfAnyName : observersByName[observer->name];
    list.push_back(std::move(observer));
}

void NotificationRegistry::remove(std::uint64_t id)
{
    // A handler's captures may own tokens themselves, so the handler is destroyed after the lock
    // is released.
    NotificationCenter::Handler released;
    {
        std::lock_guard locker(mutex);
        const auto name = nameOfId.constFind(id);
        if (name == nameOfId.cend()) {
            return;
        }
        const auto named = name->isEmpty() ? observersByName.end() : observersByName.find(*name);
        if (!name->isEmpty() && named == observersByName.end()) {
            nameOfId.erase(name);
            return;
        }
        ObserverList &list = name->isEmpty() ? observersOfAnyName : *named;
        const auto it = std::lower_bound(list.begin(), list.end(), id,
                                         [](const std::shared_ptr<Observer> &observer,
                                            std::uint64_t value) { return observer->id < value; });
        if (it != list.end() && (*it)->id == id) {
            Observer &observer = **it;
            observer.removed = true;
            // A handler that is running keeps its function; the last call to finish drops it.
            if (observer.callsInProgress == 0) {
                released = std::move(observer.handler);
            }
            list.erase(it);
        }
        if (named != observersByName.end() && named->empty()) {
            observersByName.erase(named);
        }
        nameOfId.erase(name);
    }
}

void NotificationRegistry::removeAll()
{
    std::vector<NotificationCenter::Handler> released;
    {
        std::lock_guard locker(mutex);
        const auto release = [&released](const ObserverList &list) {
            for (const auto &observer : list) {
                observer->removed = true;
                if (observer->callsInProgress == 0) {
                    released.push_back(std::move(observer->handler));
                }
            }
        };
        for (const ObserverList &list : std::as_const(observersByName)) {
            release(list);
        }
        release(observersOfAnyName);
        observersByName.clear();
        observersOfAnyName.clear();
        nameOfId.clear();
    }
}

Receivers NotificationRegistry::matching(const Notification &notification)
{
    Receivers result;
    std::lock_guard locker(mutex);
    static const ObserverList none;
    const auto named = notification.name.isEmpty() ? observersByName.cend()
                                                   : observersByName.constFind(notification.name);
    const ObserverList &ofName = named == observersByName.cend() ? none : *named;
    // The two lists merged by id: the observers in the order they registered.
    auto a = ofName.begin();
    auto b = observersOfAnyName.begin();
    while (a != ofName.end() || b != observersOfAnyName.end()) {
        const bool takeA
            = b == observersOfAnyName.end() || (a != ofName.end() && (*a)->id < (*b)->id);
        const std::shared_ptr<Observer> &observer = takeA ? *a++ : *b++;
        if (observer->matchesObject(notification)) {
            result.push_back(observer);
        }
    }
    return result;
}

void NotificationRegistry::call(Observer &observer, const Notification &notification)
{
    {
        std::lock_guard locker(mutex);
        // Removed after the notification was posted, possibly by an earlier handler of this very
        // delivery: the observer is not called any more.
        if (observer.removed) {
            return;
        }
        ++observer.callsInProgress;
    }
    // Ends the call even if the handler throws.
    struct CallEnd
    {
        NotificationRegistry &registry;
        Observer &observer;
        ~CallEnd()
        {
            NotificationCenter::Handler released;
            std::lock_guard locker(registry.mutex);
            if (--observer.callsInProgress == 0 && observer.removed) {
                released = std::move(observer.handler);
            }
            // `released` is destroyed after the lock, as declared before it.
        }
    } end{*this, observer};
    observer.handler(notification);
}

NotificationToken::NotificationToken(std::weak_ptr<NotificationRegistry> registry, std::uint64_t id)
    : m_registry(std::move(registry)), m_id(id)
{
}

NotificationToken::~NotificationToken()
{
    reset();
}

NotificationToken::NotificationToken(NotificationToken &&other) noexcept
    : m_registry(std::move(other.m_registry)), m_id(std::exchange(other.m_id, 0))
{
}

NotificationToken &NotificationToken::operator=(NotificationToken &&other) noexcept
{
    if (this != &other) {
        reset();
        m_registry = std::move(other.m_registry);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void NotificationToken::reset()
{
    // Cleared before removing: destroying the handler may run code that touches this token.
    const std::uint64_t id = std::exchange(m_id, 0);
    const std::shared_ptr<NotificationRegistry> registry = std::exchange(m_registry, {}).lock();
    if (id != 0 && registry) {
        registry->remove(id);
    }
}

NotificationCenter::NotificationCenter() : d(std::make_shared<NotificationRegistry>()) { }

NotificationCenter::~NotificationCenter()
{
    d->removeAll();
}

NotificationCenter *NotificationCenter::defaultCenter()
{
    // Deliberately never destroyed: observers registered by static objects and deliveries still
    // queued at exit would otherwise run their captures' destructors after Qt has shut down.
    static NotificationCenter *const center = new NotificationCenter;
    return center;
}

NotificationToken NotificationCenter::addObserver(const QString &name, const void *object,
                                                  NotificationQueue queue, Handler handler)
{
    if (!handler) {
        return {};
    }
    auto observer = std::make_shared<Observer>();
    observer->name = name;
    observer->object = object;
    observer->queue = queue;
    observer->handler = std::move(handler);
    std::lock_guard locker(d->mutex);
    d->add(observer);
    return NotificationToken(d, observer->id);
}

void NotificationCenter::removeObserver(NotificationToken &token)
{
    token.reset();
}

void NotificationCenter::post(const QString &name, const void *object, const QVariantMap &userInfo)
{
    post(Notification{name, object, nullptr, userInfo});
}

void NotificationCenter::post(const QString &name, QObject *object, const QVariantMap &userInfo)
{
    post(Notification{name, object, object, userInfo});
}

void NotificationCenter::post(const QString &name, std::nullptr_t, const QVariantMap &userInfo)
{
    post(Notification{name, nullptr, nullptr, userInfo});
}

void NotificationCenter::post(const Notification &notification)
{
    // The snapshot fixes who receives this notification: observers added from here on do not.
    Receivers receivers = d->matching(notification);
    if (receivers.empty()) {
        return;
    }
    if (Dispatch::isMainThread()) {
        for (const auto &observer : receivers) {
            d->call(*observer, notification);
        }
        return;
    }

    ObserverList mainReceivers;
    for (const auto &observer : receivers) {
        if (observer->queue == NotificationQueue::Main) {
            mainReceivers.push_back(observer);
        } else {
            d->call(*observer, notification);
        }
    }
    if (mainReceivers.empty()) {
        return;
    }
    // One queued delivery per post keeps the order of posts and of observers on the main thread;
    // each observer is checked again when its turn comes.
    Dispatch::mainAsync([registry = d, mainReceivers = std::move(mainReceivers), notification] {
        for (const auto &observer : mainReceivers) {
            registry->call(*observer, notification);
        }
    });
}

} // namespace platform
