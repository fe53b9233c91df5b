#include "InnerLibraryTestSupport.h"

#include "actions/list/TVKInnerLibraryDeleteItemsWeakHelper.h"
#include "actions/list/TVKListActionBatchRunner.h"
#include "actions/list/TVKListDeletionActions.h"
#include "app/TVKMainInterface.h"
#include "controls/TVKKvProgressIndicator.h"
#include "platform/UndoManager.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Workspace.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "sheets/TVKGeneralProgressSheetViewController.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"

#include <QAction>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

// Stands in for the desktop's opener: records the files it is asked to open and refuses those of
// `refused`.
struct RecordingOpener
{
    RecordingOpener()
    {
        platform::widgets::Workspace::setOpenerForTesting(
            [this](const QString &path, const platform::widgets::Workspace::OpenDone &done) {
                opened.append(path);
                const bool refuse = refused.contains(path);
                done({path, !refuse, refuse ? u"No application could open it."_s : QString()});
            });
    }
    ~RecordingOpener() { platform::widgets::Workspace::setOpenerForTesting({}); }

    QStringList opened;
    QStringList refused;
};

// A library window whose library holds `count` items, one per small file of a folder of its own
// (no bookmarks: the items' files are found again by their recorded paths), showing the Library
// row.
class ListItemActionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        opened = librarytest::openReadyLibrary(u"Item Actions"_s);
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
        list = listOf(inner);
        ASSERT_NE(list, nullptr);
        TVKListActionBatchRunner::setProgressTextObserverForTesting(
            [this](const QString &text) { texts.append(text); });
    }
    void TearDown() override
    {
        TVKListActionBatchRunner::setProgressTextObserverForTesting({});
        platform::widgets::Workspace::setRevealPathsHandlerForTesting({});
    }

    // Without bookmarks the files are found by their recorded paths; the Trash takes only files
    // that this installation's bookmarks find.
    void addItems(int count, bool withBookmarks = false)
    {
        QList<TVKFileSystemAttributes> attributes;
        for (int i = 0; i < count; ++i) {
            const QString path = files.filePath(u"file %1.txt"_s.arg(i, 3, 10, QChar(u'0')));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.close();
            attributes.append(
                *FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(path, nullptr));
        }
        platform::Error error;
        TVKInnerLibrarySQLiteItemsFileWeakHelper items(inner);
        ASSERT_TRUE(items.openForInsertingNewItemsWithError(&error));
        ASSERT_TRUE(
            items.insertNewItemsWithFileSystemAttributesObjects(attributes, &itemIds, &error));
        ASSERT_TRUE(items.closeAfterInsertingNewItems());
        if (withBookmarks) {
            QList<QByteArray> datas;
            for (const TVKFileSystemAttributes &file : std::as_const(attributes)) {
                datas.append(UrlBookmarkData::bookmarkDataWithError(
                    file.filePath() + u'/' + file.fileName(), nullptr));
            }
            TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(inner);
            ASSERT_TRUE(bookmarks.openForInsertingNewBookmarksWithError(&error));
            ASSERT_TRUE(bookmarks.insertNewBookmarkDatas(
                datas, TVKAppLevelUuidHelper::sharedInstance()->appLevelBookmarksUuid(), itemIds,
                &error));
            ASSERT_TRUE(bookmarks.closeAfterInsertingNewBookmarks());
        }
        ASSERT_TRUE(inner->loadAllItemsFromDiskWithError(&error));
        inner->sidebarViewController()->selectLibraryItem();
        inner->refreshListForSidebarItem(inner->sidebarViewController()->selectedItem());
    }

    void selectFirst(int count)
    {
        QList<quint64> rows;
        for (int i = 0; i < count; ++i) {
            rows.append(quint64(i));
        }
        list->selectTableViewRowIndexes(rows);
    }

    void post(const QString &name, QObject *object = nullptr)
    {
        platform::NotificationCenter::defaultCenter()->post(
            name, object ? object : static_cast<QObject *>(list), {});
    }

    QWidget *window() const { return opened.controller->window(); }

    // The file of the item in list row `row`.
    QString pathOfRow(int row) const
    {
        const TVKItem &item
            = *inner->innerLibraryItemsHelper()->filteredAndSortedItemsPossiblySearchFiltered().at(
                std::size_t(row));
        return item.lastResolvedFilePath() + u'/' + item.lastResolvedFileName();
    }

    // Stops at once the spinner of a progress sheet that the request just began, if any.
    bool progressSheetShown()
    {
        auto *sheet = qobject_cast<TVKGeneralProgressSheetViewController *>(
            platform::widgets::Sheet::attachedSheet(window()));
        if (sheet) {
            sheet->progressIndicator()->stopAnimationImmediately();
        }
        return sheet != nullptr;
    }

    bool waitForNoSheet()
    {
        return testsupport::waitUntil(
            [this] { return !platform::widgets::Sheet::hasAttachedSheet(window()); });
    }

    std::size_t libraryItemCount() const
    {
        return inner->innerLibraryItemsHelper()->allItemsSet().size();
    }

    QTemporaryDir files{testsupport::processTemporaryFolder() + u"/item-files-XXXXXX"_s};
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    TVKInnerLibraryViewController *inner = nullptr;
    TVKListViewController *list = nullptr;
    QList<quint64> itemIds;
    QStringList texts;
    testsupport::LogCapture log;
};

// Up to 50 items open at once; 51 ask first, naming 51: Cancel neither refreshes nor opens,
// Open opens them all.
TEST_F(ListItemActionsTest, OpenAsksBeforeOpeningMoreThanFiftyItems)
{
    addItems(51);
    RecordingOpener desktop;
    selectFirst(50);
    post(kTVKListViewControllerTableViewRequestingOpenNotification);
    EXPECT_EQ(desktop.opened.size(), 50);
    EXPECT_EQ(desktop.opened.value(0), pathOfRow(0));

    desktop.opened.clear();
    selectFirst(51);
    post(kTVKListViewControllerTableViewRequestingOpenNotification);
    QMessageBox *question = librarytest::waitForAlertSheet(window(), u"Open these items?"_s);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(),
              u"You have asked Tamsel to open 51 items. Are you sure you want to do this?"_s);
    librarytest::render(question, u"list-open-question"_s);
    librarytest::clickButton(question, u"Cancel"_s);
    EXPECT_TRUE(waitForNoSheet());
    EXPECT_TRUE(desktop.opened.isEmpty());

    post(kTVKListViewControllerTableViewRequestingOpenNotification);
    question = librarytest::waitForAlertSheet(window(), u"Open these items?"_s);
    librarytest::clickButton(question, u"Open"_s);
    EXPECT_TRUE(testsupport::waitUntil([&desktop] { return desktop.opened.size() == 51; }));
}

// A double click opens its one row; with two rows selected it only logs.
TEST_F(ListItemActionsTest, ADoubleClickOpensExactlyOneSelectedRow)
{
    addItems(2);
    RecordingOpener desktop;
    selectFirst(2);
    post(kTVKListViewControllerTableViewRowDoubleClickedNotification);
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(log.contains(u"WARNING: Not one selected item. Should never happen."_s));
    selectFirst(1);
    post(kTVKListViewControllerTableViewRowDoubleClickedNotification);
    EXPECT_EQ(desktop.opened, QStringList{pathOfRow(0)});
}

// 200 items are revealed in one request; 201 get the generic alert and nothing is revealed.
TEST_F(ListItemActionsTest, RevealShowsUpToTwoHundredItemsInOneRequest)
{
    addItems(201);
    QList<QStringList> requests;
    platform::widgets::Workspace::setRevealPathsHandlerForTesting(
        [&requests](const QStringList &paths) { requests.append(paths); });
    selectFirst(201);
    post(kTVKListViewControllerTableViewRequestingShowInFinderNotification);
    EXPECT_TRUE(requests.isEmpty());
    EXPECT_EQ(presenter.modalMessages(), QStringList{u"An error occurred"_s});

    selectFirst(200);
    post(kTVKListViewControllerTableViewRequestingShowInFinderNotification);
    EXPECT_TRUE(progressSheetShown());
    ASSERT_TRUE(testsupport::waitUntil([&requests] { return !requests.isEmpty(); }));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].size(), 200);
}

// File > Open (Ctrl+O) opens the items selected in the list of the active library window, the
// focus being anywhere in the window; the list enables and titles the item as it does its own
// Open. A sheet over the window leaves it disabled.
TEST_F(ListItemActionsTest, FileOpenAndItsShortcutOpenTheSelectedItemsOfTheLibraryWindow)
{
    const std::unique_ptr<platform::ApplicationDelegate> application = TVKMainInterface::load();
    QMenu *file = platform::widgets::MainMenu::sharedMenu()->menus().value(1);
    ASSERT_NE(file, nullptr);
    QAction *open = file->findChild<QAction *>(u"openItem"_s);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    addItems(51);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window()));
    RecordingOpener desktop;
    struct Case
    {
        int selected;
        bool enabled;
        QString title;
    };
    for (const Case &c : {Case{0, false, u"Open"_s}, Case{1, true, u"Open"_s},
                          Case{50, true, u"Open"_s}, Case{51, true, u"Open\u2026"_s}}) {
        SCOPED_TRACE(c.selected);
        selectFirst(c.selected);
        Q_EMIT file->aboutToShow();
        EXPECT_EQ(open->isEnabled(), c.enabled);
        EXPECT_EQ(open->text(), c.title);
        Q_EMIT file->aboutToHide();
    }
    EXPECT_TRUE(desktop.opened.isEmpty());

    selectFirst(2);
    QWidget *sidebar = inner->sidebarViewController()->outlineView();
    sidebar->setFocus();
    QTest::keyClick(sidebar, Qt::Key_O, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&desktop] { return desktop.opened.size() == 2; }));
    // Rows of equal sort values may come in another order after the refresh that comes first.
    QStringList opened = desktop.opened;
    QStringList selected{pathOfRow(0), pathOfRow(1)};
    opened.sort();
    selected.sort();
    EXPECT_EQ(opened, selected);
    open->trigger();
    EXPECT_TRUE(testsupport::waitUntil([&desktop] { return desktop.opened.size() == 4; }));

    auto *other = new QDialog(window());
    platform::widgets::Sheet::begin(window(), other, {});
    ASSERT_TRUE(QTest::qWaitForWindowActive(other));
    Q_EMIT file->aboutToShow();
    EXPECT_FALSE(open->isEnabled());
    Q_EMIT file->aboutToHide();
    open->trigger();
    EXPECT_EQ(desktop.opened.size(), 4);
    other->done(0);
}

// The files that nothing opened are named afterwards, each with why, in one sheet for the whole
// request: one file by its name, several by their count.
TEST_F(ListItemActionsTest, FilesThatNothingOpenedAreNamedInOneSheet)
{
    addItems(3);
    RecordingOpener desktop;
    desktop.refused = {files.filePath(u"file 000.txt"_s), files.filePath(u"file 002.txt"_s)};
    selectFirst(3);
    post(kTVKListViewControllerTableViewRequestingOpenNotification);
    QMessageBox *report
        = librarytest::waitForAlertSheet(window(), u"2 files could not be opened"_s);
    ASSERT_NE(report, nullptr);
    ASSERT_EQ(desktop.opened.size(), 3);
    // In the order they were opened.
    QStringList lines;
    for (const QString &path : std::as_const(desktop.opened)) {
        if (desktop.refused.contains(path)) {
            lines.append(path + u": No application could open it."_s);
        }
    }
    EXPECT_EQ(report->informativeText(), lines.join(u'\n'));
    librarytest::render(report, u"list-open-failed"_s);
    librarytest::clickButton(report, u"OK"_s);
    EXPECT_TRUE(waitForNoSheet());
    EXPECT_EQ(presenter.sheets.size(), 1u);

    desktop.refused.append(files.filePath(u"file 001.txt"_s));
    selectFirst(1);
    // Taken before the request: the refresh that comes first may sort the rows anew.
    const QString selected = pathOfRow(0);
    post(kTVKListViewControllerTableViewRequestingOpenNotification);
    report = librarytest::waitForAlertSheet(
        window(),
        u"The file \u201C%1\u201D could not be opened"_s.arg(QFileInfo(selected).fileName()));
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->informativeText(), selected + u": No application could open it."_s);
    librarytest::clickButton(report, u"OK"_s);
    EXPECT_TRUE(waitForNoSheet());

    desktop.refused.clear();
    selectFirst(3);
    post(kTVKListViewControllerTableViewRequestingOpenNotification);
    EXPECT_EQ(desktop.opened.size(), 7);
    EXPECT_EQ(presenter.sheets.size(), 2u);
}

// Without a file manager on the bus the file's folder opens instead; when that fails as well, a
// sheet names the file. A file manager that answers has shown the files.
TEST_F(ListItemActionsTest, FilesThatNothingShowedAreNamedInOneSheet)
{
    addItems(2);
    RecordingOpener desktop;
    const QString folder = QFileInfo(pathOfRow(0)).absolutePath();
    desktop.refused = {folder};
    QDBusError::ErrorType answer = QDBusError::ServiceUnknown;
    platform::widgets::Workspace::setFileManagerBusForTesting(
        [&answer](const QDBusMessage &call, std::function<void(const QDBusMessage &)> reply) {
            reply(answer == QDBusError::NoError ? call.createReply()
                                                : call.createErrorReply(answer, u"None"_s));
        });
    const auto reset
        = qScopeGuard([] { platform::widgets::Workspace::setFileManagerBusForTesting({}); });
    selectFirst(1);
    // Taken before the request: the refresh that comes first may sort the rows anew.
    const QString selected = pathOfRow(0);
    post(kTVKListViewControllerTableViewRequestingShowInFinderNotification);
    QMessageBox *report = librarytest::waitForAlertSheet(
        window(),
        u"The file \u201C%1\u201D could not be shown in the file manager"_s.arg(
            QFileInfo(selected).fileName()));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->informativeText().startsWith(
        selected + u": No file manager answered, and its folder could not be opened: "_s))
        << report->informativeText().toStdString();
    EXPECT_EQ(desktop.opened, QStringList{folder});
    librarytest::clickButton(report, u"OK"_s);
    EXPECT_TRUE(waitForNoSheet());

    answer = QDBusError::NoError;
    selectFirst(2);
    post(kTVKListViewControllerTableViewRequestingShowInFinderNotification);
    EXPECT_EQ(desktop.opened, QStringList{folder});
    EXPECT_EQ(presenter.sheets.size(), 1u);
}

// Up to 150 items are refreshed at once without a sheet; 151 behind the sheet in steps of 50.
// A file that is gone marks its item missing, and the list shows its existence column.
TEST_F(ListItemActionsTest, RefreshMarksMissingFilesWithASheetAboveOneHundredFifty)
{
    addItems(151);
    ASSERT_TRUE(QFile::remove(pathOfRow(0)));
    const QString lastRow = pathOfRow(150);
    selectFirst(150);
    post(kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification);
    EXPECT_FALSE(progressSheetShown());
    EXPECT_TRUE(texts.isEmpty());
    const auto &shown
        = inner->innerLibraryItemsHelper()->filteredAndSortedItemsPossiblySearchFiltered();
    EXPECT_FALSE(shown.front()->lastResolvedExistenceStatus());
    EXPECT_TRUE(shown.back()->lastResolvedExistenceStatus());
    EXPECT_TRUE(inner->innerLibraryItemsHelper()
                    ->atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent());
    EXPECT_FALSE(list->tableView()->isColumnHidden(
        list->listTableView()->columns()->indexOfIdentifier(u"lastResolvedExistenceStatus"_s)));

    ASSERT_TRUE(QFile::remove(lastRow));
    selectFirst(151);
    post(kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification);
    ASSERT_TRUE(progressSheetShown());
    EXPECT_TRUE(waitForNoSheet());
    const QString title = u"Refreshing file system attributes…"_s;
    EXPECT_EQ(texts,
              (QStringList{title + u" (0 of 151)"_s, title + u" (50 of 151)"_s,
                           title + u" (100 of 151)"_s, title + u" (150 of 151)"_s,
                           title + u" (151 of 151)"_s}));
    EXPECT_FALSE(shown.back()->lastResolvedExistenceStatus());
}

// Another library's list, or a window already showing a sheet, changes nothing.
TEST_F(ListItemActionsTest, OtherListsAndAnAttachedSheetAreRefused)
{
    addItems(1);
    RecordingOpener desktop;
    selectFirst(1);
    QObject stranger;
    post(kTVKListViewControllerTableViewRequestingOpenNotification, &stranger);
    post(kTVKListViewControllerRequestingItemDeletionNotification, &stranger);
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(presenter.sheets.empty());

    auto *other = new QDialog(window());
    platform::widgets::Sheet::begin(window(), other, {});
    post(kTVKListViewControllerTableViewRequestingOpenNotification);
    EXPECT_TRUE(desktop.opened.isEmpty());
    EXPECT_TRUE(log.contains(u"WARNING: No window, or sheet on window. Should never happen."_s));
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    EXPECT_TRUE(log.contains(u"WARNING: No window, or attached sheet. Should never happen."_s));
    EXPECT_EQ(presenter.modalAlerts.size(), 2u);
    other->done(0);
}

// In a regular list the items only leave the list, after the list's own question.
TEST_F(ListItemActionsTest, DeletingFromARegularListKeepsTheItemsInTheLibrary)
{
    addItems(4);
    auto regular = std::make_shared<TVKInnerLibraryRegularListItem>(
        QSet<quint64>{itemIds.at(0), itemIds.at(1), itemIds.at(2)});
    inner->storedSidebarItemsArray()->push_back(regular);
    showStoredItems(inner);
    inner->sidebarViewController()->selectItem(regular);
    selectFirst(3);
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    QMessageBox *question = librarytest::waitForAlertSheet(window(), u"Delete items from list?"_s);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->informativeText(), u"The items will remain in the Library."_s);
    librarytest::clickButton(question, u"Delete"_s);
    EXPECT_TRUE(regular->itemIds().isEmpty());
    EXPECT_EQ(list->numberOfRowsInTableView(), 0u);
    EXPECT_EQ(libraryItemCount(), 4u);
}

// A smart list allows no deletion.
TEST_F(ListItemActionsTest, ASmartListRefusesDeletion)
{
    addItems(1);
    auto smart = std::make_shared<TVKInnerLibrarySmartListItem>();
    inner->storedSidebarItemsArray()->push_back(smart);
    showStoredItems(inner);
    inner->sidebarViewController()->selectItem(smart);
    selectFirst(1);
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    EXPECT_TRUE(log.contains(
        u"WARNING: Requesting item deletion where it shouldn't be possible. Should never happen."_s));
    EXPECT_EQ(presenter.modalMessages(), QStringList{u"An error occurred"_s});
}

struct DeletionCase
{
    const char *name;
    int selected;
    QString button;
    bool deleted;
    bool trashed;
};

void PrintTo(const DeletionCase &c, std::ostream *os)
{
    *os << c.name;
}

class LibraryDeletionTest
    : public ListItemActionsTest
    , public ::testing::WithParamInterface<DeletionCase>
{
};

// The Library row's question in the singular and plural, asked before the selected items are
// gathered, and what each button does: Cancel changes nothing, Delete deletes the items and keeps
// their files, Also Move to Trash moves the files to the Trash (the test's XDG_DATA_HOME). A
// deletion clears the undo history first.
TEST_P(LibraryDeletionTest, EachButtonOfTheLibraryQuestion)
{
    const DeletionCase &c = GetParam();
    addItems(3, true);
    inner->undoManager()->registerUndoWithTarget(this, [] {});
    const QString first = pathOfRow(0);
    const QString last = pathOfRow(2);
    selectFirst(c.selected);
    const int gatherings = inner->selectionGatheringCount();
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    const bool plural = c.selected > 1;
    QMessageBox *question = librarytest::waitForAlertSheet(
        window(), plural ? u"Delete these items?"_s : u"Delete this item?"_s);
    ASSERT_NE(question, nullptr);
    // Asked first: the selected items are gathered only for an answer that deletes them.
    EXPECT_EQ(inner->selectionGatheringCount(), gatherings);
    EXPECT_EQ(question->informativeText(),
              plural ? u"The items will be deleted from the Library. Optionally, you can also have "
                       u"Tamsel move the corresponding files to the Trash."_s
                     : u"The item will be deleted from the Library. Optionally, you can also have "
                       u"Tamsel move the corresponding file to the Trash."_s);
    if (plural && c.trashed) {
        librarytest::render(question, u"list-delete-question"_s);
    }
    librarytest::clickButton(question, c.button);
    if (c.deleted) {
        ASSERT_TRUE(progressSheetShown());
    }
    EXPECT_TRUE(waitForNoSheet());
    EXPECT_EQ(libraryItemCount(), c.deleted ? std::size_t(3 - c.selected) : 3u);
    EXPECT_EQ(list->numberOfRowsInTableView(), libraryItemCount());
    EXPECT_EQ(inner->undoManager()->canUndo(), !c.deleted);
    EXPECT_EQ(QFileInfo::exists(first), !c.trashed);
    EXPECT_TRUE(QFileInfo::exists(last));
    if (c.deleted) {
        EXPECT_EQ(texts.last(), u"Deleting items… (%1 of %1)"_s.arg(c.selected));
    }
}

INSTANTIATE_TEST_SUITE_P(Buttons, LibraryDeletionTest,
                         ::testing::Values(DeletionCase{"Cancel", 2, u"Cancel"_s, false, false},
                                           DeletionCase{"DeleteOne", 1, u"Delete"_s, true, false},
                                           DeletionCase{"DeleteTwo", 2, u"Delete"_s, true, false},
                                           DeletionCase{"AlsoMoveToTrash", 2,
                                                        u"Also Move to Trash"_s, true, true}),
                         [](const ::testing::TestParamInfo<DeletionCase> &info) {
                             return std::string(info.param.name);
                         });

// A Delete that the library refuses says what became of the chosen items and why: on a read-only
// library not one was deleted, and the cause is named; a batch refused after others went says how
// many went.
TEST_F(ListItemActionsTest, ARefusedDeleteTellsHowManyWentAndWhy)
{
    addItems(55);
    struct Case
    {
        const char *name;
        int selected;
        QString trigger;
        QString message;
        QString informative;
        std::size_t left;
    };
    const Case cases[] = {
        {"one item of a read-only library",
         1,
         {},
         u"The item could not be deleted from the library \u201CItem Actions\u201D."_s,
         u"The library cannot be written. Nothing was deleted."_s,
         55},
        {"the second batch refused", 55,
         u"create trigger refuseDelete before delete on Item when old.itemId = %1 "
         u"begin select raise(abort, 'refused'); end;"_s,
         u"Not every item could be deleted from the library \u201CItem Actions\u201D."_s,
         u"50 of the 55 items were deleted; the items that are still listed are still in the "
         u"library."_s,
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<librarytest::RefusingDisk> disk;
        if (c.trigger.isEmpty()) {
            disk = std::make_unique<librarytest::RefusingDisk>(opened.folder, EACCES, true, false);
        } else {
            std::unique_ptr<TVKSQLiteFile> file
                = TVKInnerLibrarySQLiteItemsFileWeakHelper::itemsFileHandleForUrl(
                    opened.folder + u"/items.sqlite3"_s, nullptr);
            ASSERT_TRUE(file);
            ASSERT_TRUE(file->executeSingleNoResultQuery(
                c.trigger.arg(inner->innerLibraryItemsHelper()
                                  ->filteredAndSortedItemsPossiblySearchFiltered()
                                  .at(52)
                                  ->itemId())));
            file->close();
        }
        presenter.modalAlerts.clear();
        selectFirst(c.selected);
        post(kTVKListViewControllerRequestingItemDeletionNotification);
        librarytest::clickButton(
            librarytest::waitForAlertSheet(
                window(), c.selected == 1 ? u"Delete this item?"_s : u"Delete these items?"_s),
            u"Delete"_s);
        progressSheetShown();
        EXPECT_TRUE(waitForNoSheet());
        ASSERT_EQ(presenter.modalAlerts.size(), 1u);
        EXPECT_EQ(presenter.modalAlerts.front().messageText, c.message);
        EXPECT_EQ(presenter.modalAlerts.front().informativeText, c.informative);
        EXPECT_EQ(libraryItemCount(), c.left);
    }
}

// A new sort order keeps the same items selected at their new rows, whether the list sorts at
// once or in the background: a few rows apart, or every row.
TEST_F(ListItemActionsTest, ASortKeepsTheSelectedItemsSelected)
{
    addItems(6);
    TVKInnerLibraryItemsHelper *items = inner->innerLibraryItemsHelper();
    const auto sortByName = [this, items](bool ascending) {
        list->setSortDescriptorsWithPropertyListRepresentation(QVariantList{
            QVariantMap{{u"key"_s, u"lastResolvedFileName"_s}, {u"ascending"_s, ascending}}});
        post(kTVKListTableViewSortDescriptorsChangedByUserNotification);
        return testsupport::waitUntil([items] { return !items->listWorkIsPending(); });
    };
    const auto selectedPaths = [this] {
        QStringList paths;
        for (const quint64 row : list->selectedTableViewRowIndexes()) {
            paths.append(pathOfRow(int(row)));
        }
        paths.sort();
        return paths;
    };
    for (const std::size_t threshold : {items->backgroundThreshold(), std::size_t(2)}) {
        for (const QList<quint64> &rows :
             {QList<quint64>{0, 2, 3}, QList<quint64>{0, 1, 2, 3, 4, 5}}) {
            SCOPED_TRACE(threshold);
            SCOPED_TRACE(rows.size());
            items->setBackgroundThreshold(threshold);
            ASSERT_TRUE(sortByName(true));
            list->selectTableViewRowIndexes(rows);
            const QStringList before = selectedPaths();
            ASSERT_TRUE(sortByName(false));
            EXPECT_EQ(selectedPaths(), before);
            EXPECT_EQ(list->numberOfSelectedTableViewRows(), quint64(rows.size()));
        }
    }
}

// The answer deletes the rows that were asked about: a search that ends while the question shows
// lists other rows, and the user may select one of them, but what goes is what was selected.
TEST_F(ListItemActionsTest, DeleteGoesWithTheRowsItAskedAbout)
{
    addItems(3);
    const QString kept = pathOfRow(2);
    selectFirst(2);
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    QMessageBox *question = librarytest::waitForAlertSheet(window(), u"Delete these items?"_s);
    ASSERT_NE(question, nullptr);
    // The search's end as the list work shows it: other rows, and one of them selected.
    inner->innerLibraryItemsHelper()->applySearchFilterStringWithCompletion(
        QFileInfo(kept).completeBaseName(), [] {});
    list->reloadTableView();
    ASSERT_EQ(list->numberOfRowsInTableView(), 1u);
    ASSERT_EQ(pathOfRow(0), kept);
    selectFirst(1);
    librarytest::clickButton(question, u"Delete"_s);
    EXPECT_TRUE(waitForNoSheet());
    ASSERT_EQ(libraryItemCount(), 1u);
    const TVKItem &left = *inner->innerLibraryItemsHelper()->allItemsSet().front();
    EXPECT_EQ(left.lastResolvedFilePath() + u'/' + left.lastResolvedFileName(), kept);
}

// Files the Trash refuses stay where they are, their items go all the same, and after the reload
// a sheet names them. When the item rows cannot be deleted after the Trash took the files, the
// files come back and the items stay.
TEST_F(ListItemActionsTest, FilesLeftOutOfTheTrashAreNamedAndFailedRowsBringFilesBack)
{
    addItems(3, true);
    const QString trashed = pathOfRow(0);
    const QString refused = pathOfRow(1);
    platform::widgets::Workspace::setRecycleHandlerForTesting([refused](const QStringList &paths) {
        QStringList others = paths;
        others.removeAll(refused);
        QList<platform::widgets::Workspace::RecycleResult> results;
        const auto moved = platform::widgets::Workspace::recycleWithTheDesktop(others);
        for (const QString &path : paths) {
            platform::widgets::Workspace::RecycleResult result;
            result.path = path;
            result.error = u"refused"_s;
            for (const auto &m : moved) {
                if (m.path == path) {
                    result = m;
                }
            }
            results.append(result);
        }
        return results;
    });
    const auto reset = qScopeGuard([] {
        platform::widgets::Workspace::setRecycleHandlerForTesting({});
        TVKInnerLibraryDeleteItemsWeakHelper::setItemRowDeletionFailsForTesting(false);
    });

    selectFirst(2);
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    librarytest::clickButton(librarytest::waitForAlertSheet(window(), u"Delete these items?"_s),
                             u"Also Move to Trash"_s);
    progressSheetShown();
    QMessageBox *report
        = librarytest::waitForAlertSheet(window(), u"Some files were not moved to the Trash"_s);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->informativeText().contains(refused));
    librarytest::render(report, u"list-delete-not-trashed"_s);
    librarytest::clickButton(report, u"OK"_s);
    EXPECT_EQ(libraryItemCount(), 1u);
    EXPECT_FALSE(QFileInfo::exists(trashed));
    EXPECT_TRUE(QFileInfo::exists(refused));

    platform::widgets::Workspace::setRecycleHandlerForTesting({});
    TVKInnerLibraryDeleteItemsWeakHelper::setItemRowDeletionFailsForTesting(true);
    selectFirst(1);
    const QString last = pathOfRow(0);
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    librarytest::clickButton(librarytest::waitForAlertSheet(window(), u"Delete this item?"_s),
                             u"Also Move to Trash"_s);
    progressSheetShown();
    EXPECT_TRUE(waitForNoSheet());
    ASSERT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(presenter.modalAlerts.front().messageText,
              u"The item could not be deleted from the library \u201CItem Actions\u201D."_s);
    EXPECT_EQ(presenter.modalAlerts.front().informativeText, u"Nothing was deleted."_s);
    EXPECT_EQ(libraryItemCount(), 1u);
    EXPECT_TRUE(QFileInfo::exists(last)) << "put back from the Trash";
}

// Files that the Trash cannot be asked for stay where they are and are named in the report: a
// bookmark that no longer finds its file (the batch then asks nothing of the Trash) and an item
// without a bookmark of this installation (imported on another computer). Their rows go. A file
// that is gone is named as one that no longer exists, not as one that stayed.
TEST_F(ListItemActionsTest, FilesWithoutAUsableBookmarkAreNamedAsNotMovedToTheTrash)
{
    addItems(3, true);
    const QStringList paths{pathOfRow(0), pathOfRow(1), pathOfRow(2)};
    ASSERT_TRUE(QFile::remove(paths[0]));
    ASSERT_TRUE(QFile::remove(paths[1]));
    {
        TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(inner);
        platform::Error error;
        ASSERT_TRUE(bookmarks.openForDeletingBookmarksWithError(&error));
        ASSERT_TRUE(bookmarks.deleteBookmarksWithItemIds(
            {inner->innerLibraryItemsHelper()
                 ->filteredAndSortedItemsPossiblySearchFiltered()
                 .at(2)
                 ->itemId()}));
        ASSERT_TRUE(bookmarks.closeAfterDeletingBookmarks());
    }
    int requests = 0;
    platform::widgets::Workspace::setRecycleHandlerForTesting([&requests](const QStringList &) {
        ++requests;
        return QList<platform::widgets::Workspace::RecycleResult>();
    });
    const auto reset
        = qScopeGuard([] { platform::widgets::Workspace::setRecycleHandlerForTesting({}); });
    selectFirst(3);
    post(kTVKListViewControllerRequestingItemDeletionNotification);
    librarytest::clickButton(librarytest::waitForAlertSheet(window(), u"Delete these items?"_s),
                             u"Also Move to Trash"_s);
    progressSheetShown();
    QMessageBox *report
        = librarytest::waitForAlertSheet(window(), u"Some files were not moved to the Trash"_s);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->informativeText(),
              TVKListDeletionActions::filesReportText({paths[2]}, {}, {paths[0], paths[1]}));
    EXPECT_TRUE(report->informativeText().startsWith(
        u"These files no longer exist; their items were deleted:\n"_s + paths[0] + u'\n' + paths[1]
        + u"\n\nThese files stayed where they were; their items were deleted:\n"_s + paths[2]));
    librarytest::clickButton(report, u"OK"_s);
    EXPECT_TRUE(waitForNoSheet());
    EXPECT_EQ(libraryItemCount(), 0u);
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(QFileInfo::exists(paths[2]));
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// The report names the first 20 files, then how many more.
TEST(ListDeletionReportTest, NamesTwentyFilesThenCountsTheRest)
{
    QStringList paths;
    for (int i = 0; i < 23; ++i) {
        paths.append(u"/data/%1.txt"_s.arg(i));
    }
    const QString text = TVKListDeletionActions::filesReportText(paths, {});
    EXPECT_TRUE(text.contains(u"/data/19.txt"_s));
    EXPECT_FALSE(text.contains(u"/data/20.txt"_s));
    EXPECT_TRUE(text.endsWith(u"and 3 more"_s));
    EXPECT_TRUE(TVKListDeletionActions::filesReportText({}, {}).isEmpty());
}

} // namespace
