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
#include <dlfcn.h>

namespace platform::widgets::BlockedClose {

namespace {

std::function<void(QWidget *)> &handler()
{
    static std::function<void(QWidget *)> instance;
    return instance;
}

bool blocked(const QWidget *window)
{
    if (Sheet::hasAttachedSheet(window)) {
        return true;
    }
    const QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->window() != window && modal->windowModality() == Qt::ApplicationModal;
}

#if QT_CONFIG(xcb)

// The parts of the X11 protocol read here: a client message event, as the xcb library delivers
// it, and the two calls that look an atom up. The library is the one the Qt platform plugin has
// already loaded; it is looked up at run time so that building needs none of its headers.
constexpr std::uint8_t kClientMessage = 33;

struct ClientMessageEvent
{
    std::uint8_t responseType;
    std::uint8_t format;
    std::uint16_t sequence;
    std::uint32_t window;
    std::uint32_t type;
    std::uint32_t data32[5];
};

struct InternAtomCookie
{
    unsigned int sequence;
};

struct InternAtomReply
{
    std::uint8_t responseType;
    std::uint8_t pad;
    std::uint16_t sequence;
    std::uint32_t length;
    std::uint32_t atom;
};

using InternAtom = InternAtomCookie (*)(void *connection, std::uint8_t onlyIfExists,
                                        std::uint16_t nameLength, const char *name);
using InternAtomReplyOf
    = InternAtomReply *(*)(void *connection, InternAtomCookie cookie, void **error);

std::uint32_t atomNamed(void *connection, const QByteArray &name)
{
    static const auto intern = reinterpret_cast<InternAtom>(dlsym(RTLD_DEFAULT, "xcb_intern_atom"));
    static const auto replyOf
        = reinterpret_cast<InternAtomReplyOf>(dlsym(RTLD_DEFAULT, "xcb_intern_atom_reply"));
    if (!intern || !replyOf || !connection) {
        return 0;
    }
    InternAtomReply *reply = replyOf(
        connection, intern(connection, 0, std::uint16_t(name.size()), name.constData()), nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

class DeleteWindowFilter final : public QAbstractNativeEventFilter
{
public:
    explicit DeleteWindowFilter(void *connection)
        : m_protocols(atomNamed(connection, QByteArrayLiteral("WM_PROTOCOLS")))
        , m_deleteWindow(atomNamed(connection, QByteArrayLiteral("WM_DELETE_WINDOW")))
    {
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t" || !m_protocols || !m_deleteWindow) {
            return false;
        }
        const auto *event = static_cast<const ClientMessageEvent *>(message);
        if ((event->responseType & 0x7f) != kClientMessage || event->format != 32
            || event->type != m_protocols || event->data32[0] != m_deleteWindow) {
            return false;
        }
        const WId id = event->window;
        for (QWidget *window : QApplication::topLevelWidgets()) {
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
    std::uint32_t m_protocols;
    std::uint32_t m_deleteWindow;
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
