/*
 * Deletes open libraries through their view controller and checks what is left behind. The main
 * test runs a table of cases: a library is built on disk, entered in the two list files and
 * opened, a failure is put in the way, the question is answered, and then the lists, the folder,
 * the Trash and the window state are compared with the expected end. The other tests check the
 * menu's commands and the rule for asking when stored lists were not read. The list files, the
 * Trash folder and the static test hooks outlive a single case, so they have to be reset between
 * cases.
 */
#include "InnerLibraryTestSupport.h"

#include "companion/TVKCompoundItemFilter.h"
#include "library/window/TVKLibraryMenuDelegate.h"
#include "platform/Bookmark.h"
#include "platform/FileSystem.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

// The list files belong to the user's settings and not to one library, so an entry left by an
// earlier case would be counted in the next one. The result of the removal is ignored because the
// files may not exist yet.
void removeListFiles()
{
    QFile::remove(TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr));
    QFile::remove(TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr));
}

// The Trash of the XDG layout, read from the environment at each call. The variable has to be set
// beforehand: with it unset the path would come out as "/Trash", and the tests remove this folder
// with all its contents.
QString trashFolder()
{
    return QFile::decodeName(qgetenv("XDG_DATA_HOME")) + u"/Trash"_s;
}

// The entries of the File menu's list and of the startup list that name the library (the
// lists hold no other).
std::pair<qsizetype, qsizetype> entriesFor(const QString &folder)
{
    bool file = false;
    bool startup = false;
    EXPECT_TRUE(TVKFileLibrariesFileGlobal::exists(&file, folder, nullptr));
    EXPECT_TRUE(TVKStartupLibrariesFileGlobal::exists(&startup, folder, nullptr));
    // A list that gives no value counts as empty, so a missing file gives 0 here.
    const qsizetype files
        = TVKFileLibrariesFileGlobal::nameAndDataArrayFromFileLibrariesFileWithError(nullptr)
              .value_or(QVariantList())
              .size();
    const qsizetype startups
        = TVKStartupLibrariesFileGlobal::urlsFromStartupLibrariesFileWithError(nullptr)
              .value_or(QStringList())
              .size();
    // The sign tells whether the library is listed and the size how many entries there are. One
    // entry for this library gives 1, the same library entered twice gives 2, one entry of another
    // library gives -1 and an empty list gives 0. Comparing with 1 therefore catches duplicates
    // and strangers as well as a missing entry.
    return {file ? files : -files, startup ? startups : -startups};
}

// Puts one row into the library's item database, which is what makes the deletion alert use its
// long text. The insertion has to be opened first and closed afterwards. A failed assertion here
// leaves only this helper; the calling test goes on with its failure recorded.
void insertOneItem(TVKInnerLibraryViewController *inner)
{
    TVKInnerLibrarySQLiteItemsFileWeakHelper items(inner);
    QList<quint64> ids;
    ASSERT_TRUE(items.openForInsertingNewItemsWithError(nullptr));
    ASSERT_TRUE(items.insertNewItemsWithFileSystemAttributesObjects(
        {TVKFileSystemAttributes(QDateTime::currentDateTimeUtc(), QDateTime(), u"pdf"_s,
                                 u"Report.pdf"_s, u"/home/user"_s, 100)},
        &ids, nullptr));
    ASSERT_TRUE(items.closeAfterInsertingNewItems());
}

// The long text is expected only when the library holds items, since only then are there
// referenced files to speak of. A library with nothing but lists gets the short one.
const QString kLongText = u"The library will be moved to the Trash. The actual files referenced by "
                          u"the library will be left alone."_s;
const QString kShortText = u"The library will be moved to the Trash."_s;

// Deleting a library, as the Library menu's Delete starts it. Every case starts from a library
// that is in both lists and open; what it ends with is checked on the lists, the folder (and the
// Trash), info.plist and the window.
TEST(InnerLibraryDeletion, DeletionEndsRemovedTrashedOrAsItWas)
{
    librarytest::ShortDelays delays;
    removeListFiles();
    QDir(trashFolder()).removeRecursively();
    // The guard also runs when an assertion returns early from the test. Without it a refused
    // bookmark or a file system hook would stay in force for the tests that follow.
    const auto cleanUp = qScopeGuard([] {
        removeListFiles();
        platform::Bookmark::setCreationRefusedForTesting(false);
        platform::FileSystem::setTestHooks({});
        // The Trash path can be a plain file, which the refused Trash case puts there, or a real
        // folder. The first call removes the file and the second the folder; the one that does not
        // fit does nothing.
        QFile::remove(trashFolder());
        QDir(trashFolder()).removeRecursively();
    });

    // Empty has neither a stored list nor an item, ListsOnly has one regular list, and Items has
    // that list and one database row. Empty is the content that is deleted without a question.
    enum class Content { Empty, ListsOnly, Items };
    // The step of the deletion that is made to fail. SaveRefused strikes before the folder is
    // moved, TrashRefused during the move to the Trash. SetAsideRefused and RemovalHalfWay belong
    // to the empty library, which is renamed to a hidden name and then removed without passing
    // through the Trash.
    enum class Failure {
        None,
        BookmarkRefused,
        TrashRefused,
        SetAsideRefused,
        RemovalHalfWay,
        SaveRefused
    };
    // Kept: open and listed as before. Removed: gone from disk. Trashed: in the Trash, saved and
    // marked closed. PutBack: still on disk, whole, closed, listed again. RemovedButARestIsLeft:
    // gone from its place and from the lists, what could not be removed under a hidden name
    // beside it, and the user told where.
    enum class End { Kept, Removed, Trashed, PutBack, RemovedButARestIsLeft };
    struct Case
    {
        const char *name;
        Content content;
        const char *button; // the alert's button, or null when nothing is asked
        Failure failure;
        End end;
    } const cases[] = {
        {"Empty", Content::Empty, nullptr, Failure::None, End::Removed},
        {"Lists only", Content::ListsOnly, "Move to Trash", Failure::None, End::Trashed},
        {"Items", Content::Items, "Move to Trash", Failure::None, End::Trashed},
        {"Cancel", Content::Items, "Cancel", Failure::None, End::Kept},
        {"Bookmark refused", Content::ListsOnly, "Move to Trash", Failure::BookmarkRefused,
         End::Kept},
        {"Trash refused", Content::Items, "Move to Trash", Failure::TrashRefused, End::PutBack},
        // A full disk refuses the save before the move; Cancel on its question keeps the library.
        {"Save refused, kept", Content::Items, "Move to Trash", Failure::SaveRefused, End::Kept},
        // The library folder on a file system of its own (a mount point) cannot be renamed.
        {"Set aside refused", Content::Empty, nullptr, Failure::SetAsideRefused, End::PutBack},
        {"Removal failing half-way", Content::Empty, nullptr, Failure::RemovalHalfWay,
         End::RemovedButARestIsLeft},
    };
    // The number gives each case its own library name, "Deleted 1" for the first and "Deleted 9"
    // for the last. A folder that an earlier case left in the Trash can therefore not pass for the
    // one of this case.
    int index = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each case, so that the count of modal alerts checked at the end covers
        // this case alone.
        librarytest::SheetPresenter presenter;
        removeListFiles();
        const QString name = u"Deleted "_s + QString::number(++index);
        const QString folder
            = librarytest::makeLibrary(name + u".tqlib"_s, librarytest::namedInfo(name));
        // Both entries are made before the deletion, so that an end with the library still listed
        // has to show one entry in each list, and a removal has something to take away.
        ASSERT_TRUE(
            TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(folder, nullptr));
        ASSERT_TRUE(TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(
            folder, nullptr));
        std::unique_ptr<TVKLibraryWindowController> controller = librarytest::openShown(folder);
        ASSERT_TRUE(controller && controller->isReady());
        TVKInnerLibraryViewController *inner = innerOf(controller.get());
        ASSERT_NE(inner, nullptr);
        if (c.content != Content::Empty) {
            inner->storedSidebarItemsArray()->push_back(
                std::make_shared<TVKInnerLibraryRegularListItem>());
        }
        if (c.content == Content::Items) {
            insertOneItem(inner);
        }
        bool willShow = false;
        // Asked before any failure is set up, so the answer depends on the content alone. It has
        // to be true exactly for the cases that name a button.
        ASSERT_TRUE(inner->libraryDeletionWillShowSheet(&willShow, nullptr));
        EXPECT_EQ(willShow, c.button != nullptr);

        // Declared outside the switch because the refusal has to last through the deletion. It is
        // lifted by the reset after the events have been processed.
        std::unique_ptr<librarytest::RefusingDisk> disk;
        switch (c.failure) {
        case Failure::BookmarkRefused: // once the question is up
            break;
        case Failure::SaveRefused:
            disk = std::make_unique<librarytest::RefusingDisk>(folder, ENOSPC);
            // The failed save asks its own question through a modal alert, so the answer has to be
            // in place before the deletion starts.
            presenter.modalAnswer = [](const platform::Alert &) {
                return platform::AlertThirdButtonReturn; // Cancel
            };
            break;
        case Failure::TrashRefused:
            // A file where the Trash folder should be.
            QDir(trashFolder()).removeRecursively();
            // The file can only be written if the folder above it exists, and nothing has made
            // sure of that when no earlier case used the Trash.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(trashFolder()).path()));
            ASSERT_TRUE(writeContents(trashFolder(), "not a folder"));
            break;
        case Failure::SetAsideRefused: {
            platform::FileSystem::TestHooks hooks;
            // Makes a rename fail as it does between two file systems, so the folder cannot be
            // given its hidden name and has to stay where it is.
            hooks.movesCrossFileSystems = true;
            platform::FileSystem::setTestHooks(hooks);
            break;
        }
        case Failure::RemovalHalfWay: {
            // "attributes.plist" goes before the folder "backups" is found unreadable.
            ASSERT_TRUE(QDir().mkpath(folder + u"/backups/2015-06-30_14-05-09_GMT-x"_s));
            ASSERT_TRUE(QFile::exists(folder + u"/attributes.plist"_s));
            platform::FileSystem::TestHooks hooks;
            // The hook returns an error number, or 0 to let the folder be opened. Both conditions
            // are needed: "backups" under a ".tamsel-removing-" name gives EIO, while "Deleted
            // 9.tqlib/backups" gives 0, so the failure comes only after the library has been set
            // aside.
            hooks.openDirectory = [](const QString &path) {
                return path.contains(u"/.tamsel-removing-"_s) && path.endsWith(u"/backups"_s) ? EIO
                                                                                              : 0;
            };
            platform::FileSystem::setTestHooks(hooks);
            break;
        }
        case Failure::None:
            break;
        }

        // A guarded pointer, because closing the library may destroy the window while the test
        // still holds on to it.
        QPointer<QMainWindow> window = controller->window();
        inner->deleteAndCloseLibraryAfterPotentiallyShowingSheet();
        if (c.button) {
            QMessageBox *alert = librarytest::waitForAlertSheet(window, u"Delete this library?"_s);
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->informativeText(),
                      c.content == Content::Items ? kLongText : kShortText);
            EXPECT_EQ(alert->icon(), QMessageBox::Critical);
            // Pictures are taken only in the two plain cases, as the failing ones show the same
            // alert. The Cancel case has no failure either, so the button is compared too, by its
            // characters and not by its address.
            if (c.failure == Failure::None && c.button == QByteArrayView("Move to Trash")) {
                librarytest::render(alert,
                                    c.content == Content::Items
                                        ? u"delete-library-alert-items"_s
                                        : u"delete-library-alert-lists-only"_s);
            }
            // Set between the appearance of the question and the click, so that the refusal meets
            // the deletion itself and not the steps that lead up to the question.
            platform::Bookmark::setCreationRefusedForTesting(c.failure == Failure::BookmarkRefused);
            librarytest::clickButton(alert, QString::fromLatin1(c.button));
        }
        // Work that the deletion has queued runs here while the failure is still in place. Lifting
        // the refusals first could let a late step succeed.
        QCoreApplication::processEvents();
        disk.reset();
        platform::Bookmark::setCreationRefusedForTesting(false);
        platform::FileSystem::setTestHooks({});
        // Takes away the file that stood in for the Trash folder. A real Trash folder is not
        // touched by this call, so the check for the trashed library below still finds it.
        QFile::remove(trashFolder());

        const QString inTrash = trashFolder() + u"/files/"_s + name + u".tqlib"_s;
        const bool kept = c.end == End::Kept;
        const bool onDisk = kept || c.end == End::PutBack;
        EXPECT_EQ(controller->isClosed(), !kept);
        EXPECT_EQ(QFileInfo::exists(folder), onDisk);
        EXPECT_EQ(QFileInfo::exists(inTrash), c.end == End::Trashed);
        // The library has to be listed exactly as long as it is in its place: Kept and PutBack
        // expect 1 and 1, the other ends 0 and 0.
        const qsizetype listed = onDisk ? 1 : 0;
        EXPECT_EQ(entriesFor(folder), std::pair(listed, listed));
        if (c.end == End::Trashed) {
            // A removed library has no info.plist left to read, so neither branch applies to it.
            EXPECT_EQ(librarytest::isOpenOf(inTrash), u"NO"_s);
        } else if (onDisk) {
            EXPECT_EQ(librarytest::isOpenOf(folder), kept ? u"YES"_s : u"NO"_s);
        }
        // Each injected failure is reported once. The question about the deletion is a sheet and
        // does not count here, which is why the Cancel case expects 0.
        EXPECT_EQ(presenter.modalAlerts.size(), c.failure == Failure::None ? 0u : 1u);
        if (c.end == End::PutBack) {
            EXPECT_TRUE(QFile::exists(folder + u"/info.plist"_s)) << "whole";
        }
        // The leading dot makes these folders hidden, so they are listed only with the Hidden
        // filter. Without it the check for no remains would pass whatever was there.
        const QStringList rests = QDir(librarytest::librariesRoot())
                                      .entryList({u".tamsel-removing-*"_s},
                                                 QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        if (c.end == End::RemovedButARestIsLeft) {
            ASSERT_EQ(rests.size(), 1);
            const QString rest = librarytest::librariesRoot() + u'/' + rests.constFirst();
            EXPECT_FALSE(QFile::exists(rest + u"/attributes.plist"_s)) << "removed in part";
            ASSERT_EQ(presenter.modalAlerts.size(), 1u);
            EXPECT_EQ(presenter.modalAlerts.front().messageText,
                      u"The library was deleted, but some of its files could not be removed."_s);
            EXPECT_TRUE(presenter.modalAlerts.front().informativeText.contains(rest));
            // Left in place, the remainder would be found by the next search of the libraries
            // folder.
            QDir(rest).removeRecursively();
        } else {
            EXPECT_TRUE(rests.isEmpty());
        }
        // The folder went on purpose. (A tracker that cannot renew its bookmark loses the library,
        // and says so.)
        for (const platform::Alert &sheet : presenter.sheets) {
            if (c.failure != Failure::BookmarkRefused) {
                EXPECT_NE(sheet.messageText, u"Library not found"_s);
            }
        }
        // Only a kept library is still open at this point; the other ends have closed it as part
        // of the deletion.
        if (kept) {
            controller->closeLibraryGracefullyAndSetOpenStatusToNo();
        }
        controller.reset();
    }
}

// The Library menu carries out the editor sheets and Delete, and names Delete by whether it asks.
TEST(InnerLibraryDeletion, TheLibraryMenuCarriesOutTheSheetsAndDelete)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Menu Commands"_s);
    ASSERT_TRUE(opened.controller && opened.controller->isReady());
    TVKLibraryWindowController *controller = opened.controller.get();
    TVKInnerLibraryViewController *inner = innerOf(controller);
    ASSERT_NE(inner, nullptr);

    for (const QString &action :
         {u"libraryShowFoldersSheet"_s, u"libraryShowAttributesSheet"_s, u"libraryShowTypesSheet"_s,
          u"libraryDelete"_s, u"libraryLocation"_s}) {
        EXPECT_TRUE(controller->validateAction(action, nullptr)) << action.toStdString();
    }
    // Editing needs a selected smart list, so the command is refused at first. It becomes valid
    // after the list has been stored, shown as a row and selected, in that order, since only a
    // shown item can be selected.
    EXPECT_FALSE(controller->validateAction(u"libraryEditSmartList"_s, nullptr));
    const auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>();
    inner->storedSidebarItemsArray()->push_back(smartList);
    showStoredItems(inner);
    inner->sidebarViewController()->selectItem(smartList);
    EXPECT_TRUE(controller->validateAction(u"libraryEditSmartList"_s, nullptr));
    const auto edited = std::make_shared<TVKCompoundItemFilter>();
    TVKInnerLibraryViewController::setSmartListSheetStandInForTesting(
        [&](const std::shared_ptr<TVKCompoundItemFilter> &) { return edited; });
    const auto noStandIn = qScopeGuard(
        [] { TVKInnerLibraryViewController::setSmartListSheetStandInForTesting({}); });
    controller->performAction(u"libraryEditSmartList"_s);
    // The same object is expected, not just an equal filter: the list takes over what the editor
    // returned.
    EXPECT_EQ(smartList->compoundItemFilter(), edited);

    controller->performAction(u"libraryShowTypesSheet"_s);
    ASSERT_NE(inner->windowController(), nullptr);
    EXPECT_EQ(inner->windowController()->objectName(), u"TypesSheetWindow"_s);
    // Ends the types sheet with the code for Cancel, so nothing is saved and the window is free
    // again.
    platform::widgets::Sheet::end(controller->window(), 1);

    QMenu menu;
    QAction *deleteItem = menu.addAction(u"Delete…"_s);
    // C++ does not fix the order in which these arguments are evaluated, so the last three items
    // may stand in any order in the menu. The test looks only at the Delete item, which was added
    // before.
    auto *delegate = new TVKLibraryMenuDelegate(&menu, deleteItem, menu.addAction(u"Reveal"_s),
                                                menu.addAction(u"Show in File Menu"_s),
                                                menu.addAction(u"Open at Startup"_s));
    // The smart list is still stored, so the library is not empty, the deletion would ask, and the
    // title keeps its ellipsis.
    delegate->menuNeedsUpdate(&menu);
    EXPECT_EQ(deleteItem->text(), u"Delete…"_s);
    // The selection moves to the library item before the lists are cleared, so that it does not
    // point at a row that is about to vanish.
    inner->sidebarViewController()->selectLibraryItem();
    inner->storedSidebarItemsArray()->clear();
    showStoredItems(inner);
    delegate->menuNeedsUpdate(&menu);
    EXPECT_EQ(deleteItem->text(), u"Delete"_s);
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

} // namespace

// Stored lists that did not load may exist all the same, and so may entries of another writer's
// layout that are kept unread (they have no row): the deletion then asks and trashes rather than
// removing the library at once.
TEST(InnerLibraryDeletion, StoredListsThatWereNeverLoadedOrReadMakeTheDeletionAsk)
{
    librarytest::ShortDelays delays;
    librarytest::SheetPresenter presenter;
    // The first content is no property list at all. The second is a well-formed array, but neither
    // its plain string nor its dictionary with nothing but a class name becomes a row.
    struct Case
    {
        const char *name;
        QByteArray sidebarItems;
    } const cases[] = {
        {"unreadable", "not a property list"},
        {"only unread entries",
         platform::PropertyList::writeXml(
             QVariantList{u"another writer's entry"_s, QVariantMap{{u"isa"_s, u"List"_s}}})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = librarytest::makeLibrary(
            u"Unloaded lists.tqlib"_s, librarytest::namedInfo(u"Unloaded lists"_s));
        // Written before the library is opened, because the stored lists are read on opening.
        ASSERT_TRUE(writeContents(folder + u"/sidebar-items.plist"_s, c.sidebarItems));
        std::unique_ptr<TVKLibraryWindowController> controller = librarytest::openShown(folder);
        ASSERT_NE(controller, nullptr);
        TVKInnerLibraryViewController *inner = innerOf(controller.get());
        ASSERT_NE(inner, nullptr);
        // The array may be missing altogether or present without entries; both mean that the
        // sidebar shows no stored list.
        const auto lists = inner->storedSidebarItemsArray();
        EXPECT_TRUE(!lists || lists->empty()) << "no row for any of them";
        bool willShow = false;
        ASSERT_TRUE(inner->libraryDeletionWillShowSheet(&willShow, nullptr));
        // A library that is really without lists and items is deleted without asking, as the Empty
        // case above shows. The question here therefore has to come from the file that was not
        // understood.
        EXPECT_TRUE(willShow);
        controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    }
}
