#pragma once

class QWidget;

// Small services for the top-level windows that controllers own.
namespace platform::widgets {

// Moves a top-level window so that its frame is centred on the visible area (less the
// desktop's panels) of its screen, or of the primary screen when it has none yet. The size is
// the window's current one: lay the window out (adjustSize) before centring it.
void centerWindow(QWidget *window);

// For a controller that is going away while its window may still be on screen (a new one
// replaces it, or the program ends): hides the window (may be null) and deletes it after the
// current event, which may be one of the window's own.
void releaseWindowLater(QWidget *window);

} // namespace platform::widgets
