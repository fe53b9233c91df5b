/*
 * Filters a widget's mouse events so that a left-button drag moves its window. A press first
 * offers the move to the window system. If that declines, the press records the window and the
 * pointer's offset, which later moves use until the release clears them.
 */
#include "app/welcome/WelcomeWindowDrag.h"

#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

WelcomeWindowDrag::WelcomeWindowDrag(QWidget *view) : QObject(view) { }

void WelcomeWindowDrag::enable(QWidget *view)
{
    view->installEventFilter(new WelcomeWindowDrag(view));
}

bool WelcomeWindowDrag::eventFilter(QObject *watched, QEvent *event)
{
    auto *view = qobject_cast<QWidget *>(watched);
    if (!view) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() != Qt::LeftButton) {
            return false;
        }
        QWidget *window = view->window();
        QWindow *handle = window->windowHandle();
        if (handle && handle->startSystemMove()) {
            // With no window recorded, the move and release cases below leave their events alone.
            m_window = nullptr;
            return true;
        }
        m_window = window;
        // A press at (110, 220) on a frame at (100, 200) stores (10, 20); a pointer at (150, 260)
        // then puts the frame at (140, 240).
        m_pressOffset = press->globalPosition().toPoint() - window->frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        auto *move = static_cast<QMouseEvent *>(event);
        if (!m_window || !(move->buttons() & Qt::LeftButton)) {
            return false;
        }
        m_window->move(move->globalPosition().toPoint() - m_pressOffset);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton || !m_window) {
            return false;
        }
        m_window = nullptr;
        return true;
    default:
        return false;
    }
}
