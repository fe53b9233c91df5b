/*
 * Runs the sidebar controller together with its outline view, data source and delegate, from the
 * stored items to rows, selection, notifications, title editing and menus. Fixture tests fill
 * stored, the array the LISTS group shows directly, call showStored() and then act through the
 * controller, the outline or simulated input. They read the outcome from shown(), the selected
 * item and the announced and deletions lists. Tests that send mouse clicks first show the window
 * and wait for its exposure, since they aim at row rectangles.
 */
#include "SidebarFixture.h"

#include "platform/PropertyList.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/Sheet.h"
#include "support/TestSupport.h"
#include "views/sidebar/TVKSidebarDelegate.h"
#include "views/sidebar/TVKSidebarGroupItem.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"
#include "views/sidebar/TVKSidebarRegularItemCellViewTextField.h"
#include "views/sidebar/TVKSidebarSelectionNotificationObserver.h"
#include "views/sidebar/TVKSidebarTextNotificationObserver.h"

#include <QDialog>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

using Children = TVKGeneralSidebarItemProtocol::Children;

TEST_F(SidebarFixture, ListsGroupComesWithTheFirstStoredItemAndShowsTheSharedArray)
{
    showStored();
    // shown() indents by two spaces per level, so "  Library" is a child of LIBRARY. Without
    // stored items there is no LISTS group.
    EXPECT_EQ(shown(), (QStringList{u"LIBRARY"_s, u"  Library"_s}));
    EXPECT_EQ(sidebar->listsGroupItem(), nullptr);

    const auto first = list(u"First"_s);
    stored->push_back(first);
    showStored();
    EXPECT_EQ(shown(), (QStringList{u"LIBRARY"_s, u"  Library"_s, u"LISTS"_s, u"  First"_s}));
    // Not a copy: what the stored items helper inserts shows at the next reload.
    EXPECT_EQ(sidebar->listsGroupItem()->children(), stored);
    stored->push_back(list(u"Second"_s));
    // A reload is enough here because the LISTS group exists already; the array itself tells the
    // view nothing when it grows.
    sidebar->reloadSidebar();
    EXPECT_EQ(shown().last(), u"  Second"_s);

    stored->clear();
    showStored();
    EXPECT_EQ(sidebar->listsGroupItem(), nullptr);
    EXPECT_EQ(shown(), (QStringList{u"LIBRARY"_s, u"  Library"_s}));
}

TEST_F(SidebarFixture, ReloadKeepsExpansionAndSelectionWithoutAnnouncing)
{
    const auto inner = list(u"Inner"_s);
    const auto sub = folder(u"Sub"_s, {inner});
    const auto outer = folder(u"Outer"_s, {sub});
    stored->assign({outer, list(u"After"_s)});
    showStored();
    // From the outside in: an item has no row to expand or select until each folder above it is
    // open.
    sidebar->expandItem(outer);
    sidebar->expandItem(sub);
    sidebar->selectItem(inner);
    // Exactly one announcement, from selectItem(); the counts after the reloads must not go beyond
    // it.
    ASSERT_EQ(announced.size(), 1);
    const QStringList before = shown();
    EXPECT_EQ(before,
              (QStringList{u"LIBRARY"_s, u"  Library"_s, u"LISTS"_s, u"  Outer"_s, u"    Sub"_s,
                           u"      Inner"_s, u"  After"_s}));

    sidebar->reloadSidebar();
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(sidebar->selectedItem(), inner);
    EXPECT_EQ(announced.size(), 1);

    // A row that went away takes the selection with it, quietly.
    sub->children()->clear();
    sidebar->reloadSidebar();
    EXPECT_EQ(sidebar->selectedItem(), nullptr);
    EXPECT_EQ(announced.size(), 1);
}

TEST_F(SidebarFixture, SelectionOperations)
{
    const auto inside = list(u"Inside"_s);
    const auto box = folder(u"Box"_s, {inside});
    stored->assign({box});
    showStored();

    sidebar->selectLibraryItem();
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced.last(), sidebar->libraryItem());
    EXPECT_EQ(outline()->selectedRow(), 1);

    sidebar->selectItem(inside);
    EXPECT_EQ(announced.size(), 1) << "no row inside a collapsed folder";
    sidebar->selectItem(sidebar->listsGroupItem());
    // Both calls before this leave the selection where it was instead of clearing it.
    EXPECT_EQ(sidebar->selectedItem(), sidebar->libraryItem()) << "group rows are not selected";

    sidebar->selectItemWithoutPostingNotification(box);
    EXPECT_EQ(sidebar->selectedItem(), box);
    EXPECT_EQ(announced.size(), 1);

    // Renaming selects, announced only when the row was not selected already.
    sidebar->selectItemAndMakeFirstResponderEditableTextFieldIfExist(box);
    EXPECT_EQ(announced.size(), 1);
    // The Library title cannot be edited, yet the call still selects the row, and as it was not
    // selected before, it counts as a change.
    sidebar->selectItemAndMakeFirstResponderEditableTextFieldIfExist(sidebar->libraryItem());
    EXPECT_EQ(announced.size(), 2);

    // A click on a row selects it and announces it.
    outline()->selectionModel()->setCurrentIndex(sidebar->dataSource()->indexForItem(box.get()),
                                                 QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(announced.size(), 3);
    EXPECT_EQ(announced.last(), box);
    // An empty selection announces nothing; the observer's flag silences changes altogether.
    outline()->selectionModel()->clearSelection();
    // The selection is empty now, so selecting box again is a real change and would be the fourth
    // announcement without the flag.
    sidebar->selectionObserver()->setDoNotSendOutNotificationOnSelectionDidChange(true);
    outline()->selectionModel()->setCurrentIndex(sidebar->dataSource()->indexForItem(box.get()),
                                                 QItemSelectionModel::ClearAndSelect);
    sidebar->selectionObserver()->setDoNotSendOutNotificationOnSelectionDidChange(false);
    EXPECT_EQ(announced.size(), 3);

    // One row, or none: selectLibraryItem does nothing.
    TVKSidebarViewController bare([] { return nullptr; });
    // The view's own collapse() is used because collapseItem() keeps group rows open. With LIBRARY
    // closed and no stored array, its heading is the single row left.
    bare.sidebarOutlineView()->collapse(bare.dataSource()->index(0, 0));
    ASSERT_EQ(bare.sidebarOutlineView()->numberOfRows(), 1);
    bare.selectLibraryItem();
    EXPECT_EQ(bare.selectedItem(), nullptr);
}

TEST_F(SidebarFixture, WhereARowSits)
{
    const auto inside = list(u"Inside"_s);
    const auto box = folder(u"Box"_s, {inside});
    // No stored item has been shown yet, so there is no LISTS group to compare with; the answer is
    // false, not a failure.
    EXPECT_FALSE(sidebar->listsGroupItemIsAncestorOfItem(sidebar->libraryItem()));
    stored->assign({box});
    showStored();
    sidebar->expandItem(box);

    EXPECT_TRUE(sidebar->listsGroupItemIsParentOfItem(box));
    EXPECT_FALSE(sidebar->listsGroupItemIsParentOfItem(inside));
    EXPECT_TRUE(sidebar->listsGroupItemIsAncestorOfItem(inside));
    EXPECT_FALSE(sidebar->listsGroupItemIsAncestorOfItem(sidebar->listsGroupItem()));
    EXPECT_FALSE(sidebar->listsGroupItemIsAncestorOfItem(sidebar->libraryItem()));
    EXPECT_EQ(sidebar->parentOfItem(inside), box);
    EXPECT_EQ(sidebar->parentOfItem(sidebar->libraryGroupItem()), nullptr);
    // Nearest parent first, up to and including the group; the invisible root is not in the list.
    EXPECT_EQ(sidebar->ancestorsOfItem(inside),
              (QList<TVKSidebarItem>{box, sidebar->listsGroupItem()}));
    EXPECT_EQ(sidebar->itemWithRowForObject(
                  static_cast<const TVKGeneralSidebarItemProtocol *>(inside.get())),
              inside);
    const auto stranger = list(u"Stranger"_s);
    EXPECT_EQ(sidebar->itemWithRowForObject(
                  static_cast<const TVKGeneralSidebarItemProtocol *>(stranger.get())),
              nullptr);
    EXPECT_FALSE(sidebar->listsGroupItemIsAncestorOfCurrentlySelectedItem());
    sidebar->selectItem(inside);
    EXPECT_TRUE(sidebar->listsGroupItemIsAncestorOfCurrentlySelectedItem());
    EXPECT_FALSE(sidebar->listsGroupItemIsParentOfCurrentlySelectedItem());
}

TEST_F(SidebarFixture, DeleteKeyAsksForTheSelectedStoredItemsDeletion)
{
    testsupport::RecordingAlertPresenter alerts;
    const auto inside = list(u"Inside"_s);
    const auto box = folder(u"Box"_s, {inside});
    stored->assign({box});
    showStored();
    sidebar->expandItem(box);

    QTest::keyClick(outline(), Qt::Key_Delete);
    EXPECT_EQ(alerts.beeps, 1) << "nothing selected";
    sidebar->selectLibraryItem();
    QTest::keyClick(outline(), Qt::Key_Backspace);
    EXPECT_EQ(alerts.beeps, 2) << "the Library row is not deleted";
    EXPECT_TRUE(deletions.isEmpty());

    sidebar->selectItem(inside);
    // Shift does not count as a modifier here: Shift+Delete asks for the deletion just as Delete
    // and Backspace do.
    QTest::keyClick(outline(), Qt::Key_Delete, Qt::ShiftModifier);
    sidebar->selectItem(box);
    QTest::keyClick(outline(), Qt::Key_Backspace);
    ASSERT_EQ(deletions.size(), 2);
    // The pair is the item and the folder that holds it. An item directly under LISTS has no such
    // folder and comes with a null one.
    EXPECT_EQ(deletions[0], std::pair(TVKSidebarItem(inside), TVKSidebarItem(box)));
    EXPECT_EQ(deletions[1], std::pair(TVKSidebarItem(box), TVKSidebarItem()));

    // With Ctrl, Alt or Meta the keys go to the standard handling.
    for (const Qt::KeyboardModifier modifier :
         {Qt::ControlModifier, Qt::AltModifier, Qt::MetaModifier}) {
        QTest::keyClick(outline(), Qt::Key_Delete, modifier);
    }
    // Neither a request nor a beep: the sidebar's own key handling is passed over.
    EXPECT_EQ(deletions.size(), 2);
    EXPECT_EQ(alerts.beeps, 2);

    // delete: through the action chain posts the same way.
    EXPECT_TRUE(platform::widgets::ActionRouter::sendAction(TVKSidebarOutlineView::kDeleteAction,
                                                            outline()));
    // box is still selected and posts again, because the sidebar only asks for a deletion and
    // leaves the row alone until someone carries it out.
    EXPECT_EQ(deletions.size(), 3);
}

TEST_F(SidebarFixture, DeleteActionIsDisabledOnlyForTheLibraryRowAlone)
{
    const auto only = list(u"Only"_s);
    stored->assign({only});
    showStored();
    const auto enabled = [this] {
        return platform::widgets::ActionRouter::validateAction(TVKSidebarOutlineView::kDeleteAction,
                                                               outline());
    };
    // Without a selection the action stays enabled, though the key then only beeps.
    EXPECT_TRUE(enabled()) << "no selection";
    sidebar->selectLibraryItem();
    EXPECT_FALSE(enabled());
    sidebar->selectItem(only);
    EXPECT_TRUE(enabled());

    TVKSidebarViewController bare([] { return nullptr; });
    bare.sidebarOutlineView()->collapse(bare.dataSource()->index(0, 0));
    EXPECT_TRUE(
        bare.sidebarOutlineView()->validateAction(TVKSidebarOutlineView::kDeleteAction, nullptr))
        << "a single row";
}

TEST_F(SidebarFixture, ExpansionBookkeeping)
{
    // With everything open the rows are LIBRARY 0, Library 1, LISTS 2, Top 3, Sub 4, Deep 5,
    // Selected 6. The second argument of collapseItem() and expandItem() says whether the folders
    // below go along, as with Alt.
    const auto deep = list(u"Deep"_s);
    const auto sub = folder(u"Sub"_s, {deep});
    const auto selected = list(u"Selected"_s);
    const auto top = folder(u"Top"_s, {sub, selected});
    stored->assign({top});
    showStored();
    EXPECT_TRUE(sidebar->listsGroupItem()->isExpanded());
    sidebar->expandItem(top);
    sidebar->expandItem(sub);
    ASSERT_TRUE(top->isExpanded() && sub->isExpanded());

    // A plain collapse keeps the sub-folder's flag, and expanding reopens it.
    outline()->collapseItem(top, false);
    // isExpanded() is the flag kept on the item, isItemExpanded() asks the view; the test checks
    // both, since the flag has to outlive rows that come and go.
    EXPECT_FALSE(top->isExpanded());
    EXPECT_TRUE(sub->isExpanded());
    outline()->expandItem(top, false);
    EXPECT_TRUE(outline()->isItemExpanded(sub.get()));
    EXPECT_EQ(outline()->rowForItem(deep.get()), 5);

    // Alt-collapsing clears the subtree: expanding again shows the sub-folder closed.
    outline()->collapseItem(top, true);
    EXPECT_FALSE(sub->isExpanded());
    outline()->expandItem(top, false);
    EXPECT_FALSE(outline()->isItemExpanded(sub.get()));
    EXPECT_EQ(outline()->rowForItem(deep.get()), -1);
    // Alt-expanding marks every folder below as open.
    outline()->collapseItem(top, false);
    outline()->expandItem(top, true);
    EXPECT_TRUE(sub->isExpanded());
    EXPECT_GE(outline()->rowForItem(deep.get()), 0);

    // Collapsing the folder that holds the selection selects the folder, announced.
    sidebar->selectItem(selected);
    // Drops the announcement of selectItem() above, so that the list below holds only what the
    // collapse announces.
    announced.clear();
    outline()->collapseItem(top, false);
    EXPECT_EQ(sidebar->selectedItem(), top);
    EXPECT_EQ(announced, (QList<TVKSidebarItem>{top}));

    // Group rows never collapse.
    outline()->collapseItem(sidebar->listsGroupItem(), false);
    EXPECT_TRUE(outline()->isItemExpanded(sidebar->listsGroupItem().get()));
}

TEST_F(SidebarFixture, AltClickOnTheTriangleTakesTheChildrenAlong)
{
    const auto sub = folder(u"Sub"_s, {list(u"Deep"_s)});
    const auto top = folder(u"Top"_s, {sub});
    stored->assign({top});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showStored();
    sidebar->expandItem(top);
    sidebar->expandItem(sub);

    const QRect cell = outline()->visualRect(sidebar->dataSource()->indexForItem(top.get()));
    // The triangle is drawn in the indentation to the left of the cell, so half an indentation
    // left of the cell's edge hits its middle.
    const QPoint triangle(cell.left() - outline()->indentation() / 2, cell.center().y());
    QTest::mouseClick(outline()->viewport(), Qt::LeftButton, Qt::AltModifier, triangle);
    EXPECT_FALSE(top->isExpanded());
    EXPECT_FALSE(sub->isExpanded());
    // A plain click opens Top alone. Sub stays closed because the Alt-click has cleared its flag
    // as well.
    QTest::mouseClick(outline()->viewport(), Qt::LeftButton, Qt::NoModifier, triangle);
    EXPECT_TRUE(top->isExpanded());
    EXPECT_FALSE(outline()->isItemExpanded(sub.get()));
    EXPECT_EQ(sidebar->selectedItem(), nullptr) << "the triangle does not select";
}

TEST_F(SidebarFixture, RenamingSetsTheTypedTitleWithoutWhatAPropertyListCannotCarry)
{
    const auto named = list(u"Old"_s);
    stored->assign({named});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showStored();
    // One whole rename: open the editor, replace its text, end with the given key and wait until
    // the editor is gone. Return commits, Escape discards.
    const auto rename = [&](const QString &typed, int key) {
        sidebar->selectItemAndMakeFirstResponderEditableTextFieldIfExist(named);
        auto *field = outline()->viewport()->findChild<TVKSidebarRegularItemCellViewTextField *>();
        EXPECT_NE(field, nullptr);
        if (field) {
            field->setText(typed);
            QTest::keyClick(field, Qt::Key(key));
        }
        // The delegate commits and closes on the next turn, and the editor goes after it.
        QCoreApplication::processEvents();
        // processEvents() does not carry out deferred deletions, so they are sent explicitly;
        // otherwise the next rename could find the old field.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(outline()->viewport()->findChild<TVKSidebarRegularItemCellViewTextField *>(),
                  nullptr);
    };

    int focused = 0;
    const platform::NotificationToken focus
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKSidebarRegularItemCellViewTextFieldWillBecomeFirstResponderNotification, nullptr,
            platform::NotificationQueue::Main, [&](const platform::Notification &) { ++focused; });
    rename(u"  Spaced  "_s, Qt::Key_Return);
    EXPECT_EQ(focused, 1);
    EXPECT_EQ(named->title(), u"  Spaced  "_s) << "no trimming";
    // The title also has to arrive in the data source, which keeps a row's cell until it is told
    // of a change.
    EXPECT_EQ(sidebar->dataSource()->indexForItem(named.get()).data().toString(), u"  Spaced  "_s);

    rename(u"Thrown away"_s, Qt::Key_Escape);
    EXPECT_EQ(named->title(), u"  Spaced  "_s);

    // A pasted control character and line breaks go; a tab and everything else stay.
    rename(u"Bell\u0007 and\nbreak\r\u2028\ttab \U0001F600"_s, Qt::Key_Return);
    // Of the typed text U+0007, the line feed, the carriage return and U+2028 are gone. Nothing
    // takes their place, so "and" and "break" run together. The emoji is a surrogate pair in
    // UTF-16 and has to survive whole.
    EXPECT_EQ(named->title(), u"Bell andbreak\ttab \U0001F600"_s);
    EXPECT_TRUE(platform::PropertyList::isPropertyList(named->rawPropertyListRepresentation()))
        << "the sidebar items can still be saved";

    rename(QString(), Qt::Key_Return);
    EXPECT_TRUE(named->title().isEmpty());
    EXPECT_FALSE(named->title().isNull()) << "an empty title is kept as the empty string";
}

TEST_F(SidebarFixture, DoubleClickRenamesWithoutSelectingOrExpanding)
{
    const auto box = folder(u"Box"_s, {list(u"Inside"_s)});
    stored->assign({box});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showStored();
    // A known selection to compare with: the double click must leave it on Library.
    sidebar->selectLibraryItem();
    announced.clear();
    sidebar->doubleClicked(sidebar->dataSource()->indexForItem(box.get()));
    EXPECT_NE(outline()->viewport()->findChild<TVKSidebarRegularItemCellViewTextField *>(),
              nullptr);
    EXPECT_EQ(sidebar->selectedItem(), sidebar->libraryItem());
    EXPECT_FALSE(box->isExpanded());
    EXPECT_TRUE(announced.isEmpty());
    // The Library row's title is not edited.
    QTest::keyClick(outline()->viewport()->findChild<TVKSidebarRegularItemCellViewTextField *>(),
                    Qt::Key_Escape);
    QCoreApplication::processEvents();
    // The first editor has to be gone before the search below, or it would be mistaken for one on
    // the Library row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    sidebar->doubleClicked(sidebar->dataSource()->indexForItem(sidebar->libraryItem().get()));
    EXPECT_EQ(outline()->viewport()->findChild<TVKSidebarRegularItemCellViewTextField *>(),
              nullptr);
}

TEST(SidebarTitleTest, TypedTextBecomesATitle)
{
    // Control characters such as U+0000 and U+001F go, while U+007F stays, so the third case keeps
    // "abc" and its last character. Noncharacters, unpaired surrogates and the line breaks U+0085
    // and U+2029 go too. The lone surrogate is built from a QChar because a literal cannot name
    // one, and the _s literals carry their length, which lets U+0000 through to the function.
    const struct
    {
        QString typed;
        QString title;
    } cases[] = {
        {u""_s, u""_s},
        {u"Plain"_s, u"Plain"_s},
        {u"a\u0000b\u001Fc\u007F"_s, u"abc\u007F"_s},
        {u"x\uFFFEy\uFFFF"_s, u"xy"_s},
        {QString(QChar(0xD800)) + u"lone"_s, u"lone"_s},
        {u"line\u0085next\u2029"_s, u"linenext"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TVKSidebarTextNotificationObserver::titleFromTypedText(c.typed), c.title)
            << c.typed.toStdString();
    }
}

TEST_F(SidebarFixture, ContextualMenu)
{
    const auto named = list(u"Named"_s);
    stored->assign({named});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showStored();
    // Opens the menu over the item, or over the empty area for null, and returns the entries. The
    // empty point lies 5 above the viewport's bottom edge, which the few rows here do not reach.
    // The menu is hidden again so that each call starts with a closed one.
    const auto titlesAt = [&](const TVKSidebarItem &item) {
        const QPoint position = item
            ? outline()->visualRect(sidebar->dataSource()->indexForItem(item.get())).center()
            : QPoint(10, outline()->viewport()->height() - 5);
        sidebar->showContextualMenuAt(position);
        QStringList titles;
        for (QAction *action : sidebar->contextualMenu()->actions()) {
            titles.append(action->isSeparator() ? u"-"_s : action->text());
        }
        sidebar->contextualMenu()->hide();
        return titles;
    };
    // With Library selected, a click that selects the row under it would show up in selectedItem()
    // and announced.
    sidebar->selectLibraryItem();
    announced.clear();

    EXPECT_EQ(titlesAt(nullptr),
              (QStringList{u"New List"_s, u"New List Folder"_s, u"New Smart List…"_s}));
    // Group rows and the Library row offer nothing, not even the creation commands of the empty
    // area.
    EXPECT_TRUE(titlesAt(sidebar->libraryGroupItem()).isEmpty());
    EXPECT_TRUE(titlesAt(sidebar->listsGroupItem()).isEmpty());
    EXPECT_TRUE(titlesAt(sidebar->libraryItem()).isEmpty());
    EXPECT_EQ(titlesAt(named),
              (QStringList{u"New List"_s, u"New List Folder"_s, u"New Smart List…"_s, u"-"_s,
                           u"Rename"_s, u"Delete"_s}));
    EXPECT_EQ(sidebar->selectedItem(), sidebar->libraryItem()) << "the click selects nothing";
    EXPECT_TRUE(announced.isEmpty());

    // While a sheet is open on the window, even places that had a menu before give an empty one.
    auto *sheet = new QDialog(&window);
    platform::widgets::Sheet::begin(&window, sheet, [](int) {});
    EXPECT_TRUE(titlesAt(nullptr).isEmpty());
    EXPECT_TRUE(titlesAt(named).isEmpty());
    sheet->reject();
    QCoreApplication::processEvents();
}

// A real secondary click, through the window as the platform delivers it: the press and the
// context-menu event that follows it.
TEST_F(SidebarFixture, ASecondaryClickOpensTheRowsMenuAndSelectsNothing)
{
    const auto named = list(u"Named"_s);
    const auto box = folder(u"Box"_s, {list(u"Inside"_s)});
    stored->assign({named, box});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showStored();
    sidebar->selectLibraryItem();
    announced.clear();
    const auto centerOf = [&](const TVKSidebarItem &item) {
        return outline()->visualRect(sidebar->dataSource()->indexForItem(item.get())).center();
    };
    QMenu *menu = sidebar->contextualMenu();

    for (const TVKSidebarItem &item : {TVKSidebarItem(named), TVKSidebarItem(box)}) {
        SCOPED_TRACE(qPrintable(item->identifier().toString()));
        // Row rectangles are in viewport coordinates; the press is sent to the window, so the
        // point is mapped first.
        const QPoint at = outline()->viewport()->mapTo(&window, centerOf(item));
        // Sent to the window handle, because the context-menu event only follows a press that
        // comes in through the window; a press sent to the viewport widget stays a mere press.
        QTest::mousePress(window.windowHandle(), Qt::RightButton, {}, at);
        EXPECT_TRUE(menu->isVisible());
        QStringList titles;
        for (QAction *action : menu->actions()) {
            titles.append(action->text());
        }
        EXPECT_TRUE(titles.contains(u"Rename"_s)) << qPrintable(titles.join(u", "_s));
        EXPECT_EQ(outline()->clickedRow(), outline()->rowForItem(item.get()));
        // An open popup takes the mouse, so it is closed before the release is sent to the window.
        menu->hide();
        QTest::mouseRelease(window.windowHandle(), Qt::RightButton, {}, at);
        EXPECT_EQ(sidebar->selectedItem(), sidebar->libraryItem());
        EXPECT_TRUE(announced.isEmpty());
    }

    // Pressed on the viewport itself, twice in a row: neither a selection nor a rename.
    QTest::mouseDClick(outline()->viewport(), Qt::RightButton, {}, centerOf(named));
    EXPECT_EQ(sidebar->selectedItem(), sidebar->libraryItem());
    EXPECT_TRUE(announced.isEmpty());
    EXPECT_EQ(outline()->viewport()->findChild<TVKSidebarRegularItemCellViewTextField *>(),
              nullptr);
    menu->hide();
}

// Answers the creation commands for the window, as the library window does.
class ListCommands final
    : public QObject
    , public platform::widgets::ActionResponder
{
public:
    bool respondsToAction(const QString &action) const override
    {
        // Any action name with this start is accepted, which covers the three creation commands.
        return action.startsWith(u"libraryNew"_s);
    }
    void performAction(const QString &action) override { performed.append(action); }
    QStringList performed;
};

TEST_F(SidebarFixture, CreationItemsTravelTheActionChainToTheWindow)
{
    ListCommands commands;
    platform::widgets::ActionRouter::setResponderOfWidget(&window, &commands);
    showStored();
    // The empty area offers the creation commands only, so triggering every entry cannot rename or
    // delete anything.
    sidebar->showContextualMenuAt(QPoint(10, outline()->viewport()->height() - 5));
    for (QAction *action : sidebar->contextualMenu()->actions()) {
        action->trigger();
    }
    EXPECT_EQ(
        commands.performed,
        (QStringList{u"libraryNewList"_s, u"libraryNewListFolder"_s, u"libraryNewSmartList"_s}));
    // commands is destroyed at the end of the test while window lives on in the fixture, so the
    // pointer to it is taken out first.
    platform::widgets::ActionRouter::setResponderOfWidget(&window, nullptr);
}

TEST_F(SidebarFixture, TwoLibrariesNeverActOnEachOthersEvents)
{
    testsupport::RecordingAlertPresenter alerts;
    const auto mine = folder(u"Mine"_s, {list(u"Inside"_s)});
    stored->assign({mine});
    showStored();
    // Gives the first sidebar something deletable: were the other's key press to reach it,
    // deletions would not stay empty.
    sidebar->selectItem(mine);
    announced.clear();

    auto otherStored = std::make_shared<Children>(Children{folder(u"Theirs"_s)});
    TVKSidebarViewController other([otherStored] { return otherStored; });
    // By hand, as the fixture's showStored() serves its own sidebar: the LISTS group, the reload,
    // then the groups opened.
    other.refreshListsGroupVisibility();
    other.reloadSidebar();
    other.expandGroupItems();
    other.selectLibraryItem();

    QTest::keyClick(other.sidebarOutlineView(), Qt::Key_Delete);
    EXPECT_TRUE(deletions.isEmpty());
    EXPECT_EQ(alerts.beeps, 1) << "the other sidebar beeps for its Library row, once";
    other.sidebarOutlineView()->expandItem(otherStored->front(), false);
    EXPECT_FALSE(mine->isExpanded());
    EXPECT_TRUE(otherStored->front()->isExpanded());
    EXPECT_TRUE(announced.isEmpty());
}

// A painted row is asked for its title, image, text shift and more, every time it is painted:
// its cell is filled once per reset, and again after its item changed.
TEST_F(SidebarFixture, EachRowsCellIsFilledOncePerReset)
{
    const auto named = list(u"Named"_s);
    stored->assign({named, folder(u"Box"_s, {list(u"Inside"_s)}), list(u"Last"_s)});
    auto *source = sidebar->dataSource();
    int filled = 0;
    // Counts the fills and passes them on to the delegate. Installed before showStored(), so that
    // the fills for the rows shown there are counted.
    source->setCellContentProvider([&, delegate = sidebar->delegate()](const TVKSidebarItem &item) {
        ++filled;
        return delegate->cellContent(item);
    });
    showStored();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Six rows: LIBRARY, Library, LISTS, Named, Box and Last. Box is closed, so Inside has none.
    const int rows = outline()->numberOfRows();
    // Asks for four roles per row; all of them, and the painting as well, have to be served from
    // the one fill.
    const auto askEveryRow = [&] {
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = source->indexForItem(outline()->itemAtRow(row).get());
            for (const int role : {int(Qt::DisplayRole), int(Qt::EditRole), int(Qt::DecorationRole),
                                   int(TVKGeneralSidebarDataSource::TextShiftRole)}) {
                source->data(index, role);
            }
        }
    };
    askEveryRow();
    outline()->viewport()->repaint();
    askEveryRow();
    EXPECT_EQ(filled, rows);
    EXPECT_EQ(source->data(source->indexForItem(named.get())).toString(), u"Named"_s);
    EXPECT_FALSE(source->data(source->indexForItem(named.get()), Qt::DecorationRole)
                     .value<QPixmap>()
                     .isNull());

    named->setTitle(u"Renamed"_s);
    // The data source has to be told of the new title; this makes it drop that one cell. The fills
    // go from 6 to 7, and the reload then drops every cell: 7 + 6 = 13, which is 2 * 6 + 1.
    source->itemChanged(named.get());
    askEveryRow();
    EXPECT_EQ(filled, rows + 1);
    EXPECT_EQ(source->data(source->indexForItem(named.get())).toString(), u"Renamed"_s);
    sidebar->reloadSidebar();
    askEveryRow();
    EXPECT_EQ(filled, 2 * rows + 1);
}

TEST_F(SidebarFixture, RendersAnOpenFolderAndTheMenu)
{
    const auto open = folder(u"Projects"_s, {list(u"Reading"_s), list(u"Drafts"_s)});
    stored->assign({open, folder(u"Archive"_s, {list(u"Old"_s)}), list(u"Inbox"_s)});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    showStored();
    sidebar->expandItem(open);
    sidebar->selectItem(open->children()->front());
    // Only the saving is checked; what the pictures show is left to the eye.
    EXPECT_TRUE(
        sidebar->view()->grab().save(testsupport::outputFolder() + u"/sidebar-open-folder.png"_s));
    sidebar->showContextualMenuAt(
        outline()->visualRect(sidebar->dataSource()->indexForItem(open.get())).center());
    ASSERT_FALSE(sidebar->contextualMenu()->isEmpty());
    EXPECT_TRUE(sidebar->contextualMenu()->grab().save(testsupport::outputFolder()
                                                       + u"/sidebar-menu.png"_s));
    sidebar->contextualMenu()->hide();
}

} // namespace
