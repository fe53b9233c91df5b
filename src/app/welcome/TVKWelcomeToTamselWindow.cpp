/*
 * Lays out a frameless top-level widget around a given view and reports pointer and Alt key
 * changes as notifications. A content view fills the widget and is the parent of both the menu bar
 * and the shown view. The fixed size is derived from the view's, so the view needs its final size
 * before it is passed in. The posts carry the window as object, by which receivers tell whether
 * they are concerned.
 */
#include "app/welcome/TVKWelcomeToTamselWindow.h"

#include "app/welcome/TVKWelcomeToTamselWindowContentView.h"
#include "app/welcome/WelcomeWindowLibraryDrop.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/MainMenu.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenuBar>

const QString kTVKWelcomeToTamselWindowMouseIsOverNotification
    = QStringLiteral("kTVKWelcomeToTamselWindowMouseIsOverNotification");
const QString kTVKWelcomeToTamselWindowMouseIsNotOverNotification
    = QStringLiteral("kTVKWelcomeToTamselWindowMouseIsNotOverNotification");
const QString kTVKWelcomeToTamselWindowAltKeyDownNotification
    = QStringLiteral("kTVKWelcomeToTamselWindowAltKeyDownNotification");
const QString kTVKWelcomeToTamselWindowAltKeyUpNotification
    = QStringLiteral("kTVKWelcomeToTamselWindowAltKeyUpNotification");

TVKWelcomeToTamselWindow::TVKWelcomeToTamselWindow(QWidget *view)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_view(view)
{
    setObjectName(QStringLiteral("WelcomeToTamselWindow"));
    setWindowTitle(QStringLiteral("Welcome to Tamsel"));
    // The corners outside the rounded background can only be clear if the window itself has an
    // alpha channel.
    setAttribute(Qt::WA_TranslucentBackground);
    // Closing only hides the window, so it can be shown again and pointers to it stay valid.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAutoFillBackground(false);

    m_contentView = new TVKWelcomeToTamselWindowContentView(this);
    m_menuBar = new QMenuBar(m_contentView);
    m_menuBar->setObjectName(QStringLiteral("menuBar"));
    platform::widgets::MainMenu::sharedMenu()->installInto(m_menuBar);
    if (m_view) {
        // The content view becomes the view's owner. Qt hides a widget when its parent changes, so
        // it has to be shown explicitly.
        m_view->setParent(m_contentView);
        m_view->show();
    }
    updateFramesOfViewAndSelf();
    updateBackground();
    // Where other desktops drop a library on the program's icon.
    WelcomeWindowLibraryDrop::enable(this);
}

TVKWelcomeToTamselWindow::~TVKWelcomeToTamselWindow() = default;

void TVKWelcomeToTamselWindow::updateFramesOfViewAndSelf()
{
    const QSize viewSize = m_view ? m_view->size() : QSize();
    // A global menu takes the menu bar out of the window.
    const int menuBarHeight = m_menuBar->isNativeMenuBar() ? 0 : m_menuBar->sizeHint().height();
    // A view of 520 by 250 with a menu bar 24 high gives a window of 530 by 284, with the bar at
    // (5, 5) and the view at (5, 29). With a global menu the bar counts as 0 high: the window is
    // 260 high and the view lies at (5, 5).
    const QSize size(viewSize.width() + 2 * kMargin,
                     viewSize.height() + menuBarHeight + 2 * kMargin);
    setFixedSize(size);
    m_contentView->setGeometry(0, 0, size.width(), size.height());
    m_menuBar->setGeometry(kMargin, kMargin, viewSize.width(), menuBarHeight);
    m_menuBar->setVisible(menuBarHeight > 0);
    if (m_view) {
        m_view->move(kMargin, kMargin + menuBarHeight);
    }
}

QPainterPath TVKWelcomeToTamselWindow::backgroundPath() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    return path;
}

void TVKWelcomeToTamselWindow::updateBackground()
{
    m_contentView->update();
}

void TVKWelcomeToTamselWindow::performClose()
{
    close();
}

void TVKWelcomeToTamselWindow::makeKeyAndOrderFront()
{
    show();
    raise();
    activateWindow();
    // A window that was already visible gets no show event from show(), so the pointer state is
    // posted here as well.
    postMouseIsOverOrMouseIsNotOverNotificationBasedOnCurrentMouseLocation();
}

void TVKWelcomeToTamselWindow::
    postMouseIsOverOrMouseIsNotOverNotificationBasedOnCurrentMouseLocation()
{
    postMouseIsOverNotification(frameGeometry().contains(QCursor::pos(screen())));
}

void TVKWelcomeToTamselWindow::postMouseIsOverNotification(bool over)
{
    platform::NotificationCenter::defaultCenter()->post(
        over ? kTVKWelcomeToTamselWindowMouseIsOverNotification
             : kTVKWelcomeToTamselWindowMouseIsNotOverNotification,
        static_cast<QObject *>(this));
}

void TVKWelcomeToTamselWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    postMouseIsOverOrMouseIsNotOverNotificationBasedOnCurrentMouseLocation();
}

void TVKWelcomeToTamselWindow::flagsChanged(Qt::KeyboardModifiers modifiers)
{
    platform::NotificationCenter::defaultCenter()->post(
        modifiers.testFlag(Qt::AltModifier) ? kTVKWelcomeToTamselWindowAltKeyDownNotification
                                            : kTVKWelcomeToTamselWindowAltKeyUpNotification,
        static_cast<QObject *>(this));
}

void TVKWelcomeToTamselWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt) {
        // Whether an Alt key event's own modifiers already include Alt can differ between
        // platforms, so the bit is set here and cleared on release.
        flagsChanged(event->modifiers() | Qt::AltModifier);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TVKWelcomeToTamselWindow::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Alt) {
        flagsChanged(event->modifiers() & ~Qt::AltModifier);
        return;
    }
    QWidget::keyReleaseEvent(event);
}
