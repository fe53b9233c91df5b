#include "InnerLibraryTestSupport.h"
#include "ListTestSupport.h"

#include "companion/TVKItemKeys.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "support/TestSupport.h"
#include "views/list/TVKListCellEditor.h"
#include "views/list/TVKListTableHeaderView.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

// The list keeps its place when its rows are loaded again (a reset of the model): the item that
// was current stays current wherever it is now, so that the arrows go on from it and F2 edits it.

namespace {

TVKListCellEditor *openEditorOf(const TVKListTableView *table)
{
    for (TVKListCellEditor *editor : table->viewport()->findChildren<TVKListCellEditor *>(
             QString(), Qt::FindDirectChildrenOnly)) {
        if (editor->isVisible()) {
            return editor;
        }
    }
    return nullptr;
}

// The row that shows the item `itemId`, -1 when none does.
int rowOf(const TVKInnerLibraryItemsHelper *items, quint64 itemId)
{
    const TVKInnerLibraryItemsHelper::Items &shown
        = items->filteredAndSortedItemsPossiblySearchFiltered();
    const auto found = std::find_if(shown.cbegin(), shown.cend(), [itemId](const auto &item) {
        return item->itemId() == itemId;
    });
    return found == shown.cend() ? -1 : int(found - shown.cbegin());
}

} // namespace

// In a library window: a click on a header sorts, a filter narrows the rows; the keys go on from
// the item the user was on.
TEST(TVKListPlace, TheCurrentRowFollowsItsItemThroughASortAndAFilter)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Place"_s);
    TVKInnerLibraryViewController *inner = innerlibrarytest::innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    TVKListViewController *list = innerlibrarytest::listOf(inner);
    TVKInnerLibraryItemsHelper *items = inner->innerLibraryItemsHelper();
    QList<TVKFileSystemAttributes> files;
    for (int i = 0; i < 12; ++i) {
        // Names out of the order of their ids.
        files.append(TVKFileSystemAttributes({}, {}, u"txt"_s, u"Note %1.txt"_s.arg((i * 5) % 12),
                                             u"/tmp"_s, 1));
    }
    ASSERT_TRUE(innerlibrarytest::addItemsAndShowLibraryItem(inner, files));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !items->listWorkIsPending(); }));
    ASSERT_EQ(list->numberOfRowsInTableView(), 12u);

    // "Note 10", which sorts by name to the eleventh row. The list starts in the order of the
    // dates added, whose ties (items added within one second) keep no fixed order, so its row is
    // looked up rather than assumed.
    const TVKInnerLibraryItemsHelper::Items &shown
        = items->filteredAndSortedItemsPossiblySearchFiltered();
    const auto note10 = std::find_if(shown.cbegin(), shown.cend(),
                                     [](const auto &item) { return item->name() == u"Note 10"_s; });
    ASSERT_NE(note10, shown.cend());
    const std::shared_ptr<TVKItem> item = *note10;
    const int startRow = int(note10 - shown.cbegin());
    ASSERT_NE(startRow, 10) << "the sort must move the item";

    TVKListTableView *table = list->listTableView();
    opened.controller->window()->activateWindow();
    const int nameColumn = table->columns()->indexOfIdentifier(TVKItemKeys::name);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(list->dataSource()->index(startRow, nameColumn)).center());
    ASSERT_EQ(table->currentIndex().row(), startRow);

    TVKListTableHeaderView *header = table->listHeaderView();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(nameColumn) + header->sectionSize(nameColumn) / 2,
               header->height() / 2));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !items->listWorkIsPending() && rowOf(items, item->itemId()) == 10;
    })) << "the click sorts by name, ascending";
    const int sortedRow = 10;
    EXPECT_EQ(table->currentIndex(), list->dataSource()->index(sortedRow, nameColumn));
    EXPECT_EQ(table->selectedRows(), QList<int>{sortedRow});

    QTest::keyClick(table, Qt::Key_Up);
    EXPECT_EQ(table->currentIndex().row(), sortedRow - 1);
    EXPECT_EQ(table->selectedRows(), QList<int>{sortedRow - 1});
    QTest::keyClick(table, Qt::Key_Down);
    EXPECT_EQ(table->selectedRows(), QList<int>{sortedRow});
    QTest::keyClick(table, Qt::Key_F2);
    TVKListCellEditor *editor = openEditorOf(table);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), item->name());
    QTest::keyClick(editor, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return openEditorOf(table) == nullptr; }));

    // A filter that keeps the item, then one that leaves it out.
    QLineEdit *field = opened.controller->libraryToolbarHelper()->searchField();
    QTest::keyClicks(field, item->name());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !items->listWorkIsPending() && list->numberOfRowsInTableView() == 1; }));
    EXPECT_EQ(table->currentIndex(), list->dataSource()->index(0, nameColumn));
    QTest::keyClicks(field, u"x"_s);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !items->listWorkIsPending() && list->numberOfRowsInTableView() == 0; }));
    EXPECT_FALSE(table->currentIndex().isValid());
    field->clear();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !items->listWorkIsPending() && list->numberOfRowsInTableView() == 12; }));
    EXPECT_EQ(table->currentIndex(), list->dataSource()->index(sortedRow, nameColumn))
        << "the item is found again when the rows come back";
}

// Which row is current after the rows are replaced and loaded again.
TEST(TVKListPlace, AReloadKeepsTheCurrentItemOrTheRowThatTookItsPlace)
{
    struct Case
    {
        const char *name;
        // Before: ids 100 to 105 in rows 0 to 5.
        std::optional<int> currentRow;
        std::vector<quint64> shownAfter;
        std::optional<int> expectedRow;
    };
    const Case cases[] = {
        {"the item moves", 1, {105, 104, 103, 102, 101, 100}, 4},
        {"the item stays where it was", 2, {100, 101, 102, 103, 104, 105, 106}, 2},
        {"the item is deleted", 2, {100, 101, 103, 104, 105}, 2},
        {"the last item is deleted", 5, {100, 101, 102, 103, 104}, 4},
        {"only others are left, fewer", 4, {106, 107}, 1},
        {"no rows are left", 2, {}, std::nullopt},
        {"nothing was current", std::nullopt, {105, 104}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        listtest::ListTable t(
            6,
            {{TVKItemKeys::name, u"Name"_s}, {TVKItemKeys::lastResolvedFileName, u"File Name"_s}});
        const int fileNameColumn = t.column(TVKItemKeys::lastResolvedFileName);
        if (c.currentRow) {
            t.view.setCurrentIndex(t.dataSource->index(*c.currentRow, fileNameColumn));
        }
        TVKListDataSource::Items after;
        for (const quint64 itemId : c.shownAfter) {
            after.push_back(listtest::makeItem(itemId));
        }
        t.items = after;
        t.dataSource->reloadTableView();
        if (c.expectedRow) {
            EXPECT_EQ(t.view.currentIndex(), t.dataSource->index(*c.expectedRow, fileNameColumn));
        } else {
            EXPECT_FALSE(t.view.currentIndex().isValid());
        }
        EXPECT_FALSE(t.view.selectionModel()->hasSelection()) << "the selection is the caller's";
    }
}
