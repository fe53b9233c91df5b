/*
 * Pops up the contextual menu over a shown table and checks which rows are selected, which items
 * the menu offers and what the table posts when one is triggered. ContextualMenu joins the table,
 * the delegate and an observer that records the names of the table's notifications. A popup finds
 * the row under the point, adjusts the selection and then fills the menu for it, so tests set the
 * selection before the popup and read the items after it.
 */
#include "views/list/TVKListTableMenuDelegate.h"

#include "ListTestSupport.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/Sheet.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QMenu>
#include <QTest>

using namespace Qt::StringLiterals;
using platform::widgets::ActionRouter;

namespace {

// A shown list of 6 rows with its contextual menu; records what the table posts.
struct ContextualMenu
{
    ContextualMenu()
        : table(6, {{TVKItemKeys::name, u"Name"_s}, {TVKItemKeys::lastResolvedFileSize, u"Size"_s}})
        , delegate(&table.view)
    {
        table.view.resize(400, 400);
        table.view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table.view));
        // No name is given, so notifications of different names are recorded; naming the table as
        // sender leaves out those of other objects.
        token = platform::NotificationCenter::defaultCenter()->addObserver(
            {}, &table.view, platform::NotificationQueue::Main,
            [this](const platform::Notification &notification) {
                posted.append(notification.name);
            });
    }
    // A test may end with the menu still open. This body runs before the members are destroyed, so
    // the menu closes while table and delegate still exist.
    ~ContextualMenu() { delegate.menu()->hide(); }

    QPoint rowPoint(int row) const
    {
        return table.view.visualRect(table.dataSource->index(row, 0)).center();
    }

    // The menu's items as "title" or "(title)" when disabled, "-" for a separator.
    QStringList items() const
    {
        QStringList items;
        for (const QAction *item : delegate.menu()->actions()) {
            // The separator is tested first, because whether it is enabled says nothing here. A
            // disabled Delete reads "(Delete)".
            items.append(item->isSeparator()     ? u"-"_s
                             : item->isEnabled() ? item->text()
                                                 : u'(' + item->text() + u')');
        }
        return items;
    }

    // Looks an item up by its action, which does not depend on the title shown. Returns null when
    // no item carries the action.
    QAction *item(const QString &action) const
    {
        for (QAction *item : delegate.menu()->actions()) {
            if (ActionRouter::actionOfItem(item) == action) {
                return item;
            }
        }
        return nullptr;
    }

    listtest::ListTable table;
    TVKListTableMenuDelegate delegate;
    platform::NotificationToken token;
    QStringList posted;
};

TEST(TVKListTableMenuDelegate, ASecondaryClickOnAnUnselectedRowSelectsItAloneFirst)
{
    ContextualMenu m;
    // Row 3, clicked next, lies outside this selection, so the selection has to be replaced, not
    // extended.
    m.table.selectRows({0, 1});
    m.delegate.popUpMenuForViewportPoint(m.rowPoint(3));
    EXPECT_EQ(m.table.view.selectedRows(), QList<int>{3});
    ASSERT_TRUE(m.delegate.menu()->isVisible());
    // The template's commands in order, validated for one selected row.
    EXPECT_EQ(m.items(),
              (QStringList{u"Open"_s, u"Show in File Manager"_s, u"-"_s,
                           u"Refresh File System Attributes"_s, u"Sync Name to File Name…"_s,
                           u"Sync File Name to Name"_s, u"-"_s, u"Relocate File…"_s,
                           u"Relocate Based on Last Known File Name…"_s, u"-"_s, u"(Delete)"_s}));
    // Eight commands and three separators. The popup must leave the template whole, since its
    // items are copied for each showing.
    EXPECT_EQ(m.delegate.templateMenu()->actions().size(), 11);
    EXPECT_TRUE(m.delegate.menu()->grab().save(testsupport::outputFolder()
                                               + u"/item-list-contextual-menu.png"_s));

    // The copies send their actions to the table.
    m.item(u"listRelocateFile"_s)->trigger();
    // Triggering an action from code does not close the menu, so it is closed here before the next
    // popup.
    m.delegate.menu()->hide();
    EXPECT_EQ(m.posted, QStringList{kTVKListTableViewRequestingRelocateFileNotification});

    // A click inside a selection of several rows keeps it; relocating needs exactly one.
    m.table.view.setItemDeleteIsAllowed([] { return true; });
    m.table.selectRows({1, 2, 4});
    m.delegate.popUpMenuForViewportPoint(m.rowPoint(2));
    EXPECT_EQ(m.table.view.selectedRows(), (QList<int>{1, 2, 4}));
    // Positions count the separators too. value() gives an empty string beyond the end, so a menu
    // that is too short fails the comparison without a crash.
    EXPECT_EQ(m.items().value(7), u"(Relocate File…)"_s);
    EXPECT_EQ(m.items().value(10), u"Delete"_s);
    m.posted.clear();
    m.item(u"listOpen"_s)->trigger();
    EXPECT_EQ(m.posted, QStringList{kTVKListTableViewRequestingOpenNotification});
}

TEST(TVKListTableMenuDelegate, OnEmptySpaceOrUnderASheetTheMenuIsEmptyAndNotShown)
{
    ContextualMenu m;
    m.table.selectRows({1});
    // Connects the delegate to the table, so that the event sent below takes the table's own way
    // to the menu; the other popups call the delegate directly.
    m.delegate.attachToTableView();
    // Below the last row, through the table's own secondary-click event.
    const QPoint below(20, m.table.view.viewport()->height() - 10);
    // rowAt() is negative where there is no row, which proves that the point lies on empty space.
    ASSERT_LT(m.table.view.rowAt(below.y()), 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, below,
                            m.table.view.viewport()->mapToGlobal(below));
    QApplication::sendEvent(m.table.view.viewport(), &event);
    EXPECT_EQ(m.delegate.clickedRow(), -1);
    EXPECT_TRUE(m.delegate.menu()->isEmpty());
    EXPECT_FALSE(m.delegate.menu()->isVisible());
    EXPECT_EQ(m.table.view.selectedRows(), QList<int>{1});

    // The table is the dialog's parent, so the dialog is deleted with it at the latest.
    auto *sheet = new QDialog(&m.table.view);
    platform::widgets::Sheet::begin(&m.table.view, sheet, [](int) {});
    // Row 4 could be clicked but for the sheet; the selection must stay on row 1 as well.
    m.delegate.popUpMenuForViewportPoint(m.rowPoint(4));
    EXPECT_TRUE(m.delegate.menu()->isEmpty());
    EXPECT_FALSE(m.delegate.menu()->isVisible());
    EXPECT_EQ(m.table.view.selectedRows(), QList<int>{1});
    platform::widgets::Sheet::end(&m.table.view, 0);

    // The same point works once the sheet has ended, so the refusal above came from the sheet and
    // not from the point.
    m.delegate.popUpMenuForViewportPoint(m.rowPoint(4));
    EXPECT_EQ(m.delegate.clickedRow(), 4);
    EXPECT_EQ(m.delegate.menu()->actions().size(), 11);
}

} // namespace
