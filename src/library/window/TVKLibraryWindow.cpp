/*
 * Implements the library window together with an event filter on the whole application, which sees
 * key and mouse events before the widgets do. The filter finds the library window of the widget
 * concerned, then lets that window post the Alt state or end the editing of a list cell, or posts
 * the request for the toolbar menu itself. Returning true from the filter swallows the event;
 * otherwise it goes on to its widget. Closing is decided by the window's delegate.
 */
#include "library/window/TVKLibraryWindow.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/toolbar/TVKLibraryToolbarNotificationObserver.h"
#include "library/window/TVKLibraryWindowController.h"
#include "library/window/TVKLibraryWindowDelegate.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Modifiers.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/WindowEvents.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QToolBar>

using namespace Qt::StringLiterals;

namespace {

// Gives null for objects that are not widgets, which an application filter also receives, and for
// widgets in a dialog, since window() stops at the dialog even when a library window is its
// parent.
TVKLibraryWindow *libraryWindowOf(QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    return widget ? qobject_cast<TVKLibraryWindow *>(widget->window()) : nullptr;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_Control
        || key == Qt::Key_Shift || key == Qt::Key_Meta;
}

// The events of library windows that their widgets must not see first.
class LibraryWindowEventFilter final : public QObject
{
public:
    explicit LibraryWindowEventFilter(QObject *parent)
        : QObject(parent)
        // The state of Alt as each library window becomes main.
        , m_becameMain(platform::NotificationCenter::defaultCenter()->addObserver(
              platform::widgets::WindowEvents::kWindowDidBecomeMainNotification, nullptr,
              platform::NotificationQueue::Main, [](const platform::Notification &notification) {
                  // The registration is for any sender, so other kinds of window arrive here too
                  // and the cast drops them.
                  if (auto *window = qobject_cast<TVKLibraryWindow *>(notification.sender.data())) {
                      window->postAltKeyState();
                  }
              }))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            return keyEvent(watched, static_cast<QKeyEvent *>(event));
        case QEvent::MouseButtonPress:
            return mousePress(watched, static_cast<QMouseEvent *>(event));
        default:
            return false;
        }
    }

private:
    static bool keyEvent(QObject *watched, QKeyEvent *event)
    {
        // A key event travels from the focus widget up its parents: it is seen once, at the first.
        QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget()
                                                     : QApplication::activeWindow();
        // Without this test one unhandled press would be acted on again at every parent it
        // reaches. When no widget has the focus, the active window stands in.
        if (watched != first) {
            return false;
        }
        TVKLibraryWindow *window = libraryWindowOf(watched);
        if (!window) {
            return false;
        }
        // The event is passed on after the post, so widgets still see their modifier keys.
        if (isModifierKey(event->key())) {
            window->postAltKeyState();
            return false;
        }
        if (event->type() == QEvent::KeyPress
            && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            return window->potentiallyPerformCustomEnterOrReturnKeyStuff();
        }
        return false;
    }

    static bool mousePress(QObject *watched, QMouseEvent *event)
    {
        // On macOS Qt reports the Control key as MetaModifier, so this is the Ctrl+click there.
        const bool contextClick = event->button() == Qt::RightButton
            || (event->button() == Qt::LeftButton && event->modifiers().testFlag(Qt::MetaModifier));
        auto *widget = qobject_cast<QWidget *>(watched);
        TVKLibraryWindow *window = libraryWindowOf(watched);
        if (!contextClick || !widget || !window
            || platform::widgets::Sheet::hasAttachedSheet(window)) {
            return false;
        }
        // The filter field keeps its own text menu.
        if (qobject_cast<QLineEdit *>(widget)) {
            return false;
        }
        const auto *toolbar = qobject_cast<QToolBar *>(widget);
        // Climbs from the clicked widget to the toolbar that holds it, so a click on a button
        // inside the toolbar counts as well. Reaching the window without meeting a toolbar leaves
        // the pointer null, and the press goes on as usual.
        for (QWidget *up = widget; up && !toolbar && up != window; up = up->parentWidget()) {
            toolbar = qobject_cast<QToolBar *>(up);
        }
        if (!toolbar || toolbar->window() != window) {
            return false;
        }
        // The menu's place travels in screen coordinates under the key "event".
        platform::NotificationCenter::defaultCenter()->post(
            kTVKLibraryWindowRequestingToolbarMenuNotification, static_cast<QObject *>(window),
            {{u"event"_s, event->globalPosition().toPoint()}});
        return true;
    }

    platform::NotificationToken m_becameMain;
};

} // namespace

TVKLibraryWindow::TVKLibraryWindow(TVKLibraryWindowController *libraryWindowController)
    : m_libraryWindowController(libraryWindowController)
{
}

TVKLibraryWindow::~TVKLibraryWindow() = default;

platform::widgets::PreviewPanelController *TVKLibraryWindow::previewPanelController() const
{
    return m_libraryWindowController.data();
}

void TVKLibraryWindow::installApplicationEventFilter()
{
    static QPointer<LibraryWindowEventFilter> installed;
    // The QPointer clears itself when the application destroys the filter. A call made before
    // there is an application installs nothing, and a later call can still do so.
    if (installed || !qApp) {
        return;
    }
    auto *filter = new LibraryWindowEventFilter(qApp);
    qApp->installEventFilter(filter);
    installed = filter;
}

void TVKLibraryWindow::setWindowDelegate(TVKLibraryWindowDelegate *windowDelegate)
{
    m_windowDelegate = windowDelegate;
}

void TVKLibraryWindow::postAltKeyState()
{
    // Reads the keys held now, not the key of an event. Pressing Shift while Alt is down therefore
    // posts Alt down a second time, so observers must accept repeats.
    const bool altDown = platform::widgets::Modifiers::isOptionKeyHeld();
    platform::NotificationCenter::defaultCenter()->post(
        altDown ? kTVKLibraryWindowAltKeyDownNotification : kTVKLibraryWindowAltKeyUpNotification,
        static_cast<QObject *>(this));
}

bool TVKLibraryWindow::potentiallyPerformCustomEnterOrReturnKeyStuff()
{
    TVKLibraryWindowController *controller = m_libraryWindowController.data();
    auto *inner = controller
        ? qobject_cast<TVKInnerLibraryViewController *>(controller->innerLibraryViewController())
        : nullptr;
    TVKListViewControllerInterface *list = inner ? inner->listViewController() : nullptr;
    QTableView *table = list ? list->tableView() : nullptr;
    QWidget *focus = QApplication::focusWidget();
    // With the focus on the table itself no editor is open in it, so Return is left to the table.
    // Only a widget inside the table, and in this window, goes further.
    if (!table || !focus || focus == table || focus->window() != this
        || !table->isAncestorOf(focus)) {
        return false;
    }
    // A text that the cell's column refuses keeps the cell being edited.
    if (auto *editor = qobject_cast<TVKListCellEditor *>(focus);
        editor && editor->refusesToEndEditing()) {
        // True although nothing ended: the key is used up and the focus stays in the editor.
        return true;
    }
    table->setFocus(Qt::OtherFocusReason);
    return true;
}

void TVKLibraryWindow::closeEvent(QCloseEvent *event)
{
    // Without a delegate the window closes unasked. An ignored close event keeps it open.
    if (m_windowDelegate && !m_windowDelegate->windowShouldClose(this)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
