#pragma once

#include "storage/widgets/YUpRect.h"

#include <QRectF>

#include <optional>

class QWidget;

// A window's frame and its screen's visible frame in y-up screen coordinates (YUpRect), and the
// way back. A window's frame is its frameGeometry(): the title bar and borders included, as the
// fitting rules mean it; its content view is what lies inside the title bar and the toolbars.
// Every function acts on `window->window()`. Main thread only.
namespace WindowYUpFrame {

// The rectangle that y-up coordinates are flipped about: the primary screen's geometry (an empty
// rectangle without any screen).
QRectF referenceGeometry();

// The window's frame.
YUpRect frame(const QWidget *window);

// Moves and resizes the window so that its frame becomes `frame`. The window keeps the frame
// margins that it has now: its client area (geometry()) is `frame` less those margins. A window
// that was never shown has no margins yet, so its client area is the whole frame.
void setFrame(QWidget *window, const YUpRect &frame);

// The visible frame of the window's screen (QScreen::availableGeometry(): the screen less the
// desktop's panels and docks); nothing when the window has no screen.
std::optional<YUpRect> screenVisibleFrame(const QWidget *window);

// The height of the window's content view, as laid out now: the central widget of a QMainWindow
// (below its menu bar and toolbars, above its status bar), otherwise the client area.
double contentViewHeight(const QWidget *window);

// The frame's height minus the content view's height.
double titleBarAndToolbarHeight(const QWidget *window);

} // namespace WindowYUpFrame
