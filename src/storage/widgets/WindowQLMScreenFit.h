#pragma once

#include "storage/widgets/YUpRect.h"

class QWidget;

// Keeps a window's frame on the visible area of its screen. Frames are y-up (YUpRect); "visible"
// is the visible frame of the window's screen (WindowYUpFrame::screenVisibleFrame). The rules are
// pure functions of the frame and the visible frame; the window overloads take the visible frame
// of the window's screen and give the frame back unchanged when the window has no screen. None
// of them sets the frame: callers do, so that they choose redrawing and animation.
//
// Users: the preferences window fitFrameToScreen, its folder-access pane
// fitFrameToScreenVerticallyOnly, the Quick Look panel
// fitFrameToScreenAlsoAllowingWidthReduction.
namespace WindowQLMScreenFit {

// y becomes at least the visible y, the height at most the visible height; x and width stay.
// A frame whose top lies above the visible top is not moved down: only its height is cut.
YUpRect fitFrameToScreenVerticallyOnly(const YUpRect &frame, const YUpRect &visible);
// The vertical fit; then x becomes at least the visible x; then, when the right edge passes the
// visible right edge, x becomes that edge minus the width. The width never changes, so a frame
// wider than the visible frame ends flush right and starts left of the visible x.
YUpRect fitFrameToScreen(const YUpRect &frame, const YUpRect &visible);
// The vertical fit; then the right edge is pulled back onto the visible right edge; then x
// becomes at least the visible x; then the width becomes at most the visible width.
YUpRect fitFrameToScreenAlsoAllowingWidthReduction(const YUpRect &frame, const YUpRect &visible);

YUpRect fitFrameToScreenVerticallyOnly(const QWidget *window, const YUpRect &frame);
YUpRect fitFrameToScreen(const QWidget *window, const YUpRect &frame);
YUpRect fitFrameToScreenAlsoAllowingWidthReduction(const QWidget *window, const YUpRect &frame);

} // namespace WindowQLMScreenFit
