/*
 * Opens a real library window, drives it with key events, clicks, a move and menu actions, and
 * checks what it posts, shows or stores. Results are read from a Recorder, from the controller, or
 * from a hook that stands in for the desktop. Effects of an event sent straight to a widget are
 * counted at once; those that go through activation, popups or sheets are waited for. The
 * modifier, reveal and file manager hooks are static state, so scope guards clear them when a test
 * ends.
 */
#include "library/LibraryTestSupport.h"
#include "library/inner/InnerLibraryTestSupport.h"

#include "controls/LibraryBottomBarPlusButton.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/toolbar/TVKLibraryToolbarNotificationObserver.h"
#include "library/window/TVKLibraryWindow.h"
#include "library/window/TVKLibraryWindowDelegate.h"
#include "platform/widgets/Modifiers.h"
#include "platform/widgets/WindowEvents.h"
#include "platform/widgets/Workspace.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTableView>
#include <QToolBar>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// gtest builds a new fixture for each test. The library that a test opens is a local of its body,
// so it is destroyed before these members.
class LibraryWindowEventsTest : public ::testing::Test
{
protected:
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
};

// Collects the notifications of one name posted for one window. The callback holds `this`, so a
// Recorder has to stay where it was built.
struct Recorder
{
    Recorder(const QString &name, const QWidget *window)
        : token(platform::NotificationCenter::defaultCenter()->addObserver(
            name, static_cast<const QObject *>(window), platform::NotificationQueue::Main,
            [this](const platform::Notification &n) { posted.append(n.userInfo); }))
    {
    }
    // One entry for each notification, in order of arrival, so the size is the number of posts.
    QList<QVariantMap> posted;
    // Declared after `posted`: the list exists before the observer is added and is destroyed after
    // the token.
    platform::NotificationToken token;
};

// The post follows any modifier change, not just one of Alt, and tells whether Alt is down
// afterwards. Alt pressed gives one down post, Shift added while Alt is held gives a second, and
// Alt released with Shift still held gives the first up post.
TEST_F(LibraryWindowEventsTest, EveryModifierChangeAndBecomingMainPostTheAltState)
{
    // Declared before the library, so it runs after the window is gone, and also when an ASSERT
    // leaves the test early.
    const auto reset
        = qScopeGuard([] { platform::widgets::Modifiers::setForTesting(std::nullopt); });
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Alt"_s);
    QMainWindow *window = opened.controller->window();
    Recorder down(kTVKLibraryWindowAltKeyDownNotification, window);
    Recorder up(kTVKLibraryWindowAltKeyUpNotification, window);
    // The keys go to a child that holds the focus, so the window has to notice them although it is
    // not their receiver.
    QLineEdit *field = opened.controller->libraryToolbarHelper()->searchField();
    field->setFocus();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));

    // Each change of the modifiers, as the window system reports it: one key event.
    const auto change = [field](QEvent::Type type, int key, Qt::KeyboardModifiers now) {
        // `now` is the state after the change. It is set before the event goes out, so the
        // override and the event agree while the event is handled.
        platform::widgets::Modifiers::setForTesting(now);
        QKeyEvent event(type, key, now);
        // sendEvent delivers before it returns, which is why the counts below need no wait.
        QApplication::sendEvent(field, &event);
    };
    change(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    EXPECT_EQ(down.posted.size(), 1);
    change(QEvent::KeyPress, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(down.posted.size(), 2);
    change(QEvent::KeyRelease, Qt::Key_Alt, Qt::ShiftModifier);
    EXPECT_EQ(up.posted.size(), 1);
    // A letter changes no modifier.
    change(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier);
    // Two down posts and one up post make 3; the sum shows a stray post in either direction.
    EXPECT_EQ(down.posted.size() + up.posted.size(), 3);

    // The override still says Shift without Alt, so becoming main again adds an up post, from 1 to
    // 2. Activation goes through the window system and has to be waited for.
    QWidget other;
    librarytest::activateOther(&other);
    window->activateWindow();
    EXPECT_TRUE(testsupport::waitUntil([&] { return up.posted.size() == 2; }));
}

TEST_F(LibraryWindowEventsTest, ARightOrControlClickOnTheToolbarStripAsksForTheToolbarMenu)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Strip"_s);
    QMainWindow *window = opened.controller->window();
    Recorder requests(kTVKLibraryWindowRequestingToolbarMenuNotification, window);
    QToolBar *toolbar = opened.controller->libraryToolbarHelper()->toolbar();
    // With fewer than two actions, value(1) gives a null action and widgetForAction gives null,
    // which the assert stops.
    QWidget *space = toolbar->widgetForAction(toolbar->actions().value(1));
    ASSERT_NE(space, nullptr);

    QTest::mouseClick(space, Qt::RightButton);
    // Qt reports the Control key as Qt::MetaModifier on macOS; the control click is sent in that
    // form.
    QTest::mouseClick(space, Qt::LeftButton, Qt::MetaModifier);
    // An ASSERT, since the next line indexes the list.
    ASSERT_EQ(requests.posted.size(), 2);
    EXPECT_TRUE(requests.posted[0].value(u"event"_s).canConvert<QPoint>());
    // Plain clicks, clicks in the content and in the filter field are the widgets' own.
    QTest::mouseClick(space, Qt::LeftButton);
    QTest::mouseClick(innerlibrarytest::innerOf(opened.controller.get())->view(), Qt::RightButton);
    QTest::mouseClick(opened.controller->libraryToolbarHelper()->searchField(), Qt::RightButton);
    EXPECT_EQ(requests.posted.size(), 2);
    // The request pops up the toolbar menu, whose items show the toolbar's state.
    QMenu *menu = opened.controller->toolbarMenu();
    ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
    const QList<QAction *> items = menu->actions();
    // Finds an item by its object name, whatever its title; a name that is not in the menu gives
    // false.
    const auto checked = [&](const QString &name) {
        for (QAction *item : items) {
            if (item->objectName() == name) {
                return item->isChecked();
            }
        }
        return false;
    };
    EXPECT_TRUE(checked(u"iconAndTextMenuItem"_s));
    EXPECT_FALSE(checked(u"hideToolbarMenuItem"_s));
    // An open popup takes the mouse and keyboard input, so it is closed before the library goes.
    menu->hide();
}

// A move in the last moments before the library closes (a close or a quit) is saved: the close
// does not wait for the move to settle.
TEST_F(LibraryWindowEventsTest, AMoveRightBeforeTheCloseIsSaved)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Late Move"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    ASSERT_TRUE(controller->isReady());
    QMainWindow *window = controller->window();
    // Nothing of the opening left waiting; the move waits longer than the test lasts.
    platform::widgets::WindowEvents::flushPendingNotifications(window);
    platform::widgets::WindowEvents::setDebounceIntervalForTesting(3600 * 1000);
    window->move(window->pos() + QPoint(40, 30));
    // Lets the move event arrive, so that a notification is pending when the close begins.
    QCoreApplication::processEvents();
    // Read before the close, and through storedFrame, so that both sides of the last comparison
    // are in the same coordinates.
    const YUpRect moved = WindowYUpFrame::storedFrame(window);

    // The long interval keeps a timer from saving the move, so a stored frame that matches must
    // come from the close itself.
    controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    ASSERT_TRUE(controller->isClosed());
    std::optional<QRectF> stored;
    ASSERT_TRUE(controller->libraryPreferencesFileFacade()->mainWindowFrame(&stored, nullptr));
    // An empty optional is unequal to a rectangle, so a frame that was never stored fails here
    // too.
    EXPECT_EQ(stored, QRectF(moved.x, moved.y, moved.width, moved.height));
}

// The plus button at the bottom left opens the Library menu's new lists, which reach this
// window's library.
TEST_F(LibraryWindowEventsTest, ThePlusButtonsMenuMakesNewLists)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Plus"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    ASSERT_TRUE(controller->isReady());
    QMenu *menu = controller->bottomLeftPlusButton()->contextualMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (const QAction *item : menu->actions()) {
        titles << item->text();
    }
    // The order counts as well as the titles: the triggers below pick their items by index.
    EXPECT_EQ(titles, (QStringList{u"New List"_s, u"New Smart List…"_s, u"New List Folder"_s}));
    // Fetched once and read again after each trigger, so this has to be the live array and not a
    // snapshot.
    const auto stored = controller->innerLibraryViewController()->storedSidebarItemsArray();
    ASSERT_NE(stored, nullptr);
    const std::size_t before = stored->size();
    menu->actions().at(0)->trigger();
    ASSERT_EQ(stored->size(), before + 1);
    // A new item goes to the end of the array; the cast gives null if it is of another kind.
    EXPECT_NE(dynamic_cast<TVKInnerLibraryRegularListItem *>(stored->back().get()), nullptr);
    menu->actions().at(2)->trigger();
    ASSERT_EQ(stored->size(), before + 2);
    EXPECT_NE(dynamic_cast<TVKInnerLibraryListFolderItem *>(stored->back().get()), nullptr);
}

TEST_F(LibraryWindowEventsTest, RevealShowsTheLibraryFolder)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Reveal"_s);
    QStringList revealed;
    // The handler writes to the local `revealed`. The guard is declared after that list and so
    // clears the handler before the list is destroyed.
    platform::widgets::Workspace::setRevealHandlerForTesting(
        [&](const QString &path) { revealed.append(path); });
    const auto reset
        = qScopeGuard([] { platform::widgets::Workspace::setRevealHandlerForTesting({}); });
    ASSERT_TRUE(platform::widgets::ActionRouter::sendAction(u"libraryRevealInFinder"_s,
                                                            opened.controller->window()));
    EXPECT_EQ(revealed, QStringList{opened.folder});
    // A reveal that worked is silent.
    EXPECT_TRUE(presenter.sheets.empty());
}

// A file manager that answers that it could not show the library folder: a sheet on the library
// window names the folder and why, worded as the list's own reveal.
TEST_F(LibraryWindowEventsTest, ARevealThatShowedNothingIsToldInASheet)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Not revealed"_s);
    platform::widgets::Workspace::setFileManagerBusForTesting(
        [](const QDBusMessage &call, std::function<void(const QDBusMessage &)> answer) {
            // Answers within the call itself, with an error reply whose text has to turn up in the
            // sheet.
            answer(call.createErrorReply(QDBusError::AccessDenied, u"Not now"_s));
        });
    const auto reset
        = qScopeGuard([] { platform::widgets::Workspace::setFileManagerBusForTesting({}); });
    QMainWindow *window = opened.controller->window();
    ASSERT_TRUE(platform::widgets::ActionRouter::sendAction(u"libraryRevealInFinder"_s, window));
    // The message names the folder alone; the full path comes in the informative text, followed by
    // the reason from the reply.
    QMessageBox *report = librarytest::waitForAlertSheet(
        window,
        u"The file \u201C%1\u201D could not be shown in the file manager"_s.arg(
            QFileInfo(opened.folder).fileName()));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->informativeText(),
              opened.folder + u": The file manager could not show it: Not now"_s);
    librarytest::clickButton(report, u"OK"_s);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !librarytest::shownAlertSheet(window); }));
}

} // namespace
