/*
 * Fits window frames into the visible area of a screen, in coordinates whose y axis points up. The
 * functions that take two rectangles hold the arithmetic; those that take a window look up its
 * screen's visible frame and pass it on.
 */
#include "storage/widgets/WindowQLMScreenFit.h"

#include "storage/widgets/WindowYUpFrame.h"

#include <algorithm>
#include <optional>

namespace WindowQLMScreenFit {

namespace {

template<typename Rule>
YUpRect fitOnScreenOf(const QWidget *window, const YUpRect &frame, Rule rule)
{
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(window);
    // Without a visible frame to fit into, the frame comes back unchanged.
    return visible ? rule(frame, *visible) : frame;
}

} // namespace

YUpRect fitFrameToScreenVerticallyOnly(const YUpRect &frame, const YUpRect &visible)
{
    YUpRect fitted = frame;
    // y is the lower edge: in an area from 40 that is 800 high, a frame at 10 with height 900 ends
    // at 40 with height 800.
    fitted.y = std::max(fitted.y, visible.y);
    fitted.height = std::min(fitted.height, visible.height);
    return fitted;
}

YUpRect fitFrameToScreen(const YUpRect &frame, const YUpRect &visible)
{
    YUpRect fitted = fitFrameToScreenVerticallyOnly(frame, visible);
    fitted.x = std::max(fitted.x, visible.x);
    // The right edge is handled last and so wins: a frame wider than the area keeps its width and
    // sticks out on the left.
    if (fitted.maxX() > visible.maxX()) {
        fitted.x = visible.maxX() - fitted.width;
    }
    return fitted;
}

YUpRect fitFrameToScreenAlsoAllowingWidthReduction(const YUpRect &frame, const YUpRect &visible)
{
    YUpRect fitted = fitFrameToScreenVerticallyOnly(frame, visible);
    if (fitted.maxX() > visible.maxX()) {
        fitted.x = visible.maxX() - fitted.width;
    }
    // The left edge comes after the right one here, so that cutting the width then fits both: in
    // an area from 0 to 1000, x 50 and width 1200 give x -200, then 0, then width 1000.
    fitted.x = std::max(fitted.x, visible.x);
    fitted.width = std::min(fitted.width, visible.width);
    return fitted;
}

YUpRect fitFrameToScreenVerticallyOnly(const QWidget *window, const YUpRect &frame)
{
    // The lambda picks the overload for two rectangles; the bare function name would be ambiguous
    // as a template argument.
    return fitOnScreenOf(window, frame, [](const YUpRect &f, const YUpRect &v) {
        return fitFrameToScreenVerticallyOnly(f, v);
    });
}

YUpRect fitFrameToScreen(const QWidget *window, const YUpRect &frame)
{
    return fitOnScreenOf(window, frame,
                         [](const YUpRect &f, const YUpRect &v) { return fitFrameToScreen(f, v); });
}

YUpRect fitFrameToScreenAlsoAllowingWidthReduction(const QWidget *window, const YUpRect &frame)
{
    return fitOnScreenOf(window, frame, [](const YUpRect &f, const YUpRect &v) {
        return fitFrameToScreenAlsoAllowingWidthReduction(f, v);
    });
}

} // namespace WindowQLMScreenFit
