/*
 * Translates between Qt's y-down window geometry and y-up frames, and pulls windows back onto a
 * screen. Both directions flip about the primary screen's geometry, which is asked for on each
 * call, so a y-up value keeps its meaning only while that screen's bottom edge stays put. The
 * functions that correct a window's place work in Qt's own coordinates and share one way of
 * choosing the screen. Windows are placed by their client area, with the borders taken from the
 * difference between frameGeometry() and geometry().
 */
#include "storage/widgets/WindowYUpFrame.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <limits>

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
    // setGeometry() takes the client area, so the margins come off the wanted frame. With margins
    // of 1 left, 29 above, 2 in total width and 30 in total height, a wanted frame of 500 by 400
    // at (100, 100) becomes a client area of 498 by 370 at (101, 129).
    top->setGeometry(wanted.x() + left, wanted.y() + topMargin, wanted.width() - extraWidth,
                     wanted.height() - extraHeight);
}

YUpRect storedFrame(const QWidget *window)
{
    return YUpRect::fromYDown(window->window()->geometry(), referenceGeometry());
}

void setStoredFrame(QWidget *window, const YUpRect &stored)
{
    QWidget *top = window->window();
    top->setGeometry(stored.toYDown(referenceGeometry()).toRect());
    // Must follow setGeometry(), because it measures where the window is now.
    keepTitleBarOnScreen(top);
}

namespace {

// The screen that shows most of the window's title bar; else the one nearest to it.
const QScreen *screenOfTitleBar(const QWidget *top)
{
    const QRect frame = top->frameGeometry();
    const int titleBarHeight = std::max(0, top->geometry().top() - frame.top());
    // At least one pixel high, so that a window without a title bar yet can still overlap a
    // screen.
    const QRect titleBar(frame.left(), frame.top(), frame.width(), std::max(1, titleBarHeight));
    const QScreen *chosen = nullptr;
    qint64 bestArea = 0;
    qint64 bestDistance = std::numeric_limits<qint64>::max();
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens) {
        const QRect available = screen->availableGeometry();
        const QRect shown = available.intersected(titleBar);
        const qint64 area = shown.isEmpty() ? 0 : qint64(shown.width()) * shown.height();
        const QPoint offset = available.center() - titleBar.center();
        // Widened before multiplying: an offset of 50,000 pixels squared is already too large for
        // a 32-bit int.
        const qint64 distance = qint64(offset.x()) * offset.x() + qint64(offset.y()) * offset.y();
        // The larger visible area wins, and on equal areas the earlier screen stays. Distance
        // decides only while no screen seen so far shows any of the title bar, so the result is
        // null only when there are no screens.
        if (area > bestArea || (bestArea == 0 && area == 0 && distance < bestDistance)) {
            chosen = screen;
            bestArea = area;
            bestDistance = distance;
        }
    }
    return chosen;
}

} // namespace

void keepTitleBarOnScreen(QWidget *window)
{
    QWidget *top = window->window();
    const QScreen *chosen = screenOfTitleBar(top);
    if (!chosen) {
        return;
    }
    const QRect frame = top->frameGeometry();
    const int titleBarHeight = std::max(0, top->geometry().top() - frame.top());
    const QRect titleBar(frame.left(), frame.top(), frame.width(), std::max(1, titleBarHeight));
    const QRect available = chosen->availableGeometry();
    const int visibleWidth = std::min(kTitleBarVisibleWidth, frame.width());
    // On a screen from 0 to 1919, an 800 wide window may have its left edge from -700 to 1820,
    // which leaves 100 pixels showing at either side. QRect::right() is the last pixel inside,
    // hence the + 1. The inner std::max keeps the upper bound from falling below the lower one,
    // which std::clamp does not allow.
    const int left = std::clamp(frame.left(), available.left() - frame.width() + visibleWidth,
                                std::max(available.left() - frame.width() + visibleWidth,
                                         available.right() + 1 - visibleWidth));
    const int topEdge
        = std::clamp(frame.top(), available.top(),
                     std::max(available.top(), available.bottom() + 1 - titleBar.height()));
    if (left != frame.left() || topEdge != frame.top()) {
        // Moved as a client area: whether the window is framed yet or not, it moves by as much.
        top->setGeometry(top->geometry().translated(left - frame.left(), topEdge - frame.top()));
    }
}

void fitIntoScreen(QWidget *window)
{
    QWidget *top = window->window();
    const QScreen *chosen = screenOfTitleBar(top);
    if (!chosen) {
        return;
    }
    const QRect available = chosen->availableGeometry();
    const QRect frame = top->frameGeometry();
    const QRect client = top->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    // Smaller first, down to what the window can be: a frame larger than the screen cannot be
    // moved onto it.
    const QSize minimum = top->minimumSize().expandedTo(top->minimumSizeHint());
    const QSize room = available.size().shrunkBy(margins);
    // A client area already below the minimum is not enlarged. With margins of 1, 29, 1 and 1 on a
    // 1024 by 600 screen the room is 1022 by 570, so a 700 by 850 client area becomes 700 by 570
    // if its minimum allows.
    const QSize size(std::min(client.width(), std::max(minimum.width(), room.width())),
                     std::min(client.height(), std::max(minimum.height(), room.height())));
    const QSize framed = size.grownBy(margins);
    // Then inside; a window that cannot be small enough keeps its top left corner on the screen.
    const int left = std::clamp(frame.left(), available.left(),
                                std::max(available.left(), available.right() + 1 - framed.width()));
    const int topEdge
        = std::clamp(frame.top(), available.top(),
                     std::max(available.top(), available.bottom() + 1 - framed.height()));
    const QRect fitted(QPoint(left + margins.left(), topEdge + margins.top()), size);
    if (fitted != client) {
        top->setGeometry(fitted);
    }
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

// Counts everything outside the content view, so for a QMainWindow with a central widget the menu
// bar, status bar and bottom border are included too.
double titleBarAndToolbarHeight(const QWidget *window)
{
    return window->window()->frameGeometry().height() - contentViewHeight(window);
}

} // namespace WindowYUpFrame
