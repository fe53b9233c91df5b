#include "sheets/TVKFoldersSheetWindowController.h"

#include "controls/QLMRoundRectButton.h"
#include "controls/TVKBlockingAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "controls/WidgetAlpha.h"
#include "library/LibraryTestSupport.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Dispatch.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "sheets/TVKFoldersSheetAddNewFolderRowViewController.h"
#include "sheets/TVKFoldersSheetFolderRowViewController.h"
#include "sheets/TVKFoldersSheetNotificationObserver.h"
#include "sheets/TVKFoldersSheetOpenPanelDelegate.h"
#include "sheets/TVKLeaveMoveCopyFolderRowViewController.h"
#include "sheets/TVKLeaveMoveCopyWindowController.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"

#include <QFileDialog>
#include <QLabel>
#include <QRadioButton>

#include <optional>

using namespace Qt::StringLiterals;
using namespace librarytest;
using FolderRow = TVKFoldersSheetFolderRowViewController;
using AddRow = TVKFoldersSheetAddNewFolderRowViewController;

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Folders to choose, made afresh for each test; "Read only" cannot be written to (through the
// seam: the tests run as root).
class TVKFoldersSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TVKBlockingAnimation::setSteppedFramesForTesting(true);
        TVKFoldersSheetWindowController::setOpenPanelFollowUpDelayForTesting(0);
        TVKLeaveMoveCopyWindowController::setFolderIsWritableForTesting(
            [](const QString &path) { return !path.endsWith(u"Read only"_s); });
        QDir(m_root).removeRecursively();
        for (const QString &name :
             {u"Books"_s, u"Papers"_s, u"Photos 2024"_s, u"Read only"_s, u"Cats.tqlib"_s}) {
            QDir().mkpath(folder(name));
        }
        QFile file(folder(u"notes.txt"_s));
        file.open(QIODevice::WriteOnly);
    }
    void TearDown() override
    {
        sheet.reset();
        library.controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TVKLeaveMoveCopyWindowController::setFolderIsWritableForTesting({});
        TVKFoldersSheetWindowController::setOpenPanelFollowUpDelayForTesting(-1);
        TVKBlockingAnimation::setSteppedFramesForTesting(false);
        QDir(m_root).removeRecursively();
    }

    QString folder(const QString &name) const { return m_root + u'/' + name; }
    QString foldersFile() const { return library.folder + u"/folders.plist"_s; }

    // Opens the library `name` (its folders.plist written by `prepare`, when given, after the
    // opening's first look, which refuses a library whose folders.plist cannot be read: only the
    // sheet meets such a file then).
    bool openLibrary(const QString &name,
                     const std::function<void(const QString &folder)> &prepare = {})
    {
        const QString libraryFolder = makeLibrary(name + u".tqlib"_s, namedInfo(name));
        library.folder = libraryFolder;
        library.controller = openShown(libraryFolder, false, [&] {
            if (prepare) {
                prepare(libraryFolder);
            }
        });
        return library.controller && library.controller->isReady();
    }
    TVKInnerLibraryViewController *inner() const
    {
        return dynamic_cast<TVKInnerLibraryViewController *>(
            library.controller->innerLibraryViewController());
    }
    // Opens the library and begins the sheet on its window; null when either fails.
    TVKFoldersSheetWindowController *
    openSheet(const QString &name, const std::function<void(const QString &folder)> &prepare = {})
    {
        return openLibrary(name, prepare) ? beginSheet() : nullptr;
    }
    // Begins the sheet on the open library's window; null when it fails.
    TVKFoldersSheetWindowController *beginSheet()
    {
        platform::Error error;
        sheet
            = TVKFoldersSheetWindowController::initWithInnerLibraryViewController(inner(), &error);
        if (!sheet) {
            return nullptr;
        }
        sheet->rowsContainer()->setAnimationDuration(0.03);
        platform::widgets::Sheet::begin(library.controller->window(), sheet.get(),
                                        [this](int code) { endCode = code; });
        return testsupport::waitUntil([this] { return sheet->isVisible(); }) ? sheet.get()
                                                                             : nullptr;
    }

    // A folders.plist listing `folders`, each with a bookmark of this installation.
    static void writeFolders(const QString &libraryFolder, const QStringList &folders)
    {
        QLMSecurityScopedBookmarksArrayHelper helper{QVariant(QVariantList())};
        for (const QString &path : folders) {
            ASSERT_TRUE(helper.addUrlThatIsAlreadyInSandbox(path));
        }
        ASSERT_TRUE(helper.writeToFile(libraryFolder + u"/folders.plist"_s, nullptr));
    }

    QStringList storedPaths() const
    {
        QStringList paths;
        for (const QVariant &entry : platform::PropertyList::readFile(foldersFile()).toList()) {
            paths.append(entry.toList().value(1).toString());
        }
        return paths;
    }
    QList<FolderRow *> folderRows() const
    {
        QList<FolderRow *> rows;
        for (QObject *row : sheet->rowViewControllers()) {
            if (auto *folderRow = qobject_cast<FolderRow *>(row)) {
                rows.append(folderRow);
            }
        }
        return rows;
    }
    QStringList shownPaths() const
    {
        QStringList paths;
        for (FolderRow *row : folderRows()) {
            paths.append(row->path());
        }
        return paths;
    }
    // Per folder row: its plus button shown, its minus button shown.
    QList<std::pair<bool, bool>> buttonsShown() const
    {
        QList<std::pair<bool, bool>> shown;
        for (FolderRow *row : folderRows()) {
            shown.append({!row->plusButton()->isHidden(), !row->minusButton()->isHidden()});
        }
        return shown;
    }
    AddRow *onlyAddRow() const
    {
        return sheet->rowViewControllers().size() == 1
            ? qobject_cast<AddRow *>(sheet->rowViewControllers().constFirst())
            : nullptr;
    }
    bool sheetFitsRows() const
    {
        return sheet->height()
            == int(std::ceil(sheet->selfWindowFullHeightCorrespondingToRowsContainerHeight(
                sheet->rowsContainer()->intrinsicHeight())));
    }

    // Clicks `plusButton`, which must bring the open panel, and confirms `path` in it.
    void chooseInPanel(QLMRoundRectButton *plusButton, const QString &path)
    {
        ASSERT_NE(plusButton, nullptr);
        QTest::mouseClick(plusButton, Qt::LeftButton);
        platform::widgets::OpenPanel *panel
            = sheet->foldersSheetNotificationObserver()->openPanel();
        ASSERT_NE(panel, nullptr);
        ASSERT_EQ(platform::widgets::Sheet::attachedSheet(sheet.get()), panel->dialog());
        EXPECT_EQ(panel->dialog()->windowTitle(), u"Add Library Folder"_s);
        panel->dialog()->setDirectory(QFileInfo(path).absolutePath());
        panel->dialog()->selectFile(path);
        static_cast<QDialog *>(panel->dialog())->accept();
        ASSERT_FALSE(panel->dialog()->isVisible()) << "refused: " << qPrintable(path);
        // The rest of the add runs at the next turn of the event loop.
        bool followedUp = false;
        platform::Dispatch::mainAfter(0, [&followedUp] { followedUp = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return followedUp; }));
    }

    SheetPresenter presenter;
    OpenedLibrary library;
    std::unique_ptr<TVKFoldersSheetWindowController> sheet;
    std::optional<int> endCode;

private:
    const QString m_root = testsupport::processTemporaryFolder() + u"/folders-sheet"_s;
};

} // namespace

// What the panel shows enabled and lets the user confirm: the system's locations as plain
// string prefixes ("/Library Backup" as well), the virtual file systems by whole components,
// packages disabled, and "/" shown but not accepted.
TEST_F(TVKFoldersSheet, TheOpenPanelDelegateRefusesSystemLocationsPackagesAndTheRoot)
{
    const TVKFoldersSheetOpenPanelDelegate delegate;
    // Why the panel refuses it; null: accepted.
    struct Case
    {
        QString path;
        bool enabled;
        QString refusal;
    };
    const QString library = u"You cannot keep library folders within the Library folder."_s;
    const QString proc = u"You cannot keep library folders in \u201C/proc\u201D: its files are the "
                         u"running system's views of its devices and processes, which can block or "
                         u"never end when they are read."_s;
    const Case cases[] = {
        {folder(u"Books"_s), true, {}},
        {u"/Library/Fonts"_s, false, library},
        {u"/Library Backup"_s, false, library},
        {u"/Libraries"_s, true, {}},
        {u"/System/Library"_s, false,
         u"You cannot keep library folders within the System folder."_s},
        {platform::Paths::realHomeFolder() + u"/Library/Caches"_s, false,
         u"You cannot keep library folders within the Library folder that is in your "
         u"user\u2019s folder."_s},
        {u"/"_s, true,
         u"You cannot keep library folders in \u201C/\u201D, the folder that holds the whole file "
         u"system."_s},
        {folder(u"Cats.tqlib"_s), false, {}},
        {u"/proc"_s, false, proc},
        {u"/proc/self"_s, false,
         u"You cannot keep library folders in \u201C/proc/self\u201D: it lies within /proc, whose "
         u"files are the running system's views of its devices and processes, which can block or "
         u"never end when they are read."_s},
        {u"/processes"_s, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(delegate.shouldEnableUrl(c.path), c.enabled);
        platform::Error error;
        EXPECT_EQ(delegate.validateUrl(c.path, &error), c.refusal.isNull());
        EXPECT_EQ(error.message, c.refusal.isNull() ? QString() : u"Invalid location"_s);
        EXPECT_EQ(
            error.userInfo.value(platform::widgets::OpenPanel::kRecoverySuggestionKey).toString(),
            c.refusal);
    }
}

// No folder: one add row. Folders chosen in the panel become rows, in order, with the plus
// button on the last row only, and are in folders.plist at once; "/" and Cancel add nothing, and
// the sheet follows the rows.
TEST_F(TVKFoldersSheet, FoldersChosenInThePanelBecomeRowsAndAreStoredAtOnce)
{
    ASSERT_NE(openSheet(u"Adding"_s), nullptr);
    EXPECT_EQ(sheet->objectName(), u"FoldersSheetWindow"_s);
    ASSERT_NE(onlyAddRow(), nullptr);
    EXPECT_TRUE(storedPaths().isEmpty());
    EXPECT_TRUE(sheetFitsRows());
    render(sheet.get(), u"folders-sheet-no-folders"_s);

    // "/" cannot be confirmed: the panel stays, and Cancel ends it with nothing added.
    QTest::mouseClick(onlyAddRow()->plusButton(), Qt::LeftButton);
    platform::widgets::OpenPanel *panel = sheet->foldersSheetNotificationObserver()->openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_NE(sheet->foldersSheetNotificationObserver()->openPanelDelegate(), nullptr);
    EXPECT_FALSE(panel->isEnabledPath(folder(u"notes.txt"_s)));
    EXPECT_FALSE(panel->isEnabledPath(folder(u"Cats.tqlib"_s)));
    panel->dialog()->setDirectory(u"/"_s);
    panel->dialog()->selectFile(u"/"_s);
    static_cast<QDialog *>(panel->dialog())->accept();
    QMessageBox *refusal = waitForAlertSheet(panel->dialog(), u"Invalid location"_s);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->informativeText(),
              u"You cannot keep library folders in \u201C/\u201D, the folder that holds the whole "
              u"file system."_s);
    clickButton(refusal, u"OK"_s);
    EXPECT_TRUE(panel->dialog()->isVisible());
    panel->dialog()->reject();
    EXPECT_EQ(sheet->foldersSheetNotificationObserver()->openPanelDelegate(), nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(onlyAddRow(), nullptr);

    chooseInPanel(onlyAddRow()->plusButton(), folder(u"Books"_s));
    EXPECT_EQ(shownPaths(), QStringList{folder(u"Books"_s)});
    EXPECT_EQ(buttonsShown(), (QList<std::pair<bool, bool>>{{true, true}}));
    EXPECT_EQ(storedPaths(), QStringList{folder(u"Books"_s)});
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(sheet.get()));

    chooseInPanel(folderRows().value(0)->plusButton(), folder(u"Papers"_s));
    chooseInPanel(folderRows().value(1)->plusButton(), folder(u"Photos 2024"_s));
    const QStringList three{folder(u"Books"_s), folder(u"Papers"_s), folder(u"Photos 2024"_s)};
    EXPECT_EQ(shownPaths(), three);
    EXPECT_EQ(storedPaths(), three);
    EXPECT_EQ(buttonsShown(),
              (QList<std::pair<bool, bool>>{{false, true}, {false, true}, {true, true}}));
    EXPECT_EQ(folderRows().value(0)->backgroundColor(), sheet->darkColor());
    EXPECT_EQ(folderRows().value(1)->backgroundColor(), sheet->lightColor());
    EXPECT_TRUE(sheetFitsRows());
    EXPECT_TRUE(presenter.modalAlerts.empty());
    render(sheet.get(), u"folders-sheet-three-folders"_s);

    // OK only ends the sheet.
    const QByteArray stored = contentsOf(foldersFile());
    sheet->okButton()->click();
    EXPECT_EQ(endCode, 0);
    EXPECT_EQ(contentsOf(foldersFile()), stored);
}

// Stored folders are listed in order, one whose folder is gone under its stored path. Removing
// the last row shows the plus button of the row before it again; removing the only one brings
// the add row back and leaves an empty list.
TEST_F(TVKFoldersSheet, MinusRemovesTheRowsFolderFromTheRowsAndTheFile)
{
    const QString gone = folder(u"Gone"_s);
    QDir().mkpath(gone);
    ASSERT_NE(
        openSheet(u"Removing"_s,
                  [&](const QString &libraryFolder) {
                      writeFolders(libraryFolder, {folder(u"Books"_s), gone, folder(u"Papers"_s)});
                      QDir(gone).removeRecursively();
                  }),
        nullptr);
    EXPECT_EQ(shownPaths(), (QStringList{folder(u"Books"_s), gone, folder(u"Papers"_s)}));
    EXPECT_TRUE(sheetFitsRows());
    const int threeRowsHeight = sheet->height();

    QTest::mouseClick(folderRows().value(2)->minusButton(), Qt::LeftButton);
    EXPECT_EQ(shownPaths(), (QStringList{folder(u"Books"_s), gone}));
    EXPECT_EQ(storedPaths(), (QStringList{folder(u"Books"_s), gone}));
    EXPECT_EQ(buttonsShown(), (QList<std::pair<bool, bool>>{{false, true}, {true, true}}));
    EXPECT_DOUBLE_EQ(WidgetAlpha::alphaValue(folderRows().value(1)->plusButton()), 1.0);
    EXPECT_EQ(threeRowsHeight - sheet->height(), int(FolderRow::kRowHeight));
    EXPECT_TRUE(sheetFitsRows());

    QTest::mouseClick(folderRows().value(0)->minusButton(), Qt::LeftButton);
    EXPECT_EQ(shownPaths(), QStringList{gone});
    EXPECT_EQ(storedPaths(), QStringList{gone});
    EXPECT_EQ(folderRows().value(0)->backgroundColor(), sheet->darkColor());

    QTest::mouseClick(folderRows().value(0)->minusButton(), Qt::LeftButton);
    EXPECT_NE(onlyAddRow(), nullptr);
    EXPECT_EQ(platform::PropertyList::readFile(foldersFile()), QVariant(QVariantList()));
    EXPECT_TRUE(sheetFitsRows());
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// A folders.plist rejected for one malformed entry reads as no folders. The sheet says that the
// stored folders could not be read, not that there are none, and offers no plus button; neither
// adding nor removing may store a list, which would hold the change alone: both change nothing,
// with the error logged and an alert that says why, and the file stays as it was to the byte.
TEST_F(TVKFoldersSheet, ARejectedFoldersFileIsNeverWrittenOver)
{
    const auto hintOf = [](AddRow *row) {
        auto *hint = row ? row->view()->findChild<QLabel *>(u"hintLabel"_s) : nullptr;
        return hint && hint->isEnabled() ? hint->text() : QString();
    };
    const auto reject = [this](const QString &libraryFolder) {
        writeFolders(libraryFolder, {folder(u"Books"_s), folder(u"Papers"_s)});
        QVariantList entries
            = platform::PropertyList::readFile(libraryFolder + u"/folders.plist"_s).toList();
        entries.append(QVariant(QVariantList{u"not data"_s}));
        ASSERT_TRUE(
            platform::PropertyList::writeFile(libraryFolder + u"/folders.plist"_s, entries));
    };
    ASSERT_NE(openSheet(u"Rejected"_s, reject), nullptr);
    AddRow *notice = onlyAddRow();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->showsThatStoredFoldersCouldNotBeRead());
    EXPECT_EQ(hintOf(notice), u"The stored library folders could not be read."_s);
    EXPECT_TRUE(notice->plusButton()->isHidden());
    render(sheet.get(), u"folders-sheet-unreadable"_s);
    const QByteArray rejected = contentsOf(foldersFile());
    {
        // An add that reaches the sheet all the same.
        testsupport::LogCapture log;
        sheet->addFolderChosenInOpenPanel(notice, {folder(u"Photos 2024"_s)});
        EXPECT_TRUE(
            log.contains(u"library folders cannot be added or removed until it is repaired"_s));
    }
    const QString refused = u"The library folders of the library \u201CRejected\u201D cannot be "
                            u"changed."_s;
    EXPECT_EQ(presenter.modalMessages(), QStringList{refused});
    EXPECT_EQ(presenter.modalAlerts.front().informativeText,
              u"Its file folders.plist holds an entry Tamsel cannot read, which would be lost. "
              u"Tamsel keeps the file as it is."_s);
    EXPECT_EQ(contentsOf(foldersFile()), rejected);
    EXPECT_NE(onlyAddRow(), nullptr);

    // The file turns bad while the sheet shows its folders.
    presenter.modalAlerts.clear();
    sheet.reset();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !platform::widgets::Sheet::hasAttachedSheet(library.controller->window()); }));
    writeFolders(library.folder, {folder(u"Books"_s), folder(u"Papers"_s)});
    platform::Error error;
    sheet = TVKFoldersSheetWindowController::initWithInnerLibraryViewController(inner(), &error);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(folderRows().size(), 2);
    reject(library.folder);
    const QByteArray turnedBad = contentsOf(foldersFile());
    sheet->minusButtonClickedInRow(folderRows().value(0));
    sheet->addFolderChosenInOpenPanel(folderRows().value(1), {folder(u"Photos 2024"_s)});
    EXPECT_EQ(presenter.modalMessages(), (QStringList{refused, refused}));
    EXPECT_EQ(contentsOf(foldersFile()), turnedBad);
    EXPECT_EQ(shownPaths(), (QStringList{folder(u"Books"_s), folder(u"Papers"_s)}));

    // A list that holds no folder is said to be empty, with the plus button to add one.
    writeFolders(library.folder, {});
    ASSERT_TRUE(sheet->refreshRowsContainerWithError(&error));
    ASSERT_NE(onlyAddRow(), nullptr);
    EXPECT_FALSE(onlyAddRow()->showsThatStoredFoldersCouldNotBeRead());
    EXPECT_TRUE(hintOf(onlyAddRow()).isEmpty()) << "the greyed hint";
    EXPECT_FALSE(onlyAddRow()->plusButton()->isHidden());
}

// folders.plist gained a folder behind the sheet's back: its rows no longer match the list, so a
// removal, which goes by position, is refused, and an add is stored but gets no row.
TEST_F(TVKFoldersSheet, RowsThatNoLongerMatchTheFileRefuseARemoval)
{
    ASSERT_NE(openSheet(u"Mismatch"_s,
                        [&](const QString &libraryFolder) {
                            writeFolders(libraryFolder, {folder(u"Books"_s)});
                        }),
              nullptr);
    writeFolders(library.folder, {folder(u"Papers"_s), folder(u"Books"_s)});
    const QByteArray changed = contentsOf(foldersFile());
    sheet->minusButtonClickedInRow(folderRows().value(0));
    EXPECT_EQ(contentsOf(foldersFile()), changed);
    EXPECT_EQ(shownPaths(), QStringList{folder(u"Books"_s)});

    {
        testsupport::LogCapture log;
        sheet->addFolderChosenInOpenPanel(folderRows().value(0), {folder(u"Photos 2024"_s)});
        EXPECT_TRUE(log.contains(u"Mismatch."_s));
    }
    EXPECT_EQ(storedPaths(),
              (QStringList{folder(u"Papers"_s), folder(u"Books"_s), folder(u"Photos 2024"_s)}));
    EXPECT_EQ(shownPaths(), QStringList{folder(u"Books"_s)});
    EXPECT_EQ(presenter.modalMessages(),
              (QStringList{u"An error occurred"_s, u"An error occurred"_s}));
}

// A folder that cannot be written to is refused with an alert on the sheet; nothing is stored.
TEST_F(TVKFoldersSheet, AFolderWithoutWriteAccessIsRefused)
{
    ASSERT_NE(openSheet(u"Read only"_s), nullptr);
    const QByteArray before = contentsOf(foldersFile());
    chooseInPanel(onlyAddRow()->plusButton(), folder(u"Read only"_s));
    QMessageBox *alert = waitForAlertSheet(sheet.get(), u"No write access"_s);
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(presenter.sheets.size(), 1u);
    EXPECT_EQ(presenter.sheets[0].style, platform::Alert::Style::Informational);
    EXPECT_EQ(presenter.sheets[0].informativeText,
              u"You do not have write access to the chosen folder."_s);
    EXPECT_EQ(presenter.sheets[0].buttonTitles, QStringList{u"OK"_s});
    EXPECT_TRUE(sheet->foldersSheetNotificationObserver()->alert().has_value());
    clickButton(alert, u"OK"_s);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !platform::widgets::Sheet::hasAttachedSheet(sheet.get()); }));
    EXPECT_FALSE(sheet->foldersSheetNotificationObserver()->alert().has_value());
    EXPECT_EQ(contentsOf(foldersFile()), before);
    EXPECT_NE(onlyAddRow(), nullptr);
}

// The folder added in the sheet is what the next import offers to move or copy into.
TEST_F(TVKFoldersSheet, AnAddedFolderIsOfferedByTheNextImport)
{
    ASSERT_NE(openSheet(u"Import after"_s), nullptr);
    chooseInPanel(onlyAddRow()->plusButton(), folder(u"Papers"_s));
    sheet->okButton()->click();
    ASSERT_EQ(endCode, 0);
    TVKLibraryWindowController &controller = *library.controller;
    controller.importFilesAfterPotentiallyAskingForLibraryFolder({folder(u"notes.txt"_s)});
    TVKLeaveMoveCopyWindowController *importSheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        importSheet = controller.leaveMoveCopyWindowController();
        return importSheet && importSheet->isVisible();
    }));
    EXPECT_EQ(importSheet->folderUrls(), QStringList{folder(u"Papers"_s)});
    ASSERT_EQ(importSheet->rowViewControllers().size(), 1);
    importSheet->rowViewControllers().constFirst()->radioButton()->click();
    EXPECT_TRUE(importSheet->moveButton()->isEnabled());
    EXPECT_TRUE(importSheet->copyButton()->isEnabled());
    importSheet->cancel(nullptr);
}

// Escape ends the sheet as OK does; a sheet begun nowhere ignores both; a sheet gone before the
// end of an add drops the rest of it.
TEST_F(TVKFoldersSheet, EndingTheSheet)
{
    ASSERT_NE(openSheet(u"Ending"_s), nullptr);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_EQ(endCode, 0);
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(library.controller->window()));

    platform::Error error;
    sheet = TVKFoldersSheetWindowController::initWithInnerLibraryViewController(inner(), &error);
    ASSERT_NE(sheet, nullptr);
    endCode.reset();
    sheet->ok(nullptr);
    sheet->reject();
    EXPECT_FALSE(endCode);

    platform::widgets::Sheet::begin(library.controller->window(), sheet.get(), {});
    QTest::mouseClick(onlyAddRow()->plusButton(), Qt::LeftButton);
    QFileDialog *dialog = sheet->foldersSheetNotificationObserver()->openPanel()->dialog();
    dialog->setDirectory(folder({}));
    dialog->selectFile(folder(u"Books"_s));
    static_cast<QDialog *>(dialog)->accept();
    sheet.reset();
    bool followedUp = false;
    platform::Dispatch::mainAfter(0, [&followedUp] { followedUp = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return followedUp; }));
    EXPECT_TRUE(storedPaths().isEmpty());
}

// A folders.plist that cannot be read gives no sheet: Library > Folders… says which file of which
// library could not be read and why, and the file stays as it was. Only a damaged file is worth
// replacing or removing; the advice to do so is given for nothing else.
TEST_F(TVKFoldersSheet, AnUnreadableFoldersFileGivesNoSheetAndIsToldWithItsCause)
{
    const QString damaged
        = u"The library folders file is damaged, or is not a file Tamsel can read."_s;
    const QString keeps = u" Tamsel keeps the file as it is."_s;
    const QString removal = u" Put back a good copy of folders.plist, or remove it to start "
                            u"again with no library folders."_s;
    struct Case
    {
        const char *name;
        std::function<void(const QString &path)> spoil;
        QString informative;
    };
    const Case cases[] = {
        {"damaged",
         [](const QString &path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             file.write("<?xml version=\"1.0\"?><plist><array><data>");
         },
         damaged + keeps + removal},
        {"a dictionary",
         [](const QString &path) {
             ASSERT_TRUE(platform::PropertyList::writeFile(path, QVariantMap{{u"a"_s, 1}}));
         },
         damaged + keeps + removal},
        {"a folder in its place",
         [](const QString &path) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QDir().mkpath(path));
         },
         u"A folder stands where the library folders file should be."_s + keeps},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(openLibrary(
            name, [](const QString &libraryFolder) { writeFolders(libraryFolder, {}); }));
        c.spoil(foldersFile());
        const QByteArray spoilt = contentsOf(foldersFile());
        presenter.modalAlerts.clear();
        testsupport::LogCapture log;
        inner()->showFoldersSheet();
        EXPECT_TRUE(log.contains(u"Unable to initialize window controller."_s));
        EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(library.controller->window()));
        ASSERT_EQ(presenter.modalAlerts.size(), 1u);
        EXPECT_EQ(presenter.modalAlerts.front().messageText,
                  u"The library folders of the library \u201C"_s + name
                      + u"\u201D could not be read."_s);
        EXPECT_EQ(presenter.modalAlerts.front().informativeText, c.informative);
        EXPECT_EQ(contentsOf(foldersFile()), spoilt);
        library.controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// On a full or read-only disk the sheet still opens with the stored folders, since opening it
// only reads; an add is then told as a write that failed, with its cause, and changes nothing.
TEST_F(TVKFoldersSheet, ARefusingDiskOpensTheSheetAndTellsAFailedAddAsAWrite)
{
    struct Case
    {
        const char *name;
        int code;
        QString cause;
    };
    const Case cases[] = {
        {"full disk", ENOSPC, u"The disk is full."_s},
        {"read-only library", EACCES, u"The library folders file cannot be written."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        ASSERT_TRUE(openLibrary(name, [&](const QString &libraryFolder) {
            writeFolders(libraryFolder, {folder(u"Books"_s)});
        }));
        const QByteArray stored = contentsOf(foldersFile());
        RefusingDisk disk(library.folder, c.code);
        presenter.modalAlerts.clear();
        ASSERT_NE(beginSheet(), nullptr);
        EXPECT_TRUE(presenter.modalAlerts.empty())
            << qPrintable(presenter.modalMessages().join(u'\n'));
        EXPECT_EQ(shownPaths(), QStringList{folder(u"Books"_s)});

        chooseInPanel(folderRows().value(0)->plusButton(), folder(u"Papers"_s));
        ASSERT_EQ(presenter.modalAlerts.size(), 1u);
        EXPECT_EQ(presenter.modalAlerts.front().messageText,
                  u"The library folders of the library \u201C"_s + name
                      + u"\u201D could not be saved."_s);
        EXPECT_EQ(presenter.modalAlerts.front().informativeText,
                  c.cause + u" The library folders are as they were."_s);
        EXPECT_EQ(shownPaths(), QStringList{folder(u"Books"_s)});
        EXPECT_EQ(contentsOf(foldersFile()), stored);
        sheet.reset();
        library.controller.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
