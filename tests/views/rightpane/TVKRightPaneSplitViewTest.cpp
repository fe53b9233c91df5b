/*
 * Checks the right pane's split view in three steps: its static rules as plain arithmetic, a split
 * view shown on its own, and the pane of an opened library where a click on the arrow button
 * toggles the bottom view. Animations are not waited for; finishAnimation moves their clock to the
 * end. The collapsed flag is stored when the animation ends, so a test has to finish the animation
 * before it reads the new flag.
 */
#include "RightPaneFixture.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "views/rightpane/TVKRightPaneBottomBarArrowButtonNotificationObserver.h"
#include "views/rightpane/TVKRightPaneSplitView.h"

#include <QFrame>
#include <QTest>
#include <QVariantAnimation>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace rightpanetest;
using Split = TVKRightPaneSplitView;

// The right pane's split view on its own (geometry, animations, stepped by hand) and under a
// library's right pane controller (the stored flag, the arrow button).

namespace {

// Runs the split view's animation to its end by its clock.
void finishAnimation(Split *split)
{
    // Setting the current time to the full duration makes a QVariantAnimation stop and report that
    // it has finished, without any real time passing. The stop halfway lets a middle step be laid
    // out too.
    QVariantAnimation *animation = split->collapseOrExpandAnimation();
    ASSERT_NE(animation, nullptr);
    animation->setCurrentTime(animation->duration() / 2);
    animation->setCurrentTime(animation->duration());
    // The split view gives up its animation at the end, so `animation` must not be used from here
    // on.
    EXPECT_EQ(split->collapseOrExpandAnimation(), nullptr);
}

// A visible split view with two plain frames, the top one at index 0 and the bottom one at 1.
// addWidget makes the splitter their owner.
struct ShownSplit
{
    ShownSplit()
    {
        split.addWidget(new QFrame);
        split.addWidget(new QFrame);
        split.setCollapsible(1, true);
        split.resize(220, 600);
        split.show();
        // A constructor cannot use the ASSERT macros, since they return from the function they
        // stand in.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&split));
    }
    int bottomHeight() const { return split.widget(1)->height(); }
    Split split;
};

TEST(RightPaneSplitViewRules, TheDividerHasOnePositionAndTheTopTakesEveryChange)
{
    // Lower and upper limit are the same, which pins the divider: 600 high, less 150 for the
    // bottom view and 1 for the divider, is 449.
    EXPECT_EQ(Split::constrainMinCoordinate(600, 1, 0), 449);
    EXPECT_EQ(Split::constrainMaxCoordinate(600, 1, 0), 449);
    EXPECT_TRUE(Split::canCollapseSubview(1));
    EXPECT_FALSE(Split::canCollapseSubview(0));
    // The whole change goes to the top view: 449 + 51 = 500, and the bottom keeps its 150.
    EXPECT_EQ(Split::resizedSubviewHeights({449, 150}, 51), (QList<int>{500, 150}));
    // 449 - 500 would be -51; the top height stops at 0, and the bottom view still gives nothing
    // up.
    EXPECT_EQ(Split::resizedSubviewHeights({449, 150}, -500), (QList<int>{0, 150}));
    EXPECT_EQ(Split::dividerColor(), QColor::fromRgbF(181 / 255.0, 181 / 255.0, 181 / 255.0));
}

TEST(RightPaneSplitViewRulesDeathTest, ADividerOtherThanTheFirstEndsTheProgram)
{
    // The last argument is the index of the divider. The call runs in a child process, which must
    // die with this text in its error output.
    EXPECT_DEATH(Split::constrainMinCoordinate(600, 1, 1), "index 0 expected");
}

TEST(RightPaneSplitView, TheBottomViewIs150HighAndComesBackSoWhateverTheSize)
{
    ShownSplit shown;
    EXPECT_EQ(shown.bottomHeight(), 150);
    shown.split.resize(220, 500);
    // Lets pending layout work run before the height is measured.
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.bottomHeight(), 150) << "a resize goes to the top view";

    bool ended = false;
    shown.split.collapseBottomViewWithEndBlock([&ended] { ended = true; });
    finishAnimation(&shown.split);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(shown.split.bottomViewIsCollapsed());

    // The size changes while the view is collapsed and again while it expands. The 150 at the end
    // can therefore come neither from a height remembered before collapsing nor from a target
    // fixed when the animation began.
    shown.split.resize(220, 333);
    QCoreApplication::processEvents();
    // An empty end block is allowed.
    shown.split.expandBottomViewWithEndBlock({});
    shown.split.resize(220, 700);
    finishAnimation(&shown.split);
    EXPECT_FALSE(shown.split.bottomViewIsCollapsed());
    EXPECT_EQ(shown.bottomHeight(), 150);
    EXPECT_EQ(shown.split.widget(1)->geometry().bottom() + 1, 700) << "at the bottom edge";
}

class RightPaneControllerTest : public RightPaneTest
{
protected:
    // Takes the library as an argument, so that a test can also reach the arrow of a second
    // window.
    LibraryBottomBarArrowButton *arrow(const librarytest::OpenedLibrary &library) const
    {
        return library.controller->bottomRightArrowButton();
    }
    // Posts the button's notification instead of sending mouse events. The sender is the button,
    // which is how an observer can tell one window's arrow from another's.
    static void click(LibraryBottomBarArrowButton *button)
    {
        platform::NotificationCenter::defaultCenter()->post(
            LibraryBottomBarArrowButton::clickedNotificationName(), static_cast<QObject *>(button));
    }
    // An empty optional means that no flag has been stored, which differs from a stored false.
    std::optional<bool> storedFlag() const
    {
        std::optional<bool> flag;
        opened.controller->libraryPreferencesFileFacade()->rightPaneBottomViewIsCollapsed(&flag,
                                                                                          nullptr);
        return flag;
    }
};

TEST_F(RightPaneControllerTest, WithoutAStoredFlagTheBottomIsShownAndTheArrowPointsDown)
{
    open(u"SplitDefault"_s);
    EXPECT_FALSE(storedFlag().has_value());
    EXPECT_FALSE(rightPane()->splitView()->bottomViewIsCollapsed());
    EXPECT_FALSE(arrow(opened)->arrowPointsUp());
}

TEST_F(RightPaneControllerTest, AStoredYesOpensCollapsedWithTheArrowUp)
{
    open(u"SplitStored"_s);
    ASSERT_TRUE(
        opened.controller->libraryPreferencesFileFacade()->setRightPaneBottomViewIsCollapsed(
            true, nullptr));
    // A second controller over the same inner library reads the stored flag as it is built. The
    // first one was made before the flag was set and would not show it.
    const TVKRightPaneViewController reopened(inner);
    EXPECT_TRUE(reopened.splitView()->bottomViewIsCollapsed());
    EXPECT_TRUE(arrow(opened)->arrowPointsUp());
}

TEST_F(RightPaneControllerTest, TheArrowTogglesOnceAndStoresTheFlagAtTheEnd)
{
    open(u"SplitToggle"_s);
    librarytest::OpenedLibrary other = librarytest::openReadyLibrary(u"SplitOther"_s);
    opened.controller->window()->activateWindow();
    Split *split = rightPane()->splitView();

    click(arrow(other));
    // Both libraries use the same notification center, so the pane has to ignore clicks sent by a
    // foreign button.
    EXPECT_EQ(split->collapseOrExpandAnimation(), nullptr) << "another window's arrow";

    click(arrow(opened));
    QVariantAnimation *animation = split->collapseOrExpandAnimation();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(rightPane()->rightPaneBottomBarArrowButtonNotificationObserver()->animating());
    click(arrow(opened));
    // The same pointer shows that the second click neither restarted nor replaced the running
    // animation.
    EXPECT_EQ(split->collapseOrExpandAnimation(), animation) << "a click while it runs";
    EXPECT_FALSE(storedFlag().has_value()) << "stored at the end";

    finishAnimation(split);
    EXPECT_TRUE(split->bottomViewIsCollapsed());
    EXPECT_EQ(storedFlag(), std::optional(true));
    EXPECT_TRUE(arrow(opened)->arrowPointsUp());
    EXPECT_FALSE(rightPane()->rightPaneBottomBarArrowButtonNotificationObserver()->animating());

    click(arrow(opened));
    finishAnimation(split);
    EXPECT_FALSE(split->bottomViewIsCollapsed());
    // Expanding stores an explicit false; the flag does not go back to being absent.
    EXPECT_EQ(storedFlag(), std::optional(false));
    EXPECT_FALSE(arrow(opened)->arrowPointsUp());
    EXPECT_EQ(split->widget(1)->height(), Split::kBottomViewHeight);
}

} // namespace
