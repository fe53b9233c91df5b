/*
 * Checks the controller of an open library from its first look at the data to its closing: data
 * version checks, pane setup, item loading, refusal of damaged data, selection handling and list
 * creation. Some tests build the controller directly, while others go through a window controller
 * and the full opening. What must last is tested by closing the window and opening the same folder
 * again, or by reading the files in that folder. Both windows cannot be open at once in those
 * tests, so the first is closed before the second opening.
 */
#include "InnerLibraryTestSupport.h"

#include "library/inner/TVKInnerLibraryQuickLookPanelDataSourceHelper.h"
#include "platform/widgets/ActionRouter.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"

#include <QLineEdit>
#include <QTimeZone>

#include "controls/LibraryBottomBarArrowButton.h"

#include <QSplitter>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

// Holds only the sheet presenter and the short delays. Each test makes or opens its own library,
// because many need to prepare the folder before the opening.
class InnerLibraryViewControllerTest : public ::testing::Test
{
protected:
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
};

// One row of the version table. An invalid dataVersion stands for a library whose info has no such
// key, and tooOld and notRecognized are the expected answers.
struct DataVersionCase
{
    const char *name;
    QVariant dataVersion;
    bool tooOld;
    bool notRecognized;
};

// Runs the version checks on a controller that has a window controller but was never prepared.
// Version 0 is not recognized but not too new either, whereas 2 is both unrecognized and a sign
// that the program is too old.
TEST_F(InnerLibraryViewControllerTest, DataVersionChecks)
{
    const DataVersionCase cases[] = {
        {"absent, taken as 1", QVariant(), false, false},
        {"0", qint64(0), false, true},
        {"1", qint64(1), false, false},
        {"2", qint64(2), true, true},
    };
    for (const DataVersionCase &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap info{{u"name"_s, u"Versions"_s}};
        // The key is left out altogether for an invalid variant, which is not the same as writing
        // 0: absent counts as 1 and passes, 0 is not recognized.
        if (c.dataVersion.isValid()) {
            info.insert(u"dataVersion"_s, c.dataVersion);
        }
        const QString folder = librarytest::makeLibrary(u"Versions.tqlib"_s, info);
        platform::Error error;
        const auto window
            = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
        ASSERT_NE(window, nullptr);
        TVKInnerLibraryViewController inner(window.get());
        // Both start as the opposite of the expected answer, so a check that returns success
        // without writing its result fails. For version 2 they start as false and must become
        // true.
        bool tooOld = !c.tooOld;
        bool notRecognized = !c.notRecognized;
        ASSERT_TRUE(inner.thisTamselVersionIsProbablyTooOld(&tooOld, &error));
        ASSERT_TRUE(inner.dataVersionNotRecognized(&notRecognized, &error));
        EXPECT_EQ(tooOld, c.tooOld);
        EXPECT_EQ(notRecognized, c.notRecognized);
        // The two remaining checks must answer false for each version in the table, so the
        // variable is set to true before each call.
        bool answer = true;
        EXPECT_TRUE(inner.dataVersionAndDataMismatch(&answer, &error));
        EXPECT_FALSE(answer);
        answer = true;
        EXPECT_TRUE(inner.preparationCouldTakeSomeTime(&answer, 3, &error));
        EXPECT_FALSE(answer);
        // The checks leave a given number as it was. For the absent case the file must hold 1 by
        // now, since a missing key would convert to 0.
        EXPECT_EQ(librarytest::readInfo(folder).value(u"dataVersion"_s).toLongLong(),
                  c.dataVersion.isValid() ? c.dataVersion.toLongLong() : 1);
    }
    // Without a window controller there is no info to read, so the check reports failure through
    // its return value. A null result pointer is a programming error instead and ends the process.
    TVKInnerLibraryViewController inner(nullptr);
    platform::Error error;
    bool answer = false;
    EXPECT_FALSE(inner.thisTamselVersionIsProbablyTooOld(&answer, &error))
        << "no window controller, no data version";
    EXPECT_DEATH(inner.dataVersionAndDataMismatch(nullptr, &error), "pointer expected");
}

TEST_F(InnerLibraryViewControllerTest, AFreshLibraryOpensWithItsPanesAndTheLibraryRowSelected)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Panes"_s);
    ASSERT_TRUE(opened.controller && opened.controller->isReady());
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);

    auto *splitter = qobject_cast<QSplitter *>(inner->view());
    ASSERT_NE(splitter, nullptr);
    ASSERT_EQ(splitter->count(), 3);
    EXPECT_EQ(splitter->widget(0), inner->leftBox());
    EXPECT_EQ(splitter->widget(1), inner->middleBox());
    EXPECT_EQ(splitter->widget(2), inner->rightBox());
    // The views need only lie somewhere inside their boxes, so the boxes may hold other widgets
    // around them.
    EXPECT_TRUE(inner->leftBox()->isAncestorOf(inner->sidebarViewController()->view()));
    EXPECT_TRUE(inner->middleBox()->isAncestorOf(inner->listViewController()->view()));
    EXPECT_TRUE(inner->rightBox()->isAncestorOf(inner->rightPaneViewController()->view()));
    // No saved widths: 180 on the left, the right pane collapsed and its arrow hidden.
    EXPECT_EQ(splitter->sizes().value(0), 180);
    EXPECT_EQ(splitter->sizes().value(2), 0);
    EXPECT_TRUE(opened.controller->bottomRightArrowButton()->isHidden());

    EXPECT_EQ(inner->sidebarViewController()->selectedItem(), sidebarOf(inner)->libraryItem());
    // A fresh library has no stored lists, and the sidebar then has no group item for them.
    EXPECT_EQ(sidebarOf(inner)->listsGroupItem(), nullptr);
    EXPECT_NE(inner->undoManager(), nullptr);
    librarytest::render(opened.controller->window(), u"library-window-panes"_s);
}

// The inner scope closes the first window and releases it, so the second opening can know the
// widths only from the library folder.
TEST_F(InnerLibraryViewControllerTest, SavedPaneWidthsAreTakenAtTheNextOpening)
{
    const QString folder
        = librarytest::makeLibrary(u"Widths.tqlib"_s, librarytest::namedInfo(u"Widths"_s));
    {
        const auto window = librarytest::openShown(folder);
        TVKInnerLibraryViewController *inner = innerOf(window.get());
        ASSERT_NE(inner, nullptr);
        platform::Error error;
        TVKInnerLibraryPreferencesHelper *preferences = inner->innerLibraryPreferencesHelper();
        // The values differ from the 180 and the collapsed right pane of a fresh library, so
        // falling back to the defaults cannot pass. The right pane must also be stored as not
        // collapsed for its 150 to show.
        ASSERT_TRUE(preferences->setMainSplitViewLeftViewWidth(210, &error));
        ASSERT_TRUE(preferences->setMainSplitViewRightViewWidth(150, &error));
        ASSERT_TRUE(preferences->setMainSplitViewRightViewIsCollapsed(false, &error));
        window->closeLibraryGracefullyAndSetOpenStatusToNo();
    }
    const auto window = librarytest::openShown(folder);
    TVKInnerLibraryViewController *inner = innerOf(window.get());
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(window->isReady());
    const QList<int> sizes = qobject_cast<QSplitter *>(inner->view())->sizes();
    EXPECT_EQ(sizes.value(0), 210);
    EXPECT_EQ(sizes.value(2), 150);
    // The arrow button follows the right pane: hidden while the pane is collapsed, shown when it
    // is open.
    EXPECT_FALSE(window->bottomRightArrowButton()->isHidden());
}

TEST_F(InnerLibraryViewControllerTest, AFailedReloadOfTheItemsIsNoCompleteLoad)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Reload"_s);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_TRUE(inner->itemsAreACompleteLoad());

    // A folder where the items file belongs makes the next load fail.
    const QString itemsFile = opened.folder + u"/items.sqlite3"_s;
    // The file has to go first, since a directory cannot be made at a path that a file occupies.
    ASSERT_TRUE(QFile::remove(itemsFile));
    ASSERT_TRUE(QDir().mkpath(itemsFile));
    platform::Error error;
    EXPECT_FALSE(inner->loadAllItemsFromDiskWithError(&error));
    // The successful load from the opening no longer counts once a later one has failed.
    EXPECT_FALSE(inner->itemsAreACompleteLoad());

    // Nothing is put in the directory's place, so this load also shows that a missing items file
    // is no error and gives a complete load.
    ASSERT_TRUE(QDir(itemsFile).removeRecursively());
    EXPECT_TRUE(inner->loadAllItemsFromDiskWithError(&error));
    EXPECT_TRUE(inner->itemsAreACompleteLoad());
}

// A list file damaged after the controller's first look, which only the loading phase meets,
// refuses the library: the window closes with the one "Library not opened" alert, and neither the
// list file nor the settings that its opening wrote are left changed.
TEST_F(InnerLibraryViewControllerTest, AFailedLoadingPhaseRefusesTheLibraryAndWritesNothing)
{
    const QString folder
        = librarytest::makeLibrary(u"Damaged.tqlib"_s, librarytest::namedInfo(u"Damaged"_s));
    const QString sidebarItems = folder + u"/sidebar-items.plist"_s;
    // The array and the dict are never closed, so this cannot be parsed as a property list.
    const QByteArray damaged = "<?xml version=\"1.0\"?><plist><array><dict>";
    // Taken before the opening, as the reference for the comparison at the end. The preferences
    // file must not exist yet either, or its absence afterwards would prove nothing.
    const QByteArray info = contentsOf(folder + u"/info.plist"_s);
    ASSERT_FALSE(QFile::exists(folder + u"/preferences.plist"_s));

    // The callback damages the file in the middle of the opening. Writing it before the call would
    // let the controller's first look meet it, and the loading phase would not be tested.
    const auto window = librarytest::openShown(
        folder, false, [&] { ASSERT_TRUE(writeContents(sidebarItems, damaged)); });
    // The window controller is still returned after a refusal. What tells the refusal is its
    // state: closed and never ready.
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !presenter.modalAlerts.empty(); }));
    EXPECT_EQ(presenter.modalMessages(), QStringList{u"Library not opened"_s});
    EXPECT_FALSE(window->isReady());
    EXPECT_TRUE(window->isClosed());

    // The damaged bytes must survive exactly, because replacing them with an empty list would lose
    // whatever could still be recovered from the file.
    EXPECT_EQ(contentsOf(sidebarItems), damaged);
    EXPECT_EQ(contentsOf(folder + u"/info.plist"_s), info);
    EXPECT_FALSE(QFile::exists(folder + u"/preferences.plist"_s));
}

TEST_F(InnerLibraryViewControllerTest, AControllerThatWasNeverPreparedSavesNothing)
{
    TVKInnerLibraryViewController inner(nullptr);
    platform::Error error;
    // Having nothing to save counts as success, so closing is not held up by a controller without
    // a window or loaded data.
    EXPECT_TRUE(inner.performCloseDownWithError(&error));
}

TEST_F(InnerLibraryViewControllerTest, CloseDownStoresTheExpandedFoldersInTreeOrder)
{
    librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Expanded"_s);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    platform::Error error;
    std::optional<QStringList> stored;

    // Nothing expanded: an empty array.
    ASSERT_TRUE(inner->performCloseDownWithError(&error));
    ASSERT_TRUE(inner->innerLibraryPreferencesHelper()->sidebarExpandedItems(&stored, &error));
    // The optional must hold an empty list. An optional without a value would mean that the
    // setting was not stored at all.
    EXPECT_EQ(stored, std::optional(QStringList()));

    auto outer = std::make_shared<TVKInnerLibraryListFolderItem>();
    auto nested = std::make_shared<TVKInnerLibraryListFolderItem>();
    auto collapsed = std::make_shared<TVKInnerLibraryListFolderItem>();
    auto list = std::make_shared<TVKInnerLibraryRegularListItem>();
    // The tree becomes collapsed, then outer with a list and nested, which holds one list itself.
    // The folder named collapsed comes first at the top level but is never expanded, so it must be
    // missing from the result.
    outer->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{list, nested}));
    nested->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{
            std::make_shared<TVKInnerLibraryRegularListItem>()}));
    TVKGeneralSidebarItemProtocol::ChildrenPointer topLevel = inner->storedSidebarItemsArray();
    ASSERT_NE(topLevel, nullptr);
    topLevel->push_back(collapsed);
    topLevel->push_back(outer);
    showStoredItems(inner);
    // The outer folder is expanded first, because the nested one gets a row in the sidebar only
    // once its parent is open.
    inner->sidebarViewController()->expandItem(outer);
    inner->sidebarViewController()->expandItem(nested);

    ASSERT_TRUE(inner->performCloseDownWithError(&error));
    ASSERT_TRUE(inner->innerLibraryPreferencesHelper()->sidebarExpandedItems(&stored, &error));
    // The parent comes before the folder inside it, as in the sidebar from top to bottom. Keys are
    // stored, not positions, so the order of the rows may change between openings.
    EXPECT_EQ(
        stored,
        std::optional(QStringList{TVKGeneralSidebarItemProtocol::sidebarItemKey(outer.get()),
                                  TVKGeneralSidebarItemProtocol::sidebarItemKey(nested.get())}));
}

// Every item, in id order.
class EveryItem final : public TVKGeneralSidebarItemProtocol
{
public:
    // Hands back the rows of the whole store unfiltered. The controller argument is not needed and
    // stays unnamed.
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *) override
    {
        return allItems.rows();
    }
};

// Puts items 1 to `count` ("Item 1"...) into the library and lists them all.
void listItems(TVKInnerLibraryViewController *inner, int count)
{
    TVKInnerLibrarySQLiteItemsFileWeakHelper file(inner);
    // Replacing items takes three steps in this order: open, replace, close. Only then is the file
    // loaded again, so the items reach the controller the same way as at an opening.
    ASSERT_TRUE(file.openForReplacingItemsUsingAttributeUuidStrings({}, {}, nullptr));
    std::vector<std::shared_ptr<TVKItem>> items;
    const QDateTime added(QDate(2024, 1, 1), QTime(12, 0), QTimeZone::utc());
    for (int i = 1; i <= count; ++i) {
        const QString name = u"Item %1"_s.arg(i);
        // For i = 3 this makes item 3, named "Item 3", with the file name "Item 3.txt" in /docs.
        // The ids follow the loop, so row index n shows id n + 1 in the unfiltered list.
        items.push_back(std::make_shared<TVKItem>(
            quint64(i), name, added, true,
            TVKFileSystemAttributes(added, added, u"txt"_s, name + u".txt"_s, u"/docs"_s, i),
            QVariantMap()));
    }
    ASSERT_TRUE(file.replaceItems(items, nullptr));
    ASSERT_TRUE(file.closeAfterReplacingItems());
    platform::Error error;
    ASSERT_TRUE(inner->loadAllItemsFromDiskWithError(&error));
    EveryItem row;
    // The shown rows are worked out first and the table reloaded after, so that the table has its
    // rows before a test selects some of them.
    inner->innerLibraryItemsHelper()->filterAndSortForItem(&row, {});
    inner->listViewController()->reloadTableView();
}

// A change of the list's selection shows it in the bottom bar and both inspectors, which share
// one gathering of the selected rows.
TEST_F(InnerLibraryViewControllerTest, ASelectionChangeIsGatheredOnceAndShownEverywhere)
{
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Selected"_s);
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    ASSERT_NE(inner, nullptr);
    listItems(inner, 5);
    auto *rightPane = dynamic_cast<TVKRightPaneViewController *>(inner->rightPaneViewController());
    ASSERT_NE(rightPane, nullptr);
    QVariantMap count;
    const platform::NotificationToken token
        = platform::NotificationCenter::defaultCenter()->addObserver(
            kTVKInnerLibraryViewControllerRequestingBottomBarCountUpdateNotification,
            static_cast<QObject *>(inner), platform::NotificationQueue::Main,
            [&](const platform::Notification &n) { count = n.userInfo; });
    // Read after listItems, whose loading and reloading may move the counters too. The checks
    // compare differences, so only the selection below counts.
    const int gatherings = inner->selectionGatheringCount();
    const int updates = rightPane->updateCount();
    const int refreshes = rightPane->refreshCount();

    // Rows 0, 2 and 3 of five show items 1, 3 and 4, which gives a selection count of 3 and a
    // total of 5.
    inner->listViewController()->selectTableViewRowIndexes({0, 2, 3});
    // The bottom bar and the inspectors all need the selected rows, yet the gathering count goes
    // up by one only. A part that gathers them for itself would raise it further.
    EXPECT_EQ(inner->selectionGatheringCount(), gatherings + 1);
    EXPECT_EQ(rightPane->updateCount(), updates + 1);
    EXPECT_EQ(rightPane->refreshCount(), refreshes + 1);
    EXPECT_EQ(count.value(u"totalCount"_s).value<quint64>(), 5u);
    EXPECT_EQ(count.value(u"selectionCount"_s).value<quint64>(), 3u);
    EXPECT_EQ(inner->selectedRows().itemIds(), (QList<quint64>{1, 3, 4}));
    const auto *fileName = inner->rightBox()->findChild<QLineEdit *>(u"fileNameTextField"_s);
    ASSERT_NE(fileName, nullptr);
    EXPECT_EQ(fileName->text(), u"Multiple file names"_s);

    // Rows that the shown items no longer have are skipped, with a warning.
    testsupport::LogCapture log;
    // The search leaves one row, while the table, not reloaded, still has rows 0, 2 and 3
    // selected. Row 0 gives item 1, and rows 2 and 3 lie past the end and are skipped.
    inner->innerLibraryItemsHelper()->applySearchFilterString(u"Item 1"_s);
    EXPECT_EQ(inner->selectedRows().itemIds(), (QList<quint64>{1}));
    EXPECT_TRUE(log.contains(u"WARNING: Index out of bounds. Should never happen."_s));
    // Quick Look keeps the selection it fetched until it is told to fetch again.
    TVKInnerLibraryQuickLookPanelDataSourceHelper *quickLook
        = inner->innerLibraryQuickLookPanelDataSourceHelper();
    ASSERT_NE(quickLook, nullptr);
    // Marks the kept selection as outdated. The next count fetches it anew, finds the one
    // remaining item and clears the mark.
    quickLook->setShouldRecalculateSelectedItems();
    EXPECT_EQ(quickLook->numberOfPreviewItems(), 1);
    // Shows all five items again, so a new fetch would no longer be limited to one row. The count
    // stays at 1 because nothing set the mark again.
    inner->innerLibraryItemsHelper()->applySearchFilterString(QString());
    EXPECT_EQ(quickLook->numberOfPreviewItems(), 1);
    EXPECT_FALSE(quickLook->shouldRecalculateSelectedItems());
    // The Library row is selected: its rows are deleted from the library.
    EXPECT_TRUE(inner->itemDeleteIsAllowedFromCurrentlySelectedSidebarItem());
    // The Library row is no smart list, so the lookup gives null and not the selected row itself.
    EXPECT_EQ(inner->selectedSmartListItemInSidebar(), nullptr);
}

} // namespace

namespace {

// Library > New List Folder, then New List: the list goes into the new folder; the tree and the
// expanded folder come back at the next opening, with the Library row selected.
// The sidebar's contextual menu sends the creation commands along the action chain from its
// outline view; the library window answers them.
TEST_F(InnerLibraryViewControllerTest, CreationCommandsFromTheSidebarReachTheWindow)
{
    const QString folder
        = librarytest::makeLibrary(u"Chain.tqlib"_s, librarytest::namedInfo(u"Chain"_s));
    const auto window = librarytest::openShown(folder);
    TVKInnerLibraryViewController *inner = innerOf(window.get());
    ASSERT_NE(inner, nullptr);
    // The outline view is where the search for a receiver starts. The sidebar does not carry out
    // the commands itself, so a result of true means that the chain led from here to the window.
    QWidget *outline = inner->sidebarViewController()->outlineView();
    using platform::widgets::ActionRouter;
    EXPECT_TRUE(ActionRouter::validateAction(u"libraryNewList"_s, outline));
    EXPECT_TRUE(ActionRouter::sendAction(u"libraryNewListFolder"_s, outline));
    EXPECT_TRUE(ActionRouter::sendAction(u"libraryNewList"_s, outline));
    const TVKGeneralSidebarItemProtocol::ChildrenPointer topLevel
        = inner->storedSidebarItemsArray();
    ASSERT_NE(topLevel, nullptr);
    // Two commands but one top-level item: the list went into the folder made just before it, not
    // beside it.
    ASSERT_EQ(topLevel->size(), 1u);
    EXPECT_NE(std::dynamic_pointer_cast<TVKInnerLibraryListFolderItem>(topLevel->front()), nullptr);
    window->closeLibraryGracefullyAndSetOpenStatusToNo();
}

TEST_F(InnerLibraryViewControllerTest, ListsMadeFromTheLibraryMenuComeBackAtTheNextOpening)
{
    const QString folder
        = librarytest::makeLibrary(u"Menu Lists.tqlib"_s, librarytest::namedInfo(u"Menu Lists"_s));
    // Kept outside the scope of the first window, because the folder object is gone by the second
    // opening and only its key can be compared.
    QString folderKey;
    {
        const auto window = librarytest::openShown(folder);
        TVKInnerLibraryViewController *inner = innerOf(window.get());
        ASSERT_NE(inner, nullptr);
        // The order matters: the folder has to exist before the list is made, or the list would
        // have no folder to go into.
        window->libraryNewListFolder();
        window->libraryNewList();
        const TVKGeneralSidebarItemProtocol::ChildrenPointer topLevel
            = inner->storedSidebarItemsArray();
        ASSERT_EQ(topLevel->size(), 1u);
        const TVKSidebarItem listFolder = topLevel->front();
        ASSERT_NE(std::dynamic_pointer_cast<TVKInnerLibraryListFolderItem>(listFolder), nullptr);
        ASSERT_NE(listFolder->children(), nullptr);
        ASSERT_EQ(listFolder->children()->size(), 1u);
        EXPECT_NE(std::dynamic_pointer_cast<TVKInnerLibraryRegularListItem>(
                      listFolder->children()->front()),
                  nullptr);
        // The folder was not expanded by the test. Putting the new list into it opened it.
        EXPECT_TRUE(listFolder->isExpanded());
        folderKey = TVKGeneralSidebarItemProtocol::sidebarItemKey(listFolder.get());
        window->closeLibraryGracefullyAndSetOpenStatusToNo();
    }
    // Reads the file directly, between the two openings. It has one entry at the top, since the
    // list is stored within its folder.
    const QVariantList stored
        = platform::PropertyList::readFile(folder + u"/sidebar-items.plist"_s).toList();
    EXPECT_EQ(stored.size(), 1);

    const auto window = librarytest::openShown(folder);
    TVKInnerLibraryViewController *inner = innerOf(window.get());
    ASSERT_NE(inner, nullptr);
    ASSERT_TRUE(window->isReady());
    const TVKGeneralSidebarItemProtocol::ChildrenPointer topLevel
        = inner->storedSidebarItemsArray();
    ASSERT_EQ(topLevel->size(), 1u);
    const TVKSidebarItem listFolder = topLevel->front();
    // The items were built anew from the file, so their pointers say nothing. The equal key shows
    // that it is the same folder.
    EXPECT_EQ(TVKGeneralSidebarItemProtocol::sidebarItemKey(listFolder.get()), folderKey);
    EXPECT_TRUE(listFolder->isExpanded());
    ASSERT_NE(listFolder->children(), nullptr);
    // A row number of 0 or more means that the list is really shown, so the expansion has reached
    // the sidebar and not just the item's flag.
    EXPECT_GE(inner->sidebarViewController()->rowForItem(listFolder->children()->front().get()), 0);
    EXPECT_EQ(inner->sidebarViewController()->selectedItem(), sidebarOf(inner)->libraryItem());
}

} // namespace
