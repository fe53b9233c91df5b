/*
 * Drives a library window's toolbar through its menu commands, filter field and list header, and
 * checks what the window, the stored preferences and the list then show. Each test opens libraries
 * of its own and reaches the toolbar through the library's controller. Text typed in the filter
 * field travels to the inner controller's items helper, which narrows the list, and requests to
 * update the counts go out as notifications. Many effects must be there as soon as a command
 * returns, but focus, window activation and background list work come through the event loop, so
 * those checks wait.
 */
#include "library/LibraryTestSupport.h"
#include "library/inner/InnerLibraryTestSupport.h"

#include "companion/TVKItemKeys.h"
#include "controls/LibraryBottomBarPlusButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "library/toolbar/TVKLibrarySearchToolbarItem.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableHeaderView.h"
#include "views/list/TVKListTableView.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Helper = TVKLibraryToolbarHelper;

namespace {

// Both members outlive the test body, so alerts are gathered and delays stay short from before the
// first window opens until the last one is gone.
class LibraryToolbarTest : public ::testing::Test
{
protected:
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
};

QVariant storedPreference(const TVKLibraryWindowController *controller, const QString &key)
{
    // The error argument is null, so a caller learns of a failed read only from the value; an
    // invalid QVariant converts to 0.
    QVariant value;
    controller->libraryPreferencesFileFacade()->value(&value, key, nullptr);
    return value;
}

TEST_F(LibraryToolbarTest, AFirstOpeningShowsIconsAndLabelsInEachModeAsChosen)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Look"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    ASSERT_TRUE(controller && controller->isReady());
    Helper *helper = controller->libraryToolbarHelper();
    QToolBar *toolbar = helper->toolbar();
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    EXPECT_EQ(toolbar->iconSize(), QSize(32, 32));
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_FALSE(toolbar->isMovable());
    EXPECT_TRUE(helper->toolbarIsEnabled());
    EXPECT_EQ(helper->importItemImageName(), u"Import.icns"_s);

    const QList<QAction *> items = toolbar->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], helper->itemWithIdentifier(Helper::kImportToolbarItemIdentifier));
    EXPECT_EQ(items[0]->text(), u"Import"_s);
    EXPECT_TRUE(items[0]->isEnabled());
    EXPECT_EQ(toolbar->widgetForAction(items[1])->objectName(),
              Helper::kFlexibleSpaceItemIdentifier);
    auto *search = qobject_cast<TVKLibrarySearchToolbarItem *>(items[2]);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), u"Filter"_s);
    EXPECT_TRUE(search->isEnabled());

    // One row per display mode: the command, the Qt style it must set, the number it must store
    // and whether the filter item's label shows. Icon-and-text comes last because the toolbar
    // already opens in it; run first, its style check would pass even if the command did nothing.
    struct Mode
    {
        void (Helper::*command)();
        Qt::ToolButtonStyle style;
        quint64 saved;
        bool labelShown;
        const char *picture;
    } const modes[] = {
        {&Helper::handleIconOnlyMenuItem, Qt::ToolButtonIconOnly, 2, false, "icon-only"},
        {&Helper::handleTextOnlyMenuItem, Qt::ToolButtonTextOnly, 3, true, "text-only"},
        {&Helper::handleIconAndTextMenuItem, Qt::ToolButtonTextUnderIcon, 1, true, "icon-and-text"},
    };
    for (const Mode &mode : modes) {
        (helper->*mode.command)();
        EXPECT_EQ(toolbar->toolButtonStyle(), mode.style) << mode.picture;
        EXPECT_EQ(storedPreference(controller, u"mainToolbarDisplayMode"_s).toULongLong(),
                  mode.saved)
            << mode.picture;
        // Read before the events below run, so the command itself has to show or hide the label.
        EXPECT_EQ(search->label()->isVisible(), mode.labelShown) << mode.picture;
        // The toolbar lays its items out again at the next turn.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        librarytest::render(controller->window(),
                            u"library-window-toolbar-"_s + QLatin1StringView(mode.picture));
    }

    // The same command switches both ways: the first call takes the icons from 32 to 24 and stores
    // 1, the second takes them back to 32 and stores 0.
    helper->handleUseSmallSizeMenuItem();
    EXPECT_EQ(toolbar->iconSize(), QSize(24, 24));
    EXPECT_EQ(storedPreference(controller, u"mainToolbarUsesSmallSize"_s).toInt(), 1);
    helper->handleUseSmallSizeMenuItem();
    EXPECT_EQ(toolbar->iconSize(), QSize(32, 32));
    EXPECT_EQ(storedPreference(controller, u"mainToolbarUsesSmallSize"_s).toInt(), 0);
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// The window stays where it is and as tall as it was: the content takes the toolbar's room and
// gives it back.
TEST_F(LibraryToolbarTest, FindShowsAHiddenToolbarInPlaceAndFocusesTheField)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Find"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    ASSERT_NE(controller, nullptr);
    Helper *helper = controller->libraryToolbarHelper();
    QMainWindow *window = controller->window();
    const QWidget *content = window->centralWidget();
    ASSERT_NE(content, nullptr);
    const QRect before = window->geometry();
    const QRect contentBefore = content->geometry();
    const int toolbarHeight = helper->toolbar()->height();
    // With a height of 0 the growth check further down would ask for no growth at all.
    ASSERT_GT(toolbarHeight, 0);

    helper->handleHideToolbarMenuItem();
    EXPECT_TRUE(helper->toolbar()->isHidden());
    EXPECT_EQ(storedPreference(controller, u"mainToolbarIsHidden"_s).toInt(), 1);
    EXPECT_EQ(window->geometry(), before);
    // A smaller top means that the content moved up. With a toolbar 60 high and content 400 high,
    // the content must now be at least 460 high.
    EXPECT_LT(content->geometry().top(), contentBefore.top());
    EXPECT_GE(content->height(), contentBefore.height() + toolbarHeight);

    // Sent by name, not called on the helper, so this also checks that the find action reaches the
    // toolbar from the window.
    ASSERT_TRUE(platform::widgets::ActionRouter::sendAction(u"performFindPanelAction"_s, window));
    EXPECT_TRUE(helper->toolbar()->isVisible());
    EXPECT_EQ(storedPreference(controller, u"mainToolbarIsHidden"_s).toInt(), 0);
    EXPECT_EQ(window->geometry(), before);
    EXPECT_EQ(content->geometry(), contentBefore);
    EXPECT_TRUE(testsupport::waitUntil([&] { return helper->searchField()->hasFocus(); }));
}

TEST_F(LibraryToolbarTest, ASheetDisablesTheToolbarAndTheBottomBarUntilItEnds)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Sheet"_s);
    TVKLibraryWindowController *controller = opened.controller.get();
    ASSERT_TRUE(controller && controller->isReady());
    Helper *helper = controller->libraryToolbarHelper();
    QAction *import = helper->itemWithIdentifier(Helper::kImportToolbarItemIdentifier);
    QAction *search = helper->itemWithIdentifier(Helper::kSearchFieldToolbarItemIdentifier);

    auto *sheet = new QDialog;
    // The end handler ignores the result, since only the enabled states matter. The test runs no
    // events before the checks, so the controls must be disabled by the time this returns.
    platform::widgets::Sheet::begin(controller->window(), sheet, [](int) {});
    EXPECT_FALSE(import->isEnabled());
    EXPECT_FALSE(search->isEnabled());
    EXPECT_FALSE(controller->bottomLeftPlusButton()->isEnabled());
    EXPECT_FALSE(controller->bottomRightToolsButton()->isEnabled());
    sheet->reject();
    EXPECT_TRUE(import->isEnabled());
    EXPECT_TRUE(search->isEnabled());
    EXPECT_TRUE(controller->bottomLeftPlusButton()->isEnabled());
    EXPECT_TRUE(controller->bottomRightToolsButton()->isEnabled());
    // The dialog was made without a parent, so the test disposes of it, at a later turn of the
    // event loop because it has only just finished.
    sheet->deleteLater();
}

TEST_F(LibraryToolbarTest, TheImportImageFollowsTheMainWindow)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Inactive"_s);
    Helper *helper = opened.controller->libraryToolbarHelper();
    QWidget other;
    // Activation may be reported late by the window system, hence a wait in each direction.
    librarytest::activateOther(&other);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return helper->importItemImageName() == u"ImportForInactiveWindow.icns"_s; }));
    opened.controller->window()->activateWindow();
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return helper->importItemImageName() == u"Import.icns"_s; }));
}

TEST_F(LibraryToolbarTest, TypingFiltersOnlyItsOwnLibrary)
{
    const librarytest::OpenedLibrary first = librarytest::openReadyLibrary(u"FilterA"_s);
    const librarytest::OpenedLibrary second = librarytest::openReadyLibrary(u"FilterB"_s);
    TVKInnerLibraryViewController *firstInner = innerlibrarytest::innerOf(first.controller.get());
    TVKInnerLibraryViewController *secondInner = innerlibrarytest::innerOf(second.controller.get());
    ASSERT_TRUE(firstInner && secondInner);
    int counts = 0;
    // Counts only the requests that the first library's inner controller sends; one from the
    // second would leave the number alone.
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification,
            static_cast<QObject *>(firstInner), platform::NotificationQueue::Main,
            [&](const platform::Notification &) { ++counts; });

    QLineEdit *field = first.controller->libraryToolbarHelper()->searchField();
    // Each key filters at once: "p" brings one count request and "pa" the second, which makes 2.
    // Escape below adds a single one for 3.
    QTest::keyClicks(field, u"pa"_s);
    EXPECT_EQ(firstInner->innerLibraryItemsHelper()->searchFilterString(), u"pa"_s);
    EXPECT_EQ(counts, 2);
    EXPECT_TRUE(secondInner->innerLibraryItemsHelper()->searchFilterString().isEmpty());
    // Escape clears the field, as in search fields, and the list shows everything again.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(firstInner->innerLibraryItemsHelper()->searchFilterString().isEmpty());
    EXPECT_EQ(counts, 3);
}

// The ids are copied in row order, so comparing two results compares both the items and their
// order, and an earlier result survives later changes to the list.
std::vector<quint64> shownIds(const TVKInnerLibraryItemsHelper *items)
{
    std::vector<quint64> ids;
    for (const std::shared_ptr<TVKItem> &item :
         items->filteredAndSortedItemsPossiblySearchFiltered()) {
        ids.push_back(item->itemId());
    }
    return ids;
}

// A long list sorts and searches in the background: meanwhile it shows its old rows, the sorted
// column's header and the filter field show that work is under way, and every key typed counts;
// at the end the list is what the synchronous sort and search give, the selection kept.
TEST_F(LibraryToolbarTest, ALongListSortsAndSearchesInTheBackground)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Background"_s);
    TVKInnerLibraryViewController *inner = innerlibrarytest::innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    TVKListViewController *list = innerlibrarytest::listOf(inner);
    TVKInnerLibraryItemsHelper *items = inner->innerLibraryItemsHelper();
    QList<TVKFileSystemAttributes> files;
    // Multiplying by 7 modulo 40 gives each number from 0 to 39 once, as 7 and 40 share no factor,
    // but out of order: i = 1 gives 7 and i = 6 gives 2. The names are therefore distinct, and a
    // sort by name has rows to move.
    for (int i = 0; i < 40; ++i) {
        // Names out of order, a tenth of them holding "port 1".
        const QString name = u"Re%1port %2.txt"_s.arg((i * 7) % 40).arg(i % 10);
        files.append(TVKFileSystemAttributes({}, {}, u"txt"_s, name, u"/tmp"_s, 1));
    }
    platform::Error error;
    TVKInnerLibrarySQLiteItemsFileWeakHelper file(inner);
    QList<quint64> ids;
    ASSERT_TRUE(file.openForInsertingNewItemsWithError(&error));
    ASSERT_TRUE(file.insertNewItemsWithFileSystemAttributesObjects(files, &ids, &error));
    ASSERT_TRUE(file.closeAfterInsertingNewItems());
    ASSERT_TRUE(inner->loadAllItemsFromDiskWithError(&error));
    // Lowered before the refresh so that 40 items count as a long list; otherwise the work could
    // be done in place and never be seen pending.
    items->setBackgroundThreshold(2);
    inner->sidebarViewController()->selectLibraryItem();
    inner->refreshListForSidebarItem(inner->sidebarViewController()->selectedItem());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !items->listWorkIsPending(); }));
    ASSERT_EQ(list->numberOfRowsInTableView(), 40u);
    list->selectTableViewRowIndexes({3});
    // The item itself is kept, not its row number, because sorting may move it away from row 3.
    const std::shared_ptr<TVKItem> selected
        = items->filteredAndSortedItemsPossiblySearchFiltered()[3];

    TVKListTableView *table = list->listTableView();
    TVKListTableHeaderView *header = table->listHeaderView();
    const int nameColumn = table->columns()->indexOfIdentifier(TVKItemKeys::name);
    const std::vector<quint64> before = shownIds(items);
    // The click lands in the middle of the name column's header, away from the section edges,
    // where a press could start resizing.
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, {},
        QPoint(header->sectionViewportPosition(nameColumn) + header->sectionSize(nameColumn) / 2,
               header->height() / 2));
    // Asserted because the next two checks mean something only while the sort is unfinished.
    ASSERT_TRUE(items->listWorkIsPending());
    EXPECT_TRUE(header->showsWorkUnderWay());
    EXPECT_EQ(shownIds(items), before);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !items->listWorkIsPending(); }));
    EXPECT_FALSE(header->showsWorkUnderWay());
    const std::vector<quint64> sorted = shownIds(items);
    // Sorts again in place with the same descriptors, as the yardstick for the background result
    // saved above.
    items->sortExistingFilteredItems(list->sortDescriptors());
    EXPECT_EQ(sorted, shownIds(items));
    EXPECT_NE(sorted, before);
    const QList<quint64> selectedRows = list->selectedTableViewRowIndexes();
    ASSERT_EQ(selectedRows.size(), 1);
    EXPECT_EQ(items->filteredAndSortedItemsPossiblySearchFiltered()[selectedRows[0]], selected);

    TVKLibrarySearchToolbarItem *search = opened.controller->libraryToolbarHelper()->searchItem();
    // Six keys arrive without a wait for the search between them; the full string checked
    // afterwards shows that none was dropped.
    QTest::keyClicks(opened.controller->libraryToolbarHelper()->searchField(), u"port 1"_s);
    ASSERT_TRUE(items->listWorkIsPending());
    EXPECT_TRUE(search->showsWorkUnderWay());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !items->listWorkIsPending(); }));
    EXPECT_FALSE(search->showsWorkUnderWay());
    EXPECT_EQ(items->searchFilterString(), u"port 1"_s);
    const std::vector<quint64> found = shownIds(items);
    // The digit after "port" is i % 10, so i = 1, 11, 21 and 31 match: Re7port 1.txt, Re37port
    // 1.txt, Re27port 1.txt and Re17port 1.txt.
    EXPECT_EQ(found.size(), 4u);
    items->applySearchFilterString(u"port 1"_s);
    EXPECT_EQ(found, shownIds(items));
    EXPECT_EQ(list->numberOfRowsInTableView(), 4u);
}

} // namespace
