/*
 * Works out where a growing sheet and its parent window must go to stay on screen, without moving
 * either. The entry point reads the parent's current frame and content height and the visible
 * frame of the sheet's screen, then hands them to a rule that works on numbers alone. The limit on
 * content height is a separate calculation and shares no state with that rule.
 */
#include "storage/widgets/WindowQLMSheetScreenFit.h"

#include "storage/widgets/WindowYUpFrame.h"

#include "platform/Log.h"
#include "platform/widgets/Sheet.h"

#include <QDialog>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace WindowQLMSheetScreenFit {

namespace {

// The window that `sheet` is attached to as its sheet, or null.
const QWidget *sheetParent(const QWidget *sheet)
{
    const QWidget *parent = sheet->parentWidget();
    if (!parent) {
        return nullptr;
    }
    const QWidget *host = parent->window();
    // A parent widget is not enough: its window must also name this dialog as its attached sheet,
    // so an ordinary child dialog gives null.
    return platform::widgets::Sheet::attachedSheet(host) == sheet ? host : nullptr;
}

} // namespace

double verticallyFittedSheetContentViewHeight(double contentViewHeight,
                                              double parentWindowTitleAndToolbarHeight,
                                              double parentWindowScreenVisibleFrameHeight)
{
    return std::min(contentViewHeight,
                    parentWindowScreenVisibleFrameHeight - parentWindowTitleAndToolbarHeight);
}

SheetAndParentFrames verticallyFitSheetFrame(const YUpRect &proposedSheetFrame,
                                             const YUpRect &parentFrame,
                                             double parentContentViewHeight, const YUpRect &visible)
{
    SheetAndParentFrames frames{proposedSheetFrame, parentFrame};
    if (frames.sheet.y < visible.y) {
        const double rise = visible.y - frames.sheet.y;
        frames.sheet.y += rise;
        frames.parent.y += rise;
    }
    const double titleBarAndToolbarHeight = parentFrame.height - parentContentViewHeight;
    QLM_ASSERT(titleBarAndToolbarHeight >= 0,
               QStringLiteral("non-negative titlebar and toolbar height expected"));
    // Say the visible frame runs from 0 to 800, the parent is 600 high at y 100 with T = 80, and
    // the sheet is proposed at y -200. The rise of 200 puts the parent's top at 900, so the parent
    // drops back to y 200 and the sheet becomes 720 high from y 0, ending just below the toolbar.
    if (frames.parent.maxY() > visible.maxY()) {
        frames.parent.y -= frames.parent.maxY() - visible.maxY();
        frames.sheet.y = visible.y;
        frames.sheet.height = visible.height - titleBarAndToolbarHeight;
    }
    return frames;
}

void verticallyFitSheetFrameToScreen(const QWidget *sheet, const YUpRect &proposedSheetFrame,
                                     YUpRect *newSheetFrame, YUpRect *newParentFrame)
{
    QLM_ASSERT(newSheetFrame && newParentFrame, QStringLiteral("pointers expected"));
    const QWidget *parent = sheet ? sheetParent(sheet) : nullptr;
    QLM_ASSERT(parent, QStringLiteral("parent expected"));
    const YUpRect parentFrame = WindowYUpFrame::frame(parent);
    // The sheet's own screen counts here, not the parent's.
    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(sheet);
    if (!visible) {
        *newSheetFrame = proposedSheetFrame;
        *newParentFrame = parentFrame;
        return;
    }
    const SheetAndParentFrames frames = verticallyFitSheetFrame(
        proposedSheetFrame, parentFrame, WindowYUpFrame::contentViewHeight(parent), *visible);
    *newSheetFrame = frames.sheet;
    *newParentFrame = frames.parent;
}

} // namespace WindowQLMSheetScreenFit
