#include "platform/widgets/WindowEvents.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include <memory>
#include <unordered_map>

namespace platform::widgets::WindowEvents {

const QString kWindowWillCloseNotification = QStringLiteral("NSWindowWillCloseNotification");
const QString kWindowDidBecomeMainNotification
    = QStringLiteral("NSWindowDidBecomeMainNotification");
const QString kWindowDidResignMainNotification
    = QStringLiteral("NSWindowDidResignMainNotification");
const QString kWindowDidEndLiveResizeNotification
    = QStringLiteral("NSWindowDidEndLiveResizeNotification");
const QString kWindowDidMoveNotification = QStringLiteral("NSWindowDidMoveNotification");

namespace {

int g_debounceInterval = 300;

void postFor(const QString &name, QWidget *window)
{
    platform::NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(window));
}

// Windows that can never be main: menus, tool tips, splash screens and tool windows (the preview
// panel), and application-modal alerts and panels.
bool isPanel(const QWidget *window)
{
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Tool:
        return true;
    default:
        break;
    }
    return window->windowModality() == Qt::ApplicationModal;
}

// The window that a sheet (a window-modal dialog, possibly on another sheet) belongs to.
QWidget *hostOf(QWidget *window)
{
    while (window->windowModality() == Qt::WindowModal && window->parentWidget()) {
        window = window->parentWidget()->window();
    }
    return window;
}

class Tracker final : public QObject
{
public:
    Tracker()
    {
        m_mainUpdate.setSingleShot(true);
        m_mainUpdate.setInterval(0);
        connect(&m_mainUpdate, &QTimer::timeout, this, [this] { updateMainWindow(); });
        m_flush.setSingleShot(true);
        m_flush.setInterval(0);
        connect(&m_flush, &QTimer::timeout, this, [this] { flushPending(); });
    }

    QWidget *mainWindow() const { return m_main.data(); }

    bool hasRunningTimers() const
    {
        return std::any_of(m_timers.begin(), m_timers.end(), [](const auto &entry) {
            const Timers &timers = entry.second;
            return (timers.resize && timers.resize->isActive())
                || (timers.move && timers.move->isActive());
        });
    }

    void postWillClose(QWidget *window)
    {
        m_closing.remove(window);
        flushTimers(window);
        postFor(kWindowWillCloseNotification, window);
    }

    // Posts at once the resize end and the move whose debounce interval is still running: the
    // last 300 ms of a window's life are saved too.
    void flushTimers(QWidget *window)
    {
        const auto found = m_timers.find(window);
        if (found == m_timers.end()) {
            return;
        }
        const QPointer<QWidget> guard(window);
        for (const bool resize : {true, false}) {
            if (!guard) {
                return;
            }
            // Looked up again: an observer may have ended the window meanwhile.
            const auto timers = m_timers.find(window);
            if (timers == m_timers.end()) {
                return;
            }
            QTimer *timer = (resize ? timers->second.resize : timers->second.move).get();
            if (timer && timer->isActive()) {
                timer->stop();
                postFor(resize ? kWindowDidEndLiveResizeNotification : kWindowDidMoveNotification,
                        window);
            }
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WindowActivate:
            if (isWindow(watched)) {
                // Every activation counts, also when several windows are activated one after
                // another in one turn (the windows of libraries opened together): each of them
                // becomes main in its turn.
                m_lastActive = static_cast<QWidget *>(watched);
                updateMainWindow();
            }
            break;
        case QEvent::ApplicationActivate:
        case QEvent::ApplicationDeactivate:
        case QEvent::WindowDeactivate:
        case QEvent::Show:
            if (watched == qApp || isWindow(watched)) {
                scheduleMainUpdate();
            }
            break;
        case QEvent::Close:
            if (isWindow(watched)) {
                // Whether the window accepts the close is known only when it hides (or not):
                // QWidget::close() hides it right after an accepted close event, within the same
                // call. A refused close leaves the mark, which goes at the next turn, before the
                // work that the window posted while refusing: a window that refuses to close
                // until its work is done hides for that work, it does not close yet.
                m_closing.insert(static_cast<QWidget *>(watched));
                if (!m_clearClosingPosted) {
                    m_clearClosingPosted = true;
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            m_clearClosingPosted = false;
                            m_closing.clear();
                        },
                        Qt::QueuedConnection);
                }
            }
            break;
        case QEvent::Hide:
            if (isWindow(watched)) {
                auto *window = static_cast<QWidget *>(watched);
                // The platform may have taken the activation away already (offscreen does).
                if (window == QApplication::activeWindow() || window == m_lastActive
                    || window == m_reactivating) {
                    returnActivationFrom(window);
                }
                if (m_closing.contains(window)) {
                    postWillClose(window);
                } else {
                    flushTimers(window);
                }
                scheduleMainUpdate();
            }
            break;
        case QEvent::Resize:
        case QEvent::Move:
            if (isWindow(watched)) {
                auto *window = static_cast<QWidget *>(watched);
                if (window->isVisible() && !isTransient(window)) {
                    restartTimer(window, event->type() == QEvent::Resize);
                }
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    struct Timers
    {
        std::unique_ptr<QTimer> resize;
        std::unique_ptr<QTimer> move;
    };

    static bool isWindow(QObject *object)
    {
        return object->isWidgetType() && static_cast<QWidget *>(object)->isWindow();
    }

    // Menus and tool tips come and go with every use; nobody keeps their frames.
    static bool isTransient(const QWidget *window)
    {
        return window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip;
    }

    void scheduleMainUpdate()
    {
        if (!m_mainUpdate.isActive()) {
            m_mainUpdate.start();
        }
    }

    // A sheet or an alert that ends hands the activation back to the window it was on (a sheet's
    // window, or the main window under an alert), as the window system is not bound to do (the
    // offscreen platform leaves no window active). Until that window is active again it stays
    // main, so that the gap changes nothing.
    void returnActivationFrom(QWidget *window)
    {
        QWidget *target = nullptr;
        if (window->windowModality() == Qt::WindowModal && window->parentWidget()) {
            target = window->parentWidget()->window();
            // A sheet that ends together with the sheet it was on: the window below them.
            while (target && !target->isVisible() && target->windowModality() == Qt::WindowModal
                   && target->parentWidget()) {
                target = target->parentWidget()->window();
            }
        } else if (isPanel(window)) {
            target = m_main.data();
        }
        if (!target || target == window || !target->isVisible()) {
            return;
        }
        m_reactivating = target;
        const QPointer<QWidget> guard(target);
        QTimer::singleShot(0, this, [this, guard] {
            if (guard && guard == m_reactivating && guard->isVisible()
                && !QApplication::activeWindow()) {
                guard->activateWindow();
            }
        });
    }

    QWidget *computeMainWindow() const
    {
        QWidget *active = QApplication::activeWindow();
        if (!active) {
            if (m_reactivating && m_reactivating->isVisible() && m_main
                && hostOf(m_reactivating) == m_main && m_main->isVisible()) {
                return m_main.data();
            }
            return nullptr;
        }
        QWidget *candidate = m_main.data();
        if (!isPanel(active)) {
            candidate = hostOf(active);
            if (isPanel(candidate)) {
                candidate = m_main.data();
            }
        }
        return candidate && candidate->isVisible() ? candidate : nullptr;
    }

    void updateMainWindow()
    {
        QWidget *next = computeMainWindow();
        if (QApplication::activeWindow()) {
            m_reactivating = nullptr;
        }
        if (next == m_main.data()) {
            return;
        }
        if (m_main) {
            m_pending.append({kWindowDidResignMainNotification, m_main});
        }
        m_main = next;
        if (next) {
            m_pending.append({kWindowDidBecomeMainNotification, next});
        }
        if (!m_flush.isActive()) {
            m_flush.start();
        }
    }

    // The changes are told at the next turn, in the order they happened, outside Qt's own
    // activation handling; a window that has gone meanwhile is left out.
    void flushPending()
    {
        while (!m_pending.isEmpty()) {
            const Pending next = m_pending.takeFirst();
            if (next.window) {
                postFor(next.name, next.window);
            }
        }
    }

    void restartTimer(QWidget *window, bool resize)
    {
        auto found = m_timers.find(window);
        if (found == m_timers.end()) {
            found = m_timers.emplace(window, Timers{}).first;
            connect(window, &QObject::destroyed, this, [this, window] {
                m_timers.erase(window);
                m_closing.remove(window);
            });
        }
        std::unique_ptr<QTimer> &timer = resize ? found->second.resize : found->second.move;
        if (!timer) {
            timer = std::make_unique<QTimer>();
            timer->setSingleShot(true);
            const QPointer<QWidget> guard(window);
            const QString name
                = resize ? kWindowDidEndLiveResizeNotification : kWindowDidMoveNotification;
            connect(timer.get(), &QTimer::timeout, this, [guard, name] {
                if (guard && guard->isVisible()) {
                    postFor(name, guard);
                }
            });
        }
        timer->start(g_debounceInterval);
    }

    QPointer<QWidget> m_main;
    // The window that an ending sheet or alert hands the activation back to.
    QPointer<QWidget> m_reactivating;
    // The window that was active last.
    QPointer<QWidget> m_lastActive;
    QTimer m_mainUpdate;
    struct Pending
    {
        QString name;
        QPointer<QWidget> window;
    };
    QList<Pending> m_pending;
    QTimer m_flush;
    bool m_clearClosingPosted = false;
    QSet<QWidget *> m_closing;
    std::unordered_map<QWidget *, Timers> m_timers;
};

Tracker *g_tracker = nullptr;

} // namespace

void install()
{
    if (g_tracker) {
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        QLM_ERROR(QStringLiteral("Window events need the application object"));
        return;
    }
    g_tracker = new Tracker;
    qApp->installEventFilter(g_tracker);
    // The tracker's timers must go while the application object exists.
    qAddPostRoutine([] {
        delete g_tracker;
        g_tracker = nullptr;
    });
}

bool isMainWindow(const QWidget *window)
{
    return window && g_tracker && g_tracker->mainWindow()
        && g_tracker->mainWindow() == window->window();
}

QWidget *mainWindow()
{
    return g_tracker ? g_tracker->mainWindow() : nullptr;
}

void flushPendingNotifications(QWidget *window)
{
    if (window && g_tracker) {
        g_tracker->flushTimers(window->window());
    }
}

bool hasPendingNotifications()
{
    return g_tracker && g_tracker->hasRunningTimers();
}

bool closeWindow(QWidget *window)
{
    if (!window) {
        return false;
    }
    QWidget *top = window->window();
    const QPointer<QWidget> guard(top);
    const bool wasHidden = top->isHidden();
    const bool closed = top->close();
    if (closed && wasHidden && guard && g_tracker) {
        g_tracker->postWillClose(top);
    }
    return closed;
}

void setDebounceIntervalForTesting(int milliseconds)
{
    g_debounceInterval = milliseconds;
}

} // namespace platform::widgets::WindowEvents
