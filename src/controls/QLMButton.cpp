#include "controls/QLMButton.h"

#include "platform/NotificationCenter.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPointer>

QLMButton::QLMButton(QWidget *parent) : QWidget(parent)
{
    // No mouse tracking is needed: enter and leave reports come without it, and the moves that
    // matter arrive while the button holds the implicit grab of a press. The self-drawn buttons
    // are for the pointer only and never take the keyboard focus.
    setFocusPolicy(Qt::NoFocus);
}

QLMButton::~QLMButton() = default;

QString QLMButton::clickedNotificationName()
{
    return QStringLiteral("com.quillmarsh.QLMButton.clickedNotification");
}

QString QLMButton::clickedNotificationNameOfClass() const
{
    return clickedNotificationName();
}

QLMButton *QLMButton::clickedButtonInside(const platform::Notification &notification,
                                          const QWidget *view)
{
    auto *button = qobject_cast<QLMButton *>(notification.sender.data());
    if (!button || !view || notification.object != static_cast<const void *>(button)) {
        return nullptr;
    }
    return (button == view || view->isAncestorOf(button)) ? button : nullptr;
}

void QLMButton::setMousePressed(bool mousePressed)
{
    m_mousePressed = mousePressed;
    update();
}

void QLMButton::setMouseOver(bool mouseOver)
{
    m_mouseOver = mouseOver;
    update();
}

bool QLMButton::event(QEvent *event)
{
    // Qt refuses mouse events to a disabled widget and hands them to its parent, so a press on a
    // disabled button would drag a window that moves by its background, or select what lies
    // behind. The button keeps them: a disabled button ignores the press, it does not pass it on.
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void QLMButton::mousePressEvent(QMouseEvent *event)
{
    // The press is ours in every case, so that it does not reach a window that moves by its
    // background.
    event->accept();
    if (event->button() != Qt::LeftButton || !isEnabled()) {
        return;
    }
    m_tracking = true;
    setMousePressed(true);
    setMouseOver(true);
}

void QLMButton::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_tracking) {
        return;
    }
    const bool inside = rect().contains(event->position().toPoint());
    setMousePressed(inside);
    setMouseOver(inside);
}

void QLMButton::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !m_tracking) {
        return;
    }
    m_tracking = false;
    const bool inside = rect().contains(event->position().toPoint());
    setMousePressed(false);
    setMouseOver(inside);
    if (inside) {
        // Last statement on purpose: an observer may have destroyed the button.
        postClickedNotification();
    }
}

void QLMButton::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (m_tracking) {
        setMousePressed(true);
    }
    setMouseOver(true);
}

// Qt reports the pointer leaving exactly once, also after a press that left the button and came
// back: every leave ends the hover look.
void QLMButton::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    if (m_tracking) {
        setMousePressed(false);
    }
    setMouseOver(false);
}

void QLMButton::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        if (!isEnabled() && m_tracking) {
            // A disabled button gets no release; the press ends here without a click.
            m_tracking = false;
            setMousePressed(false);
        }
        update();
    }
}

bool QLMButton::postClickedNotification()
{
    // Observers may close the window (deleteLater) or even delete the button from inside the
    // notification; the guard tells the caller whether it may still touch the button.
    const QPointer<QLMButton> guard(this);
    const QString name = clickedNotificationNameOfClass();
    platform::NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(this));
    return !guard.isNull();
}
