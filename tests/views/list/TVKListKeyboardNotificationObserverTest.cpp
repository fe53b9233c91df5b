/*
 * Checks what a delete key pressed in a list does, depending on the selected sidebar row and on
 * whether list rows are selected. A real library supplies the sidebar, while a separate table with
 * a fake list controller counts the deletion requests. Each key press must end in exactly one
 * request or one beep, and presses in another list's table must cause neither.
 */
#include "views/list/TVKListKeyboardNotificationObserver.h"

#include "ListTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(TVKListKeyboardNotificationObserver, DeleteAsksForDeletionWhereAllowedAndBeepsElsewhere)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Delete Key"_s);
    ASSERT_TRUE(opened.controller && opened.controller->isReady());
    auto *inner = dynamic_cast<TVKInnerLibraryViewController *>(
        opened.controller->innerLibraryViewController());
    ASSERT_NE(inner, nullptr);
    auto *sidebar = dynamic_cast<TVKSidebarViewController *>(inner->sidebarViewController());
    ASSERT_NE(sidebar, nullptr);
    const auto regularList = std::make_shared<TVKInnerLibraryRegularListItem>();
    const auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>();
    const auto listFolder = std::make_shared<TVKInnerLibraryListFolderItem>();
    for (const TVKSidebarItem &item :
         std::initializer_list<TVKSidebarItem>{regularList, smartList, listFolder}) {
        // The sidebar can select only rows it shows, so the three items are stored first, then the
        // sidebar is reloaded and its groups expanded.
        inner->storedSidebarItemsArray()->push_back(item);
    }
    sidebar->refreshListsGroupVisibility();
    sidebar->reloadSidebar();
    sidebar->expandGroupItems();

    listtest::ListTable table(5, {{TVKItemKeys::name, u"Name"_s}});
    listtest::FakeListViewController list(&table.view, inner);
    // Never called by the test: key presses have to reach it from the table view while it is in
    // scope.
    const TVKListKeyboardNotificationObserver observer(&list);

    struct Case
    {
        const char *name;
        TVKSidebarItem sidebarRow;
        QList<int> selected;
        bool deletionRequested;
    };
    // Deletion needs a selected row and a sidebar row that is the Library or a regular list. Smart
    // lists and list folders beep even with rows selected.
    const Case cases[] = {
        {"the Library row, rows selected", sidebar->libraryItem(), {1, 3}, true},
        {"the Library row, nothing selected", sidebar->libraryItem(), {}, false},
        {"a regular list, a row selected", regularList, {0}, true},
        {"a regular list, nothing selected", regularList, {}, false},
        {"a smart list, rows selected", smartList, {0, 1}, false},
        {"a list folder, a row selected", listFolder, {2}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sidebar->selectItem(c.sidebarRow);
        ASSERT_EQ(sidebar->selectedItem(), c.sidebarRow);
        table.selectRows(c.selected);
        // Cleared after the rows are selected, so that only the key press is counted.
        list.deletionRequests = 0;
        list.selectedRowIndexesCopies = 0;
        presenter.beeps = 0;
        QTest::keyClick(&table.view, Qt::Key_Backspace);
        EXPECT_EQ(list.deletionRequests, c.deletionRequested ? 1 : 0);
        EXPECT_EQ(presenter.beeps, c.deletionRequested ? 0 : 1);
        // Whether a row is selected, not which: with every row of a million selected, a copy of
        // the selection per key press holds the window up.
        EXPECT_EQ(list.selectedRowIndexesCopies, 0);
    }

    // Another list's table is none of this observer's business.
    sidebar->selectItem(sidebar->libraryItem());
    listtest::ListTable otherTable(5, {{TVKItemKeys::name, u"Name"_s}});
    otherTable.selectRows({0});
    list.deletionRequests = 0;
    presenter.beeps = 0;
    QTest::keyClick(&otherTable.view, Qt::Key_Delete);
    EXPECT_EQ(list.deletionRequests, 0);
    EXPECT_EQ(presenter.beeps, 0);
}

} // namespace
