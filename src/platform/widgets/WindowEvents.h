#pragma once

#include <QString>

class QWidget;

// The events of top-level windows that the program's controllers follow, as notifications on
// platform::NotificationCenter::defaultCenter(): the object is the top-level QWidget (its address
// as identity), there is no user info, and they are posted on the main thread.
//
// Main window: a window is main while it, or a sheet on it (a window-modal dialog, at any depth),
// is the active window. It stays main while an application-modal alert or panel, or a tool
// window, is active: those are never main themselves. So beginning and ending a sheet or an alert
// changes nothing, and the did-become-main and did-resign-main notifications are posted only when
// the main window really changes (to another window, or to none when the application is no longer
// active or its main window is hidden). They are posted at the turn of the event loop after the
// activation that caused them, never from inside Qt's own activation handling, and every change is
// told in order: windows activated one after another in one turn (the windows of libraries opened
// together) each become main, and resign, in their turn, although only the last one is still main
// when they are told. isMainWindow() and mainWindow() answer the state as it is now.
//
// Will close: posted while an accepted close hides the window (QWidget::close() whose close event
// was accepted), before it is hidden for good; a close that the window refuses posts nothing, and
// neither does a plain hide().
//
// Resize end and move: posted once the window's size or position has stayed unchanged for the
// debounce interval (300 ms), since each of them makes its controller rewrite a file; only for
// visible windows. A window that hides (a close included) posts the ones still waiting at once,
// before its will-close: the last move or resize of a window is saved too.
namespace platform::widgets::WindowEvents {

extern const QString kWindowWillCloseNotification; // "NSWindowWillCloseNotification"
extern const QString kWindowDidBecomeMainNotification; // "NSWindowDidBecomeMainNotification"
extern const QString kWindowDidResignMainNotification; // "NSWindowDidResignMainNotification"
extern const QString kWindowDidEndLiveResizeNotification; // "NSWindowDidEndLiveResizeNotification"
extern const QString kWindowDidMoveNotification; // "NSWindowDidMoveNotification"

// Starts following the application's windows; once, after the QApplication exists (later calls
// do nothing). Main thread only.
void install();

// Whether `window` (any widget: its top-level window counts) is the main window.
bool isMainWindow(const QWidget *window);
// The main top-level window, or null.
QWidget *mainWindow();

// Closes `window` as QWidget::close() does and answers whether it closed. Qt sends no hide event
// for a window that was never shown, so this also posts the will-close notification for such a
// window.
bool closeWindow(QWidget *window);

// Posts at once the resize end and move of `window` (its top-level window) that are still
// waiting for their debounce interval, for a controller that is about to stop listening.
void flushPendingNotifications(QWidget *window);
// Whether the move or resize of some window still waits for its debounce interval.
bool hasPendingNotifications();

void setDebounceIntervalForTesting(int milliseconds);

} // namespace platform::widgets::WindowEvents
