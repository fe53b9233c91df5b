/*
 * Drives the Edit menu's Undo and Redo from the menu bar down to one library's undo manager. The
 * test finds the two menu items, opens a library window, registers an undoable change by hand,
 * then alternates between validating and sending the actions. Validating also rewrites the title
 * of the item passed to it, so each text is read right after its own validation, and each check
 * relies on the undo and redo steps left by the one before.
 */
#include "app/TVKMainInterface.h"
#include "library/LibraryTestSupport.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/MainMenu.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>

using namespace Qt::StringLiterals;
using namespace librarytest;
using platform::widgets::ActionRouter;

namespace {

// The Edit menu follows the File menu with Undo and Redo on the standard keys; in a library
// window they act on that library's undo manager, enabled and titled after its steps.
TEST(TVKLibraryWindowUndoTest, EditMenuUndoesAndRedoesTheLibrarysChanges)
{
    SheetPresenter presenter;
    const std::unique_ptr<platform::ApplicationDelegate> application = TVKMainInterface::load();
    const QList<QMenu *> menus = platform::widgets::MainMenu::sharedMenu()->menus();
    // The Edit menu is read from index 2 and used through its pointer; with fewer menus value(2)
    // would give null, so the test has to stop here.
    ASSERT_GE(menus.size(), 3);
    QMenu *edit = menus.value(2);
    EXPECT_EQ(menus.value(1)->title(), u"&File"_s);
    EXPECT_EQ(edit->title(), u"&Edit"_s);
    QAction *undo = edit->findChild<QAction *>(u"undoMenuItem"_s);
    QAction *redo = edit->findChild<QAction *>(u"redoMenuItem"_s);
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(redo->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    EXPECT_EQ(ActionRouter::actionOfItem(undo), u"undo"_s);
    EXPECT_EQ(ActionRouter::actionOfItem(redo), u"redo"_s);

    const QString folder = makeLibrary(u"Undo.tqlib"_s, namedInfo(u"Undo"_s));
    const std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);
    QWidget *window = controller->window();
    platform::UndoManager *manager = controller->innerLibraryViewController()->undoManager();
    ASSERT_NE(manager, nullptr);

    EXPECT_FALSE(ActionRouter::validateAction(u"undo"_s, window, undo));
    EXPECT_EQ(undo->text(), u"Undo"_s);

    int value = 0;
    // Each change registers its own reverse. set(1) keeps 0 as old and registers set(0); undoing
    // runs set(0), which in turn registers set(1) as the redo step. The steps hold set by
    // reference, so they must not run after this scope ends.
    std::function<void(int)> set = [&](int newValue) {
        const int old = value;
        value = newValue;
        manager->registerUndoWithTarget(&value, [&set, old] { set(old); });
        manager->setActionName(u"\u201CName\u201D Change"_s);
    };
    set(1);
    EXPECT_TRUE(ActionRouter::validateAction(u"undo"_s, window, undo));
    EXPECT_EQ(undo->text(), u"Undo \u201CName\u201D Change"_s);
    EXPECT_FALSE(ActionRouter::validateAction(u"redo"_s, window, redo));

    EXPECT_TRUE(ActionRouter::sendAction(u"undo"_s, window));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(ActionRouter::validateAction(u"redo"_s, window, redo));
    EXPECT_EQ(redo->text(), u"Redo \u201CName\u201D Change"_s);
    EXPECT_TRUE(ActionRouter::sendAction(u"redo"_s, window));
    EXPECT_EQ(value, 1);

    // A window of no library has nothing to undo.
    QMainWindow other;
    // No item is passed, so only the returned answer is checked and no title is written.
    EXPECT_FALSE(ActionRouter::validateAction(u"undo"_s, &other, nullptr));
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

} // namespace
