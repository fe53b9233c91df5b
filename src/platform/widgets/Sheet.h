#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace platform::widgets {

// A sheet: a window-modal dialog on a top-level window, one at a time per window.
namespace Sheet {

// Posted on the default center with the window as object and no user info: right before a sheet
// is shown on it (a queued sheet when its turn comes), and when it has ended, before its
// completion runs (also when its dialog was destroyed without ending).
extern const QString kWindowWillBeginSheetNotification; // "NSWindowWillBeginSheetNotification"
extern const QString kWindowDidEndSheetNotification; // "NSWindowDidEndSheetNotification"

// Opens `dialog` window-modal on `window` with open() and returns at once. When the dialog is
// finished (done(code), accept(), reject()), `completion` runs on the main thread with the
// result code.
//
// A window shows one sheet at a time: a sheet begun on a window that shows one already is
// queued (its dialog becomes the window's child and stays hidden) and begins at the turn of the
// event loop after the sheets before it have ended, in the order they were begun. Sheets that
// follow events the user did not just cause (a library found missing, a delayed question) can
// so meet without either being lost. A queued dialog that is finished before its turn (its work
// ended it) is never shown: its completion runs then. A queued dialog that is destroyed before
// its turn is dropped, and so is the queue of a window that is destroyed or hidden (closed) by
// then.
//
// A completion that is not run, because the dialog or the window went first, is destroyed as
// soon as it is dropped: what it holds is released however the sheet ends.
void begin(QWidget *window, QDialog *dialog, std::function<void(int returnCode)> completion);

// Ends the sheet shown on `window` with the return code (runs its completion).
void end(QWidget *window, int returnCode);

// The sheet that the window shows now; queued sheets do not count.
bool hasAttachedSheet(const QWidget *window);
QDialog *attachedSheet(const QWidget *window);
// The number of sheets waiting for their turn on the window.
int queuedSheetCount(const QWidget *window);

} // namespace Sheet

} // namespace platform::widgets
