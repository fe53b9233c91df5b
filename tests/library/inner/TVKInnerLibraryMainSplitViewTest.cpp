/*
 * Tests the three-pane splitter of the library window, first its width rules as plain arithmetic,
 * then its behaviour in open windows. The window tests drag a divider or click the tools button,
 * then compare the pane sizes, the notifications sent and the values in the library's preferences.
 * Pane animations run over time, so a toggle is complete only when the end notification has come,
 * and the checks wait for it. Each test opens its own libraries, which are destroyed before the
 * fixture's presenter and delays.
 */
#include "InnerLibraryTestSupport.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "views/TVKInnerLibraryMainSplitView.h"

#include <QDir>
#include <QLineEdit>
#include <QSplitterHandle>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;
using Split = TVKInnerLibraryMainSplitView;

namespace {

class InnerLibraryMainSplitViewTest : public ::testing::Test
{
protected:
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
};

// Counts a notification of one split view.
struct Counter
{
    // The observer captures this, so a Counter has to stay where it was built: a copy's observer
    // would go on counting in the original.
    Counter(const QString &name, const QWidget *view)
        : token(platform::NotificationCenter::defaultCenter()->addObserver(
            name, static_cast<const QObject *>(view), platform::NotificationQueue::Main,
            [this](const platform::Notification &) { ++count; }))
    {
    }
    // Declared before the token, so it is already zero when the observer is registered and still
    // exists when the token is destroyed.
    int count = 0;
    platform::NotificationToken token;
};

// Gives null when there is no inner controller or its view is of another class, so the tests
// assert on the result before using it.
Split *splitOf(const TVKLibraryWindowController *controller)
{
    TVKInnerLibraryViewController *inner = innerOf(controller);
    return inner ? qobject_cast<Split *>(inner->view()) : nullptr;
}

// A key that was never stored is told apart by isValid. Converting an invalid value would give 0
// or false, which looks like a real setting.
QVariant storedPreference(const TVKLibraryWindowController *controller, const QString &key)
{
    QVariant value;
    platform::Error error;
    controller->libraryPreferencesFileFacade()->value(&value, key, &error);
    return value;
}

// Clicks the window's tools button and waits for the pane's animation to end.
bool toggleRightPane(const TVKLibraryWindowController *controller)
{
    Split *split = splitOf(controller);
    // Registered before the click, so that an end notification can't slip by unseen. The wait
    // gives false if the animation never ends.
    Counter ended(kTVKInnerLibraryMainSplitViewAnimationDidEndNotification, split);
    QTest::mouseClick(controller->bottomRightToolsButton(), Qt::LeftButton);
    return testsupport::waitUntil([&] { return ended.count == 1; });
}

// Drags a handle dx pixels from its centre, negative to the left. With dx 0 there is a press and a
// release but no move, which makes it a plain click. The limits are left to the split view, so dx
// may go far beyond them.
void dragHandle(QSplitterHandle *handle, int dx)
{
    const QPoint start(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    if (dx != 0) {
        // Built by hand so that the move reports the left button as held down; a splitter handle
        // ignores moves without it.
        QMouseEvent move(QEvent::MouseMove, QPointF(start.x() + dx, start.y()),
                         handle->mapToGlobal(QPointF(start.x() + dx, start.y())), Qt::NoButton,
                         Qt::LeftButton, {});
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(start.x() + dx, start.y()));
}

TEST(InnerLibraryMainSplitViewRules, DividerLimitsAndTheWideningRule)
{
    // A view 1000 wide with dividers 1 wide.
    struct Case
    {
        const char *name;
        // 0 is the divider between the left and middle panes, 1 the one between the middle and
        // right panes.
        int divider;
        int proposed;
        int expected;
    } const cases[] = {
        {"left pane at least 150", 0, 100, 150},
        {"left pane at most 350", 0, 400, 350},
        {"left pane free between", 0, 200, 200},
        {"right pane at most 350", 1, 500, 1000 - 1 - 350},
        {"right pane at least 150", 1, 1000 - 1 - 120, 1000 - 1 - 150},
        {"right pane dragged past half its minimum collapses", 1, 1000 - 1 - 50, 999},
        {"right pane free between", 1, 700, 700},
    };
    for (const Case &c : cases) {
        // For divider 1 the right pane's width is 1000 - 1 - position. Proposed 500 would make it
        // 499 wide, so it is cut to 350 and the divider lands on 649. Proposed 879 leaves 120,
        // which is raised to 150, giving 849. Proposed 949 leaves 50, less than half of 150, so
        // the pane collapses and the divider goes to 999.
        EXPECT_EQ(Split::constrainedDividerPosition(c.divider, c.proposed, 1000, 1), c.expected)
            << c.name;
    }
    // The middle pane takes the whole change and the outer ones keep their widths: 500 + 100 is
    // 600. In the second case 50 - 100 would be negative, so the middle stops at 0.
    EXPECT_EQ(Split::resizedSubviewWidths({180, 500, 200}, 100), (QList<int>{180, 600, 200}));
    EXPECT_EQ(Split::resizedSubviewWidths({180, 50, 200}, -100), (QList<int>{180, 0, 200}));
    // Only dividers 0 and 1 exist. Any other index ends the process, and the death test runs that
    // in a child process and matches its message.
    EXPECT_DEATH(Split::constrainMinCoordinate(2, 1000, 1), "invalid divider index");
}

TEST_F(InnerLibraryMainSplitViewTest, OnlyTheRightPaneCollapsesAndTheMiddleTakesTheWidth)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Stretch"_s);
    Split *split = splitOf(opened.controller.get());
    ASSERT_NE(split, nullptr);
    EXPECT_FALSE(split->isCollapsible(0));
    EXPECT_FALSE(split->isCollapsible(1));
    EXPECT_TRUE(split->isCollapsible(2));
    // Collapsed at first: the pane and its divider hidden.
    EXPECT_TRUE(split->rightViewIsCollapsed());
    // QSplitter numbers a handle by the pane to its right, so handle 2 is the divider that the
    // rules above call 1, and handle 1 is their divider 0.
    EXPECT_TRUE(split->handle(2)->isHidden());

    ASSERT_TRUE(toggleRightPane(opened.controller.get()));
    // Taken with the right pane open, so that the check covers its width staying the same as well.
    const QList<int> before = split->sizes();
    QMainWindow *window = opened.controller->window();
    window->resize(window->width() + 100, window->height());
    // The new window size may reach the splitter only after events have been processed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return split->sizes() != before; }));
    EXPECT_EQ(split->sizes(), (QList<int>{before[0], before[1] + 100, before[2]}));
}

TEST_F(InnerLibraryMainSplitViewTest, ADragSavesOnceAndAClickSavesNothing)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Drag"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    Split *split = splitOf(controller);
    ASSERT_NE(split, nullptr);
    Counter finished(kTVKInnerLibraryMainSplitViewDividerFinishedMovingNotification, split);

    dragHandle(split->handle(1), 0);
    // A click leaves the divider where it is, so it must neither announce a finished move nor
    // write a width.
    EXPECT_EQ(finished.count, 0);
    EXPECT_FALSE(storedPreference(controller, u"mainSplitViewLeftViewWidth"_s).isValid());

    // Dragged far left: stopped at 150, and saved with the right pane's state once. The
    // collapsed pane keeps the width it was given at the opening.
    dragHandle(split->handle(1), -100);
    EXPECT_EQ(finished.count, 1);
    EXPECT_EQ(split->sizes().value(0), 150);
    EXPECT_EQ(storedPreference(controller, u"mainSplitViewLeftViewWidth"_s).toDouble(), 150);
    EXPECT_TRUE(storedPreference(controller, u"mainSplitViewRightViewIsCollapsed"_s).toBool());
    EXPECT_EQ(storedPreference(controller, u"mainSplitViewRightViewWidth"_s).toDouble(), 180);
}

// The right pane's width survives the drags made while it is collapsed, and a drag that snaps it
// shut: the next expansion opens it as wide as the user left it.
TEST_F(InnerLibraryMainSplitViewTest, ACollapsedRightPaneKeepsItsLastExpandedWidth)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"KeepWidth"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    // A fixed width gives the 250 wide right pane and the drags below the same room, whatever size
    // the window opens with.
    controller->window()->resize(1000, controller->window()->height());
    Split *split = splitOf(controller);
    ASSERT_NE(split, nullptr);
    const auto savedRightWidth
        = [&] { return storedPreference(controller, u"mainSplitViewRightViewWidth"_s).toDouble(); };
    ASSERT_TRUE(toggleRightPane(controller));
    ASSERT_EQ(split->sizes().value(2), 180);
    // Moving the right divider left widens the pane behind it: 180 + 70 is 250.
    dragHandle(split->handle(2), -70);
    ASSERT_EQ(split->sizes().value(2), 250);
    EXPECT_EQ(savedRightWidth(), 250);

    // Collapsed with the tools button, then the left divider dragged.
    ASSERT_TRUE(toggleRightPane(controller));
    // A drag of the left divider saves the right pane's state too. The pane is hidden now, so
    // saving its current width would replace the 250 it should open with.
    dragHandle(split->handle(1), 20);
    EXPECT_TRUE(storedPreference(controller, u"mainSplitViewRightViewIsCollapsed"_s).toBool());
    EXPECT_EQ(savedRightWidth(), 250);
    ASSERT_TRUE(toggleRightPane(controller));
    EXPECT_EQ(split->sizes().value(2), 250);

    // Dragged shut.
    dragHandle(split->handle(2), 400);
    // The 400 pixel drag is longer than the pane's 250, so it passes the point where less than
    // half the minimum is left and the pane snaps shut.
    ASSERT_TRUE(split->rightViewIsCollapsed());
    EXPECT_EQ(savedRightWidth(), 250);
    dragHandle(split->handle(1), -20);
    EXPECT_EQ(savedRightWidth(), 250);
}

TEST_F(InnerLibraryMainSplitViewTest, ToolsButtonTogglesOnlyItsOwnWindowOnceAtATime)
{
    const librarytest::OpenedLibrary first = librarytest::openReadyLibrary(u"ToggleA"_s);
    const librarytest::OpenedLibrary second = librarytest::openReadyLibrary(u"ToggleB"_s);
    Split *split = splitOf(first.controller.get());
    ASSERT_NE(split, nullptr);
    // Bound to the first window's split view, so animations in the second window aren't counted.
    Counter began(kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification, split);

    // Another window's button.
    ASSERT_TRUE(toggleRightPane(second.controller.get()));
    EXPECT_EQ(began.count, 0);
    EXPECT_TRUE(split->rightViewIsCollapsed());

    // First expansion, no saved width: 180; a second click while it runs is ignored.
    Counter ended(kTVKInnerLibraryMainSplitViewAnimationDidEndNotification, split);
    QTest::mouseClick(first.controller->bottomRightToolsButton(), Qt::LeftButton);
    // The animation is already running when the click returns, which guarantees that the next
    // click falls in the middle of it.
    EXPECT_TRUE(split->isAnimating());
    QTest::mouseClick(first.controller->bottomRightToolsButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended.count == 1; }));
    // Had the second click been taken or queued, there would be a second start or the pane would
    // be closed again.
    EXPECT_EQ(began.count, 1);
    EXPECT_FALSE(split->rightViewIsCollapsed());
    EXPECT_EQ(split->sizes().value(2), 180);
    EXPECT_FALSE(first.controller->bottomRightArrowButton()->isHidden());
    EXPECT_FALSE(
        storedPreference(first.controller.get(), u"mainSplitViewRightViewIsCollapsed"_s).toBool());
    librarytest::render(first.controller->window(), u"library-window-right-pane-open"_s);

    // Collapsing takes the focus from a field being edited in the right pane.
    auto *field = new QLineEdit(innerOf(first.controller.get())->rightPaneViewController()->view());
    field->show();
    // A field gets the keyboard focus only in the active window, and activation may take a while,
    // hence the wait below.
    first.controller->window()->activateWindow();
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
    ASSERT_TRUE(toggleRightPane(first.controller.get()));
    EXPECT_FALSE(field->hasFocus());
    EXPECT_TRUE(split->rightViewIsCollapsed());
    EXPECT_TRUE(split->widget(2)->isHidden());
    EXPECT_TRUE(first.controller->bottomRightArrowButton()->isHidden());
    EXPECT_TRUE(
        storedPreference(first.controller.get(), u"mainSplitViewRightViewIsCollapsed"_s).toBool());
}

TEST_F(InnerLibraryMainSplitViewTest, TheToggleStaysAliveAfterAFailedSave)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"FailedSave"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    Split *split = splitOf(controller);
    ASSERT_NE(split, nullptr);
    ASSERT_TRUE(toggleRightPane(controller));
    ASSERT_FALSE(split->rightViewIsCollapsed());

    // A folder where the preferences file belongs, once the expansion is written: the
    // collapse's save fails.
    ASSERT_TRUE(controller->libraryPreferencesFileFacade()->waitForWrites());
    const QString preferences = opened.folder + u"/preferences.plist"_s;
    ASSERT_TRUE(QFile::remove(preferences));
    // With a directory at that path, the file can't be written there.
    ASSERT_TRUE(QDir().mkpath(preferences));
    testsupport::LogCapture log;
    // The end notification must come even though the save fails, or the toggle would stay busy and
    // ignore later clicks.
    ASSERT_TRUE(toggleRightPane(controller));
    EXPECT_TRUE(log.contains(u"Unable to save right view is collapsed. Error: "_s));
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
    // The window follows the click even when the new state couldn't be stored.
    EXPECT_TRUE(split->rightViewIsCollapsed());
    EXPECT_TRUE(controller->bottomRightArrowButton()->isHidden());

    // The next click still works.
    ASSERT_TRUE(QDir(preferences).removeRecursively());
    // The folder is out of the way, so this toggle can save again, and it opens the pane that the
    // failed one closed.
    ASSERT_TRUE(toggleRightPane(controller));
    EXPECT_FALSE(split->rightViewIsCollapsed());
}

} // namespace
