/*
 * Picks out the close requests that X11 sends to windows blocked by a modal dialog and passes them
 * to one handler. setHandler stores the handler and starts the watch; the native event filter
 * recognises the request, finds the top-level widget it names and queues closeAskedOf, which tests
 * for the block and calls the handler. In a build without xcb the watch does nothing, and the
 * handler is reached through direct calls of closeAskedOf.
 */
#include "platform/widgets/BlockedClose.h"

#include "platform/widgets/Sheet.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdint>
#include <cstdlib>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace platform::widgets::BlockedClose {

namespace {

std::function<void(QWidget *)> &handler()
{
    static std::function<void(QWidget *)> instance;
    return instance;
}

// A sheet blocks its own window, while an application-modal dialog blocks every window but itself.
// A window-modal dialog that belongs to another window does not count.
bool blocked(const QWidget *window)
{
    if (Sheet::hasAttachedSheet(window)) {
        return true;
    }
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->window() != window && modal->windowModality() == Qt::ApplicationModal;
}

#if QT_CONFIG(xcb)

// Waits for the server's answer, creating the atom if it does not exist yet. The reply belongs to
// the caller and is released with free(), which accepts the null of a failed request; failure
// gives XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t *connection, const QByteArray &name)
{
    if (!connection) {
        return XCB_ATOM_NONE;
    }
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(name.size()), name.constData()),
        nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

class DeleteWindowFilter final : public QAbstractNativeEventFilter
{
public:
    explicit DeleteWindowFilter(xcb_connection_t *connection)
        : m_protocols(atomNamed(connection, QByteArrayLiteral("WM_PROTOCOLS")))
        , m_deleteWindow(atomNamed(connection, QByteArrayLiteral("WM_DELETE_WINDOW")))
    {
    }

    // Returns false on every path, so Qt still gets each message and handles it as usual.
    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !m_protocols || !m_deleteWindow) {
            return false;
        }
        // The high bit tells an event sent by another client (the window manager's are).
        if ((static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f)
            != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto *event = static_cast<const xcb_client_message_event_t *>(message);
        // The first data word of a WM_PROTOCOLS message names the protocol, and data32 may be read
        // only when the format is 32.
        if (event->format != 32 || event->type != m_protocols
            || event->data.data32[0] != m_deleteWindow) {
            return false;
        }
        const WId id = event->window;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // internalWinId() only reads the id; winId() would create a native window for each
            // widget that has none.
            if (window->internalWinId() == id) {
                // Not from inside the platform's event handling: at the next turn.
                QTimer::singleShot(0, window, [window = QPointer<QWidget>(window)] {
                    if (window) {
                        closeAskedOf(window);
                    }
                });
                break;
            }
        }
        return false;
    }

private:
    xcb_atom_t m_protocols;
    xcb_atom_t m_deleteWindow;
};

void watch()
{
    static bool watching = false;
    if (watching || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11) {
        return;
    }
    // Set only once the X11 connection is there, so a call that found none leaves a later call
    // free to try again.
    watching = true;
    static DeleteWindowFilter filter(x11->connection());
    qApp->installNativeEventFilter(&filter);
}

#else

void watch() { }

#endif

} // namespace

void setHandler(std::function<void(QWidget *window)> newHandler)
{
    // A null handler leaves the filter installed; closeAskedOf then answers false.
    handler() = std::move(newHandler);
    watch();
}

bool closeAskedOf(QWidget *window)
{
    if (!window || !handler() || !blocked(window->window())) {
        return false;
    }
    handler()(window->window());
    return true;
}

} // namespace platform::widgets::BlockedClose
