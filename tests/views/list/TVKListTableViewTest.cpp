/*
 * Drives the table through its actions, keys and mouse and checks the selection, the current cell,
 * the focus and the names of the notifications it posts. PostingTable joins a model, the table and
 * an observer that appends each name to posted. Tests set up a selection first, then act, then
 * compare; those that act repeatedly clear posted in between or start with a new table. Several
 * tests are tables of cases, with the values chosen on both sides of a limit.
 */
#include "views/list/TVKListTableView.h"

#include "platform/NotificationCenter.h"
#include "platform/widgets/ActionRouter.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTest>

#include <memory>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using platform::widgets::ActionRouter;

namespace {

// A table of 1001 rows that records what it posts.
struct PostingTable
{
    PostingTable()
    {
        table.setModel(&model);
        // Observes what this one table posts, whatever the name, so that a test can also notice a
        // notification it did not expect.
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            {}, &table, platform::NotificationQueue::Main,
            [this](const platform::Notification &notification) {
                posted.append(notification.name);
            });
    }

    // Selects rows 0 to count - 1 as one range. The old selection is cleared first because Select
    // only adds, and a count of 0 leaves nothing selected.
    void selectRows(int count)
    {
        table.clearSelection();
        if (count > 0) {
            table.selectionModel()->select(
                QItemSelection(model.index(0, 0), model.index(count - 1, 0)),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // The largest case needs 1001 rows, one beyond the limit for Open. The model stands before the
    // table, so the table is destroyed first and does not outlive its model.
    QStandardItemModel model{1001, 1};
    TVKListTableView table;
    QStringList posted;
    platform::NotificationToken token;
};

} // namespace

TEST(TVKListTableView, ListActionsAreEnabledBySelectionSize)
{
    PostingTable t;
    bool deleteAllowed = true;
    // Captures the variable by reference, so changing it later changes the table's answer without
    // setting the function again.
    t.table.setItemDeleteIsAllowed([&] { return deleteAllowed; });
    QAction item(u"Open"_s);

    struct Case
    {
        int selected;
        bool open;
        QString openTitle;
        bool showInFinder;
        bool relocate;
        bool refresh;
    };
    // The counts stand in pairs around the limits: the title gains its ellipsis from 51 rows,
    // showing in the file manager stops after 100 and opening after 1000. Relocating holds for
    // exactly one row, refreshing for one or more.
    const Case cases[] = {
        {0, false, u"Open"_s, false, false, false},   {1, true, u"Open"_s, true, true, true},
        {50, true, u"Open"_s, true, false, true},     {51, true, u"Open…"_s, true, false, true},
        {100, true, u"Open…"_s, true, false, true},   {101, true, u"Open…"_s, false, false, true},
        {1000, true, u"Open…"_s, false, false, true}, {1001, false, u"Open…"_s, false, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selected);
        t.selectRows(c.selected);
        ASSERT_EQ(t.table.numberOfSelectedRows(), c.selected);
        // The one item is passed in each round, because validating also rewrites its title; the
        // null passed for the other actions means there is no title to change.
        EXPECT_EQ(t.table.validateAction(u"listOpen"_s, &item), c.open);
        EXPECT_EQ(item.text(), c.openTitle);
        EXPECT_EQ(t.table.validateAction(u"listShowInFinder"_s, nullptr), c.showInFinder);
        EXPECT_EQ(t.table.validateAction(u"listRelocateFile"_s, nullptr), c.relocate);
        // These six share one rule, a selection that is not empty, and so the one column of the
        // cases.
        for (const QString &action :
             {u"listRefreshFileSystemAttributes"_s, u"listSyncNameToFileName"_s,
              u"listSyncFileNameToName"_s, u"listRelocateBasedOnLastKnownFileName"_s, u"delete"_s,
              u"listDelete"_s}) {
            EXPECT_EQ(t.table.validateAction(action, nullptr), c.refresh) << action.toStdString();
        }
    }
    // A smart list's items cannot be deleted, whatever is selected.
    deleteAllowed = false;
    // Three rows would enable deletion, so the refusal comes from deleteAllowed alone.
    t.selectRows(3);
    EXPECT_FALSE(t.table.validateAction(u"delete"_s, nullptr));
    EXPECT_FALSE(t.table.validateAction(u"listDelete"_s, nullptr));
    // Other actions are not the table's: they go on up the chain.
    EXPECT_FALSE(t.table.respondsToAction(u"undo"_s));
    // The search starts at the table and ends there, since the table itself answers to the action.
    EXPECT_EQ(ActionRouter::targetForAction(u"listOpen"_s, &t.table), &t.table);
}

TEST(TVKListTableView, ListActionsPostOnlyWhenTheirSelectionHolds)
{
    PostingTable t;
    // performAction() checks the selection itself, so an action called without validation first
    // posts nothing when no row is selected.
    t.table.performAction(u"listOpen"_s);
    t.table.performAction(u"listRelocateFile"_s);
    EXPECT_TRUE(t.posted.isEmpty());

    // With two rows relocating is refused while the other two go through, so posted holds exactly
    // two names, in the order of the calls.
    t.selectRows(2);
    t.table.performAction(u"listRelocateFile"_s);
    t.table.performAction(u"listOpen"_s);
    t.table.performAction(u"listDelete"_s);
    EXPECT_EQ(t.posted,
              (QStringList{kTVKListTableViewRequestingOpenNotification,
                           kTVKListTableViewBackspaceOrDeleteKeyNotification}));
    t.posted.clear();
    t.selectRows(1);
    t.table.performAction(u"listRelocateFile"_s);
    EXPECT_EQ(t.posted, QStringList{kTVKListTableViewRequestingRelocateFileNotification});
}

TEST(TVKListTableView, KeysWithModifiers)
{
    PostingTable t;
    int quickLookToggles = 0;
    t.table.setShowOrHideQuickLookPanel([&] { ++quickLookToggles; });
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int toggles;
        bool deletionRequested;
    };
    // In Qt on macOS, ControlModifier is the Command key and MetaModifier the Control key, which
    // is what the names of the cases follow. Space toggles the panel with or without the modifiers
    // tried; deletion accepts no modifier or Shift, but not Command, Option or Control.
    const Case cases[] = {
        {"space", Qt::Key_Space, Qt::NoModifier, 1, false},
        {"shift-space", Qt::Key_Space, Qt::ShiftModifier, 1, false},
        {"command-space", Qt::Key_Space, Qt::ControlModifier, 1, false},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, 0, true},
        {"forward delete", Qt::Key_Delete, Qt::NoModifier, 0, true},
        {"shift-backspace", Qt::Key_Backspace, Qt::ShiftModifier, 0, true},
        {"command-backspace", Qt::Key_Backspace, Qt::ControlModifier, 0, false},
        {"option-delete", Qt::Key_Delete, Qt::AltModifier, 0, false},
        {"control-backspace", Qt::Key_Backspace, Qt::MetaModifier, 0, false},
        {"a letter", Qt::Key_A, Qt::NoModifier, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both records are reset in each round, so a case sees its own key only.
        quickLookToggles = 0;
        t.posted.clear();
        QTest::keyClick(&t.table, c.key, c.modifiers);
        EXPECT_EQ(quickLookToggles, c.toggles);
        // Asks only whether the name is present, so other notifications caused by a key do not
        // matter. The test selects no rows beforehand; the deletion keys post their request all
        // the same.
        EXPECT_EQ(t.posted.contains(kTVKListTableViewBackspaceOrDeleteKeyNotification),
                  c.deletionRequested);
    }
}

TEST(TVKListTableView, ADoubleClickSelectsOnlyTheClickedRow)
{
    PostingTable t;
    // Three rows in a table 400 high leave empty space at y = 380 for the first double click.
    t.model.setRowCount(3);
    t.table.resize(300, 400);
    t.table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.table));
    // All rows start selected, so that both outcomes show: the click on empty space keeps three,
    // the click on a row leaves one.
    t.selectRows(3);

    // Below the last row: nothing changes, nothing is posted.
    QTest::mouseDClick(t.table.viewport(), Qt::LeftButton, {}, QPoint(10, 380));
    EXPECT_TRUE(t.posted.isEmpty());
    EXPECT_EQ(t.table.numberOfSelectedRows(), 3);

    const QRect second = t.table.visualRect(t.model.index(1, 0));
    QTest::mouseDClick(t.table.viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(t.table.numberOfSelectedRows(), 1);
    EXPECT_TRUE(t.table.selectionModel()->isRowSelected(1));
    // A double click is a series of presses and releases, yet it must post just once.
    EXPECT_EQ(t.posted.count(kTVKListTableViewRowDoubleClickedNotification), 1);
}

// The selection is read as runs of rows, however many rows they hold; the header, which shows no
// selection, asks a selection of its own that stays empty (asking the table's walks every row
// once all are selected).
TEST(TVKListTableView, SelectedRowsComeAsRunsAndTheHeaderKeepsNoSelection)
{
    PostingTable t;
    // The rows are added one by one and out of order, so the runs cannot simply mirror the calls.
    for (const int row : {8, 0, 1, 2, 5, 7}) {
        t.table.selectionModel()->select(t.model.index(row, 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    using Runs = std::vector<std::pair<int, int>>;
    // Both ends of a run belong to it: 0, 1 and 2 become {0, 2}, the single row 5 becomes {5, 5},
    // and 8 and 7, added far apart, still join as {7, 8}.
    EXPECT_EQ(t.table.selectedRowRanges(), (Runs{{0, 2}, {5, 5}, {7, 8}}));
    EXPECT_EQ(t.table.selectedRows(), (QList<int>{0, 1, 2, 5, 7, 8}));
    t.table.selectAll();
    EXPECT_EQ(t.table.selectedRowRanges(), (Runs{{0, 1000}}));

    QHeaderView *header = t.table.horizontalHeader();
    ASSERT_NE(header->selectionModel(), nullptr);
    EXPECT_NE(header->selectionModel(), t.table.selectionModel());
    EXPECT_FALSE(header->selectionModel()->hasSelection());
    // A new model brings new selection models. The header's must follow to the new model and still
    // not be the table's.
    QStandardItemModel other(3, 1);
    t.table.setModel(&other);
    EXPECT_EQ(header->selectionModel()->model(), &other);
    EXPECT_NE(header->selectionModel(), t.table.selectionModel());
    // The local model is destroyed before the table, so the table goes back to its own model
    // first.
    t.table.setModel(&t.model);
}

// Home and End go to the first and last row as in the desktop's other lists, in the current
// cell's column: Shift extends the selection from the current row, Ctrl moves the current row
// alone.
TEST(TVKListTableView, HomeAndEndGoToTheFirstAndLastRow)
{
    struct Case
    {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int currentRow;
        QList<int> selected;
    };
    const Case cases[] = {
        {"End", Qt::Key_End, Qt::NoModifier, 5, {5}},
        {"Home", Qt::Key_Home, Qt::NoModifier, 0, {0}},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, 5, {2, 3, 4, 5}},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, 0, {0, 1, 2}},
        {"Ctrl+End", Qt::Key_End, Qt::ControlModifier, 5, {2}},
        {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, 0, {2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new table for each case, so no current row or selection carries over from the case
        // before.
        PostingTable t;
        t.model.setRowCount(6);
        t.model.setColumnCount(3);
        // Setting the current cell also selects its row, which gives the Shift cases row 2 to
        // extend from and the Ctrl cases a selection to leave alone.
        t.table.setCurrentIndex(t.model.index(2, 1));
        ASSERT_EQ(t.table.selectedRows(), QList<int>{2});
        QTest::keyClick(&t.table, c.key, c.modifiers);
        // Column 1 is neither the first nor the last, so a jump that also changed the column would
        // show.
        EXPECT_EQ(t.table.currentIndex(), t.model.index(c.currentRow, 1));
        EXPECT_EQ(t.table.selectedRows(), c.selected);
    }

    // With nothing current, in the first shown column; without rows, nowhere.
    PostingTable t;
    t.model.setRowCount(6);
    t.model.setColumnCount(3);
    // With column 0 hidden the first shown one is 1, so End leads to (5, 1).
    t.table.setColumnHidden(0, true);
    QTest::keyClick(&t.table, Qt::Key_End);
    EXPECT_EQ(t.table.currentIndex(), t.model.index(5, 1));
    t.model.setRowCount(0);
    QTest::keyClick(&t.table, Qt::Key_Home);
    EXPECT_FALSE(t.table.currentIndex().isValid());
}

// Tab leaves the list for the window's next widget, Shift+Tab for the previous one, while no cell
// is edited.
TEST(TVKListTableView, TabGoesOnToTheNextWidget)
{
    QWidget window;
    auto *before = new QLineEdit(&window);
    // Declared after the window and so destroyed before it. The table is a member, not allocated
    // by itself, and has to leave the window before the window deletes its children.
    PostingTable t;
    t.table.setParent(&window);
    auto *after = new QLineEdit(&window);
    // Sets the chain before, table, after explicitly, so it does not rest on the order in which
    // the widgets joined the window.
    QWidget::setTabOrder(before, &t.table);
    QWidget::setTabOrder(&t.table, after);
    window.show();
    // QApplication::focusWidget() reports focus in the active window, so the checks need
    // activation and not just exposure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    t.table.setCurrentIndex(t.model.index(4, 0));

    t.table.setFocus();
    QTest::keyClick(&t.table, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
    // The first Tab took the focus away, so the table needs it back for the other direction.
    t.table.setFocus();
    QTest::keyClick(&t.table, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), before);
    EXPECT_EQ(t.table.currentIndex(), t.model.index(4, 0)) << "the cells are not walked";
}
