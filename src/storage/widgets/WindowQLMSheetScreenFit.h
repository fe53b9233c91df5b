#pragma once

#include "storage/widgets/YUpRect.h"

class QWidget;

// Keeps a sheet and the window it is attached to on screen while the sheet grows. Frames are
// y-up (YUpRect, WindowYUpFrame). A sheet is a dialog begun on its window with
// platform::widgets::Sheet::begin. Main thread only.
namespace WindowQLMSheetScreenFit {

// The content height a sheet may have on its parent's screen: the smaller of the wanted content
// height and the visible height less the parent's title-bar-and-toolbar height. The inner
// library controller sizes each sheet's content with it before showing the sheet. (The original
// asks the sheet window for it without using the window; nothing here needs one.)
double verticallyFittedSheetContentViewHeight(double contentViewHeight,
                                              double parentWindowTitleAndToolbarHeight,
                                              double parentWindowScreenVisibleFrameHeight);

struct SheetAndParentFrames
{
    YUpRect sheet;
    YUpRect parent;
};

// The rule of the fit, on frames alone, for a screen with visible frame `visible`:
// 1. When the sheet's bottom lies below the visible bottom, both frames move up by the
//    difference.
// 2. The parent's title-bar-and-toolbar height T is its frame height less its content view
//    height; a negative T is a broken invariant ("non-negative titlebar and toolbar height
//    expected").
// 3. When the parent's top now lies above the visible top, the parent moves down by the excess,
//    and the sheet gets y = the visible y and height = the visible height less T.
SheetAndParentFrames verticallyFitSheetFrame(const YUpRect &proposedSheetFrame,
                                             const YUpRect &parentFrame,
                                             double parentContentViewHeight,
                                             const YUpRect &visible);

// New frames for the sheet `sheet` and its parent window such that the proposed sheet frame
// stays on the sheet's screen (the rule above; without a screen the proposal and the parent's
// current frame). Both out-parameters must be given ("pointers expected") and the sheet must be
// attached to a window ("parent expected"); otherwise a broken invariant. Sets no frame: the
// caller sets the parent's frame first, then the sheet's.
void verticallyFitSheetFrameToScreen(const QWidget *sheet, const YUpRect &proposedSheetFrame,
                                     YUpRect *newSheetFrame, YUpRect *newParentFrame);

} // namespace WindowQLMSheetScreenFit
