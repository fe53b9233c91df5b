#include "storage/widgets/WindowYUpFrame.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

namespace WindowYUpFrame {

QRectF referenceGeometry()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? QRectF(primary->geometry()) : QRectF();
}

YUpRect frame(const QWidget *window)
{
    return YUpRect::fromYDown(window->window()->frameGeometry(), referenceGeometry());
}

void setFrame(QWidget *window, const YUpRect &frame)
{
    QWidget *top = window->window();
    const QRect frameNow = top->frameGeometry();
    const QRect clientNow = top->geometry();
    const QRect wanted = frame.toYDown(referenceGeometry()).toRect();
    const int left = clientNow.x() - frameNow.x();
    const int topMargin = clientNow.y() - frameNow.y();
    const int extraWidth = frameNow.width() - clientNow.width();
    const int extraHeight = frameNow.height() - clientNow.height();
    top->setGeometry(wanted.x() + left, wanted.y() + topMargin, wanted.width() - extraWidth,
                     wanted.height() - extraHeight);
}

std::optional<YUpRect> screenVisibleFrame(const QWidget *window)
{
    const QScreen *screen = window->window()->screen();
    if (!screen) {
        return std::nullopt;
    }
    return YUpRect::fromYDown(screen->availableGeometry(), referenceGeometry());
}

double contentViewHeight(const QWidget *window)
{
    const QWidget *top = window->window();
    if (const auto *mainWindow = qobject_cast<const QMainWindow *>(top)) {
        if (const QWidget *central = mainWindow->centralWidget()) {
            return central->height();
        }
    }
    return top->height();
}

double titleBarAndToolbarHeight(const QWidget *window)
{
    return window->window()->frameGeometry().height() - contentViewHeight(window);
}

} // namespace WindowYUpFrame
