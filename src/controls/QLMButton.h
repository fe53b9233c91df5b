#pragma once

#include <QString>
#include <QWidget>

namespace platform {
struct Notification;
}

// The base of every self-drawn button of the program (close, question and bottom-bar buttons).
// It keeps its own pressed and mouse-over state, follows the left button itself while it is held
// and reports a completed click by posting a notification on the default centre, with the button
// as object and no user info, instead of emitting a signal: users learn of clicks only that way.
// Observers ask the button class for the name (clickedNotificationName()), register without a
// sender filter and act only on buttons inside their own view or window (clickedButtonInside()).
//
// Drawing is left to the subclasses; every change of a drawn flag asks for a repaint. The
// enabled state is the widget's own (setEnabled()); a disabled button ignores presses but keeps
// following the pointer for its hover look. Every press on a button stays with it, enabled or
// not: none reaches the widgets behind it.
class QLMButton : public QWidget
{
    Q_OBJECT

public:
    explicit QLMButton(QWidget *parent = nullptr);
    ~QLMButton() override;

    // The name under which buttons of this class post their clicks:
    // "com.quillmarsh.QLMButton.clickedNotification". Subclasses with a name of their own
    // declare both the static function and the override of clickedNotificationNameOfClass().
    static QString clickedNotificationName();
    // The name of the button's own (most derived) class, looked up when a click is posted.
    virtual QString clickedNotificationNameOfClass() const;

    // The button that posted `notification` when it is `view` or lies inside it, else null.
    static QLMButton *clickedButtonInside(const platform::Notification &notification,
                                          const QWidget *view);

    // The left button went down on the button and the pointer is inside it.
    bool mousePressed() const { return m_mousePressed; }
    void setMousePressed(bool mousePressed);
    // The pointer is over the button.
    bool mouseOver() const { return m_mouseOver; }
    void setMouseOver(bool mouseOver);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

    // Posts the click under clickedNotificationNameOfClass(); answers whether the button still
    // exists afterwards (an observer may delete it), so that an override touches it only then.
    bool postClickedNotification();

private:
    bool m_mousePressed = false;
    bool m_mouseOver = false;
    // A press started on the enabled button and its release has not come yet.
    bool m_tracking = false;
};
