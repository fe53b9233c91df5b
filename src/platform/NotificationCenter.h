#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace platform {

class NotificationCenter;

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
    Main,    // on the main thread: at once when posted there, queued when posted elsewhere
    Posting, // on the posting thread, before post() returns
};

// A registration. Destroying it (or passing it to removeObserver) ends the registration; a
// handler that is being delivered to at that moment finishes, and no later delivery starts.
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
    NotificationToken(NotificationCenter *center, std::uint64_t id)
        : m_center(center)
        , m_id(id)
    {
    }
    NotificationCenter *m_center = nullptr;
    std::uint64_t m_id = 0;
};

// The process-wide notification centre.
class NotificationCenter
{
public:
    using Handler = std::function<void(const Notification &)>;

    static NotificationCenter *defaultCenter();

    // Registers `handler` for notifications called `name` (empty: every name) posted by
    // `object` (null: any object).
    [[nodiscard]] NotificationToken addObserver(const QString &name, const void *object,
                                                NotificationQueue queue, Handler handler);
    void removeObserver(NotificationToken &token);

    void post(const QString &name, const void *object = nullptr, const QVariantMap &userInfo = {});
    // Posting a QObject also records it as the notification's `sender`.
    void post(const QString &name, QObject *object, const QVariantMap &userInfo = {});
    void post(const Notification &notification);

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

private:
    friend class NotificationToken;
    void remove(std::uint64_t id);

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform
