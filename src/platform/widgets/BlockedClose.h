#pragma once

#include <functional>

class QWidget;

// The window manager's close of a window that a modal dialog blocks (a sheet on it, or an
// application-modal alert): Qt drops such a close before any widget sees it, so clicking the
// close button of a library window under a sheet did nothing at all. Under X11 the request is
// caught as it arrives and handed to the handler, at the next turn of the event loop, with the
// top-level window it was for; Qt still drops it, so the window never closes from here. Other
// platforms hand nothing over. Main thread only.
namespace platform::widgets::BlockedClose {

// Starts watching (once; later calls only replace the handler). Null stops handing over.
void setHandler(std::function<void(QWidget *window)> handler);

// What the watcher does with a close asked of `window`: hands it to the handler when a modal
// dialog blocks the window, and answers whether it did. For tests, and for platforms whose
// requests come another way.
bool closeAskedOf(QWidget *window);

} // namespace platform::widgets::BlockedClose
