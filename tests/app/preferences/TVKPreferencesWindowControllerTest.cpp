#include "app/preferences/TVKPreferencesWindowController.h"
#include "app/TVKAppDelegate.h"
#include "app/TVKMainInterface.h"
#include "app/folderaccess/TVKFolderAccessPreferencesViewController.h"
#include "app/preferences/TVKPreferencesPaneProtocol.h"
#include "app/preferences/TVKPreferencesToolbarDelegate.h"
#include "platform/widgets/MainMenu.h"
#include "storage/widgets/WindowYUpFrame.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QFrame>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using Controller = TVKPreferencesWindowController;

namespace {

// A pane of a given size, with a line edit that wants the focus.
class SizedPane final
    : public QObject
    , public TVKPreferencesPaneProtocol
{
public:
    // Without a view both pointers stay null and the size is unused, which gives the pane that a
    // switch has to refuse.
    SizedPane(int width, int height, bool withView = true)
    {
        if (withView) {
            m_view = new QWidget;
            m_view->resize(width, height);
            m_focus = new QLineEdit(m_view);
        }
    }
    // The view may already have been destroyed by a parent widget. The QPointer is null then, and
    // deleting null does nothing, so the view is not deleted twice.
    ~SizedPane() override { delete m_view; }
    QWidget *view() const override { return m_view; }
    QWidget *firstFocusView() const override { return m_focus; }

private:
    QPointer<QWidget> m_view;
    // Owned by the view as its child, so it goes with the view and needs no delete here.
    QLineEdit *m_focus = nullptr;
};

// Makes a switch to the essential name build a SizedPane. "Short" is registered under
// "TVKShortPreferencesViewController", the class name the naming rule gives it. The lambda copies
// its arguments because it runs later, when the switch asks for the pane.
void registerSizedPane(const QString &essential, int width, int height, bool withView = true)
{
    Controller::setPaneFactoryForTesting(
        u"TVK"_s + essential + u"PreferencesViewController"_s,
        [=](Controller *) -> QObject * { return new SizedPane(width, height, withView); });
}

// Falls back to an empty rectangle when no frame is found, so a caller must check that the height
// is above zero before comparing with it.
YUpRect visibleFrame(const QWidget *window)
{
    return WindowYUpFrame::screenVisibleFrame(window).value_or(YUpRect{});
}

} // namespace

TEST(TVKPreferencesWindowController, OpensOnTheFolderAccessPaneSelectedAndCentred)
{
    Controller controller;
    QToolBar *toolbar = controller.toolbar();
    ASSERT_EQ(toolbar->actions().size(), 1);
    QAction *item = toolbar->actions().first();
    EXPECT_EQ(item->objectName(), u"PreferencesFolderAccessToolbarItem"_s);
    EXPECT_EQ(item->text(), u"Folder Access"_s);
    EXPECT_FALSE(item->icon().isNull());
    EXPECT_TRUE(item->isCheckable());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    // A toolbar identifier of its own for every window.
    Controller other;
    EXPECT_NE(toolbar->objectName(), other.toolbar()->objectName());
    EXPECT_EQ(toolbar->objectName().size(), 36);

    // The constructor alone has chosen the pane: nothing has been shown or clicked yet.
    EXPECT_EQ(controller.currentViewControllerClassName(),
              u"TVKFolderAccessPreferencesViewController"_s);
    auto *pane = qobject_cast<TVKFolderAccessPreferencesViewController *>(
        controller.currentViewController());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->view()->parentWidget(), controller.box());
    EXPECT_EQ(controller.window()->centralWidget(), controller.box());

    controller.showWindow();
    // Position and size are compared only once the window is exposed, since they may still change
    // while it is being shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    EXPECT_EQ(WindowYUpFrame::contentViewHeight(controller.window()), pane->view()->height());
    EXPECT_EQ(pane->view()->width(), TVKFolderAccessPreferencesViewController::kViewWidth);
    const QPoint centre = controller.window()->frameGeometry().center();
    const QPoint screenCentre = controller.window()->screen()->availableGeometry().center();
    // The horizontal and vertical offsets are added: 6 and 4 still pass, 6 and 5 do not.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 10);
}

TEST(TVKPreferencesWindowController, ClickingTheSelectedItemKeepsThePane)
{
    Controller controller;
    // A QPointer rather than a plain pointer: if the pane were deleted and rebuilt at the same
    // address, a plain pointer would still compare equal, while this one turns null.
    const QPointer<QObject> pane = controller.currentViewController();
    controller.toolbar()->actions().first()->trigger();
    EXPECT_EQ(controller.currentViewController(), pane.data());

    testsupport::LogCapture log;
    QObject notAnItem;
    controller.toolbarItemClicked(&notAnItem);
    controller.toolbarItemClicked(nullptr);
    EXPECT_EQ(controller.currentViewController(), pane.data());
    EXPECT_TRUE(log.contains(u"Warning: Not a toolbar item. Should never happen."_s));
}

// A switch keeps the window's top edge and gives the content exactly the pane's size; a pane
// taller than the visible area gives a window cut to the visible height, moved up to the
// visible bottom. The old pane is released, and the new one's first focus view has the focus.
TEST(TVKPreferencesWindowController, SwitchingKeepsTheTopEdgeAndFitsTheScreen)
{
    registerSizedPane(u"Short"_s, 420, 150);
    registerSizedPane(u"Tall"_s, 460, 5000);
    Controller controller;
    controller.showWindow();
    // Active, not just exposed, because a widget has the focus only while its window is the active
    // one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller.window()));
    const QPointer<QObject> folderAccess = controller.currentViewController();

    // With y growing upwards, maxY is the top edge. Keeping it means y has to move when the height
    // changes: under a top of 900, a frame 250 high starts at 650.
    const double top = WindowYUpFrame::frame(controller.window()).maxY();
    controller.switchToViewUsingEssential(u"Short"_s, true);
    // Delivers deletions posted with deleteLater, which would otherwise wait for the event loop
    // and leave the old pane alive at the next check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(folderAccess.isNull());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return WindowYUpFrame::contentViewHeight(controller.window()) == 150; }));
    const YUpRect shortFrame = WindowYUpFrame::frame(controller.window());
    EXPECT_EQ(shortFrame.maxY(), top);
    EXPECT_EQ(shortFrame.width, 420);
    // SizedPane declares no Q_OBJECT, so qobject_cast cannot name it; dynamic_cast works on the
    // virtual base.
    auto *pane = dynamic_cast<SizedPane *>(controller.currentViewController());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return pane->firstFocusView()->hasFocus(); }));

    controller.switchToViewUsingEssential(u"Tall"_s, false);
    const YUpRect visible = visibleFrame(controller.window());
    // Rules out the empty fallback of visibleFrame, against which the comparisons below would mean
    // nothing.
    ASSERT_GT(visible.height, 0);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return WindowYUpFrame::frame(controller.window()).height == visible.height; }));
    const YUpRect tallFrame = WindowYUpFrame::frame(controller.window());
    // With the height equal to the visible height, a matching y makes the window span the visible
    // area from bottom to top. The old top edge no longer decides the position.
    EXPECT_EQ(tallFrame.y, visible.y);
    EXPECT_EQ(tallFrame.width, 460);
    EXPECT_GE(tallFrame.x, visible.x);
}

TEST(TVKPreferencesWindowController, TheNamingRuleGivesTheEssentialName)
{
    EXPECT_EQ(Controller::parseEssentialFromToolbarItemIdentifier(
                  u"PreferencesFolderAccessToolbarItem"_s),
              u"FolderAccess"_s);
    EXPECT_EQ(Controller::parseEssentialFromViewControllerClassName(
                  u"TVKFolderAccessPreferencesViewController"_s),
              u"FolderAccess"_s);
    // One letter is the shortest name allowed: 11 + 1 + 11 characters here. These two calls pass
    // by returning, as a broken rule would end the program.
    Controller::assertValidToolbarItemIdentifier(u"PreferencesXToolbarItem"_s);
    Controller::assertValidViewControllerClassName(u"TVKXPreferencesViewController"_s);
}

// Each call runs in a child process, so the factories and controllers it creates never reach the
// next case. The DeathTest ending makes GoogleTest run this suite ahead of the others.
TEST(TVKPreferencesWindowControllerDeathTest, BreakingTheNamingRuleEndsTheProgram)
{
    struct Case
    {
        const char *name;
        std::function<void()> call;
        // A regular expression looked for in the error output of the dying process.
        const char *message;
    };
    // The malformed names each break one rule. "PreferencesFolderAccessItem", for example, is long
    // enough and has the right prefix, so only its suffix can be refused.
    const Case cases[] = {
        {"empty essential name",
         [] { Controller::assertValidToolbarItemIdentifier(u"PreferencesToolbarItem"_s); },
         "invalid length"},
        {"identifier prefix",
         [] { Controller::assertValidToolbarItemIdentifier(u"PrefsFolderAccessToolbarItem"_s); },
         "invalid prefix"},
        {"identifier suffix",
         [] { Controller::assertValidToolbarItemIdentifier(u"PreferencesFolderAccessItem"_s); },
         "invalid suffix"},
        {"class name length",
         [] { Controller::assertValidViewControllerClassName(u"TVKPreferencesViewController"_s); },
         "invalid length"},
        {"class name prefix",
         [] {
             // "QLM" is as long as "TVK", so the length is right and only the prefix differs.
             Controller::assertValidViewControllerClassName(
                 u"QLMFolderAccessPreferencesViewController"_s);
         },
         "invalid prefix"},
        {"no suffix to parse",
         [] { Controller::parseEssentialFromToolbarItemIdentifier(u"PreferencesFolderAccess"_s); },
         "loc expected"},
        {"suffix right after the prefix",
         [] {
             // The suffix first occurs at index 11, directly after the prefix, which leaves an
             // empty name. Searching from the end would have given "ToolbarItemAgain" instead.
             Controller::parseEssentialFromToolbarItemIdentifier(
                 u"PreferencesToolbarItemAgainToolbarItem"_s);
         },
         "fail"},
        {"no pane class",
         [] {
             Controller controller;
             controller.switchToViewUsingEssential(u"Missing"_s, false);
         },
         "class expected"},
        {"not a pane",
         [] {
             // The factory does return an object, but one that does not implement the pane
             // protocol, so the failure differs from that of a missing class.
             Controller::setPaneFactoryForTesting(
                 u"TVKPlainPreferencesViewController"_s,
                 [](Controller *) -> QObject * { return new QObject; });
             Controller controller;
             controller.switchToViewUsingEssential(u"Plain"_s, false);
         },
         "invalid class"},
        {"pane without a view",
         [] {
             registerSizedPane(u"Viewless"_s, 0, 0, false);
             Controller controller;
             controller.switchToViewUsingEssential(u"Viewless"_s, false);
         },
         "view expected"},
        {"foreign toolbar",
         [] {
             Controller controller;
             QToolBar foreign;
             controller.toolbarAllowedItemIdentifiers(&foreign);
         },
         "invalid toolbar"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DEATH(c.call(), c.message);
    }
}

TEST(TVKPreferencesToolbarDelegate, EveryItemOfTheToolbarIsSelectable)
{
    QToolBar toolbar;
    toolbar.addAction(u"General"_s)->setObjectName(u"PreferencesGeneralToolbarItem"_s);
    // A separator is an action too, but has no identifier: three actions must give two
    // identifiers, in toolbar order.
    toolbar.addSeparator();
    toolbar.addAction(u"Folder Access"_s)->setObjectName(u"PreferencesFolderAccessToolbarItem"_s);
    EXPECT_EQ(
        TVKPreferencesToolbarDelegate::toolbarSelectableItemIdentifiers(&toolbar),
        (QStringList{u"PreferencesGeneralToolbarItem"_s, u"PreferencesFolderAccessToolbarItem"_s}));
    Controller controller;
    EXPECT_EQ(
        controller.toolbarSelectableItemIdentifiers(controller.toolbar()),
        TVKPreferencesToolbarDelegate::toolbarSelectableItemIdentifiers(controller.toolbar()));
}

// "Preferences…" opens the window; while it is visible the same window comes to the front,
// once closed a new one is built.
TEST(TVKPreferencesWindowController, ThePreferencesItemOpensOneWindowAtATime)
{
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    // Borrowed from the owner and valid only until the reset at the end. The cast is unchecked and
    // relies on load() returning this delegate type.
    auto *delegate = static_cast<TVKAppDelegate *>(owner.get());
    QAction *item = nullptr;
    for (QMenu *menu : platform::widgets::MainMenu::sharedMenu()->menus()) {
        if (!item) {
            item = menu->findChild<QAction *>(u"preferencesMenuItem"_s);
        }
    }
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));

    item->trigger();
    // Watches the first controller without owning it, so its destruction can be seen after the
    // window is reopened.
    const QPointer<Controller> first = delegate->preferencesWindowController();
    ASSERT_FALSE(first.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first->window()));
    item->trigger();
    EXPECT_EQ(delegate->preferencesWindowController(), first.data());

    first->window()->close();
    item->trigger();
    // No posted deletions are delivered before this check, so the closed window's controller must
    // be gone by the time the trigger returns.
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(delegate->preferencesWindowController(), nullptr);
    EXPECT_TRUE(delegate->preferencesWindowController()->window()->isVisible());
    // The delegate goes first, then the deletions posted up to that point are delivered, so that
    // no objects are left over for the next test.
    owner.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
