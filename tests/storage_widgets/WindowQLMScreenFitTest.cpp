// The window-fitting rules on y-up frames, and the conversion to Qt's y-down geometry that the
// windows go through.

#include "storage/widgets/WindowQLMScreenFit.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "storage/widgets/YUpRect.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

struct ConversionCase
{
    const char *name;
    QRectF yDown;
    QRectF reference;
    YUpRect yUp;
};

TEST(YUpRect, ConversionFlipsAboutTheReferenceBottomAndRoundTrips)
{
    const QRectF fullHd(0, 0, 1920, 1080);
    const ConversionCase cases[] = {
        {"window on the screen", {100, 50, 400, 300}, fullHd, {100, 730, 400, 300}},
        {"touching the bottom", {0, 780, 1920, 300}, fullHd, {0, 0, 1920, 300}},
        {"below the screen", {10, 1200, 200, 100}, fullHd, {10, -220, 200, 100}},
        {"available area under a top panel", {0, 30, 1920, 1050}, fullHd, {0, 0, 1920, 1050}},
        {"reference not at the origin",
         {-500, -100, 50, 60},
         {-1000, -200, 1000, 800},
         {-500, 640, 50, 60}},
        {"fractional", {0.5, 10.25, 20, 30.5}, fullHd, {0.5, 1039.25, 20, 30.5}},
    };
    for (const ConversionCase &c : cases) {
        EXPECT_EQ(YUpRect::fromYDown(c.yDown, c.reference), c.yUp) << c.name;
        EXPECT_EQ(c.yUp.toYDown(c.reference), c.yDown) << c.name;
    }
}

// A visible frame with a dock along the bottom: x 0 to 1000, y 40 to 740.
constexpr YUpRect kVisible{0, 40, 1000, 700};

struct FitCase
{
    const char *name;
    YUpRect frame;
    YUpRect verticallyOnly;
    YUpRect toScreen;
    YUpRect allowingWidthReduction;
};

TEST(WindowQLMScreenFit, RulesOnYUpFrames)
{
    const FitCase cases[] = {
        {"inside stays",
         {100, 100, 400, 300},
         {100, 100, 400, 300},
         {100, 100, 400, 300},
         {100, 100, 400, 300}},
        {"bottom below the visible bottom is raised",
         {100, 10, 1200, 300},
         {100, 40, 1200, 300},
         {-200, 40, 1200, 300},
         {0, 40, 1000, 300}},
        // Only the height is cut: the frame is not moved down.
        {"top above the visible top",
         {100, 600, 400, 300},
         {100, 600, 400, 300},
         {100, 600, 400, 300},
         {100, 600, 400, 300}},
        {"taller than the visible frame",
         {100, -100, 400, 1000},
         {100, 40, 400, 700},
         {100, 40, 400, 700},
         {100, 40, 400, 700}},
        {"left of the visible frame",
         {-50, 100, 400, 300},
         {-50, 100, 400, 300},
         {0, 100, 400, 300},
         {0, 100, 400, 300}},
        {"right of the visible frame",
         {800, 100, 400, 300},
         {800, 100, 400, 300},
         {600, 100, 400, 300},
         {600, 100, 400, 300}},
        // Wider than the visible frame: flush right with x left of the visible x, or cut to it.
        {"wider",
         {100, 100, 1200, 300},
         {100, 100, 1200, 300},
         {-200, 100, 1200, 300},
         {0, 100, 1000, 300}},
        {"wider and left of it",
         {-300, 100, 1200, 300},
         {-300, 100, 1200, 300},
         {-200, 100, 1200, 300},
         {0, 100, 1000, 300}},
        {"exactly the visible frame", kVisible, kVisible, kVisible, kVisible},
    };
    for (const FitCase &c : cases) {
        EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreenVerticallyOnly(c.frame, kVisible),
                  c.verticallyOnly)
            << c.name;
        EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreen(c.frame, kVisible), c.toScreen) << c.name;
        EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreenAlsoAllowingWidthReduction(c.frame, kVisible),
                  c.allowingWidthReduction)
            << c.name;
    }
}

TEST(WindowQLMScreenFit, VisibleFrameOfASecondScreen)
{
    // A screen right of the first one, lower and smaller.
    const YUpRect visible{1000, -200, 800, 600};
    EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreen({900, -300, 300, 200}, visible),
              (YUpRect{1000, -200, 300, 200}));
    EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreenAlsoAllowingWidthReduction({1700, 500, 900, 200},
                                                                             visible),
              (YUpRect{1000, 500, 800, 200}));
}

// The window side: a shown window's frame in y-up coordinates and back, on the offscreen screen.
TEST(WindowYUpFrame, WindowFrameRoundTripAndFitOnItsScreen)
{
    QWidget window;
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRectF reference = WindowYUpFrame::referenceGeometry();
    ASSERT_EQ(reference, QRectF(QGuiApplication::primaryScreen()->geometry()));

    const YUpRect wanted{50, 100, 320, 210};
    WindowYUpFrame::setFrame(&window, wanted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().width() == 320; }));
    EXPECT_EQ(WindowYUpFrame::frame(&window), wanted);
    // 100 above the bottom of the screen, 210 high: its y-down top is 310 above that bottom.
    EXPECT_EQ(window.frameGeometry(),
              QRect(50, int(reference.y() + reference.height()) - 310, 320, 210));

    const std::optional<YUpRect> visible = WindowYUpFrame::screenVisibleFrame(&window);
    ASSERT_TRUE(visible);
    EXPECT_EQ(*visible, YUpRect::fromYDown(window.screen()->availableGeometry(), reference));

    // A frame hanging off the bottom-left corner of the screen comes back onto it.
    const YUpRect offScreen{visible->x - 100, visible->y - 50, 320, 210};
    EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreen(&window, offScreen),
              (YUpRect{visible->x, visible->y, 320, 210}));
    EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreenVerticallyOnly(&window, offScreen),
              (YUpRect{visible->x - 100, visible->y, 320, 210}));
    const YUpRect tooWide{visible->x, visible->y, visible->width + 100, 210};
    EXPECT_EQ(WindowQLMScreenFit::fitFrameToScreenAlsoAllowingWidthReduction(&window, tooWide),
              (YUpRect{visible->x, visible->y, visible->width, 210}));
}

} // namespace
