/*
 * Checks how the Library menu's items follow the library window in front, how the checkable ones
 * act when chosen, and when an alert about the menu may appear. An update of the menu draws on the
 * frontmost window, the two list files and the shared window commands to set titles, visibility
 * and check marks. Choosing a checkable item goes through the window controller, which adds the
 * library to a list file or removes it, so an update has to come before each choice. The list
 * files outlast a test, which is why the tests clear them.
 */
#include "library/window/TVKLibraryMenuDelegate.h"

#include "library/LibraryTestSupport.h"
#include "library/window/TVKLibraryWindowCommandsInterface.h"
#include "platform/widgets/Modifiers.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QScopeGuard>

#include <cerrno>

using namespace Qt::StringLiterals;
using namespace librarytest;

namespace {

// Commands whose deletion asks first, as for a library that holds items.
class AskingDeletion final : public TVKLibraryWindowCommandsInterface
{
public:
    void libraryEditSmartList(TVKLibraryWindowController *) override { }
    void showFoldersSheet(TVKLibraryWindowController *) override { }
    void showAttributesSheet(TVKLibraryWindowController *) override { }
    void showTypesSheet(TVKLibraryWindowController *) override { }
    // The answer goes out through willShow, apart from the return value; the text argument is left
    // untouched.
    bool libraryDeletionWillShowSheet(TVKLibraryWindowController *, bool *willShow,
                                      QString *) override
    {
        *willShow = true;
        return true;
    }
    void deleteAndCloseLibraryAfterPotentiallyShowingSheet(TVKLibraryWindowController *) override {
    }
    void libraryLocation(TVKLibraryWindowController *) override { }
    bool validateCommand(TVKLibraryWindowController *, const QString &) override { return true; }
};

// The four actions are children of the menu and go with it, so the plain pointers hold as long as
// this object does.
struct LibraryMenu
{
    LibraryMenu()
    {
        deleteItem = menu.addAction(u"Delete…"_s);
        reveal = menu.addAction(u"Show in File Manager"_s);
        showInFileMenu = menu.addAction(u"Show in File Menu"_s);
        openAtStartup = menu.addAction(u"Open at Startup"_s);
        delegate
            = new TVKLibraryMenuDelegate(&menu, deleteItem, reveal, showInFileMenu, openAtStartup);
    }
    // What the menu shows: the delete title, then each item hidden (-), shown (+), shown checked
    // (+*).
    QString state()
    {
        // The delegate is called directly, with no menu on screen; without this call the marks
        // would show the previous update.
        delegate->menuNeedsUpdate(&menu);
        // Hidden wins over checked: a hidden item reads "-" even with its check mark set.
        const auto mark = [](const QAction *item) -> QString {
            return !item->isVisible() ? u"-"_s : item->isChecked() ? u"+*"_s : u"+"_s;
        };
        return deleteItem->text() + u" reveal"_s + mark(reveal) + u" fileMenu"_s
            + mark(showInFileMenu) + u" startup"_s + mark(openAtStartup);
    }
    QMenu menu;
    QAction *deleteItem;
    QAction *reveal;
    QAction *showInFileMenu;
    QAction *openAtStartup;
    TVKLibraryMenuDelegate *delegate;
};

// Leftovers from another test could put check marks on a fresh library. Removing a file that is
// not there simply fails, and the result is ignored.
void removeListFiles()
{
    QFile::remove(TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr));
    QFile::remove(TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr));
}

TEST(TVKLibraryMenuDelegate, TheItemsFollowTheFrontmostLibrary)
{
    SheetPresenter presenter;
    removeListFiles();
    // Also runs when a failed assertion leaves the test early. The key override and the shared
    // commands are global and would carry over into later tests.
    const auto cleanUp = qScopeGuard([] {
        removeListFiles();
        platform::widgets::Modifiers::setForTesting(std::nullopt);
        TVKLibraryWindowCommandsInterface::setShared(nullptr);
    });
    LibraryMenu menu;

    QWidget other;
    activateOther(&other);
    // With no library in front, the start-up item is the one besides the delete item that still
    // shows.
    EXPECT_EQ(menu.state(), u"Delete… reveal- fileMenu- startup+"_s);

    const QString elsewhere = makeLibrary(u"Elsewhere.tqlib"_s, namedInfo(u"Elsewhere"_s));
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
    // An empty answer would turn the path below into /Inside.tqlib at the root of the disk, which
    // is then removed and made anew.
    ASSERT_FALSE(libraries.isEmpty());
    const QString inside = libraries + u"/Inside.tqlib"_s;
    QDir(inside).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(inside));
    ASSERT_TRUE(
        platform::PropertyList::writeFile(inside + u"/info.plist"_s, namedInfo(u"Inside"_s)));
    const auto removeInside = qScopeGuard([&] { QDir(inside).removeRecursively(); });

    {
        // The scope ends this controller before the next library opens, so the two windows never
        // compete for the front.
        std::unique_ptr<TVKLibraryWindowController> controller = openShown(elsewhere);
        ASSERT_NE(controller, nullptr);
        // Empty (the deletion asks nothing), outside the Libraries folder, in no list.
        EXPECT_EQ(menu.state(), u"Delete reveal+ fileMenu+ startup+"_s);
        ASSERT_TRUE(
            TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(elsewhere, nullptr));
        EXPECT_EQ(menu.state(), u"Delete reveal+ fileMenu+* startup+"_s);
        // Only the title may change: the ellipsis comes back because the shared commands now say
        // that deleting asks first.
        TVKLibraryWindowCommandsInterface::setShared(std::make_unique<AskingDeletion>());
        EXPECT_EQ(menu.state(), u"Delete… reveal+ fileMenu+* startup+"_s);
        TVKLibraryWindowCommandsInterface::setShared(nullptr);
        EXPECT_FALSE(menu.delegate->revealItemIsAlternate());
    }
    {
        std::unique_ptr<TVKLibraryWindowController> controller = openShown(inside);
        ASSERT_NE(controller, nullptr);
        // Inside: listed in the File menu anyway, and the reveal item is the Alt alternate.
        EXPECT_EQ(menu.state(), u"Delete reveal- fileMenu- startup+"_s);
        EXPECT_TRUE(menu.delegate->revealItemIsAlternate());
        // Holding Alt brings out the alternate item and leaves the other marks as they were.
        platform::widgets::Modifiers::setForTesting(Qt::AltModifier);
        EXPECT_EQ(menu.state(), u"Delete reveal+ fileMenu- startup+"_s);
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// The check mark has flipped when the item fires: the state that the menu showed decides whether
// the library is added or removed.
TEST(TVKLibraryMenuDelegate, CheckableItemsToggleFromTheStateTheMenuShowed)
{
    SheetPresenter presenter;
    removeListFiles();
    const auto cleanUp = qScopeGuard([] { removeListFiles(); });
    LibraryMenu menu;
    const QString folder = makeLibrary(u"Startup.tqlib"_s, namedInfo(u"Startup"_s));
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);

    // Asks the list file, not the menu, so it tells what was stored. The query itself must
    // succeed, whatever its answer.
    const auto listed = [&](bool startup) {
        bool exists = false;
        EXPECT_TRUE(startup ? TVKStartupLibrariesFileGlobal::exists(&exists, folder, nullptr)
                            : TVKFileLibrariesFileGlobal::exists(&exists, folder, nullptr));
        return exists;
    };
    struct Case
    {
        QAction *item;
        void (TVKLibraryWindowController::*action)(QAction *);
        bool startup;
    } const cases[] = {
        {menu.openAtStartup, &TVKLibraryWindowController::libraryOpenAtStartup, true},
        {menu.showInFileMenu, &TVKLibraryWindowController::libraryShowInFileMenu, false},
    };
    for (const Case &c : cases) {
        // Each update sets the state that the next choice starts from: shown unchecked, toggled
        // and run, the library is added; shown checked after the second update, toggled and run,
        // it is removed.
        menu.state();
        EXPECT_FALSE(c.item->isChecked());
        // Qt flips a checkable action before it reports it as triggered; toggling by hand puts the
        // item in that same state.
        c.item->toggle();
        (controller.get()->*c.action)(c.item);
        EXPECT_TRUE(listed(c.startup));
        menu.state();
        EXPECT_TRUE(c.item->isChecked());
        c.item->toggle();
        (controller.get()->*c.action)(c.item);
        EXPECT_FALSE(listed(c.startup));
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());

    // A list that the disk refuses to write says which library and list, and why.
    const QString lists
        = QFileInfo(TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr))
              .absolutePath();
    // Writing into the lists' folder now fails with ENOSPC, which the alert below words as a full
    // disk.
    RefusingDisk disk(lists, ENOSPC, false);
    menu.state();
    menu.openAtStartup->toggle();
    controller->libraryOpenAtStartup(menu.openAtStartup);
    EXPECT_FALSE(listed(true));
    EXPECT_EQ(presenter.modalMessages(),
              QStringList{u"The library \u201CStartup\u201D could not be added to the libraries "
                          u"opened at start-up."_s});
    ASSERT_FALSE(presenter.modalAlerts.empty());
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"The disk is full. Nothing was changed; try again once the cause is mended."_s);
}

// A failure while the menu is brought up to date is logged at once, and its alert waits until the
// menu has closed: no modal loop runs while the menu is showing.
TEST(TVKLibraryMenuDelegate, AnAlertRaisedWhileTheMenuOpensWaitsUntilItClosed)
{
    SheetPresenter presenter;
    removeListFiles();
    LibraryMenu menu;
    const QString folder = makeLibrary(u"Failing.tqlib"_s, namedInfo(u"Failing"_s));
    std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
    ASSERT_NE(controller, nullptr);

    // A file where the Libraries folder belongs.
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
    // An empty path would make QDir mean the current folder, and the next line deletes
    // recursively.
    ASSERT_FALSE(libraries.isEmpty());
    QDir(libraries).removeRecursively();
    QFile file(libraries);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The file has to go, or the Libraries folder could not be made for the tests that follow.
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(libraries);
        removeListFiles();
    });

    testsupport::LogCapture log;
    // Sent by hand, so the update runs as on opening although no menu is shown.
    Q_EMIT menu.menu.aboutToShow();
    EXPECT_TRUE(log.contains(u"Unable to obtain libraries folder. Error: "_s))
        << qPrintable(log.lines().join(u'\n'));
    EXPECT_TRUE(presenter.modalAlerts.empty());
    Q_EMIT menu.menu.aboutToHide();
    // Qt sends aboutToHide just before the menu is hidden, so the alert must not run inside that
    // signal, only at a later turn of the event loop.
    EXPECT_TRUE(presenter.modalAlerts.empty()) << "after the menu's own closing";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !presenter.modalAlerts.empty(); }));
    EXPECT_EQ(presenter.modalMessages(),
              QStringList{u"Tamsel's Libraries folder could not be made."_s});
    EXPECT_TRUE(presenter.modalAlerts.front().informativeText.endsWith(
        u"The Library menu may show some of its items in the wrong state."_s))
        << qPrintable(presenter.modalAlerts.front().informativeText);

    // Told once: the next closing brings no second alert.
    Q_EMIT menu.menu.aboutToHide();
    // Gives a second alert, if one was queued, the chance to appear before the count.
    QCoreApplication::processEvents();
    EXPECT_EQ(presenter.modalAlerts.size(), 1u);
}

} // namespace
