#include "LibraryTestSupport.h"

#include "controls/TVKKvProgressIndicator.h"
#include "library/location/TVKLibraryLocationWindowController.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "storage/widgets/QLMNoClickPathControl.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Location = TVKLibraryLocationWindowController;

namespace {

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

class TVKLibraryLocationSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_elsewhere.isValid());
        Location::setAnimationDurationForTesting(0);
        Location::setWritableFolderCheckForTesting(
            [this](const QString &folder) { return !m_unwritable.contains(folder); });
    }
    void TearDown() override
    {
        Location::setAnimationDurationForTesting(200);
        Location::setWritableFolderCheckForTesting({});
        Location::setVolumeIdentifierForTesting({});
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
        auto *sheet = qobject_cast<Location *>(m_controller->windowController());
        EXPECT_NE(sheet, nullptr);
        if (sheet) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->window()->isVisible(); }));
        }
        return sheet;
    }

    QString currentUrl() const
    {
        return m_controller->libraryFolderTracker()->currentUrlAfterUpdatingWithError(nullptr);
    }

    bool sheetEnded() const
    {
        return !platform::widgets::Sheet::hasAttachedSheet(m_controller->window());
    }

    librarytest::SheetPresenter m_presenter;
    librarytest::ShortDelays m_delays;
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
        std::function<void(Location *)> act;
        int height;
        bool okEnabled;
    };
    const QString other = m_elsewhere.path();
    const QString unwritable = m_elsewhere.filePath(u"Locked"_s);
    ASSERT_TRUE(QDir().mkpath(unwritable));
    m_unwritable.insert(unwritable);
    const auto click = [](Location *sheet) { sheet->checkbox()->click(); };
    struct Case
    {
        const char *name;
        bool managed;
        std::vector<Step> steps;
    };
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
            EXPECT_EQ(sheet->contentViewHeight(), step.height);
            EXPECT_EQ(sheet->window()->height(), step.height);
            EXPECT_EQ(sheet->box()->isVisibleTo(sheet->window()),
                      step.height == Location::kEverythingHeight);
            EXPECT_EQ(sheet->chooseLocationButton()->isVisibleTo(sheet->window()),
                      step.height != Location::kCheckboxOnlyHeight);
            EXPECT_EQ(sheet->okButton()->isEnabled(), step.okEnabled);
            librarytest::render(sheet->window(),
                                u"location-"_s + QString::fromLatin1(c.name) + u'-'
                                    + QString::fromLatin1(step.what).replace(u' ', u'-'));
        }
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
        EXPECT_EQ(platform::Paths::standardizedPath(
                      sheet->openPanel()->dialog()->directory().absolutePath()),
                  other);
        sheet->openPanel()->dialog()->reject();
        // Escape acts as Cancel.
        ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->openPanel() == nullptr; }));
        sheet->window()->reject();
        EXPECT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }));
        EXPECT_EQ(currentUrl(), m_folder);
        m_controller->closeLibrary();
    }
}

// Moves over the lists' membership: every entry the library had follows it to its new place,
// also on one file system, where the bookmark data would not find a folder moved far.
TEST_F(TVKLibraryLocationSheet, MovesKeepTheListEntries)
{
    struct Case
    {
        const char *name;
        bool fileMenu;
        bool startup;
        bool otherVolume;
    };
    const Case cases[] = {
        {"start-up only, other volume", false, true, true},
        {"file menu only, other volume", true, false, true},
        {"both, same volume", true, true, false},
        {"none, other volume", false, false, true},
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
        Location::setVolumeIdentifierForTesting(
            [&, other = c.otherVolume](const QString &path, platform::Error *) {
                return std::optional<quint64>(other && path.startsWith(m_elsewhere.path()) ? 2 : 1);
            });
        platform::FileSystem::TestHooks hooks;
        hooks.movesCrossFileSystems = c.otherVolume;
        platform::FileSystem::setTestHooks(hooks);

        Location *sheet = showSheet();
        ASSERT_NE(sheet, nullptr);
        sheet->progressIndicator()->setSecondsPerTurn(0.05);
        sheet->folderChosen(destinationFolder);
        sheet->okButton()->click();
        if (c.otherVolume) {
            EXPECT_TRUE(sheet->isMoving());
            EXPECT_TRUE(sheet->holdsTermination()) << "no quit while the library moves";
            EXPECT_FALSE(sheet->cancelButton()->isEnabled());
            sheet->window()->reject();
            EXPECT_FALSE(sheetEnded()) << "Escape does not end a move";
            librarytest::render(sheet->window(), u"location-moving"_s);
        }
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
        // The sheet and its spinner may go within the very turn of the event loop in which the
        // spinner completed its round; the indicator's own tests hold the whole turn.
        if (c.otherVolume) {
            EXPECT_TRUE(turned || !spinner) << "a move to another volume shows one whole turn";
        } else {
            EXPECT_FALSE(turned) << "a move on one volume shows no spinner";
        }
        const QString moved = destinationFolder + u'/' + QFileInfo(original).fileName();
        EXPECT_EQ(currentUrl(), moved);
        EXPECT_TRUE(QFileInfo::exists(moved + u"/info.plist"_s));
        EXPECT_EQ(inFileMenu(moved), c.fileMenu);
        EXPECT_EQ(atStartup(moved), c.startup);
        EXPECT_FALSE(inFileMenu(original));
        EXPECT_FALSE(atStartup(original));
        EXPECT_TRUE(m_presenter.modalAlerts.empty());
        m_controller->closeLibrary();
        QDir(moved).removeRecursively();
    }
}

// A taken name gives a suffixed one, which the lists receive; a failing move leaves the library
// where it was with its entries put back.
TEST_F(TVKLibraryLocationSheet, SuffixedAndFailingMoves)
{
    open(u"Suffixed"_s);
    ASSERT_TRUE(
        TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(m_folder, nullptr));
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
    ASSERT_TRUE(QDir(vanishing).removeRecursively());
    Location::setVolumeIdentifierForTesting(
        [](const QString &, platform::Error *) { return std::optional<quint64>(1); });
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }));
    EXPECT_EQ(m_presenter.modalMessages(), QStringList{AlertCustom::genericMessageText()});
    EXPECT_EQ(currentUrl(), suffixed);
    EXPECT_TRUE(atStartup(suffixed)) << "the entry taken out goes back";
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
    const auto cleanUp = qScopeGuard([&] {
        TVKLibraryWindowController::setAfterMovingLibraryHookForTesting({});
        QDir(fileMenuList).removeRecursively();
    });
    Location::setVolumeIdentifierForTesting(
        [](const QString &, platform::Error *) { return std::optional<quint64>(1); });
    Location *sheet = showSheet();
    ASSERT_NE(sheet, nullptr);
    sheet->folderChosen(m_elsewhere.path());
    sheet->okButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheetEnded(); }));
    const QString moved = m_elsewhere.filePath(QFileInfo(m_folder).fileName());
    EXPECT_EQ(currentUrl(), moved);
    EXPECT_TRUE(atStartup(moved));
    EXPECT_EQ(m_presenter.modalMessages(), QStringList{AlertCustom::genericMessageText()});
    m_controller->closeLibrary();
}

} // namespace
