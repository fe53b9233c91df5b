#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

class QWidget;

// Lets a drag with the left button on a view move its window, as the welcome window's margin,
// text and picture do. The window system moves the window where it can (startSystemMove);
// where it cannot (no window manager, the offscreen platform), the window follows the pointer.
class WelcomeWindowDrag final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WelcomeWindowDrag)

public:
    // Makes drags on `view` move its window, for as long as the view lives.
    static void enable(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit WelcomeWindowDrag(QWidget *view);

    QPointer<QWidget> m_window; // the window being dragged by hand
    QPoint m_pressOffset; // from the window's frame origin to the pointer
};
