#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace platform::widgets {

// A sheet: a window-modal dialog on a top-level window, one at a time per window.
namespace Sheet {

// Opens `dialog` window-modal on `window` with open() and returns at once. When the dialog is
// finished (done(code), accept(), reject()), `completion` runs on the main thread with the
// result code. Beginning a second sheet on a window that shows one is a broken invariant.
void begin(QWidget *window, QDialog *dialog, std::function<void(int returnCode)> completion);

// Ends the sheet shown on `window` with the return code (runs its completion).
void end(QWidget *window, int returnCode);

bool hasAttachedSheet(const QWidget *window);
QDialog *attachedSheet(const QWidget *window);

} // namespace Sheet

} // namespace platform::widgets
