/*
 * Drives the shared preview panel through its show/hide toggle and checks visibility, geometry and
 * the frame string kept in the user defaults. The helper and the panel are shared between the
 * tests, so the fixture clears the stored frame and places the panel before a test and resets the
 * helper after it. Coordinates are y-up; the stored string describes the client area, while
 * centring is judged on the outer frame. One toggle shows the panel and the next hides it, so
 * loops call it in pairs.
 */
#include "services/TVKAppLevelQuickLookHelper.h"
#include "app/menus/TVKAppLevelQuickLookMenuHelper.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/PreviewPanel.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/settings/RectStringCodec.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using platform::widgets::PreviewPanel;

namespace {

class QuickLookToggleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::widgets::WindowEvents::setDebounceIntervalForTesting(20);
        // With no stored frame the first toggle has to centre the panel; a value left by an
        // earlier test would be restored instead.
        defaults()->removeObject(TVKAppLevelQuickLookHelper::kQuickLookPanelFrameKey);
        helper = TVKAppLevelQuickLookHelper::sharedInstance();
        ASSERT_NE(helper, nullptr);
        panel = PreviewPanel::sharedPreviewPanel();
        // Every case starts from a hidden panel of the default size, placed off-centre.
        panel->resize(480, 360);
        panel->move(5, 7);
    }
    void TearDown() override
    {
        helper->resetForTesting();
        // Undone here rather than in the test that sets it, so that it is restored even when an
        // ASSERT ends that test early.
        TVKAppLevelQuickLookHelper::setWindowPlacementAllowedForTesting(true);
        platform::widgets::WindowEvents::setDebounceIntervalForTesting(300);
    }

    static platform::UserDefaults *defaults()
    {
        return platform::UserDefaults::standardUserDefaults();
    }
    QString stored() const
    {
        return defaults()->stringForKey(TVKAppLevelQuickLookHelper::kQuickLookPanelFrameKey);
    }
    void store(const QString &frame) const
    {
        // A failed ASSERT leaves only this function; the calling test goes on.
        ASSERT_TRUE(
            defaults()->setObject(frame, TVKAppLevelQuickLookHelper::kQuickLookPanelFrameKey));
    }
    YUpRect frame() const { return WindowYUpFrame::frame(panel); }
    // What is stored and given back: the client area, inside the frame.
    YUpRect storedFrame() const { return WindowYUpFrame::storedFrame(panel); }
    static QRectF rectOf(const YUpRect &rect)
    {
        return QRectF(rect.x, rect.y, rect.width, rect.height);
    }
    YUpRect visible() const { return WindowYUpFrame::screenVisibleFrame(panel).value(); }

    TVKAppLevelQuickLookHelper *helper = nullptr;
    PreviewPanel *panel = nullptr;
};

TEST_F(QuickLookToggleTest, TheFirstToggleCentresFitsAndStoresTheFrame)
{
    helper->showOrHideQuickLookPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(helper->shown());
    const YUpRect shownFrame = frame();
    const YUpRect screen = visible();
    // The tolerance covers half pixels: a 480 wide frame on an 801 wide screen leaves 321, and
    // 160.5 is no whole position.
    EXPECT_NEAR(shownFrame.x + shownFrame.width / 2, screen.x + screen.width / 2, 1);
    EXPECT_NEAR(shownFrame.y + shownFrame.height / 2, screen.y + screen.height / 2, 1);
    // Read without waiting, so the toggle itself must have written the frame before returning.
    EXPECT_EQ(RectStringCodec::rectFromString(stored()), rectOf(storedFrame()));
    EXPECT_TRUE(panel->grab().save(testsupport::outputFolder() + u"/quick-look-panel-first.png"_s));
}

TEST_F(QuickLookToggleTest, AStoredFrameComesBackFittedToTheScreen)
{
    const YUpRect screen = visible();
    // The borders that the window system puts around the panel, as y-up distances.
    helper->showOrHideQuickLookPanel();
    // Measured while the panel is up, because frameGeometry() includes no borders before a window
    // is shown.
    const QRect outer = panel->frameGeometry();
    const QRect inner = panel->geometry();
    const double left = inner.left() - outer.left();
    // QRect::right() is one less than the true edge, but in both rectangles, so it cancels out:
    // 309 - 304 gives a border of 5.
    const double right = outer.right() - inner.right();
    const double bottom = outer.bottom() - inner.bottom();
    helper->showOrHideQuickLookPanel();
    // The last case needs a visible right edge left of 1000, as 700 + 300 = 1000. With the edge at
    // 800 and no borders, the expected x is 800 - 300 = 500.
    const struct
    {
        const char *name;
        QString stored;
        YUpRect expected; // the client area, inside its frame
    } cases[] = {
        {"on the screen", u"{{40, 50}, {300, 200}}"_s, {40, 50, 300, 200}},
        // After a display went away: the frame moved back, and narrowed to the visible width.
        {"partly off the screen",
         u"{{-300, -100}, {5000, 200}}"_s,
         {screen.x + left, screen.y + bottom, screen.width - left - right, 200}},
        {"off the right edge",
         u"{{700, 10}, {300, 200}}"_s,
         {screen.maxX() - right - 300, 10, 300, 200}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        store(c.stored);
        helper->showOrHideQuickLookPanel();
        ASSERT_TRUE(panel->isVisible());
        EXPECT_EQ(storedFrame(), c.expected);
        // The stored frame is applied on showing, so each round has to end with a hidden panel.
        helper->showOrHideQuickLookPanel();
        ASSERT_FALSE(panel->isVisible());
    }

    // The minimum size holds for a stored frame too, and the grown frame stays on the screen.
    store(u"{{10, 10}, {50, 40}}"_s);
    helper->showOrHideQuickLookPanel();
    EXPECT_EQ(panel->size(), QSize(250, 150));
    EXPECT_EQ(storedFrame().x, 10);
    // Only a bound is checked for y, since the 110 of added height may extend downwards before the
    // frame is fitted.
    EXPECT_GE(frame().y, screen.y);
}

TEST_F(QuickLookToggleTest, AnUnusableStoredFrameCountsAsNone)
{
    for (const QString &garbage : {u""_s, u"garbage"_s, u"{{0, 0}, {0, 0}}"_s,
                                   u"{{10, 10}, {-300, 200}}"_s, u"{{10, 10}, {300}}"_s}) {
        SCOPED_TRACE(garbage.toStdString());
        store(garbage);
        // The previous round left the panel centred; without this move the centre check could pass
        // with nothing done.
        panel->move(5, 7);
        helper->showOrHideQuickLookPanel();
        ASSERT_TRUE(panel->isVisible());
        const YUpRect shownFrame = frame();
        EXPECT_NEAR(shownFrame.x + shownFrame.width / 2, visible().x + visible().width / 2, 1);
        // The unusable string has been replaced by the frame now on screen.
        EXPECT_EQ(RectStringCodec::rectFromString(stored()), rectOf(storedFrame()));
        helper->showOrHideQuickLookPanel();
    }
}

TEST_F(QuickLookToggleTest, TheToggleAndTheMenuItemFollowEachOther)
{
    QMenu menu;
    QAction *item = menu.addAction(u"Quick Look"_s);
    new TVKAppLevelQuickLookMenuHelper(&menu, item);
    const auto title = [&] {
        // QMenu sends this signal before it opens, so the menu helper can update the item before
        // its text is read.
        Q_EMIT menu.aboutToShow();
        EXPECT_TRUE(item->isEnabled());
        return item->text();
    };
    EXPECT_EQ(title(), u"Show Preview Panel"_s);
    item->trigger();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(title(), u"Hide Preview Panel"_s);
    // Toggled past the menu item, so the title must follow the shared state and not the item's own
    // clicks.
    helper->showOrHideQuickLookPanel();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(helper->shown());
    EXPECT_EQ(title(), u"Show Preview Panel"_s);
}

TEST_F(QuickLookToggleTest, APanelShownOtherwiseIsLeftAloneAndOneClosedOtherwiseComesBack)
{
    // Visible, but not through the toggle: nothing happens.
    panel->orderFront();
    helper->showOrHideQuickLookPanel();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(helper->shown());
    panel->close();

    // Closed by someone else (a library window's close button): the next toggle shows it.
    helper->showOrHideQuickLookPanel();
    ASSERT_TRUE(panel->isVisible());
    helper->closeQuickLookPanel();
    EXPECT_FALSE(panel->isVisible());
    // shown() still says true after this close, so the next toggle must also look at the real
    // visibility; going by the flag alone, it would hide a hidden panel.
    EXPECT_TRUE(helper->shown());
    helper->showOrHideQuickLookPanel();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(QuickLookToggleTest, MovesAndResizesAreStoredAndTheMinimumSizeHolds)
{
    helper->showOrHideQuickLookPanel();
    WindowYUpFrame::setStoredFrame(panel, {100, 90, 320, 240});
    // Storing a move is debounced, so the string is polled for instead of read at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return stored() == u"{{100, 90}, {320, 240}}"_s; }))
        << qPrintable(stored());
    panel->resize(100, 50);
    EXPECT_EQ(panel->size(), QSize(250, 150));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // Only the size is compared: a resize holds the top left corner, which shifts the y-up
        // origin from 90 to 90 + 240 - 150 = 180.
        return RectStringCodec::rectFromString(stored())->size() == QSizeF(panel->size());
    })) << qPrintable(stored());
}

TEST_F(QuickLookToggleTest, WhereWindowsCannotBePlacedOnlyTheSizeIsRestored)
{
    TVKAppLevelQuickLookHelper::setWindowPlacementAllowedForTesting(false);
    store(u"{{40, 50}, {300, 200}}"_s);
    const QPoint before = panel->pos();
    helper->showOrHideQuickLookPanel();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->size(), QSize(300, 200));
    // The stored origin of 40, 50 is ignored while the stored size is applied.
    EXPECT_EQ(panel->pos(), before);
}

} // namespace
