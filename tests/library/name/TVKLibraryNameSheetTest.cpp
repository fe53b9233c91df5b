/*
 * Checks how a library gets its name through the sheet on its window: the rules of the text field,
 * the folder name made from a name, the first naming of a new library, later renames, and what
 * happens on cancel or failure. The window tests share a fixture that empties the Libraries
 * folder, so that folder names depend on the running test alone. They open a window, fetch its
 * sheet, edit the field and click a button. Naming goes on after the click, so they wait for the
 * window to be ready or the sheet to be gone before they look at folders, stored names and titles.
 */
#include "library/LibraryTestSupport.h"

#include "controls/LibraryBottomBarPlusButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "library/name/TVKLibraryNameHelper.h"
#include "library/name/TVKLibraryNameWindowController.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKNewLibraryCreator.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace librarytest;

namespace {

class LibraryNameSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        libraries = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(nullptr);
        ASSERT_FALSE(libraries.isEmpty());
        QDir(libraries).removeRecursively();
        // The removal above takes the Libraries folder itself along with its contents, so it has
        // to be made again.
        QDir().mkpath(libraries);
        // The list of known libraries is a file of its own and would outlast the folders, so an
        // entry from an earlier test could satisfy listedInFileMenu.
        QFile::remove(TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr));
    }
    void TearDown() override
    {
        QDir(libraries).removeRecursively();
        QFile::remove(TVKFileLibrariesFileGlobal::fileLibrariesFileUrlWithError(nullptr));
    }

    // A new library's window with its name sheet up.
    std::unique_ptr<TVKLibraryWindowController> openNewLibrary()
    {
        const QString folder = TVKNewLibraryCreator::newLibraryFolderWithError(nullptr);
        // A fatal assertion cannot be used in a function that returns a value. Failures are only
        // recorded here, and callers check the returned pointer themselves.
        EXPECT_FALSE(folder.isEmpty());
        std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder, true);
        // A null controller counts as a missing sheet, so the failure is recorded without reaching
        // for its window.
        EXPECT_NE(controller ? waitForNameSheet(controller->window()) : nullptr, nullptr);
        return controller;
    }

    // Counts a failed lookup as not listed. `listed` is read only after exists() has had its
    // chance to set it.
    static bool listedInFileMenu(const QString &url)
    {
        bool listed = false;
        return TVKFileLibrariesFileGlobal::exists(&listed, url, nullptr) && listed;
    }

    // Ask again after each naming: the answer changes when the library moves, so a path taken
    // before the click is the old one.
    QString folderOf(TVKLibraryWindowController *controller) const
    {
        return TVKLibraryNameHelper::lastKnownUrl(controller);
    }

    // Tests read the modal alerts from here. Alerts attached to a window or sheet are fetched with
    // waitForAlertSheet instead.
    SheetPresenter presenter;
    ShortDelays delays;
    QString libraries;
};

// A refused edit leaves the text as it was and beeps once; an accepted one does not beep. Spaces
// alone are accepted as text, but they leave the button disabled.
TEST(TVKLibraryNameTextField, TypedAndPastedInputs)
{
    SheetPresenter presenter;
    struct Case
    {
        const char *name;
        QString before;
        QString typed; // typed key by key; empty: `pasted` is pasted
        QString pasted;
        // The whole text expected afterwards. A refused paste is refused entirely: "per\ns" pasted
        // after "Pa" leaves "Pa", not "Paper".
        QString after;
        bool createEnabled;
        int beeps;
    } const cases[] = {
        {"a 101st character", QString(100, u'a'), u"b"_s, {}, QString(100, u'a'), true, 1},
        {"a 100th character", QString(99, u'a'), u"b"_s, {}, QString(99, u'a') + u'b', true, 0},
        {"an illegal character", u"Pa"_s, u":"_s, {}, u"Pa"_s, true, 1},
        {"a pasted newline", u"Pa"_s, {}, u"per\ns"_s, u"Pa"_s, true, 1},
        {"a pasted name", {}, {}, u"  Papers  "_s, u"  Papers  "_s, true, 0},
        {"spaces only", {}, u"   "_s, {}, u"   "_s, false, 0},
    };
    for (const Case &c : cases) {
        // One presenter serves all the cases, so its count has to start again for each.
        presenter.beeps = 0;
        TVKLibraryNameWindowController sheet(c.before, true);
        sheet.show();
        QLineEdit *field = sheet.textField();
        field->setFocus();
        // Puts the cursor at the end and drops any selection; a key typed over selected text would
        // replace `before` instead of adding to it.
        field->end(false);
        if (!c.typed.isEmpty()) {
            QTest::keyClicks(field, c.typed);
        } else {
            QGuiApplication::clipboard()->setText(c.pasted);
            field->paste();
        }
        EXPECT_EQ(field->text(), c.after) << c.name;
        EXPECT_EQ(sheet.createOrChangeButton()->isEnabled(), c.createEnabled) << c.name;
        EXPECT_EQ(presenter.beeps, c.beeps) << c.name;
    }
    // With false as its second argument the sheet is for renaming, which shows in the button's
    // text.
    TVKLibraryNameWindowController rename(u"Papers"_s, false);
    EXPECT_EQ(rename.createOrChangeButton()->text(), u"Change"_s);
    EXPECT_EQ(rename.textField()->text(), u"Papers"_s);
}

// Outer spaces, leading dots and slashes fall away, and a name with nothing left becomes
// "Untitled". In "... dots" the space that the dots uncover goes too, which gives "dots.tqlib".
TEST(TVKLibraryNameHelper, FolderNames)
{
    struct Case
    {
        QString name;
        QString folder;
    } const cases[] = {
        {u"  Papers  "_s, u"Papers.tqlib"_s},
        {u".hidden"_s, u"hidden.tqlib"_s},
        {u"... dots"_s, u"dots.tqlib"_s},
        {u"..."_s, u"Untitled.tqlib"_s},
        {u"a/b"_s, u"ab.tqlib"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TVKLibraryNameHelper::folderNameForLibraryName(c.name), c.folder)
            << qPrintable(c.name);
    }
}

// Names three libraries in one Libraries folder: a plain name, the same name again while its
// folder is taken, and a name whose folder has to differ from it.
TEST_F(LibraryNameSheetTest, ANewLibraryIsNamedMovedPreparedAndListed)
{
    std::unique_ptr<TVKLibraryWindowController> first = openNewLibrary();
    ASSERT_NE(first, nullptr);
    TVKLibraryNameWindowController *sheet = waitForNameSheet(first->window());
    ASSERT_NE(sheet, nullptr);
    // Under the sheet, nothing is usable yet.
    EXPECT_FALSE(first->libraryToolbarHelper()->toolbarIsEnabled());
    EXPECT_FALSE(first->bottomLeftPlusButton()->isEnabled());
    sheet->textField()->clear();
    // Typed key by key with spaces around it: the window title follows the field before any click,
    // already trimmed, while the field keeps the spaces.
    QTest::keyClicks(sheet->textField(), u"  Papers  "_s);
    EXPECT_EQ(first->window()->windowTitle(), u"Papers"_s);
    render(first->window(), u"library-name-sheet-window"_s);
    render(sheet, u"library-name-sheet"_s);
    sheet->createOrChangeButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->isReady(); }));
    EXPECT_EQ(folderOf(first.get()), libraries + u"/Papers.tqlib"_s);
    EXPECT_EQ(readInfo(folderOf(first.get())).value(u"name"_s).toString(), u"Papers"_s);
    EXPECT_TRUE(listedInFileMenu(folderOf(first.get())));
    EXPECT_TRUE(first->libraryToolbarHelper()->toolbarIsEnabled());
    EXPECT_TRUE(first->bottomLeftPlusButton()->isEnabled());

    std::unique_ptr<TVKLibraryWindowController> second = openNewLibrary();
    ASSERT_NE(second, nullptr);
    sheet = waitForNameSheet(second->window());
    ASSERT_NE(sheet, nullptr);
    sheet->textField()->setText(u"Papers"_s);
    sheet->createOrChangeButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return second->isReady(); }));
    // "Papers.tqlib" belongs to the first library, so the second gets a number in its folder name
    // instead of replacing it.
    EXPECT_EQ(folderOf(second.get()), libraries + u"/Papers 2.tqlib"_s);

    std::unique_ptr<TVKLibraryWindowController> dotted = openNewLibrary();
    ASSERT_NE(dotted, nullptr);
    sheet = waitForNameSheet(dotted->window());
    sheet->textField()->setText(u".Notes"_s);
    sheet->createOrChangeButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dotted->isReady(); }));
    EXPECT_EQ(folderOf(dotted.get()), libraries + u"/Notes.tqlib"_s);
    // Only the folder loses the leading dot; the name stored in the library keeps it as typed.
    EXPECT_EQ(readInfo(folderOf(dotted.get())).value(u"name"_s).toString(), u".Notes"_s);
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

TEST_F(LibraryNameSheetTest, CancelDeletesTheNewLibrary)
{
    std::unique_ptr<TVKLibraryWindowController> controller = openNewLibrary();
    ASSERT_NE(controller, nullptr);
    // Taken before the click, because the path is still needed once the window has closed and the
    // folder is gone.
    const QString folder = folderOf(controller.get());
    ASSERT_TRUE(QFileInfo::exists(folder));
    waitForNameSheet(controller->window())->cancelButton()->click();
    // Checked without waiting: closing the window and deleting the folder both happen within the
    // click.
    EXPECT_TRUE(controller->isClosed());
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(LibraryNameSheetTest, AFailedMoveListsTheLibraryWhereItIs)
{
    // The Libraries folder turns into a file right before the move.
    const QString away = libraries + u".away"_s;
    // With a plain file in place of the Libraries folder, the move has no folder to go into and
    // fails. The real folder is only set aside, so it can come back afterwards.
    FileManagerSuffix::setBeforeMoveOrCopyHookForTesting([&](const QString &) {
        QDir().rename(libraries, away);
        QFile file(libraries);
        file.open(QIODevice::WriteOnly);
    });
    // The hook is global and holds references to locals of this test, so it has to go before they
    // do. The plain file is removed next, as the folder could not take its name back while the
    // file stands there.
    const auto restore = qScopeGuard([&] {
        FileManagerSuffix::setBeforeMoveOrCopyHookForTesting({});
        QFile::remove(libraries);
        QDir().rename(away, libraries);
    });
    std::unique_ptr<TVKLibraryWindowController> controller = openNewLibrary();
    ASSERT_NE(controller, nullptr);
    const QString temporary = folderOf(controller.get());
    waitForNameSheet(controller->window())->createOrChangeButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->isReady(); }));
    // A failed move does not stop the naming: the library becomes ready and is listed under the
    // path it had before.
    EXPECT_EQ(folderOf(controller.get()), temporary);
    EXPECT_TRUE(listedInFileMenu(temporary));
    ASSERT_EQ(presenter.modalAlerts.size(), 1u);
    EXPECT_EQ(presenter.modalAlerts.front().messageText,
              u"The library \u201CNew Library\u201D could not be moved into Tamsel's Libraries "
              u"folder."_s);
    EXPECT_TRUE(presenter.modalAlerts.front().informativeText.endsWith(
        u"It stays where it was made, and opens from there."_s))
        << qPrintable(presenter.modalAlerts.front().informativeText);
}

// A name the library cannot store keeps the sheet, with the name as typed, and says why; once
// the file can be written the same sheet saves it.
TEST_F(LibraryNameSheetTest, ANameThatCannotBeSavedKeepsTheSheetToTryAgain)
{
    std::unique_ptr<TVKLibraryWindowController> controller = openNewLibrary();
    ASSERT_NE(controller, nullptr);
    const QString info = folderOf(controller.get()) + u"/info.plist"_s;
    ASSERT_TRUE(QFile::remove(info));
    // A folder in the place of info.plist makes writing the file fail, without any change to
    // permissions.
    ASSERT_TRUE(QDir().mkpath(info));
    testsupport::LogCapture log;
    TVKLibraryNameWindowController *sheet = waitForNameSheet(controller->window());
    ASSERT_NE(sheet, nullptr);
    sheet->createOrChangeButton()->click();
    // The alert hangs on the name sheet, not on the window, and is not a modal one, which is why
    // modalAlerts stays empty below.
    QMessageBox *alert
        = waitForAlertSheet(sheet, u"The name \u201CNew Library\u201D could not be saved."_s);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(),
              u"A folder stands where the library's information file should be. Try again once "
              u"the library can be written, or cancel."_s);
    EXPECT_TRUE(log.contains(u"Unable to save name 'New Library' into library."_s));
    EXPECT_TRUE(presenter.modalAlerts.empty());
    clickButton(alert, u"OK"_s);
    // The same pointer as before: the sheet was kept, not closed and built again.
    EXPECT_EQ(waitForNameSheet(controller->window()), sheet);
    EXPECT_FALSE(controller->isReady());
    EXPECT_FALSE(controller->libraryToolbarHelper()->toolbarIsEnabled());

    // Frees the path, so that the second click on the kept sheet can write the file.
    ASSERT_TRUE(QDir(info).removeRecursively());
    sheet->createOrChangeButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller->isReady(); }));
    EXPECT_EQ(controller->window()->windowTitle(), u"New Library"_s);
}

TEST_F(LibraryNameSheetTest, TwoWindowsSheetsDoNotCross)
{
    std::unique_ptr<TVKLibraryWindowController> first = openNewLibrary();
    std::unique_ptr<TVKLibraryWindowController> second = openNewLibrary();
    ASSERT_TRUE(first && second);
    TVKLibraryNameWindowController *firstSheet = waitForNameSheet(first->window());
    ASSERT_NE(firstSheet, nullptr);
    // Remembered before the other window's field changes, so that a change reaching the wrong
    // window would show.
    const QString secondTitle = second->window()->windowTitle();
    firstSheet->textField()->setText(u"Only Mine"_s);
    EXPECT_EQ(first->window()->windowTitle(), u"Only Mine"_s);
    EXPECT_EQ(second->window()->windowTitle(), secondTitle);
    firstSheet->createOrChangeButton()->click();
    ASSERT_TRUE(testsupport::waitUntil([&] { return first->isReady(); }));
    EXPECT_FALSE(second->isReady());
    EXPECT_NE(waitForNameSheet(second->window()), nullptr);
}

// A rename always changes the stored name and the title. The folder follows only inside the
// Libraries folder, and not when the new name differs from it by case alone.
TEST_F(LibraryNameSheetTest, RenamesMoveOnlyFoldersInsideTheLibrariesFolder)
{
    const QString elsewhere = makeLibrary(u"Elsewhere.tqlib"_s, namedInfo(u"Elsewhere"_s));
    struct Case
    {
        const char *name;
        bool inside;
        QString newName;
        QString folderAfter;
    } const cases[] = {
        {"to Notes inside", true, u"Notes"_s, u"Notes.tqlib"_s},
        {"case only", true, u"papers"_s, u"Papers.tqlib"_s},
        {"a library elsewhere", false, u"Notes"_s, u"Elsewhere.tqlib"_s},
    };
    for (const Case &c : cases) {
        QString folder = elsewhere;
        if (c.inside) {
            folder = libraries + u"/Papers.tqlib"_s;
            // An earlier case leaves its own folder here, such as "Notes.tqlib", so each inside
            // case starts again with "Papers.tqlib" alone.
            QDir(libraries).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(folder));
            ASSERT_TRUE(platform::PropertyList::writeFile(folder + u"/info.plist"_s,
                                                          namedInfo(u"Papers"_s)));
        }
        std::unique_ptr<TVKLibraryWindowController> controller = openShown(folder);
        ASSERT_TRUE(controller && controller->isReady()) << c.name;
        ASSERT_TRUE(
            platform::widgets::ActionRouter::sendAction(u"libraryName"_s, controller->window()));
        TVKLibraryNameWindowController *sheet = waitForNameSheet(controller->window());
        ASSERT_NE(sheet, nullptr) << c.name;
        const QString titleBefore = controller->window()->windowTitle();
        sheet->textField()->setText(c.newName);
        // Unlike the sheet of a new library, a rename leaves the title alone until the change is
        // confirmed.
        EXPECT_EQ(controller->window()->windowTitle(), titleBefore) << c.name;
        sheet->createOrChangeButton()->click();
        // The library was ready before the rename, so readiness says nothing here; the sheet
        // leaving the window marks the end.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return !platform::widgets::Sheet::hasAttachedSheet(controller->window()); }));
        EXPECT_EQ(QFileInfo(folderOf(controller.get())).fileName(), c.folderAfter) << c.name;
        EXPECT_EQ(readInfo(folderOf(controller.get())).value(u"name"_s).toString(), c.newName)
            << c.name;
        EXPECT_EQ(controller->window()->windowTitle(), c.newName) << c.name;
        // Closed before the next case removes and rebuilds the folders.
        controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

TEST_F(LibraryNameSheetTest, ACancelledRenameOfADeletedFolderFindsItMissing)
{
    const OpenedLibrary opened = openReadyLibrary(u"Vanishing"_s);
    ASSERT_TRUE(opened.controller && opened.controller->isReady());
    QMainWindow *window = opened.controller->window();
    ASSERT_TRUE(platform::widgets::ActionRouter::sendAction(u"libraryName"_s, window));
    TVKLibraryNameWindowController *sheet = waitForNameSheet(window);
    ASSERT_NE(sheet, nullptr);
    // Removed while the sheet is up. Cancelling changes no name, yet the window still has to
    // notice that its folder is gone.
    ASSERT_TRUE(QDir(opened.folder).removeRecursively());
    sheet->cancelButton()->click();
    EXPECT_NE(waitForAlertSheet(window, u"Library not found"_s), nullptr);
}

} // namespace
