// Fitting a growing sheet and its parent window to the screen.

#include "storage/widgets/WindowQLMSheetScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"

#include "platform/widgets/Sheet.h"

#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(WindowQLMSheetScreenFit, FittedContentHeight)
{
    const struct
    {
        double content, titleBarAndToolbar, visibleHeight, expected;
    } cases[] = {
        {500, 60, 700, 500}, // fits
        {800, 60, 700, 640}, // cut to the visible height below the title bar and toolbar
        {640, 60, 700, 640}, // exactly fits
        {100, 0, 50, 50}, // no title bar
    };
    for (const auto &c : cases) {
        EXPECT_EQ(WindowQLMSheetScreenFit::verticallyFittedSheetContentViewHeight(
                      c.content, c.titleBarAndToolbar, c.visibleHeight),
                  c.expected)
            << c.content << " " << c.titleBarAndToolbar << " " << c.visibleHeight;
    }
}

// Visible frame y 40 to 740. The parent's frame is 400 high with a 340 high content view, so its
// title bar and toolbar take 60; a sheet hangs from the top of the parent's content (y 640 for a
// parent at y 300).
constexpr YUpRect kVisible{0, 40, 1000, 700};
constexpr YUpRect kParent{100, 300, 600, 400};
constexpr double kParentContentHeight = 340;

struct SheetCase
{
    const char *name;
    YUpRect proposedSheet;
    YUpRect parent;
    double parentContentHeight;
    YUpRect sheet;
    YUpRect newParent;
};

TEST(WindowQLMSheetScreenFit, SheetAndParentFrames)
{
    const SheetCase cases[] = {
        {"fits",
         {150, 340, 500, 300},
         kParent,
         kParentContentHeight,
         {150, 340, 500, 300},
         kParent},
        // Below the visible bottom by 40: both move up 40; the parent's top reaches the visible
        // top exactly and stays.
        {"grows below the bottom",
         {150, 0, 500, 640},
         kParent,
         kParentContentHeight,
         {150, 40, 500, 640},
         {100, 340, 600, 400}},
        // Raised by 240, the parent would pass the top by 200: it moves back down, and the sheet
        // is cut to the visible height below the parent's title bar and toolbar.
        {"grows past the screen",
         {150, -200, 500, 840},
         kParent,
         kParentContentHeight,
         {150, 40, 500, 640},
         {100, 340, 600, 400}},
        {"parent above the top already",
         {150, 100, 500, 540},
         {100, 500, 600, 400},
         kParentContentHeight,
         {150, 40, 500, 640},
         {100, 340, 600, 400}},
        {"parent without title bar",
         {150, -200, 500, 840},
         kParent,
         400,
         {150, 40, 500, 700},
         {100, 340, 600, 400}},
    };
    for (const SheetCase &c : cases) {
        const WindowQLMSheetScreenFit::SheetAndParentFrames frames
            = WindowQLMSheetScreenFit::verticallyFitSheetFrame(c.proposedSheet, c.parent,
                                                               c.parentContentHeight, kVisible);
        EXPECT_EQ(frames.sheet, c.sheet) << c.name;
        EXPECT_EQ(frames.parent, c.newParent) << c.name;
    }
}

// A library-like window with a toolbar, shown on the offscreen screen, and a sheet begun on it.
class SheetOnWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.addToolBar(u"Tools"_s)->addAction(u"Import"_s);
        window.setCentralWidget(new QWidget);
        window.resize(500, 300);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        sheet = new QDialog;
        sheet->resize(400, 200);
        platform::widgets::Sheet::begin(&window, sheet, {});
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        visible = *WindowYUpFrame::screenVisibleFrame(sheet);
        // Start with the parent in the middle of the screen.
        WindowYUpFrame::setFrame(&window, {visible.x + 10, visible.y + 200, 500, 300});
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return WindowYUpFrame::frame(&window).y == visible.y + 200; }));
    }

    void TearDown() override { platform::widgets::Sheet::end(&window, 0); }

    QMainWindow window;
    QDialog *sheet = nullptr;
    YUpRect visible;
};

TEST_F(SheetOnWindow, GrowingSheetStaysOnScreen)
{
    const double titleBarAndToolbar = WindowYUpFrame::titleBarAndToolbarHeight(&window);
    ASSERT_GT(titleBarAndToolbar, 0) << "the toolbar is not part of the content view";
    const YUpRect parentFrame = WindowYUpFrame::frame(&window);

    // 150 below the visible bottom: both go up by 150.
    YUpRect newSheet;
    YUpRect newParent;
    WindowQLMSheetScreenFit::verticallyFitSheetFrameToScreen(
        sheet, {visible.x + 20, visible.y - 150, 400, 300}, &newSheet, &newParent);
    EXPECT_EQ(newSheet, (YUpRect{visible.x + 20, visible.y, 400, 300}));
    EXPECT_EQ(newParent, (YUpRect{parentFrame.x, parentFrame.y + 150, 500, 300}));

    // Taller than the screen: the parent's top ends on the visible top and the sheet fills the
    // rest below the parent's title bar and toolbar.
    WindowQLMSheetScreenFit::verticallyFitSheetFrameToScreen(
        sheet, {visible.x + 20, visible.y - 2000, 400, 3000}, &newSheet, &newParent);
    EXPECT_EQ(newParent.maxY(), visible.maxY());
    EXPECT_EQ(newSheet,
              (YUpRect{visible.x + 20, visible.y, 400, visible.height - titleBarAndToolbar}));
}

TEST_F(SheetOnWindow, BrokenInvariants)
{
    YUpRect frame;
    EXPECT_DEATH(
        WindowQLMSheetScreenFit::verticallyFitSheetFrameToScreen(sheet, {}, &frame, nullptr),
        "QLMAssert failed .*: pointers expected");
    EXPECT_DEATH(
        WindowQLMSheetScreenFit::verticallyFitSheetFrameToScreen(sheet, {}, nullptr, &frame),
        "QLMAssert failed .*: pointers expected");
    // A dialog of the window that was not begun as its sheet has no sheet parent.
    QDialog notBegun(&window);
    EXPECT_DEATH(
        WindowQLMSheetScreenFit::verticallyFitSheetFrameToScreen(&notBegun, {}, &frame, &frame),
        "QLMAssert failed .*: parent expected");
    EXPECT_DEATH(WindowQLMSheetScreenFit::verticallyFitSheetFrame({}, kParent, 401, kVisible),
                 "QLMAssert failed .*: non-negative titlebar and toolbar height expected");
}

} // namespace
