#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace platform {

class NotificationCenter;
struct NotificationRegistry;

// One posted notification: its name, the object that posted it (an identity, compared by
// address) and its user info. When the object is a QObject, `sender` follows it so that a
// queued delivery can tell that it is gone.
struct Notification
{
    QString name;
    const void *object = nullptr;
    QPointer<QObject> sender;
    QVariantMap userInfo;
};

// Where an observer's handler runs.
enum class NotificationQueue {
    Main, // on the main thread: at once when posted there, queued when posted elsewhere
    Posting, // on the posting thread, before post() returns
};

// A registration. Destroying it (or passing it to removeObserver) ends the registration; a
// handler that is being delivered to at that moment finishes, and no later delivery starts,
// queued ones included. Removal does not wait for a handler running on another thread.
// A token may outlive its centre; it then does nothing.
class NotificationToken
{
public:
    NotificationToken() = default;
    ~NotificationToken();
    NotificationToken(NotificationToken &&other) noexcept;
    NotificationToken &operator=(NotificationToken &&other) noexcept;
    NotificationToken(const NotificationToken &) = delete;
    NotificationToken &operator=(const NotificationToken &) = delete;

    bool isValid() const { return m_id != 0; }
    void reset();

private:
    friend class NotificationCenter;
    NotificationToken(std::weak_ptr<NotificationRegistry> registry, std::uint64_t id);

    std::weak_ptr<NotificationRegistry> m_registry;
    std::uint64_t m_id = 0;
};

// The notification centre. Observers are called in the order they registered. Posting on the
// main thread calls every matching observer before post() returns; posting on another thread
// calls the Posting-queue observers there and queues one delivery to the Main-queue observers
// on the main thread. No lock is held while a handler runs: handlers may post, add and remove
// observers. An observer added while a notification is delivered does not receive it.
// Registration and posting are thread-safe.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    // The process-wide centre. It is never destroyed, so that tokens and queued deliveries held
    // by static objects stay harmless at exit.
    static NotificationCenter *defaultCenter();

    // Registers `handler` for notifications called `name` (empty: every name) posted by
    // `object` (null: any object). A null handler registers nothing (invalid token).
    [[nodiscard]] NotificationToken addObserver(const QString &name, const void *object,
                                                NotificationQueue queue, Handler handler);
    void removeObserver(NotificationToken &token);

    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    // Posting a QObject also records it as the notification's `sender`.
    void post(const QString &name, QObject *object, const QVariantMap &userInfo = {});
    // Without it, post(name, nullptr, info) would be ambiguous between the two above.
    void post(const QString &name, std::nullptr_t, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

    NotificationCenter();
    // Ends every registration; deliveries still queued for the main thread are dropped.
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

private:
    std::shared_ptr<NotificationRegistry> d;
};

} // namespace platform
