/*
 * Centres top-level windows on their screen and disposes of them; both functions leave a null
 * window alone.
 */
#include "platform/widgets/WindowHelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace platform::widgets {

void centerWindow(QWidget *window)
{
    if (!window) {
        return;
    }
    const QScreen *screen = window->screen();
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    QRect frame = window->frameGeometry();
    // A 400x300 frame on an available area of 1920x1080 at 0,0 lands at 760,390.
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void releaseWindowLater(QWidget *window)
{
    if (window) {
        window->hide();
        window->deleteLater();
    }
}

} // namespace platform::widgets
