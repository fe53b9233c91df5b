// Click tracking and click notifications of the self-drawn buttons, driven through the window
// the way real pointer input arrives (enter and leave reports included).

#include "ControlsTestSupport.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "controls/LibraryBottomBarPlusButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "controls/QLMButton.h"
#include "controls/QuestionButton.h"
#include "controls/WelcomeToTamselWindowViewCloseButton.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <memory>

using controlstest::NotificationRecorder;

namespace {

// A shown window with one button at (20, 20), 40 × 30 points.
class ButtonWindow
{
public:
    // Takes over a button made with new: setParent makes the window its owner.
    explicit ButtonWindow(QLMButton *button)
        : m_window(std::make_unique<QWidget>()), m_button(button)
    {
        m_window->resize(300, 200);
        // Parented before the window is shown, because a child added to a window already on screen
        // stays hidden until it is shown itself.
        button->setParent(m_window.get());
        button->setGeometry(20, 20, 40, 30);
        m_window->show();
        // Not an ASSERT, since those return from the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // Start with the pointer over the window but away from the button.
        QTest::mouseMove(handle(), kAway);
    }

    // Null until the window has been shown. Events go to this window and not to the button, so Qt
    // itself finds the widget under the pointer and works out enter and leave.
    QWindow *handle() const { return m_window->windowHandle(); }
    QWidget *window() const { return m_window.get(); }
    QLMButton *button() const { return m_button; }
    // Hands the window to the caller. Afterwards m_window is empty, so handle() and the pointer
    // helpers below must no longer be called.
    QWidget *release() { return m_window.release(); }

    void moveTo(QPoint point) { QTest::mouseMove(handle(), point); }
    void press(QPoint point) { QTest::mousePress(handle(), Qt::LeftButton, {}, point); }
    void releaseAt(QPoint point) { QTest::mouseRelease(handle(), Qt::LeftButton, {}, point); }
    void click(QPoint point = kInside)
    {
        // Moves first, so that the button has been entered before it is pressed, as with a real
        // pointer.
        moveTo(point);
        press(point);
        releaseAt(point);
    }

    // All points are in window coordinates. The button covers x 20 to 59 and y 20 to 49, so (35,
    // 30) is its own (15, 10). The second inside point differs from the first so that a drag
    // within the button is a real move.
    static constexpr QPoint kInside{35, 30};
    static constexpr QPoint kInsideElsewhere{50, 40};
    static constexpr QPoint kOutside{200, 150};
    static constexpr QPoint kAway{250, 180};

private:
    std::unique_ptr<QWidget> m_window;
    // Turns null when an observer deletes the button during a click, where a plain pointer would
    // dangle.
    QPointer<QLMButton> m_button;
};

// Each step is one pointer move made while the left button is held down.
enum class Step { MoveInside, MoveOutside };

struct TrackingCase
{
    const char *name;
    std::vector<Step> dragSteps; // between the press inside and the release
    // Chooses the point of the release itself, which may differ from where the last drag step
    // ended.
    bool releaseInside;
    int expectedClicks;
    bool expectedMouseOver;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TrackingCase. Without it, a failure would print the raw bytes of the struct.
void PrintTo(const TrackingCase &c, std::ostream *os)
{
    *os << c.name;
}

class QLMButtonTracking : public ::testing::TestWithParam<TrackingCase>
{
};

} // namespace

TEST_P(QLMButtonTracking, postsOnlyForAReleaseInsideAndTracksTheFlags)
{
    const TrackingCase &c = GetParam();
    auto *button = new QuestionButton;
    ButtonWindow window(button);
    // Listens to any sender, so a click posted for a wrong object is also counted and then caught
    // by the object check below.
    NotificationRecorder clicks(QLMButton::clickedNotificationName());

    window.moveTo(ButtonWindow::kInside);
    window.press(ButtonWindow::kInside);
    EXPECT_TRUE(button->mousePressed());
    EXPECT_TRUE(button->mouseOver());
    for (const Step step : c.dragSteps) {
        // Both flags follow the pointer during a drag: leaving clears them and coming back sets
        // them again. The pressed flag therefore tells whether a release at this point would
        // click, not whether the mouse button is down.
        const bool inside = step == Step::MoveInside;
        window.moveTo(inside ? ButtonWindow::kInsideElsewhere : ButtonWindow::kOutside);
        EXPECT_EQ(button->mousePressed(), inside);
        EXPECT_EQ(button->mouseOver(), inside);
    }
    window.releaseAt(c.releaseInside ? ButtonWindow::kInside : ButtonWindow::kOutside);

    // The cast avoids comparing signed with unsigned. In the cases that expect no click the loop
    // below has nothing to run over.
    ASSERT_EQ(int(clicks.notifications.size()), c.expectedClicks);
    for (const platform::Notification &notification : clicks.notifications) {
        EXPECT_EQ(notification.object, static_cast<const void *>(button));
        EXPECT_TRUE(notification.userInfo.isEmpty());
    }
    // Pressed must be cleared wherever the release happens, while hover depends on where the
    // pointer was left.
    EXPECT_FALSE(button->mousePressed());
    EXPECT_EQ(button->mouseOver(), c.expectedMouseOver);
}

// In the last case the moves go out, in and out, so both flags read false, true and false; the
// release at (200, 150) then posts nothing and leaves no hover. Having been back inside for a
// while does not count.
INSTANTIATE_TEST_SUITE_P(
    Cases, QLMButtonTracking,
    ::testing::Values(
        TrackingCase{"pressAndReleaseInside", {}, true, 1, true},
        TrackingCase{"dragWithinTheButton", {Step::MoveInside}, true, 1, true},
        TrackingCase{"dragOutAndReleaseOutside", {Step::MoveOutside}, false, 0, false},
        TrackingCase{
            "outAndBackThenReleaseInside", {Step::MoveOutside, Step::MoveInside}, true, 1, true},
        TrackingCase{"backInsideButReleasedOutside",
                     {Step::MoveOutside, Step::MoveInside, Step::MoveOutside},
                     false,
                     0,
                     false}),
    [](const ::testing::TestParamInfo<TrackingCase> &info) {
        // Becomes part of the test's name, so case names must be unique and made of letters,
        // digits or underscores only.
        return std::string(info.param.name);
    });

// A button that ignored the first leave report after a click that had left it and come back (a
// workaround for tracking loops that hold back those reports) would stay drawn as hovered: Qt
// reports leaving exactly once.
TEST(QLMButton, leavingAfterAnOutAndBackClickEndsTheHover)
{
    auto *button = new WelcomeToTamselWindowViewCloseButton;
    ButtonWindow window(button);
    NotificationRecorder clicks(QLMButton::clickedNotificationName());

    // Builds the state in question: a press that leaves the button, returns and ends in a normal
    // click.
    window.moveTo(ButtonWindow::kInside);
    window.press(ButtonWindow::kInside);
    window.moveTo(ButtonWindow::kOutside);
    window.moveTo(ButtonWindow::kInside);
    window.releaseAt(ButtonWindow::kInside);
    ASSERT_EQ(clicks.notifications.size(), 1u);
    EXPECT_TRUE(button->mouseOver());

    // The very first leave after that click has to clear the hover. The second round of entering
    // and leaving shows that no leave report is skipped later either.
    window.moveTo(ButtonWindow::kAway);
    EXPECT_FALSE(button->mouseOver());
    window.moveTo(ButtonWindow::kInside);
    EXPECT_TRUE(button->mouseOver());
    window.moveTo(ButtonWindow::kAway);
    EXPECT_FALSE(button->mouseOver());
}

// Disabling blocks the press but not enter and leave, so the hover flag has to keep following the
// pointer in both directions.
TEST(QLMButton, aDisabledButtonIgnoresPressesButKeepsItsHover)
{
    auto *button = new QuestionButton;
    ButtonWindow window(button);
    NotificationRecorder clicks(QLMButton::clickedNotificationName());
    button->setEnabled(false);

    window.moveTo(ButtonWindow::kInside);
    EXPECT_TRUE(button->mouseOver());
    window.press(ButtonWindow::kInside);
    EXPECT_FALSE(button->mousePressed());
    window.releaseAt(ButtonWindow::kInside);
    EXPECT_TRUE(clicks.notifications.empty());
    window.moveTo(ButtonWindow::kAway);
    EXPECT_FALSE(button->mouseOver());
}

namespace {

// A background that records the mouse events that reach it, as a window that moves by its
// background would act on them.
class RecordingBackground final : public QWidget
{
public:
    // Event types in order of arrival. Mouse tracking is off by default in Qt, so moves show up
    // here only while a button is held, and mere hovering adds nothing.
    std::vector<QEvent::Type> received;

protected:
    void mousePressEvent(QMouseEvent *event) override { record(event); }
    void mouseMoveEvent(QMouseEvent *event) override { record(event); }
    void mouseReleaseEvent(QMouseEvent *event) override { record(event); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { record(event); }

private:
    void record(QEvent *event)
    {
        received.push_back(event->type());
        // Accepts the event as a view acting on it would; the QWidget handlers these overrides
        // replace would ignore it.
        event->accept();
    }
};

struct SwallowCase
{
    const char *name;
    // A factory and not a finished widget: the cases are built before the tests run, and each run
    // needs a fresh button that its background can own.
    std::function<QLMButton *()> make;
    bool enabled;
};

void PrintTo(const SwallowCase &c, std::ostream *os)
{
    *os << c.name;
}

class QLMButtonSwallows : public ::testing::TestWithParam<SwallowCase>
{
};

} // namespace

// Qt hands a press that a disabled widget refuses to its parent; a self-drawn button keeps every
// press, enabled or not, so that a click on a disabled button neither drags a window that moves
// by its background nor reaches the view behind it.
TEST_P(QLMButtonSwallows, pressesEnabledOrNot)
{
    const SwallowCase &c = GetParam();
    RecordingBackground background;
    background.resize(300, 200);
    QLMButton *button = c.make();
    // The background lives on the stack and deletes its children, so the button has to come from
    // new.
    button->setParent(&background);
    button->setGeometry(20, 20, 40, 30);
    button->setEnabled(c.enabled);
    background.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&background));
    QWindow *handle = background.windowHandle();
    NotificationRecorder clicks(QLMButton::clickedNotificationName());

    QTest::mouseMove(handle, ButtonWindow::kInside);
    // Covers a left press with a drag out and back, a double click and a right click. Qt sends the
    // moves of a drag to the widget that took the press, so a press that slipped through would
    // bring its moves and release to the background as well.
    QTest::mousePress(handle, Qt::LeftButton, {}, ButtonWindow::kInside);
    QTest::mouseMove(handle, ButtonWindow::kOutside);
    QTest::mouseMove(handle, ButtonWindow::kInside);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, ButtonWindow::kInside);
    QTest::mouseDClick(handle, Qt::LeftButton, {}, ButtonWindow::kInside);
    QTest::mouseClick(handle, Qt::RightButton, {}, ButtonWindow::kInside);
    EXPECT_EQ(background.received, std::vector<QEvent::Type>{}) << "reached the background";

    // The background itself still gets its own presses.
    QTest::mouseClick(handle, Qt::LeftButton, {}, ButtonWindow::kAway);
    // Also proves that the recorder works: without this, the empty list above could come from a
    // background that receives no events at all.
    EXPECT_EQ(background.received,
              (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    // The enabled case really clicks, and how often is not checked here.
    if (!c.enabled) {
        EXPECT_TRUE(clicks.notifications.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QLMButtonSwallows,
    ::testing::Values(
        SwallowCase{"disabledQuestion", [] { return new QuestionButton; }, false},
        SwallowCase{"disabledClose", [] { return new WelcomeToTamselWindowViewCloseButton; },
                    false},
        SwallowCase{"disabledTools", [] { return new LibraryBottomBarToolsButton; }, false},
        SwallowCase{"disabledPlus", [] { return new LibraryBottomBarPlusButton; }, false},
        SwallowCase{"enabledQuestion", [] { return new QuestionButton; }, true}),
    [](const ::testing::TestParamInfo<SwallowCase> &info) { return std::string(info.param.name); });

// Disabling must drop the pressed flag at once, without waiting for the release. The release that
// follows is inside the button, yet it has no press left to complete.
TEST(QLMButton, disablingDuringAPressEndsItWithoutAClick)
{
    auto *button = new QuestionButton;
    ButtonWindow window(button);
    NotificationRecorder clicks(QLMButton::clickedNotificationName());

    window.moveTo(ButtonWindow::kInside);
    window.press(ButtonWindow::kInside);
    button->setEnabled(false);
    EXPECT_FALSE(button->mousePressed());
    window.releaseAt(ButtonWindow::kInside);
    EXPECT_TRUE(clicks.notifications.empty());
}

namespace {

struct NameCase
{
    const char *name;
    std::function<QLMButton *()> make;
    QString expectedName; // empty: the button never posts
};

void PrintTo(const NameCase &c, std::ostream *os)
{
    *os << c.name;
}

class QLMButtonNames : public ::testing::TestWithParam<NameCase>
{
};

} // namespace

TEST_P(QLMButtonNames, eachClassPostsUnderItsOwnName)
{
    const NameCase &c = GetParam();
    QLMButton *button = c.make();
    ButtonWindow window(button);
    // One click is watched under three names at once, so posting under a second name fails as well
    // as posting under the wrong one. The tools button, for example, must give the counts 0, 1 and
    // 0.
    NotificationRecorder defaultClicks(QLMButton::clickedNotificationName());
    NotificationRecorder toolsClicks(LibraryBottomBarToolsButton::clickedNotificationName());
    NotificationRecorder arrowClicks(LibraryBottomBarArrowButton::clickedNotificationName());

    window.click();

    // With no expected name, only the three counts are checked.
    if (!c.expectedName.isEmpty()) {
        EXPECT_EQ(button->clickedNotificationNameOfClass(), c.expectedName);
    }
    const auto count = [](const NotificationRecorder &r) { return r.notifications.size(); };
    EXPECT_EQ(count(defaultClicks),
              c.expectedName == QLMButton::clickedNotificationName() ? 1u : 0u);
    EXPECT_EQ(count(toolsClicks),
              c.expectedName == LibraryBottomBarToolsButton::clickedNotificationName() ? 1u : 0u);
    EXPECT_EQ(count(arrowClicks),
              c.expectedName == LibraryBottomBarArrowButton::clickedNotificationName() ? 1u : 0u);
}

// The names are spelled out and not taken from the classes, so a changed string fails here even
// when the class still agrees with itself.
INSTANTIATE_TEST_SUITE_P(
    Classes, QLMButtonNames,
    ::testing::Values(
        NameCase{"close", [] { return new WelcomeToTamselWindowViewCloseButton; },
                 QStringLiteral("com.quillmarsh.QLMButton.clickedNotification")},
        NameCase{"question", [] { return new QuestionButton; },
                 QStringLiteral("com.quillmarsh.QLMButton.clickedNotification")},
        NameCase{"tools", [] { return new LibraryBottomBarToolsButton; },
                 QStringLiteral(
                     "com.quillmarsh.Tamsel.LibraryBottomBarToolsButton.clickedNotification")},
        NameCase{"arrow", [] { return new LibraryBottomBarArrowButton; },
                 QStringLiteral(
                     "com.quillmarsh.Tamsel.LibraryBottomBarArrowButton.clickedNotification")},
        // Without a menu the plus button ignores the mouse; with one it opens it (see the image
        // button tests). Either way it never posts.
        NameCase{"plus", [] { return new LibraryBottomBarPlusButton; }, QString()}),
    [](const ::testing::TestParamInfo<NameCase> &info) { return std::string(info.param.name); });

// The observer names no sender and hears the clicks of both windows; clickedButtonInside has to
// pick out those of the first. Clicking second, first, second must therefore leave exactly one
// entry.
TEST(QLMButton, observersActOnlyOnButtonsOfTheirOwnWindow)
{
    auto *first = new QuestionButton;
    auto *second = new WelcomeToTamselWindowViewCloseButton;
    ButtonWindow firstWindow(first);
    ButtonWindow secondWindow(second);

    std::vector<QLMButton *> seenByFirst;
    // Declared after the list and windows that its callback refers to, so it is destroyed before
    // them.
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            QLMButton::clickedNotificationName(), nullptr, platform::NotificationQueue::Main,
            [&](const platform::Notification &notification) {
                if (QLMButton *button
                    = QLMButton::clickedButtonInside(notification, firstWindow.window())) {
                    seenByFirst.push_back(button);
                }
            });

    secondWindow.click();
    firstWindow.click();
    secondWindow.click();

    ASSERT_EQ(seenByFirst.size(), 1u);
    EXPECT_EQ(seenByFirst.front(), first);
}

// Observers may close the window, or even delete the button, from inside the notification.
TEST(QLMButton, survivesBeingDestroyedFromInsideItsOwnNotification)
{
    auto *button = new QuestionButton;
    ButtonWindow window(button);
    // Shows that the observer ran and the button is really gone; otherwise a click that was never
    // posted would pass as survival.
    const QPointer<QLMButton> guard(button);
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            QLMButton::clickedNotificationName(), nullptr, platform::NotificationQueue::Main,
            [](const platform::Notification &notification) { delete notification.sender.data(); });

    // The button is deleted while its release is still being handled, so whatever runs after the
    // post must not touch it. The window has no second deletion to do, since a destroyed child
    // removes itself from its parent.
    window.click();
    EXPECT_TRUE(guard.isNull());
}

TEST(QLMButton, aWindowClosedFromTheNotificationGoesAfterTheClick)
{
    auto *button = new WelcomeToTamselWindowViewCloseButton;
    ButtonWindow window(button);
    // Ownership leaves the fixture here because closing will delete the window; otherwise the
    // fixture would delete it a second time.
    QWidget *widget = window.release();
    widget->setAttribute(Qt::WA_DeleteOnClose);
    const QPointer<QWidget> guard(widget);
    bool aliveAfterClose = false;
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            QLMButton::clickedNotificationName(), nullptr, platform::NotificationQueue::Main,
            [&](const platform::Notification &) {
                widget->close();
                // Read right after close() returns, while the button's handler is still on the
                // stack. With WA_DeleteOnClose, Qt only schedules the deletion, so the window must
                // still exist.
                aliveAfterClose = !guard.isNull();
            });

    // Taken from the widget itself, because the fixture's helpers no longer have a window.
    QWindow *handle = widget->windowHandle();
    QTest::mouseMove(handle, ButtonWindow::kInside);
    QTest::mousePress(handle, Qt::LeftButton, {}, ButtonWindow::kInside);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, ButtonWindow::kInside);
    EXPECT_TRUE(aliveAfterClose) << "deleted while its button's event handler ran";
    // No event loop is running that would carry out the scheduled deletion, so it is requested
    // explicitly. Only then may the guard be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}
