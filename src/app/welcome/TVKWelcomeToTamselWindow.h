#pragma once

#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

class QMenuBar;
class TVKWelcomeToTamselWindowContentView;

// Posted by the welcome window, with itself as object and no user info.
extern const QString kTVKWelcomeToTamselWindowMouseIsOverNotification;
extern const QString kTVKWelcomeToTamselWindowMouseIsNotOverNotification;
extern const QString kTVKWelcomeToTamselWindowAltKeyDownNotification;
extern const QString kTVKWelcomeToTamselWindowAltKeyUpNotification;

// The welcome window: frameless and translucent, its white rounded background (corner radius 5)
// painted by the program over the whole frame, 5 points of white margin around the view it
// shows, which lies at (5, 5). It hosts the application's menu bar above the view (inside the
// margin; a desktop with a global menu takes it out of the window), so that the File and Help
// menus and their shortcuts work while no library is open.
//
// Linux gives an application no pointer events of other applications, so the pointer state is
// told from the content view's enter and leave events, which come also when the pointer leaves
// for another application, and checked against the pointer's position whenever the window is
// shown or raised.
class TVKWelcomeToTamselWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKWelcomeToTamselWindow)

public:
    static constexpr int kMargin = 5;
    static constexpr double kCornerRadius = 5.0;

    // initWithView: shows `view` (which keeps its size) inside the window.
    explicit TVKWelcomeToTamselWindow(QWidget *view);
    TVKWelcomeToTamselWindow() = delete;
    ~TVKWelcomeToTamselWindow() override;

    QWidget *view() const { return m_view; }
    TVKWelcomeToTamselWindowContentView *contentView() const { return m_contentView; }
    QMenuBar *menuBar() const { return m_menuBar; }

    // Borderless windows must still become key and main.
    bool canBecomeMainWindow() const { return true; }
    bool canBecomeKeyWindow() const { return true; }

    // The standard close command: closes at once (there is no close button to highlight).
    void performClose();
    // Shows the window, makes it active and raises it, then tells the pointer state.
    void makeKeyAndOrderFront();

    // Posts the mouse-over notification when the pointer's screen position lies inside the
    // window's frame, else the mouse-not-over notification.
    void postMouseIsOverOrMouseIsNotOverNotificationBasedOnCurrentMouseLocation();
    void postMouseIsOverNotification(bool over);

    // Lays out the window around the view: its size is the view's plus the margins (and the
    // menu bar's height while it is in the window).
    void updateFramesOfViewAndSelf();
    // The rounded rectangle of the background, in window coordinates.
    QPainterPath backgroundPath() const;
    // Repaints the background.
    void updateBackground();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    void flagsChanged(Qt::KeyboardModifiers modifiers);

    QPointer<QWidget> m_view;
    TVKWelcomeToTamselWindowContentView *m_contentView = nullptr;
    QMenuBar *m_menuBar = nullptr;
};
