// The rectangle that the program stores for a window and gives back to it, and the title bar of a
// window given back kept on a screen.

#include "storage/widgets/WindowYUpFrame.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

void showAndWait(QWidget &window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

} // namespace

// The window system frames a window once it shows (the offscreen platform with 2 points all
// round at once, X11 some time later): what was stored comes back at its place and size, with the
// frame around it as before, however many times the window is closed and opened again.
TEST(WindowYUpFrame, AStoredFrameComesBackAsItWasRunAfterRun)
{
    QWidget first;
    first.setGeometry(200, 150, 420, 300);
    showAndWait(first);
    const QRect client = first.geometry();
    const QRect frame = first.frameGeometry();
    ASSERT_NE(frame, client) << "the platform frames its windows";

    YUpRect stored = WindowYUpFrame::storedFrame(&first);
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(run);
        QWidget next;
        // Set before the window shows, as a window being opened is.
        WindowYUpFrame::setStoredFrame(&next, stored);
        showAndWait(next);
        EXPECT_EQ(next.geometry(), client);
        EXPECT_EQ(next.frameGeometry(), frame);
        stored = WindowYUpFrame::storedFrame(&next);
    }
}

// A stored frame from a screen that is gone, or one that a window manager's frame pushed up, comes
// back with its whole title bar on the screen and enough of it to grab; one on the screen stays.
TEST(WindowYUpFrame, ARestoredWindowKeepsItsTitleBarOnAScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *name;
        QRect client; // y-down
    } cases[] = {
        {"on the screen", {available.left() + 50, available.top() + 60, 300, 200}},
        {"at the very top", {available.left() + 50, available.top(), 300, 200}},
        {"above the screen", {available.left() + 50, available.top() - 90, 300, 200}},
        {"all but a sliver left of it", {available.left() - 295, available.top() + 60, 300, 200}},
        {"right of it", {available.right() + 400, available.top() + 60, 300, 200}},
        {"below it", {available.left() + 50, available.bottom() + 500, 300, 200}},
        {"narrower than the grip", {available.left() - 200, available.top() + 60, 60, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setMinimumSize(10, 10);
        WindowYUpFrame::setStoredFrame(
            &window, YUpRect::fromYDown(c.client, WindowYUpFrame::referenceGeometry()));
        showAndWait(window);
        // Framed now: the title bar's height is known.
        WindowYUpFrame::keepTitleBarOnScreen(&window);
        const QRect frame = window.frameGeometry();
        EXPECT_EQ(window.size(), c.client.size());
        EXPECT_GE(frame.top(), available.top());
        EXPECT_LE(window.geometry().top(), available.bottom());
        const int shownWidth = std::min(frame.right(), available.right())
            - std::max(frame.left(), available.left()) + 1;
        EXPECT_GE(shownWidth, std::min(WindowYUpFrame::kTitleBarVisibleWidth, frame.width()));
        if (QString::fromUtf8(c.name) == u"on the screen") {
            EXPECT_EQ(window.geometry(), c.client);
        }
    }
}

// A frame restored on a screen smaller than the one it was saved on is made to fit the screen's
// visible area: smaller where it is larger (not below the window's minimum), then moved in; a
// frame that fits is left exactly as it was.
TEST(WindowYUpFrame, ARestoredFrameIsFittedIntoItsScreen)
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const struct
    {
        const char *name;
        QRect client; // y-down
        QSize minimum;
    } cases[] = {
        {"fits", {available.left() + 50, available.top() + 60, 300, 200}, {10, 10}},
        {"taller than the screen",
         {available.left() + 50, available.top() + 20, 300, available.height() + 250},
         {10, 10}},
        {"off the right edge", {available.right() - 150, available.top() + 60, 300, 200}, {10, 10}},
        {"wider and off the left",
         {available.left() - 80, available.top() + 60, available.width() + 300, 200},
         {10, 10}},
        {"larger than the window can shrink",
         {available.left() + 40, available.top() + 40, available.width() + 100, 200},
         {available.width() + 50, 10}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.setMinimumSize(c.minimum);
        WindowYUpFrame::setStoredFrame(
            &window, YUpRect::fromYDown(c.client, WindowYUpFrame::referenceGeometry()));
        showAndWait(window);
        WindowYUpFrame::fitIntoScreen(&window);
        const QRect frame = window.frameGeometry();
        if (QString::fromUtf8(c.name) == u"fits") {
            EXPECT_EQ(window.geometry(), c.client);
            continue;
        }
        EXPECT_GE(frame.top(), available.top());
        EXPECT_GE(frame.left(), available.left());
        if (c.minimum.width() > available.width()) {
            EXPECT_EQ(window.width(), c.minimum.width());
            continue;
        }
        EXPECT_TRUE(available.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // As little as needed: a side that fitted keeps its size.
        if (c.client.height() <= available.height() - (frame.height() - window.height())) {
            EXPECT_EQ(window.height(), c.client.height());
        }
        if (c.client.width() <= available.width() - (frame.width() - window.width())) {
            EXPECT_EQ(window.width(), c.client.width());
        }
    }
}
