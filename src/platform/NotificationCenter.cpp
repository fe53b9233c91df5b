#include "platform/NotificationCenter.h"

#include "platform/Dispatch.h"

#include <QHash>
#include <QObject>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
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
    // Set under the registry's mutex; read without it just before a call, which a reservation
    // (below) makes safe: the handler is not released while one is held.
    std::atomic<bool> removed = false;
    // Deliveries that have reserved this observer and not ended yet. Guarded by the mutex.
    int callsInProgress = 0;

    // The name is matched by the list the observer is found in.
    bool matchesObject(const Notification &notification) const
    {
        return !object || object == notification.object;
    }
};

using ObserverList = std::vector<std::shared_ptr<Observer>>;

// The reserved receivers of one delivery: a few, kept without an allocation. A reservation keeps
// its observer alive (see NotificationRegistry::retired), so plain pointers do.
using Receivers = QVarLengthArray<Observer *, 8>;

} // namespace

// The state of one centre. Tokens hold it weakly and queued deliveries strongly, so that neither
// depends on the centre object still existing.
struct NotificationRegistry
{
    // Every hold is short (a lookup, an insertion, the end of a delivery); no handler runs under
    // it.
    std::mutex mutex;
    std::uint64_t nextId = 1;
    // The observers of one name, and those of any name, each in registration order; ids only
    // grow, so every list stays sorted by id. A post looks only at its name's list and the
    // any-name list, whatever the number of observers of other names.
    QHash<QString, ObserverList> observersByName;
    ObserverList observersOfAnyName;
    // Where the observer with an id is registered: its name (empty for any name).
    QHash<std::uint64_t, QString> nameOfId;

    // Observers removed while a delivery had them reserved; the delivery that ends the last
    // reservation drops them.
    ObserverList retired;

    void add(std::shared_ptr<Observer> observer);
    void remove(std::uint64_t id);
    // The observers of `name` (not empty); null when it has none. Under the mutex.
    const ObserverList *observersOf(const QString &name) const;
    void removeAll();
    // Ends a registration under the mutex: no later call starts. Its handler is moved to
    // `released` unless a reservation holds it; then the observer is kept in `retired`.
    void retire(const std::shared_ptr<Observer> &observer, NotificationCenter::Handler &released);
    // Calls `visit` for each observer of `notification`'s name and of any name that matches its
    // object, in registration order. Under the mutex.
    template<typename Visit>
    void forEachMatching(const Notification &notification, Visit visit);
    // The observers that receive `notification`, each reserved in the same hold of the mutex.
    Receivers reserveMatching(const Notification &notification);
    // The observers that receive `notification`, not reserved: for a delivery on another thread.
    ObserverList matching(const Notification &notification);
    // Reserves those of `observers` on `queue` that are not removed yet.
    Receivers reserve(const ObserverList &observers, NotificationQueue queue);
    // Calls each reserved observer that is still registered when its turn comes, then ends every
    // reservation, all under one hold of the mutex: a post takes it twice, however many observers
    // it reaches.
    void deliver(const Receivers &receivers, const Notification &notification);
};

const ObserverList *NotificationRegistry::observersOf(const QString &name) const
{
    const auto named = observersByName.constFind(name);
    return named == observersByName.cend() ? nullptr : &*named;
}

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
            retire(*it, released);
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
        const auto release = [this, &released](const ObserverList &list) {
            for (const auto &observer : list) {
                retire(observer, released.emplace_back());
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

void NotificationRegistry::retire(const std::shared_ptr<Observer> &observer,
                                  NotificationCenter::Handler &released)
{
    observer->removed.store(true, std::memory_order_release);
    if (observer->callsInProgress == 0) {
        released = std::move(observer->handler);
    } else {
        retired.push_back(observer);
    }
}

template<typename Visit>
void NotificationRegistry::forEachMatching(const Notification &notification, Visit visit)
{
    static const ObserverList none;
    const ObserverList *named
        = notification.name.isEmpty() ? nullptr : observersOf(notification.name);
    const ObserverList &ofName = named ? *named : none;
    // The two lists merged by id: the observers in the order they registered.
    auto a = ofName.begin();
    auto b = observersOfAnyName.begin();
    while (a != ofName.end() || b != observersOfAnyName.end()) {
        const bool takeA
            = b == observersOfAnyName.end() || (a != ofName.end() && (*a)->id < (*b)->id);
        const std::shared_ptr<Observer> &observer = takeA ? *a++ : *b++;
        if (observer->matchesObject(notification)) {
            visit(observer);
        }
    }
}

Receivers NotificationRegistry::reserveMatching(const Notification &notification)
{
    Receivers result;
    std::lock_guard locker(mutex);
    forEachMatching(notification, [&result](const std::shared_ptr<Observer> &observer) {
        ++observer->callsInProgress;
        result.push_back(observer.get());
    });
    return result;
}

ObserverList NotificationRegistry::matching(const Notification &notification)
{
    ObserverList result;
    std::lock_guard locker(mutex);
    forEachMatching(notification, [&result](const std::shared_ptr<Observer> &observer) {
        result.push_back(observer);
    });
    return result;
}

Receivers NotificationRegistry::reserve(const ObserverList &observers, NotificationQueue queue)
{
    Receivers result;
    std::lock_guard locker(mutex);
    for (const auto &observer : observers) {
        if (observer->queue == queue && !observer->removed.load(std::memory_order_relaxed)) {
            ++observer->callsInProgress;
            result.push_back(observer.get());
        }
    }
    return result;
}

void NotificationRegistry::deliver(const Receivers &receivers, const Notification &notification)
{
    // Ends the reservations even if a handler throws. A handler removed meanwhile is released
    // here, after the lock, as `released` is declared before the lock.
    struct DeliveryEnd
    {
        NotificationRegistry &registry;
        const Receivers &receivers;
        ~DeliveryEnd()
        {
            QVarLengthArray<NotificationCenter::Handler, 1> released;
            std::lock_guard locker(registry.mutex);
            for (Observer *observer : receivers) {
                if (--observer->callsInProgress == 0
                    && observer->removed.load(std::memory_order_relaxed)) {
                    released.push_back(std::move(observer->handler));
                    // retire() kept it there, as this reservation was still held.
                    ObserverList &retired = registry.retired;
                    const auto kept
                        = std::find_if(retired.begin(), retired.end(),
                                       [observer](const auto &r) { return r.get() == observer; });
                    if (kept != retired.end()) {
                        retired.erase(kept);
                    }
                }
            }
        }
    } end{*this, receivers};
    for (Observer *observer : receivers) {
        // Removed after the notification was posted, possibly by an earlier handler of this very
        // delivery: the observer is not called any more.
        if (!observer->removed.load(std::memory_order_acquire)) {
            observer->handler(notification);
        }
    }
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
    if (Dispatch::isMainThread()) {
        const Receivers receivers = d->reserveMatching(notification);
        if (!receivers.empty()) {
            d->deliver(receivers, notification);
        }
        return;
    }

    ObserverList observers = d->matching(notification);
    if (observers.empty()) {
        return;
    }
    const Receivers posting = d->reserve(observers, NotificationQueue::Posting);
    if (!posting.empty()) {
        d->deliver(posting, notification);
    }
    std::erase_if(observers, [](const std::shared_ptr<Observer> &observer) {
        return observer->queue != NotificationQueue::Main;
    });
    if (observers.empty()) {
        return;
    }
    // One queued delivery per post keeps the order of posts and of observers on the main thread;
    // each observer is checked again when its turn comes.
    Dispatch::mainAsync([registry = d, observers = std::move(observers), notification] {
        const Receivers receivers = registry->reserve(observers, NotificationQueue::Main);
        if (!receivers.empty()) {
            registry->deliver(receivers, notification);
        }
    });
}

} // namespace platform
