/*
 * Drives the sheet that moves an open library to another folder, from its layouts to what a move
 * leaves on disk. The fixture opens a library and shows the sheet through the window's own action;
 * a test then hands over a folder with folderChosen instead of working the open panel. The move
 * tests click OK and wait for the sheet to end before reading the tracker's path, the two list
 * files and the recorded alerts. Static test hooks stand in for the animation time, the
 * write-access check and the shared termination holder, and they must be put back after each test.
 * Another hook makes a move behave as if it crossed file systems, so a single disk is enough.
 */
#include "LibraryTestSupport.h"

#include "app/TVKAppDelegate.h"

#include "controls/TVKKvProgressIndicator.h"
#include "library/location/TVKLibraryLocationWindowController.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "services/TVKAppLevelTerminationHolder.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "storage/widgets/QLMNoClickPathControl.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Location = TVKLibraryLocationWindowController;

namespace {

// The answer comes through the out parameter, while the return value says whether the list could
// be read. A failed read is recorded as a test failure but does not stop the test.
bool inFileMenu(const QString &url)
{
    bool exists = false;
    EXPECT_TRUE(TVKFileLibrariesFileGlobal::exists(&exists, url, nullptr));
    return exists;
}

bool atStartup(const QString &url)
{
    bool exists = false;
    EXPECT_TRUE(TVKStartupLibrariesFileGlobal::exists(&exists, url, nullptr));
    return exists;
}

// What the sheet shows while the copy to another file system runs, seen from the copying
// thread once the copy is whole.
struct DuringTheCopy
{
    // Set first when the hook runs, so false means that no copy was made and the other fields hold
    // only their defaults.
    bool copied = false;
    // Read on the thread that does the copying, before the look at the widgets moves over to the
    // main thread.
    bool onTheMainThread = false;
    bool spinnerTurning = false;
    bool sheetShown = false;
    bool quitHeld = false;
    // True when both lists answer as they did before the move. A library that was in neither list
    // therefore also gives true, as long as it is still in neither.
    bool listedAtTheOriginal = false;
};

class TVKLibraryLocationSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_elsewhere.isValid());
        // Layouts reads the heights straight after each click, without waiting, so a change of
        // layout must not take time.
        Location::setAnimationDurationForTesting(0);
        // Write access is decided by m_unwritable alone, by exact path, and not by the permissions
        // on disk. The lambda reads the fixture, so it has to be cleared before the fixture is
        // destroyed.
        Location::setWritableFolderCheckForTesting(
            [this](const QString &folder) { return !m_unwritable.contains(folder); });
        // The shared holder now points at a member of this fixture. The tests ask the same object
        // whether quitting is held.
        TVKAppLevelTerminationHolder::setSharedHolderForTesting(&m_application);
    }
    // The hooks are static and some point into the fixture, so they are reset here, while the
    // members still exist. GoogleTest calls this also after a failed ASSERT. The two list files
    // would outlast the test as well; removing them lets the next test start without entries.
    void TearDown() override
    {
        Location::setAnimationDurationForTesting(200);
        Location::setWritableFolderCheckForTesting({});
        TVKAppLevelTerminationHolder::setSharedHolderForTesting(nullptr);
        platform::FileSystem::setTestHooks({});
        for (const QString &list :
             {TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr),
              TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr)}) {
            QFile::remove(list);
        }
    }

    // A library opened in its window, in the test folder or in the application's Libraries
    // folder.
    void open(const QString &name, bool managed = false)
    {
        if (managed) {
            const QString libraries
                = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
            m_folder = libraries + u'/' + name + u".tqlib"_s;
            // The path is the same on each run, so a package left from before is cleared first.
            // The library then opens with nothing in it but the info.plist written below.
            QDir(m_folder).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(m_folder));
            ASSERT_TRUE(platform::PropertyList::writeFile(m_folder + u"/info.plist"_s,
                                                          librarytest::namedInfo(name)));
            m_controller = librarytest::openShown(m_folder);
        } else {
            librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(name);
            m_folder = opened.folder;
            m_controller = std::move(opened.controller);
        }
        ASSERT_NE(m_controller, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return m_controller->isReady(); }));
    }

    // The sheet as Library > Location… shows it.
    Location *showSheet()
    {
        EXPECT_TRUE(m_controller->validateAction(u"libraryLocation"_s, nullptr));
        m_controller->performAction(u"libraryLocation"_s);
        // The library window keeps the sheet's controller as its windowController. The cast gives
        // null if a controller of another class is there.
        auto *sheet = qobject_cast<Location *>(m_controller->windowController());
        // ASSERT macros return without a value and cannot be used in a function that returns one.
        // The failure is recorded here, and the caller stops the test with its own ASSERT on the
        // null result.
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->window()->isVisible(); }));
        }
        return sheet;
    }

    // Asks the tracker for the place of the library now. m_folder is no substitute: it keeps the
    // path the library was opened at, and after a move the two differ.
    QString currentUrl() const
    {
        return m_controller->libraryFolderTracker()->currentUrlAfterUpdatingWithError(nullptr);
    }

    // Looks only at the library's window. An alert on top of the location sheet is attached to
    // that sheet's window, which Layouts asks about separately.
    bool sheetEnded() const
    {
        return !platform::widgets::Sheet::hasAttachedSheet(m_controller->window());
    }

    // Every move crosses file systems, as across a bind mount, whose device number is the same
    // on both sides; `during` records the sheet and the lists at the end of the copy, with
    // `fileMenu` and `startup` saying which lists name the original.
    void crossFileSystems(DuringTheCopy *during, const QString &original, bool fileMenu,
                          bool startup, std::function<int(const QString &)> removeEntry = {})
    {
        platform::FileSystem::TestHooks hooks;
        hooks.movesCrossFileSystems = true;
        // Called with the path of an entry about to be removed; it returns 0 to let the removal go
        // on or an errno value to make it fail. Left empty by default.
        hooks.removeEntry = std::move(removeEntry);
        // Runs on the thread that copies, when the copy is complete but does not yet have its
        // final name. It keeps the address of `during`, so the caller's struct must live until the
        // move has ended or the hooks are reset.
        hooks.beforeRenamingMovedCopy
            = [this, during, original, fileMenu, startup](const QString &) {
                  during->copied = true;
                  during->onTheMainThread = platform::Dispatch::isMainThread();
                  // Reads widgets, which Qt allows only on the main thread, so this part is split
                  // off to be run there.
                  const auto look = [&] {
                      auto *sheet = qobject_cast<Location *>(m_controller->windowController());
                      during->sheetShown = sheet && !sheetEnded();
                      during->spinnerTurning = sheet && sheet->progressIndicator()->isVisible()
                          && sheet->progressIndicator()->animationRunning();
                      during->quitHeld = m_application.disallowTermination();
                      // A kill now must leave the lists naming the original, which is still whole.
                      during->listedAtTheOriginal
                          = inFileMenu(original) == fileMenu && atStartup(original) == startup;
                  };
                  // A blocking queued call from the main thread to itself would deadlock, so in
                  // that case the look is taken directly.
                  if (during->onTheMainThread) {
                      look();
                  } else {
                      // The copying thread waits here until the look is done, so the fields are
                      // filled in before the move can go on. This needs the main thread to be
                      // handling events, as it does while a test waits for the sheet to end.
                      QMetaObject::invokeMethod(qApp, look, Qt::BlockingQueuedConnection);
                  }
              };
        platform::FileSystem::setTestHooks(hooks);
    }

    librarytest::SheetPresenter m_presenter;
    librarytest::ShortDelays m_delays;
    QMenu m_menu;
    // Takes an action from m_menu, which must therefore be declared before it. Members are
    // destroyed in reverse order, so the library's controller goes first, while the application,
    // the menu and the destination folder still exist.
    TVKAppDelegate m_application{m_menu.addAction(u"About Tamsel"_s)};
    QTemporaryDir m_elsewhere{testsupport::processTemporaryFolder() + u"/Elsewhere-XXXXXX"_s};
    QSet<QString> m_unwritable;
    QString m_folder;
    std::unique_ptr<TVKLibraryWindowController> m_controller;
};

// The three layouts as the user goes: start, checkbox, choices of folder.
TEST_F(TVKLibraryLocationSheet, Layouts)
{
    struct Step
    {
        const char *what;
        // Empty for the first step, which checks the sheet as it opened.
        std::function<void(Location *)> act;
        int height;
        bool okEnabled;
    };
    const QString other = m_elsewhere.path();
    const QString unwritable = m_elsewhere.filePath(u"Locked"_s);
    // The folder really exists, so the refusal expected later can only come from the write-access
    // check.
    ASSERT_TRUE(QDir().mkpath(unwritable));
    m_unwritable.insert(unwritable);
    const auto click = [](Location *sheet) { sheet->checkbox()->click(); };
    struct Case
    {
        const char *name;
        bool managed;
        std::vector<Step> steps;
    };
    // The steps of a case act on one sheet, each starting from the state the last one left, so
    // their order matters. OK is enabled only when the choice would move the library: checking the
    // box does so for a library outside the Libraries folder, but checking it again for one
    // already inside does not. Choosing the folder the library is in, or one without write access,
    // leaves OK disabled.
    const Case cases[] = {
        {"outside",
         false,
         {{"opened", {}, Location::kEverythingHeight, false},
          {"checked", click, Location::kCheckboxOnlyHeight, true},
          {"unchecked", click, Location::kEverythingHeight, false},
          {"same folder", [&](Location *s) { s->folderChosen(librarytest::librariesRoot()); },
           Location::kEverythingHeight, false},
          {"unwritable folder", [&](Location *s) { s->folderChosen(unwritable); },
           Location::kEverythingHeight, false},
          {"other folder", [&](Location *s) { s->folderChosen(other); },
           Location::kEverythingHeight, true}}},
        {"inside",
         true,
         {{"opened", {}, Location::kCheckboxOnlyHeight, false},
          {"unchecked", click, Location::kChooseButtonHeight, false},
          {"other folder", [&](Location *s) { s->folderChosen(other); },
           Location::kEverythingHeight, true},
          {"checked again", click, Location::kCheckboxOnlyHeight, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(u"Layouts "_s + QString::fromLatin1(c.name), c.managed);
        Location *sheet = showSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->window()->objectName(), u"LibraryLocationWindow"_s);
        EXPECT_EQ(sheet->checkbox()->isChecked(), c.managed);
        EXPECT_EQ(sheet->window()->findChild<QLMNoClickPathControl *>(u"pathControl"_s),
                  sheet->pathControl());
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.what);
            if (step.act) {
                step.act(sheet);
            }
            // The content and the window are measured separately, so a window that did not follow
            // its content is caught.
            EXPECT_EQ(sheet->contentViewHeight(), step.height);
            EXPECT_EQ(sheet->window()->height(), step.height);
            // The height stands for the layout: the box shows only at the full height, and the
            // choose button is hidden only at the checkbox height. isVisibleTo asks about the
            // widget's state relative to the window.
            EXPECT_EQ(sheet->box()->isVisibleTo(sheet->window()),
                      step.height == Location::kEverythingHeight);
            EXPECT_EQ(sheet->chooseLocationButton()->isVisibleTo(sheet->window()),
                      step.height != Location::kCheckboxOnlyHeight);
            EXPECT_EQ(sheet->okButton()->isEnabled(), step.okEnabled);
            // The name joins case and step, with the spaces of the step turned into dashes:
            // "outside" and "same folder" give "location-outside-same-folder".
            librarytest::render(sheet->window(),
                                u"location-"_s + QString::fromLatin1(c.name) + u'-'
                                    + QString::fromLatin1(step.what).replace(u' ', u'-'));
        }
        // Only the outside case has the step with the unwritable folder. Its alert is still
        // attached to the sheet, because the steps did not wait for it, and it must be dismissed
        // before the chooser is opened.
        if (!c.managed) {
            EXPECT_EQ(m_presenter.sheets.back().messageText, u"No write access"_s);
            EXPECT_EQ(m_presenter.sheets.back().informativeText,
                      u"You do not have write access to the chosen folder."_s);
            librarytest::clickButton(
                librarytest::waitForAlertSheet(sheet->window(), u"No write access"_s), u"OK"_s);
        }
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !platform::widgets::Sheet::hasAttachedSheet(sheet->window()); }));
        // The chooser starts at the folder shown.
        sheet->chooseLocation();
        ASSERT_NE(sheet->openPanel(), nullptr);
        EXPECT_EQ(sheet->openPanel()->dialog()->windowTitle(), u"Choose Location"_s);
        // In the inside case the box was checked again after `other` was chosen, so this also
        // shows that the choice is kept while its controls are hidden.
        EXPECT_EQ(platform::Paths::standardizedPath(
                      sheet->openPanel()->dialog()->directory().absolutePath()),
                  other);
        sheet->openPanel()->dialog()->reject();
        // Escape acts as Cancel.
        ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->openPanel() == nullptr; }));
        sheet->window()->reject();
        EXPECT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }));
        // A different folder had been chosen by then, so this shows that cancelling drops the
        // choice.
        EXPECT_EQ(currentUrl(), m_folder);
        m_controller->closeLibrary();
    }
}

// Moves over the lists' membership: every entry the library had follows it to its new place,
// also on one file system, where the bookmark data would not find a folder moved far. A move the
// rename refuses between file systems is copied on another thread with the spinner turning and
// the quit held, and the lists change only once it has ended.
TEST_F(TVKLibraryLocationSheet, MovesKeepTheListEntries)
{
    struct Case
    {
        const char *name;
        bool fileMenu;
        bool startup;
        bool otherFileSystem;
    };
    // The rows take each combination of the two lists once. Only the row with both lists stays on
    // one file system; it installs no hook, so `during` keeps its defaults there.
    const Case cases[] = {
        {"start-up only, other file system", false, true, true},
        {"file menu only, other file system", true, false, true},
        {"both, same file system", true, true, false},
        {"none, other file system", false, false, true},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        open(u"Moved "_s + QString::number(number));
        const QString original = m_folder;
        if (c.fileMenu) {
            ASSERT_TRUE(TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(original,
                                                                                         nullptr));
        }
        if (c.startup) {
            ASSERT_TRUE(TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(
                original, nullptr));
        }
        const QString destinationFolder = m_elsewhere.filePath(QString::number(number));
        ASSERT_TRUE(QDir().mkpath(destinationFolder));
        DuringTheCopy during;
        if (c.otherFileSystem) {
            crossFileSystems(&during, original, c.fileMenu, c.startup);
        }

        Location *sheet = showSheet();
        ASSERT_NE(sheet, nullptr);
        // Set before OK starts the spinner. A whole turn is expected below, and at this speed it
        // takes a twentieth of a second.
        sheet->progressIndicator()->setSecondsPerTurn(0.05);
        sheet->folderChosen(destinationFolder);
        sheet->okButton()->click();
        // These checks cannot come too late, however small the package is. Before the copy gets
        // its final name, the hook makes the copying thread wait for the main thread, which is
        // busy here and not yet back to handling events.
        if (c.otherFileSystem) {
            EXPECT_TRUE(sheet->isMoving());
            EXPECT_TRUE(m_application.disallowTermination()) << "no quit while the library moves";
            EXPECT_FALSE(sheet->cancelButton()->isEnabled());
            sheet->window()->reject();
            EXPECT_FALSE(sheetEnded()) << "Escape does not end a move";
            librarytest::render(sheet->window(), u"location-moving"_s);
        }
        // The spinner belongs to the sheet and may be deleted with it while the wait below is
        // still polling. QPointer turns null then, where a plain pointer would dangle.
        const QPointer<TVKKvProgressIndicator> spinner = sheet->progressIndicator();
        bool turned = false;
        // A loaded machine may take a while to copy the package; the turn, once seen, counts.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                if (spinner && spinner->oneRoundDone()) {
                    turned = true;
                }
                return sheetEnded();
            },
            30000));
        EXPECT_FALSE(m_application.disallowTermination()) << "the quit is allowed again";
        EXPECT_EQ(during.copied, c.otherFileSystem);
        if (c.otherFileSystem) {
            EXPECT_FALSE(during.onTheMainThread) << "the copy froze the window";
            EXPECT_TRUE(during.sheetShown && during.spinnerTurning && during.quitHeld)
                << "while the copy runs: the sheet, the turning spinner and the held quit";
            EXPECT_TRUE(during.listedAtTheOriginal) << "the lists changed before the move ended";
            // If the spinner went away between two polls, its last state could no longer be read,
            // so a null pointer is accepted too.
            EXPECT_TRUE(turned || !spinner) << "a move to another file system shows a whole turn";
        } else {
            EXPECT_FALSE(turned) << "a rename shows no spinner";
        }
        const QString moved = destinationFolder + u'/' + QFileInfo(original).fileName();
        EXPECT_EQ(currentUrl(), moved);
        EXPECT_TRUE(QFileInfo::exists(moved + u"/info.plist"_s));
        EXPECT_FALSE(QFileInfo::exists(original));
        EXPECT_EQ(inFileMenu(moved), c.fileMenu);
        EXPECT_EQ(atStartup(moved), c.startup);
        EXPECT_FALSE(inFileMenu(original));
        EXPECT_FALSE(atStartup(original));
        EXPECT_TRUE(m_presenter.modalAlerts.empty());
        m_controller->closeLibrary();
        // The hook holds the address of this row's `during`, which goes out of scope at the end of
        // the loop body.
        platform::FileSystem::setTestHooks({});
        QDir(moved).removeRecursively();
    }
}

// Moved to another file system, a library whose original cannot be removed whole (one file in it
// cannot be deleted, after others were) lives on in its whole copy: the window, both lists and
// the next opening follow the copy, the user learns where the copy and the rest of the original
// are, and nothing is written into that rest.
TEST_F(TVKLibraryLocationSheet, AnOriginalThatCannotBeRemovedWholeLeavesTheLibraryInItsCopy)
{
    open(u"Half removed"_s);
    const QString original = m_folder;
    ASSERT_TRUE(
        TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(original, nullptr));
    ASSERT_TRUE(
        TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(original, nullptr));
    {
        QFile locked(original + u"/zz-locked"_s);
        ASSERT_TRUE(locked.open(QIODevice::WriteOnly));
    }
    // Taken before the move and with zz-locked in it, to be compared with the content of the copy
    // later.
    const QStringList files = QDir(original).entryList(QDir::Files | QDir::Hidden);
    ASSERT_TRUE(files.contains(u"info.plist"_s));
    DuringTheCopy during;
    // Refuses only the original's zz-locked: a path below the destination folder gives 0, so the
    // same file in the copy stays removable. Matching the end of the path keeps working when the
    // package holding the file has been renamed.
    crossFileSystems(&during, original, true, true, [this](const QString &path) {
        return path.endsWith(u"/zz-locked"_s) && !path.startsWith(m_elsewhere.path()) ? EPERM : 0;
    });

    Location *sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->progressIndicator()->setSecondsPerTurn(0.05);
    sheet->folderChosen(m_elsewhere.path());
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }, 30000));
    // Closing and reopening the library below should meet the ordinary file system again, without
    // a refused removal.
    platform::FileSystem::setTestHooks({});
    ASSERT_TRUE(during.copied);

    const QString copy = m_elsewhere.filePath(QFileInfo(original).fileName());
    EXPECT_EQ(currentUrl(), copy);
    EXPECT_EQ(QDir(copy).entryList(QDir::Files | QDir::Hidden), files);
    EXPECT_FALSE(QFileInfo::exists(original)) << "a half library under the library's name";
    // What is left of the original stands beside its old place, under a name containing
    // ".tamsel-". QDir::Hidden is needed to list names that begin with a dot.
    const QStringList rest = QDir(QFileInfo(original).absolutePath())
                                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                 .filter(u".tamsel-"_s);
    ASSERT_EQ(rest.size(), 1);
    const QString leftOver = QFileInfo(original).absolutePath() + u'/' + rest.first();
    EXPECT_TRUE(QFileInfo::exists(leftOver + u"/zz-locked"_s));

    ASSERT_EQ(m_presenter.modalAlerts.size(), 1u);
    const platform::Alert &told = m_presenter.modalAlerts.front();
    EXPECT_EQ(told.messageText, u"The library could not be removed whole from where it was"_s);
    EXPECT_TRUE(told.informativeText.contains(copy) && told.informativeText.contains(leftOver))
        << qPrintable(told.informativeText);

    EXPECT_TRUE(inFileMenu(copy));
    EXPECT_TRUE(atStartup(copy));
    // Compares the whole list, so a leftover entry for the original would fail here even with the
    // copy listed correctly.
    EXPECT_EQ(TVKStartupLibrariesFileGlobal::urlsFromStartupLibrariesFileWithError(nullptr),
              QStringList{copy});
    const std::optional<QVariantList> menu
        = TVKFileLibrariesFileGlobal::nameAndDataArrayFromFileLibrariesFileWithError(nullptr);
    ASSERT_TRUE(menu && menu->size() == 1);
    // An entry is itself a list that starts with the library's name, which has no folder
    // extension.
    EXPECT_EQ(menu->first().toList().first().toString(), u"Half removed"_s);

    // Quitting writes into the copy, never into the rest of the original.
    m_controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    EXPECT_EQ(librarytest::isOpenOf(copy), u"NO"_s);
    // The locked file is still the only content, so neither the move nor the close wrote anything
    // there.
    EXPECT_EQ(QDir(leftOver).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{u"zz-locked"_s});
    // An assignment alone would open the new window before destroying the old one. The reset makes
    // sure that two controllers never hold the same library.
    m_controller.reset();
    m_controller = librarytest::openShown(copy);
    ASSERT_NE(m_controller, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return m_controller->isReady(); }));
    EXPECT_FALSE(m_controller->isClosed());
    m_controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    // This folder lies outside m_elsewhere, so the temporary folder's own removal would not take
    // it along.
    QDir(leftOver).removeRecursively();
}

// A taken name gives a suffixed one, which the lists receive; a failing move leaves the library
// where it was with its entries put back.
TEST_F(TVKLibraryLocationSheet, SuffixedAndFailingMoves)
{
    open(u"Suffixed"_s);
    ASSERT_TRUE(
        TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(m_folder, nullptr));
    // Takes the name the library would get at its destination. The number goes before the
    // extension: "Suffixed.tqlib" becomes "Suffixed 2.tqlib".
    ASSERT_TRUE(QDir().mkpath(m_elsewhere.filePath(u"Suffixed.tqlib"_s)));
    Location *sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->folderChosen(m_elsewhere.path());
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }));
    const QString suffixed = m_elsewhere.filePath(u"Suffixed 2.tqlib"_s);
    EXPECT_EQ(currentUrl(), suffixed);
    EXPECT_TRUE(atStartup(suffixed));

    // The chosen folder vanished before OK: the move fails.
    const QString vanishing = m_elsewhere.filePath(u"Vanishing"_s);
    ASSERT_TRUE(QDir().mkpath(vanishing));
    sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->folderChosen(vanishing);
    // Deleted only after the sheet has accepted it, so the failure comes from the move and not
    // from the choice of folder.
    ASSERT_TRUE(QDir(vanishing).removeRecursively());
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }));
    // The alert calls the library by its own name, "Suffixed", although its folder is now
    // "Suffixed 2.tqlib".
    EXPECT_EQ(m_presenter.modalMessages(),
              QStringList{
                  u"The library \u201CSuffixed\u201D could not be moved to the chosen folder."_s});
    ASSERT_EQ(m_presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(m_presenter.modalAlerts.front().informativeText,
              u"The folder no longer exists. It is whole where it was, and stays open from "
              u"there."_s);
    // The second move started from the suffixed place, so that is where a failure has to leave the
    // library, not at m_folder.
    EXPECT_EQ(currentUrl(), suffixed);
    EXPECT_TRUE(atStartup(suffixed)) << "the entry stays";
}

// The move went well but the File menu's list cannot be written: the start-up list still
// receives the library under its new place, and the user is told.
TEST_F(TVKLibraryLocationSheet, AFailingReAddKeepsTheOtherList)
{
    open(u"Re-added"_s);
    ASSERT_TRUE(
        TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(m_folder, nullptr));
    ASSERT_TRUE(
        TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(m_folder, nullptr));
    const QString fileMenuList = TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr);
    // A folder where the list's file was cannot be written over.
    TVKLibraryWindowController::setAfterMovingLibraryHookForTesting([&](const QString &) {
        QFile::remove(fileMenuList);
        QDir().mkpath(fileMenuList);
    });
    // Runs also when an ASSERT leaves the test early. The hook refers to a local variable and must
    // not outlive it, and the folder has to go here because the QFile::remove in TearDown does not
    // delete folders.
    const auto cleanUp = qScopeGuard([&] {
        TVKLibraryWindowController::setAfterMovingLibraryHookForTesting({});
        QDir(fileMenuList).removeRecursively();
    });
    Location *sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->folderChosen(m_elsewhere.path());
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }));
    // m_folder still holds the old path, and only its last part, the package's name, is used.
    const QString moved = m_elsewhere.filePath(QFileInfo(m_folder).fileName());
    EXPECT_EQ(currentUrl(), moved);
    // The start-up list is checked on its own: failing to write one list must not keep the other
    // from getting its entry.
    EXPECT_TRUE(atStartup(moved));
    EXPECT_EQ(m_presenter.modalMessages(),
              QStringList{u"The File menu and the start-up list could not follow the library to "
                          u"its new place."_s});
    ASSERT_EQ(m_presenter.modalAlerts.size(), 1u);
    // The alert has to name the cause, the library's new place and the two menu commands that
    // restore the entries, so the full text is compared.
    EXPECT_EQ(m_presenter.modalAlerts.front().informativeText,
              u"A folder stands where the list of libraries should be. The library is open at "
              u"\u201C"_s
                  + moved
                  + u"\u201D; Library > Open at Startup and Library > Show in File Menu list it "
                    u"there again."_s);
    m_controller->closeLibrary();
}

} // namespace
