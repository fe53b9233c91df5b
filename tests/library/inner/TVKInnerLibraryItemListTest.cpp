/*
 * Opens a library window on five items and works it as a user would, with header clicks, header
 * drags and sidebar selections. What each action does is checked in the rows the list shows, in
 * the preferences stored for the Library row and in the counts sent out by notification. The
 * fixture prepares the window and hands out raw pointers into it, so a test may use them only
 * while the opened library is held. Expected values are looked up by column identifier or item
 * name, because positions change as the tests sort, resize and move things.
 */
#include "InnerLibraryTestSupport.h"

#include "companion/TVKItemKeys.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "views/list/TVKListTableView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

// A library window whose library holds five items ("Report 1" … "Report 5", added in that
// order), showing the Library row.
class ItemListTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so the tests use inner and list
    // without checking them for null.
    void SetUp() override
    {
        opened = librarytest::openReadyLibrary(u"Item List"_s);
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
        list = listOf(inner);
        ASSERT_NE(list, nullptr);

        QList<TVKFileSystemAttributes> files;
        for (int i = 1; i <= 5; ++i) {
            const QString name = u"Report "_s + QString::number(i);
            // Date and size both grow with the number, so no two files tie: Report 1 gets
            // 1700003600 seconds and size 20000, Report 5 gets 1700018000 and 100000.
            files.append(TVKFileSystemAttributes(
                QDateTime::fromSecsSinceEpoch(1700000000 + i * 3600, QTimeZone::utc()), QDateTime(),
                u"pdf"_s, name + u".pdf"_s, u"/home/user/Reports"_s, i * 20000));
        }
        ASSERT_TRUE(addItemsAndShowLibraryItem(inner, files, &itemIds));
    }

    // Reads the order from the items helper, not from the table. The first test ties the two
    // together by comparing row 0 of the view's model with the first name here.
    QStringList shownNames() const
    {
        QStringList names;
        for (const auto &item :
             inner->innerLibraryItemsHelper()->filteredAndSortedItemsPossiblySearchFiltered()) {
            names.append(item->name());
        }
        return names;
    }

    // Returns the Library row's entry of one stored dictionary. With no dictionary, or no entry
    // for the row, the result is an invalid QVariant, which is how a test sees that nothing has
    // been stored yet.
    QVariant stored(const QString &key) const
    {
        platform::Error error;
        std::optional<QVariantMap> dictionary;
        TVKInnerLibraryPreferencesHelper *preferences = inner->innerLibraryPreferencesHelper();
        const bool read = key == u"mainTableViewLayouts"
            ? preferences->mainTableViewLayouts(&dictionary, &error)
            : preferences->mainTableViewSortDescriptorRepresentations(&dictionary, &error);
        EXPECT_TRUE(read);
        return dictionary.value_or(QVariantMap()).value(u"librarySidebarItem"_s);
    }

    // The point lies x pixels right of the column's left edge, in the header viewport's
    // coordinates. It reflects the layout at the time of the call, so a point taken before a
    // resize or move must not be reused after it.
    QPoint inHeader(const QString &identifier, int x) const
    {
        const QHeaderView *header = list->listTableView()->horizontalHeader();
        const int column = list->listTableView()->columns()->indexOfIdentifier(identifier);
        return {header->sectionViewportPosition(column) + x, header->height() / 2};
    }

    // Declared ahead of opened, so the presenter and the short delays are in place before the
    // library opens and are destroyed after it.
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    TVKInnerLibraryViewController *inner = nullptr;
    TVKListViewController *list = nullptr;
    // In the order the files were added: index 0 is Report 1, index 3 is Report 4.
    QList<quint64> itemIds;
};

TEST_F(ItemListTest, TheLibraryRowShowsItsItemsWithTheDefaultColumns)
{
    EXPECT_EQ(list->numberOfRowsInTableView(), 5u);
    EXPECT_EQ(
        shownColumnsOf(list),
        (QVariantList{
            QVariantMap{
                {u"identifier"_s, TVKItemKeys::name},
                {u"hidden"_s, false},
                {u"width"_s, qint64(list->defaultWidthOfTableColumn(TVKItemKeys::name, 0))}},
            QVariantMap{{u"identifier"_s, TVKItemKeys::dateAdded},
                        {u"hidden"_s, false},
                        {u"width"_s,
                         qint64(list->defaultWidthOfTableColumn(TVKItemKeys::dateAdded, 0))}}}));
    const QAbstractItemModel *model = list->tableView()->model();
    // Column 0 has an empty header text, which is why the name column is found by its identifier
    // and not taken to be the first.
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QString());
    EXPECT_EQ(
        model->index(0, list->listTableView()->columns()->indexOfIdentifier(TVKItemKeys::name))
            .data()
            .toString(),
        shownNames().first());
    librarytest::render(opened.controller->window(), u"library-window-item-list"_s);
}

TEST_F(ItemListTest, AHeaderClickResortsAndIsStoredForTheRow)
{
    QWidget *viewport = list->listTableView()->horizontalHeader()->viewport();
    list->selectTableViewRowIndexes({0});
    // Kept as a name, because the resort may give the selected item another row number.
    const QString selectedName = shownNames().first();

    // 30 pixels in is clear of the section's edge, where a press would start a resize instead of a
    // click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inHeader(TVKItemKeys::name, 30));
    EXPECT_EQ(
        shownNames(),
        (QStringList{u"Report 1"_s, u"Report 2"_s, u"Report 3"_s, u"Report 4"_s, u"Report 5"_s}));
    // The click's key first, the former order after it.
    EXPECT_EQ(stored(u"mainTableViewSortDescriptorRepresentations"_s),
              QVariant(QVariantList{
                  QVariantMap{{u"key"_s, TVKItemKeys::name}, {u"ascending"_s, true}},
                  QVariantMap{{u"key"_s, TVKItemKeys::dateAdded}, {u"ascending"_s, false}}}));
    const QList<quint64> selected = list->selectedTableViewRowIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(shownNames().at(int(selected.first())), selectedName) << "the selection follows";

    // A second click on the column that already leads the sort turns its direction round.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, inHeader(TVKItemKeys::name, 30));
    EXPECT_EQ(shownNames().first(), u"Report 5");
    EXPECT_EQ(stored(u"mainTableViewSortDescriptorRepresentations"_s).toList().value(0),
              QVariant(QVariantMap{{u"key"_s, TVKItemKeys::name}, {u"ascending"_s, false}}));
}

TEST_F(ItemListTest, ResizingAndMovingColumnsIsStoredAndAppliedAgain)
{
    // Just opening the library and showing the row must not write a layout. Only then do the later
    // checks prove that the drag and the move did the storing.
    EXPECT_FALSE(stored(u"mainTableViewLayouts"_s).isValid());
    QHeaderView *header = list->listTableView()->horizontalHeader();
    QWidget *viewport = header->viewport();
    const int nameWidth = header->sectionSize(
        list->listTableView()->columns()->indexOfIdentifier(TVKItemKeys::name));
    // The last pixel of the name section falls within the header's resize grip, so the press drags
    // the column's width.
    const QPoint edge = inHeader(TVKItemKeys::name, nameWidth - 1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, edge);
    for (int step = 1; step <= 4; ++step) {
        QTest::mouseMove(viewport, edge + QPoint(10 * step, 0));
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, edge + QPoint(40, 0));
    const QVariantList afterResize = stored(u"mainTableViewLayouts"_s).toList();
    ASSERT_FALSE(afterResize.isEmpty());
    EXPECT_EQ(afterResize.first().toMap().value(u"identifier"_s), TVKItemKeys::name);
    // Checked as wider, not as exactly 40 pixels wider, so the test doesn't depend on how the
    // header rounds or limits the drag.
    EXPECT_GT(afterResize.first().toMap().value(u"width"_s).toDouble(), double(nameWidth));

    const int dateAdded
        = list->listTableView()->columns()->indexOfIdentifier(TVKItemKeys::dateAdded);
    // moveSection takes visual positions while the column lookup gives a logical index, hence the
    // visualIndex calls. Date added takes the name column's place and so comes first in the stored
    // list.
    header->moveSection(header->visualIndex(dateAdded),
                        header->visualIndex(list->listTableView()->columns()->indexOfIdentifier(
                            TVKItemKeys::name)));
    const QVariantList afterMove = stored(u"mainTableViewLayouts"_s).toList();
    ASSERT_FALSE(afterMove.isEmpty());
    EXPECT_EQ(afterMove.first().toMap().value(u"identifier"_s), TVKItemKeys::dateAdded);

    // Another row and back: the stored layout comes back, and applying it stores nothing.
    auto regular = std::make_shared<TVKInnerLibraryRegularListItem>(QSet<quint64>{});
    inner->storedSidebarItemsArray()->push_back(regular);
    showStoredItems(inner);
    inner->sidebarViewController()->selectItem(regular);
    inner->sidebarViewController()->selectLibraryItem();
    // The first check covers the preferences, the second the live table: a layout could be kept on
    // disk and still not be applied to the view.
    EXPECT_EQ(stored(u"mainTableViewLayouts"_s).toList(), afterMove);
    EXPECT_EQ(list->propertyListRepresentationOfTableColumnLayout().toList(), afterMove);
}

TEST_F(ItemListTest, TheCountFollowsTheSelectionAndAListShowsItsItems)
{
    QVariantMap counts;
    // Each notification replaces counts, so the checks see the latest one. The observer writes
    // through a reference, and counts is declared before the token so that it outlives it.
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification, inner,
            platform::NotificationQueue::Main,
            [&](const platform::Notification &notification) { counts = notification.userInfo; });
    list->selectTableViewRowIndexes({1, 2, 4});
    EXPECT_EQ(counts.value(u"totalCount"_s).toULongLong(), 5u);
    EXPECT_EQ(counts.value(u"selectionCount"_s).toULongLong(), 3u);

    auto regular = std::make_shared<TVKInnerLibraryRegularListItem>(
        QSet<quint64>{itemIds.at(1), itemIds.at(3)});
    inner->storedSidebarItemsArray()->push_back(regular);
    showStoredItems(inner);
    inner->sidebarViewController()->selectItem(regular);
    EXPECT_EQ(list->numberOfRowsInTableView(), 2u);
    EXPECT_EQ(shownNames(), (QStringList{u"Report 2"_s, u"Report 4"_s}));
    // No rows were selected by the test in the new list, yet the total drops from 5 to 2: changing
    // the sidebar row must send the counts again too.
    EXPECT_EQ(counts.value(u"totalCount"_s).toULongLong(), 2u);
    librarytest::render(opened.controller->window(), u"library-window-list-items"_s);
}

} // namespace
