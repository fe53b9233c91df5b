/*
 * Checks how files get into a library: what the Import panel accepts, how folders.plist is read,
 * and when the user is asked where the files should go. A hook replaces the import run, so a test
 * ends at the recorded paths and the optional folder choice. A request either reaches that hook
 * directly or first shows the leave, move or copy sheet, whose answer decides. The folders.plist
 * in the library's folder steers this choice, so tests write or remove it before they make a
 * request. Files from the panel and from sidebar drops are checked at the same hook.
 */
#include "library/window/TVKLibraryWindowController.h"

#include "actions/TVKFolderAndCopy.h"
#include "library/LibraryTestSupport.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryImportOpenPanelDelegate.h"
#include "platform/FileChooser.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "services/TVKRefusedLocationText.h"
#include "sheets/TVKLeaveMoveCopyFolderRowViewController.h"
#include "sheets/TVKLeaveMoveCopyWindowController.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QUrl>

#include <optional>

using namespace Qt::StringLiterals;
using namespace librarytest;

namespace {

// Files and folders to import, and two library folders.
struct ImportFolder
{
    // Starts from an empty folder, since a run that was cut short may have left files behind. The
    // files are created empty; only their names and places matter here.
    ImportFolder()
    {
        QDir(root).removeRecursively();
        for (const QString &folder :
             {u"Folder"_s, u"Other.tqlib"_s, u"Library folder A"_s, u"Library folder B"_s}) {
            QDir().mkpath(root + u'/' + folder);
        }
        // The last name has a capital, composed E with acute. It matches the allowed extension in
        // the delegate test only after lower-casing and decomposing.
        for (const QString &name : {u"A.PDF"_s, u"b.txt"_s, u"c.pdf"_s, u"d.\u00C9PS"_s}) {
            QFile file(path(name));
            file.open(QIODevice::WriteOnly);
        }
    }
    ~ImportFolder() { QDir(root).removeRecursively(); }
    QString path(const QString &name) const { return root + u'/' + name; }

    // The same path for every instance in a process, so two must not live at once: the first one
    // destroyed would take the other's files with it.
    const QString root = testsupport::processTemporaryFolder() + u"/import-entry"_s;
};

// What reached the import run.
struct ImportCall
{
    QStringList urls;
    // Empty when the files are to stay where they are; otherwise the library folder to use and
    // whether to copy or move.
    std::optional<TVKFolderAndCopy> folderAndCopy;
};

// Puts itself in the place of the import run. The hook is static and holds `this`, so one recorder
// can be active at a time, and the destructor has to clear the hook.
struct ImportRecorder
{
    ImportRecorder()
    {
        TVKLibraryWindowController::setImportFilesHookForTesting(
            [this](const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
                   const std::optional<QSet<QString>> &) {
                calls.push_back({urls, folderAndCopy});
            });
    }
    ~ImportRecorder() { TVKLibraryWindowController::setImportFilesHookForTesting({}); }
    std::vector<ImportCall> calls;
};

// Switches the platform's selection limits for one scope. The count of chosen files is shared by
// the whole process, so it goes back at both ends; files counted earlier would otherwise shift the
// limits.
struct SelectionLimits
{
    explicit SelectionLimits(bool on)
    {
        platform::FileChooser::setHasSelectionLimitsForTesting(on);
        TVKAppLevelOpenDialogCount::sharedInstance()->resetOpenDialogCountForTesting();
    }
    ~SelectionLimits()
    {
        // Always switches the limits off, whatever they were before, so scopes of this kind do not
        // nest.
        platform::FileChooser::setHasSelectionLimitsForTesting(false);
        TVKAppLevelOpenDialogCount::sharedInstance()->resetOpenDialogCountForTesting();
    }
};

QString foldersFile(const QString &library)
{
    return library + u"/folders.plist"_s;
}

// A folders.plist listing `folders`, each with a bookmark of this installation.
void writeFolders(const QString &library, const QStringList &folders)
{
    // Starts from an empty list, so the file is replaced and not extended.
    QLMSecurityScopedBookmarksArrayHelper helper{QVariant(QVariantList())};
    for (const QString &folder : folders) {
        // A failed ASSERT returns from this helper only; the calling test records the failure and
        // goes on.
        ASSERT_TRUE(helper.addUrlThatIsAlreadyInSandbox(folder));
    }
    ASSERT_TRUE(helper.writeToFile(foldersFile(library), nullptr));
}

// A file that cannot be opened gives a marker instead of nothing, so that it does not compare
// equal to an empty file.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Waits until the sheet is visible and gives its controller, or null if there was none in time, so
// callers assert on it. The pointer is asked for anew at each poll, because the window controller
// has none before the sheet is made and drops it once the sheet is done.
TVKLeaveMoveCopyWindowController *waitForLeaveMoveCopySheet(TVKLibraryWindowController *controller)
{
    testsupport::waitUntil([&] {
        return controller->leaveMoveCopyWindowController()
            && controller->leaveMoveCopyWindowController()->isVisible();
    });
    return controller->leaveMoveCopyWindowController();
}

// A library opened for each test, with the files to import and the import run recorded.
class TVKLibraryWindowImport : public ::testing::Test
{
protected:
    // Opens the library `name`; check controller() before going on.
    TVKLibraryWindowController *open(const QString &name)
    {
        // The fixture keeps the library; the pointer given out is borrowed and ends with it. A
        // library that did not become ready gives null.
        library = openReadyLibrary(name);
        return library.controller && library.controller->isReady() ? library.controller.get()
                                                                   : nullptr;
    }

    SheetPresenter presenter;
    ImportFolder folder;
    ImportRecorder recorder;
    // Last, so it is destroyed first: the library goes while the files, the import hook and the
    // sheet presenter are still in place.
    OpenedLibrary library;
};

} // namespace

// What the Import panel lets the user choose, with only pdf allowed and with no restriction.
TEST(TVKLibraryImportOpenPanelDelegate, EnableAndValidateRules)
{
    ImportFolder folder;
    // The allowed extensions come lower-cased and decomposed ("e" and a combining acute accent).
    const TVKLibraryImportOpenPanelDelegate pdfOnly(QSet<QString>{u"pdf"_s, u"e\u0301ps"_s});
    // No set at all means no restriction by extension; the refused system places still apply.
    const TVKLibraryImportOpenPanelDelegate everything(std::nullopt);
    // One path with the answer expected from each delegate. A.PDF passes the restricted one
    // because its extension is compared in lower case. A plain folder passes without an extension,
    // while missing.pdf fails although its extension is allowed. /LibraryStuff/x is refused by
    // both because it begins with /Library.
    struct Case
    {
        QString path;
        bool pdfOnly;
        bool everything;
    };
    const Case cases[] = {
        {folder.path(u"A.PDF"_s), true, true},
        {folder.path(u"b.txt"_s), false, true},
        {folder.path(u"d.\u00C9PS"_s), true, true},
        {folder.path(u"Folder"_s), true, true},
        // A package is judged by its extension, like a file.
        {folder.path(u"Other.tqlib"_s), false, true},
        {folder.path(u"missing.pdf"_s), false, true},
        // The system's locations are plain string prefixes.
        {u"/Library/Fonts/x.ttf"_s, false, false},
        {u"/LibraryStuff/x"_s, false, false},
        {u"/System/x.pdf"_s, false, false},
        {u"/proc/self/status"_s, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(pdfOnly.shouldEnableUrl(c.path), c.pdfOnly);
        EXPECT_EQ(everything.shouldEnableUrl(c.path), c.everything);
    }

    // Repeats one file, since it is the length of the list that is tested; duplicates count.
    const auto chosen = [&](int count) {
        QStringList urls;
        for (int i = 0; i < count; ++i) {
            urls.append(folder.path(u"c.pdf"_s));
        }
        return urls;
    };
    // `count` is the size of the whole selection and `path` the single entry being judged. With
    // the limits on, 500 entries pass and 501 are refused, though the path itself is fine; with
    // them off, 501 pass.
    struct Validation
    {
        const char *name;
        bool limits;
        int count;
        QString path;
        bool accepted;
        QString message;
        QString why;
    };
    // A refused place is named, with why: the system's folders as the import names them, the
    // kernel's views by their place.
    const Validation validations[] = {
        {"500 files", true, 500, folder.path(u"c.pdf"_s), true, {}, {}},
        {"501 files", true, 501, folder.path(u"c.pdf"_s), false, u"Too many files"_s,
         TVKAppLevelOpenDialogCount::fiveHundredMessage()},
        {"501 files without the platform's limit",
         false,
         501,
         folder.path(u"c.pdf"_s),
         true,
         {},
         {}},
        {"a system location", false, 1, u"/Library/x.pdf"_s, false, u"Invalid files"_s,
         u"You cannot import files within the Library folder."_s},
        {"the user's Library", false, 1, platform::Paths::realHomeFolder() + u"/Library/x"_s, false,
         u"Invalid files"_s,
         u"You cannot import files within the Library folder that is in your user\u2019s folder."_s},
        {"a virtual file system", false, 1, u"/dev/shm/"_s, false, u"Invalid files"_s,
         u"You cannot import \u201C/dev/shm\u201D: it lies within /dev, whose files are the "
         u"running system's views of its devices and processes, which can block or never end "
         u"when they are read."_s},
    };
    for (const Validation &v : validations) {
        SCOPED_TRACE(v.name);
        // Made anew for each row and undone at its end, so no row sees the limits of the one
        // before.
        SelectionLimits limits(v.limits);
        platform::Error error;
        // Rows that are accepted expect an empty message, so validateUrl has to clear an old error
        // as well as fill in a new one.
        error.message = u"stale"_s;
        EXPECT_EQ(pdfOnly.validateUrl(chosen(v.count), v.path, &error), v.accepted);
        EXPECT_EQ(error.message, v.message);
        // A refusal is told by its message and its recovery suggestion alone; code and domain stay
        // unset.
        EXPECT_EQ(error.code, 0);
        EXPECT_TRUE(error.domain.isEmpty());
        EXPECT_EQ(
            error.userInfo.value(platform::widgets::OpenPanel::kRecoverySuggestionKey).toString(),
            v.why);
    }
}

// folders.plist absent, valid, rejected for one malformed entry, and unreadable. Reading never
// writes the file.
TEST_F(TVKLibraryWindowImport, FoldersFileIsReadAndNeverErasedWhenRejected)
{
    TVKLibraryWindowController *opened = open(u"Folders file"_s);
    ASSERT_NE(opened, nullptr);
    TVKLibraryWindowController &controller = *opened;
    const QString file = foldersFile(library.folder);

    // Absent: an empty list, and still absent.
    QFile::remove(file);
    platform::Error error;
    // The optional is empty only in the last of the four cases. An absent or a rejected file still
    // gives a helper, one without folders.
    std::optional<QLMSecurityScopedBookmarksArrayHelper> helper
        = controller.securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(&error);
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->numberOfUrls(), 0);
    EXPECT_FALSE(QFile::exists(file));

    // Valid: kept whole.
    writeFolders(library.folder, {folder.path(u"Library folder A"_s)});
    helper
        = controller.securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(&error);
    ASSERT_TRUE(helper);
    EXPECT_EQ(helper->numberOfUrls(), 1);
    EXPECT_EQ(helper->resolvedUrls(), QStringList{folder.path(u"Library folder A"_s)});

    // Rejected: the file stays as it was, with a warning, and the list reads as empty.
    QVariantList entries = platform::PropertyList::readFile(file).toList();
    entries.append(QVariant(QVariantList{u"not data"_s}));
    ASSERT_TRUE(platform::PropertyList::writeFile(file, entries));
    // Taken after the malformed entry is written, so the comparison below covers just the reading.
    const QByteArray before = contentsOf(file);
    {
        // The block limits the capture to this one read, which has to log exactly one warning.
        testsupport::LogCapture log;
        helper = controller.securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(
            &error);
        ASSERT_TRUE(helper);
        EXPECT_TRUE(helper->isRejected());
        EXPECT_EQ(helper->numberOfUrls(), 0);
        EXPECT_EQ(log.warnings().size(), 1) << qPrintable(log.lines().join(u'\n'));
    }
    EXPECT_EQ(contentsOf(file), before);

    // Unreadable: a folder where the file is expected.
    QFile::remove(file);
    // A directory at this path exists but cannot be read as a file, which sets this case apart
    // from the absent one.
    QDir().mkpath(file);
    {
        testsupport::LogCapture log;
        EXPECT_FALSE(
            controller.securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(
                &error));
        EXPECT_TRUE(log.contains(u"Unable to read array from URL: "_s + file));
    }
    // Takes away the directory made above, which QFile::remove would not do.
    QDir(file).removeRecursively();
}

// In place without a sheet: no folders.plist (none is made), a folder among the files, a
// rejected folders.plist (the file left as it was).
TEST_F(TVKLibraryWindowImport, ImportsInPlaceWithoutAsking)
{
    TVKLibraryWindowController *opened = open(u"In place"_s);
    ASSERT_NE(opened, nullptr);
    TVKLibraryWindowController &controller = *opened;
    const QString file = foldersFile(library.folder);
    const QStringList files{folder.path(u"A.PDF"_s), folder.path(u"c.pdf"_s)};

    // Without the file there are no library folders to offer, so the import goes straight on.
    QFile::remove(file);
    controller.importFilesAfterPotentiallyAskingForLibraryFolder(files);
    EXPECT_FALSE(QFile::exists(file));

    // A library folder is listed now, so it is the folder among the chosen files that keeps the
    // sheet away.
    writeFolders(library.folder, {folder.path(u"Library folder A"_s)});
    const QStringList withFolder{folder.path(u"A.PDF"_s), folder.path(u"Folder"_s)};
    controller.importFilesAfterPotentiallyAskingForLibraryFolder(withFolder);

    QVariantList entries = platform::PropertyList::readFile(file).toList();
    // A bare number is no valid entry. The list is rejected and reads as empty, so folder A is not
    // offered and the plain files go in place.
    entries.append(QVariant(qint64(7)));
    ASSERT_TRUE(platform::PropertyList::writeFile(file, entries));
    const QByteArray rejected = contentsOf(file);
    controller.importFilesAfterPotentiallyAskingForLibraryFolder(files);
    EXPECT_EQ(contentsOf(file), rejected);

    EXPECT_EQ(controller.leaveMoveCopyWindowController(), nullptr);
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(controller.window()));
    // The three requests in the order they were made. Nothing is waited for: an import in place
    // reaches the hook before the request returns.
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.calls[0].urls, files);
    EXPECT_EQ(recorder.calls[1].urls, withFolder);
    EXPECT_EQ(recorder.calls[2].urls, files);
    for (const ImportCall &call : recorder.calls) {
        EXPECT_FALSE(call.folderAndCopy);
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// With library folders the sheet asks; its codes decide: 0 nothing, 1 in place, 2 move and 3
// copy into the chosen folder; Move without a folder is an error. Folders that no longer resolve
// still bring the sheet, without rows.
TEST_F(TVKLibraryWindowImport, TheLeaveMoveCopySheetDecides)
{
    TVKLibraryWindowController *opened = open(u"Sheet codes"_s);
    ASSERT_NE(opened, nullptr);
    TVKLibraryWindowController &controller = *opened;
    const QString folderA = folder.path(u"Library folder A"_s);
    const QString folderB = folder.path(u"Library folder B"_s);
    writeFolders(library.folder, {folderA, folderB});
    const QStringList files{folder.path(u"A.PDF"_s)};

    // One answer to the sheet and what must come of it. `answer` does what the user would do,
    // choosing a radio button and then pressing a button.
    struct Case
    {
        const char *name;
        std::function<void(TVKLeaveMoveCopyWindowController *)> answer;
        bool imports;
        // Three states: empty for no folder, false for a move and true for a copy.
        std::optional<bool> shouldCopy;
    };
    const Case cases[] = {
        {"cancel", [](TVKLeaveMoveCopyWindowController *sheet) { sheet->cancel(nullptr); }, false,
         std::nullopt},
        {"import",
         [](TVKLeaveMoveCopyWindowController *sheet) {
             sheet->leaveFilesAloneRadioButton()->click();
             sheet->import(nullptr);
         },
         true, std::nullopt},
        {"move",
         [](TVKLeaveMoveCopyWindowController *sheet) {
             // Row 1 is folder B, as the sheet keeps the order of the file. Choosing the second
             // row shows that the choice counts and not simply the first folder.
             sheet->rowViewControllers().at(1)->radioButton()->click();
             sheet->move(nullptr);
         },
         true, false},
        {"copy",
         [](TVKLeaveMoveCopyWindowController *sheet) {
             sheet->rowViewControllers().at(1)->radioButton()->click();
             sheet->copy(nullptr);
         },
         true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        recorder.calls.clear();
        controller.importFilesAfterPotentiallyAskingForLibraryFolder(files);
        TVKLeaveMoveCopyWindowController *sheet = waitForLeaveMoveCopySheet(&controller);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->folderUrls(), (QStringList{folderA, folderB}));
        c.answer(sheet);
        // The next round asks again on the same window, so this sheet has to be gone first.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !platform::widgets::Sheet::hasAttachedSheet(controller.window()); }));
        EXPECT_EQ(controller.leaveMoveCopyWindowController(), nullptr);
        // Checked after the sheet has closed, so that a cancel that still imports would be seen.
        ASSERT_EQ(recorder.calls.size(), c.imports ? 1u : 0u);
        if (c.imports) {
            EXPECT_EQ(recorder.calls[0].urls, files);
            // Guards the two reads below, which need a value in the optional.
            ASSERT_EQ(recorder.calls[0].folderAndCopy.has_value(), c.shouldCopy.has_value());
            if (c.shouldCopy) {
                EXPECT_EQ(recorder.calls[0].folderAndCopy->folderUrl(), folderB);
                EXPECT_EQ(recorder.calls[0].folderAndCopy->shouldCopy(), *c.shouldCopy);
            }
        }
    }

    // Move with no folder chosen.
    recorder.calls.clear();
    // No row is clicked this time, so the sheet has no folder to give when Move is pressed.
    controller.importFilesAfterPotentiallyAskingForLibraryFolder(files);
    TVKLeaveMoveCopyWindowController *sheet = waitForLeaveMoveCopySheet(&controller);
    ASSERT_NE(sheet, nullptr);
    {
        testsupport::LogCapture log;
        sheet->move(nullptr);
        // This error comes as a modal alert and not as a sheet on the window.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !presenter.modalAlerts.empty(); }));
        EXPECT_TRUE(log.contains(u"URL expected"_s));
    }
    EXPECT_EQ(presenter.modalMessages(), QStringList{u"An error occurred"_s});
    EXPECT_TRUE(recorder.calls.empty());

    // Every folder gone: the sheet still asks, in the leave view.
    ASSERT_TRUE(QDir(folderA).removeRecursively() && QDir(folderB).removeRecursively());
    controller.importFilesAfterPotentiallyAskingForLibraryFolder(files);
    sheet = waitForLeaveMoveCopySheet(&controller);
    ASSERT_NE(sheet, nullptr);
    // The bookmarks are still in the file but lead nowhere. The sheet comes all the same, unlike
    // with an absent file, and has no row to choose.
    EXPECT_TRUE(sheet->rowViewControllers().isEmpty());
    EXPECT_EQ(sheet->boxContentView(), sheet->leaveFilesAloneView());
    EXPECT_FALSE(sheet->moveCopyFilesRadioButton()->isEnabled());
    // With moving and copying disabled, leaving the files in place is the way to import.
    sheet->import(nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.calls.size() == 1; }));
    EXPECT_FALSE(recorder.calls[0].folderAndCopy);
}

// A disk that refuses writes does not keep an import from reading the library folders: the
// sheet asks with them, nothing is told, and folders.plist stays as it was.
TEST_F(TVKLibraryWindowImport, ARefusingDiskStillOffersTheLibraryFolders)
{
    TVKLibraryWindowController *opened = open(u"Refusing disk"_s);
    ASSERT_NE(opened, nullptr);
    TVKLibraryWindowController &controller = *opened;
    const QString folderA = folder.path(u"Library folder A"_s);
    writeFolders(library.folder, {folderA});
    const QByteArray before = contentsOf(foldersFile(library.folder));
    // One code for a full disk and one for missing permission; reading the folders must work under
    // both.
    for (const int code : {ENOSPC, EACCES}) {
        SCOPED_TRACE(code);
        // Lives for one round, so the refusal ends before the next code is tried and before the
        // final comparison.
        RefusingDisk disk(library.folder, code);
        controller.importFilesAfterPotentiallyAskingForLibraryFolder({folder.path(u"A.PDF"_s)});
        TVKLeaveMoveCopyWindowController *sheet = waitForLeaveMoveCopySheet(&controller);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->folderUrls(), QStringList{folderA});
        sheet->cancel(nullptr);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !platform::widgets::Sheet::hasAttachedSheet(controller.window()); }));
    }
    EXPECT_TRUE(presenter.modalAlerts.empty()) << qPrintable(presenter.modalMessages().join(u'\n'));
    EXPECT_EQ(contentsOf(foldersFile(library.folder)), before);
}

// Import: the panel counts what it gives and hands it on; once 1001 files were chosen in this
// run (with the platform's limits on) the restart alert comes instead of the panel.
TEST_F(TVKLibraryWindowImport, TheImportPanelAndTheRestartAlert)
{
    // Has to come before the files are counted below, because its constructor resets the count.
    SelectionLimits limits(true);
    TVKLibraryWindowController *opened = open(u"Import panel"_s);
    ASSERT_NE(opened, nullptr);
    TVKLibraryWindowController &controller = *opened;
    // Without library folders the chosen file goes straight to the import run and no sheet comes
    // in between.
    QFile::remove(foldersFile(library.folder));
    TVKAppLevelOpenDialogCount *count = TVKAppLevelOpenDialogCount::sharedInstance();
    // One short of the threshold: 1000 still opens the panel, and the one file chosen there makes
    // 1001, which brings the alert on the next request.
    count->addToOpenDialogCount(1000);

    EXPECT_TRUE(controller.validateAction(u"libraryImportFiles"_s, nullptr));
    controller.performAction(u"libraryImportFiles"_s);
    platform::widgets::OpenPanel *panel = controller.libraryImportOpenPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(controller.libraryImportOpenPanelDelegate(), nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->dialog()->isVisible(); }));
    EXPECT_TRUE(panel->isEnabledPath(folder.path(u"Folder"_s)));
    panel->dialog()->selectFile(folder.path(u"c.pdf"_s));
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version runs.
    static_cast<QDialog *>(panel->dialog())->accept();
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.calls.size() == 1; }));
    EXPECT_EQ(recorder.calls[0].urls, QStringList{folder.path(u"c.pdf"_s)});
    EXPECT_EQ(count->openDialogCount(), 1001u);
    // The delegate lasts as long as the panel is in use; null shows that the panel's run has
    // ended.
    EXPECT_EQ(controller.libraryImportOpenPanelDelegate(), nullptr);

    controller.libraryImportFiles();
    QMessageBox *alert = waitForAlertSheet(controller.window(), u"Please restart Tamsel"_s);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->informativeText(), TVKAppLevelOpenDialogCount::restartTamselMessage());
    // No delegate was made, so the alert came in place of the panel and not on top of it.
    EXPECT_EQ(controller.libraryImportOpenPanelDelegate(), nullptr);
    clickButton(alert, u"OK"_s);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return !platform::widgets::Sheet::hasAttachedSheet(controller.window()); }));
    EXPECT_EQ(recorder.calls.size(), 1u);
}

// A refused place typed into the Import panel, or the refused folder the panel is in, is named
// on the panel with why, and the panel stays open; nothing is imported.
TEST_F(TVKLibraryWindowImport, TheImportPanelNamesARefusedPlace)
{
    TVKLibraryWindowController *opened = open(u"Refused place"_s);
    ASSERT_NE(opened, nullptr);
    // /dev/shm is not present on every system; /dev is the fallback, and both lie under a refused
    // place.
    const QString refused = QFileInfo::exists(u"/dev/shm"_s) ? u"/dev/shm"_s : u"/dev"_s;
    opened->performAction(u"libraryImportFiles"_s);
    platform::widgets::OpenPanel *panel = opened->libraryImportOpenPanel();
    ASSERT_NE(panel, nullptr);
    QFileDialog *dialog = panel->dialog();
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialog->isVisible(); }));
    EXPECT_FALSE(panel->isEnabledPath(refused));
    // The object name that Qt's own file dialog gives its name field; a native dialog has no such
    // child.
    auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(name, nullptr);

    // Counted from here, so that sheets shown earlier do not matter.
    const std::size_t before = presenter.sheets.size();
    name->setText(refused);
    static_cast<QDialog *>(dialog)->accept();
    // No wait: the refusal has been presented by the time accept returns.
    ASSERT_EQ(presenter.sheets.size(), before + 1);
    EXPECT_EQ(presenter.sheets.back().messageText, u"Invalid files"_s);
    EXPECT_EQ(presenter.sheets.back().informativeText,
              TVKRefusedLocationText::text(refused, TVKRefusedLocationText::Use::Import));
    // The text above comes from the same helper as the expected value, so this checks separately
    // that the place is named.
    EXPECT_TRUE(presenter.sheets.back().informativeText.contains(u"/dev"_s));
    QMessageBox *alert = waitForAlertSheet(dialog, u"Invalid files"_s);
    ASSERT_NE(alert, nullptr);
    clickButton(alert, u"OK"_s);
    EXPECT_TRUE(dialog->isVisible());

    // With no name typed, the folder the panel is in becomes the choice, and it is judged like a
    // typed path.
    name->clear();
    dialog->setDirectory(refused);
    static_cast<QDialog *>(dialog)->accept();
    ASSERT_EQ(presenter.sheets.size(), before + 2);
    EXPECT_EQ(presenter.sheets.back().messageText, u"Invalid files"_s);
    clickButton(waitForAlertSheet(dialog, u"Invalid files"_s), u"OK"_s);
    EXPECT_TRUE(dialog->isVisible());
    // Closes the panel without a choice, so the check below covers both refusals and the
    // dismissal.
    dialog->reject();
    EXPECT_TRUE(recorder.calls.empty());
}

// Files dropped on the sidebar's Library item take the same road.
TEST_F(TVKLibraryWindowImport, DropsOnTheLibraryItemAreImported)
{
    ASSERT_NE(open(u"Drops"_s), nullptr);
    auto *inner = qobject_cast<TVKInnerLibraryViewController *>(
        library.controller->innerLibraryViewController());
    ASSERT_NE(inner, nullptr);
    auto *sidebar = dynamic_cast<TVKSidebarViewController *>(inner->sidebarViewController());
    ASSERT_NE(sidebar, nullptr);
    // Checked before the call, because an importer that was never set cannot be called.
    ASSERT_TRUE(sidebar->fileImporter());
    // Calls the importer directly with a file URL, with no drag events; the hook receives it as a
    // plain local path.
    sidebar->fileImporter()({QUrl::fromLocalFile(folder.path(u"b.txt"_s))});
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].urls, QStringList{folder.path(u"b.txt"_s)});
}
