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

// The rectangle that the program stores for a window and gives back to it (a library window's
// "mainWindowFrame", the preview panel's "1.0-quickLookPanelFrame"): its client area, geometry(),
// the window less the borders and title bar of the window manager. Those borders are not the
// program's to place: on X11 a window gets them some time after it is first shown, so a frame
// with them, stored and set on a window that is not shown yet, came back larger and higher by
// them each time. The client area comes back exactly, whenever the borders arrive.
YUpRect storedFrame(const QWidget *window);

// Gives the window the client area `stored` (from storedFrame) and keeps its title bar on a
// screen as far as its borders are known now (keepTitleBarOnScreen).
void setStoredFrame(QWidget *window, const YUpRect &stored);

// Moves the window, as little as needed, so that the top of its frame (its title bar) lies inside
// the visible area of a screen (the one under the title bar, or else the nearest), with at least
// kTitleBarVisibleWidth of it (or all of a narrower window) showing; a window that was on no
// screen when stored (a display gone since) can so be grabbed again. The size is kept. Before the
// window manager has framed the window its title bar has no height: the client area's top is kept
// on the screen then, and the title bar once it is known (call it again when the window is shown).
void keepTitleBarOnScreen(QWidget *window);
constexpr int kTitleBarVisibleWidth = 100;

// Makes the window's frame lie inside the visible area of its screen (the one under its title
// bar, or else the nearest): smaller where it is larger than that area (never below the window's
// minimum size), then moved as little as needed. A frame that fits is left exactly as it is. For
// a frame restored on another screen than the one it was saved on: 700 by 850 on a screen of
// 1024 by 600 put the window's bottom bar out of reach. As with keepTitleBarOnScreen, the borders
// count once the window manager has framed the window: call it again then.
void fitIntoScreen(QWidget *window);

// The visible frame of the window's screen (QScreen::availableGeometry(): the screen less the
// desktop's panels and docks); nothing when the window has no screen.
std::optional<YUpRect> screenVisibleFrame(const QWidget *window);

// The height of the window's content view, as laid out now: the central widget of a QMainWindow
// (below its menu bar and toolbars, above its status bar), otherwise the client area.
double contentViewHeight(const QWidget *window);

// The frame's height minus the content view's height.
double titleBarAndToolbarHeight(const QWidget *window);

} // namespace WindowYUpFrame
