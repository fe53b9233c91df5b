/*
 * Tests the import from the library's controller down to the alert and the reload of the list.
 * Some tests put an EndingRun in place of the real run, which fixes the outcome and does no work,
 * so that only the handling of that outcome is tested. Others let the real run import files from
 * temporary folders. Both kinds use the list's reload count to see when, and how often, the
 * library was refreshed. The factories and switches for testing are static, so each must be set
 * back before the next test.
 */
#include "FullDiskWorker.h"
#include "InnerLibraryTestSupport.h"
#include "support/RawNamedFile.h"

#include "actions/TVKFolderAndCopy.h"
#include "actions/TVKInnerLibraryImportFilesHelper.h"
#include "actions/TVKInnerLibraryImportProgressWindowController.h"
#include "platform/Dispatch.h"
#include "services/TVKRefusedLocationText.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"

#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

TEST(FolderAndCopyTest, HoldsItsDestination)
{
    const TVKFolderAndCopy copy(u"/tmp/folder"_s, true);
    EXPECT_EQ(copy.folderUrl(), u"/tmp/folder"_s);
    EXPECT_TRUE(copy.shouldCopy());
    // The constructor runs in a child process, which has to die with a matching message on its
    // error output; this process carries on. A null folder is therefore a broken precondition and
    // not a value to handle.
    EXPECT_DEATH(TVKFolderAndCopy(QString(), false), "folderUrl expected");
}

TEST(ImportResultsTextTest, FirstRuleThatApplies)
{
    struct Case
    {
        quint64 total;
        quint64 existing;
        QString text;
    };
    // Several rules fit some of these rows, so the table pins down which one wins. {1, 1} is a
    // single file, has one existing file and has all files existing, yet it must get the
    // single-file text. {5, 5} must read "None of the 5" and not "5 of the 5".
    const Case cases[] = {
        {1, 1,
         u"The file that you chose to import was not imported because it already exists in the "
         u"library."_s},
        {5, 1,
         u"One of the 5 files that you chose to import was not imported because it already "
         u"exists in the library."_s},
        {2, 1,
         u"One of the 2 files that you chose to import was not imported because it already "
         u"exists in the library."_s},
        {5, 2,
         u"2 of the 5 files that you chose to import were not imported because they already "
         u"exist in the library."_s},
        {5, 5,
         u"None of the 5 files that you chose to import were imported because they already exist "
         u"in the library."_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TVKInnerLibraryImportFilesHelper::importResultsText(c.total, c.existing), c.text);
    }
    const QString names[] = {u"System folder"_s, u"Library folder"_s, u"Applications folder"_s,
                             u"Library folder that is in your user’s folder"_s};
    for (int code = 0; code < 4; ++code) {
        EXPECT_EQ(TVKRefusedLocationText::systemFolderName(code), names[code]);
    }
    // A code outside 0 to 3 has no name and gives an empty text. QString's comparison does not
    // tell a null string from an empty one.
    EXPECT_EQ(TVKRefusedLocationText::systemFolderName(7), QString());
}

// A run whose sheet ends with the given code as soon as it starts.
class EndingRun final : public TVKInnerLibraryImportProgressRun
{
public:
    EndingRun(int endCode, quint64 total, quint64 existing, int forbiddenFolder,
              std::function<void()> beforeEnd = {}, QStringList refusedPaths = {})
        : m_beforeEnd(std::move(beforeEnd))
        , m_refusedPaths(std::move(refusedPaths))
        , m_window(new QDialog)
        , m_endCode(endCode)
        , m_total(total)
        , m_existing(existing)
        , m_forbiddenFolder(forbiddenFolder)
    {
    }
    // The dialog has no parent, so the run deletes it. The QPointer is null if something else did
    // so before.
    ~EndingRun() override { delete m_window.data(); }

    QDialog *window() const override { return m_window.data(); }
    void startImportProgress() override
    {
        // Queued, so that the end comes in a later turn of the main loop: importFiles has returned
        // by then, and a test can see the run as running. The block captures copies and a weak
        // window pointer, not the run itself, so it may still fire after the run has been
        // destroyed.
        platform::Dispatch::mainAsync(
            [window = m_window, code = m_endCode, m_beforeEnd = m_beforeEnd] {
                // Runs while the sheet is still open, which lets a test change something between
                // the start and the end of a run, such as removing the library folder.
                if (m_beforeEnd) {
                    m_beforeEnd();
                }
                // Checked after the callback, which may itself have led to the dialog being
                // deleted.
                if (window) {
                    window->done(code);
                }
            });
    }
    quint64 successEndSheetTotalNumberOfFiles() const override { return m_total; }
    quint64 successEndSheetNumberOfAlreadyExistingFiles() const override { return m_existing; }
    QString singleFileErrorString() const override { return u"Unable to access file: /x"_s; }
    int forbiddenFolder() const override { return m_forbiddenFolder; }
    QStringList refusedPaths() const override { return m_refusedPaths; }

private:
    std::function<void()> m_beforeEnd;
    QStringList m_refusedPaths;
    QPointer<QDialog> m_window;
    int m_endCode;
    quint64 m_total;
    quint64 m_existing;
    int m_forbiddenFolder;
};

class ImportFilesHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        opened = librarytest::openReadyLibrary(u"Import"_s);
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
    }
    void TearDown() override
    {
        // An empty factory clears the hook; otherwise the next test would get this test's
        // EndingRun.
        TVKInnerLibraryImportFilesHelper::setImportProgressRunFactoryForTesting({});
    }

    // Starts a run with the given outcome and returns once the helper no longer counts it as
    // running. The path given is not read, because EndingRun ignores it. The return does not mean
    // that the list has been reloaded: when the outcome brings an alert, the reload waits until
    // that is dismissed.
    void runEndingWith(int endCode, quint64 total = 0, quint64 existing = 0, int forbidden = -1,
                       std::function<void()> beforeEnd = {}, const QStringList &refused = {})
    {
        // Everything is captured by value, because the factory stays installed after this function
        // has returned.
        TVKInnerLibraryImportFilesHelper::setImportProgressRunFactoryForTesting(
            [=](const QStringList &, const std::optional<TVKFolderAndCopy> &,
                const std::optional<QSet<QString>> &, QObject *) {
                return std::make_unique<EndingRun>(endCode, total, existing, forbidden, beforeEnd,
                                                   refused);
            });
        inner->importFiles({u"/tmp/a"_s}, std::nullopt, std::nullopt);
        // Holds only because the end is queued: the main loop has not turned since the start.
        EXPECT_TRUE(inner->innerLibraryImportFilesHelper()->isRunning());
        EXPECT_TRUE(testsupport::waitUntil(
            [this] { return !inner->innerLibraryImportFilesHelper()->isRunning(); }));
    }

    // The presenter and the delays are declared before the library, so they are in place when
    // SetUp opens it and are destroyed after it.
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    TVKInnerLibraryViewController *inner = nullptr;
};

// A cancelled run reloads too: the batches before the cancel are in the library's files.
TEST_F(ImportFilesHelperTest, ACompleteOrCancelledRunReloadsAtOnceWithoutAlert)
{
    // A baseline and not zero, since opening the library may have reloaded the list already. Each
    // of the two runs must then add exactly one.
    const int reloads = reloadCountOf(listOf(inner));
    runEndingWith(TVKInnerLibraryImportFilesHelper::Cancelled);
    EXPECT_EQ(reloadCountOf(listOf(inner)), reloads + 1);
    EXPECT_TRUE(presenter.sheets.empty());

    // Three files and none of them there before: a plain success leaves nothing to tell, so no
    // sheet is expected.
    runEndingWith(TVKInnerLibraryImportFilesHelper::Succeeded, 3, 0);
    EXPECT_EQ(reloadCountOf(listOf(inner)), reloads + 2);
    EXPECT_TRUE(presenter.sheets.empty());
}

// The whole road on an open library: the sheet, the worker on the library's own files, the new
// items read into memory beside those there, which are not read again.
TEST_F(ImportFilesHelperTest, ImportedFilesAppearInTheList)
{
    TVKInnerLibraryImportProgressWindowController::setSpinnerStopsImmediatelyForTesting(true);
    // Returns nothing because the ASSERT macros leave by a plain return. Such a failure ends this
    // one import and not the whole test.
    const auto import = [this](const QString &name, const QStringList &fileNames) {
        const QString folder = testsupport::processTemporaryFolder() + u'/' + name;
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString &fileName : fileNames) {
            ASSERT_TRUE(writeContents(folder + u'/' + fileName, "x"));
        }
        const int reloads = reloadCountOf(listOf(inner));
        inner->importFiles({folder}, std::nullopt, std::nullopt);
        EXPECT_TRUE(testsupport::waitUntil(
            [this] { return !inner->innerLibraryImportFilesHelper()->isRunning(); }));
        EXPECT_EQ(reloadCountOf(listOf(inner)), reloads + 1);
    };
    import(u"first"_s, {u"a.txt"_s});
    const TVKItemsStore &all = inner->innerLibraryItemsHelper()->allItemsSet();
    ASSERT_EQ(all.size(), 1u);
    // The address is kept across the second import. Reading the whole library again would build
    // new items, so the same store and the same item address afterwards show that the import only
    // added to what was there.
    const TVKItem *before = &all.item(all.rows().front());
    import(u"second"_s, {u"b.pdf"_s, u"c.png"_s});
    // A static switch, set back here because this fixture's TearDown does not do it.
    TVKInnerLibraryImportProgressWindowController::setSpinnerStopsImmediatelyForTesting(false);
    EXPECT_TRUE(presenter.sheets.empty());
    EXPECT_EQ(&inner->innerLibraryItemsHelper()->allItemsSet(), &all);
    EXPECT_EQ(&all.item(all.rows().front()), before);
    QStringList names;
    for (const TVKItemsStore::Row row : all.rows()) {
        names.append(all.item(row).lastResolvedFileName());
    }
    // Sorted because the order of the store's rows is not what is being tested.
    names.sort();
    EXPECT_EQ(names, (QStringList{u"a.txt"_s, u"b.pdf"_s, u"c.png"_s}));
    EXPECT_EQ(listOf(inner)->numberOfRowsInTableView(), 3u);
}

TEST_F(ImportFilesHelperTest, TheOutcomeIsToldBeforeTheReload)
{
    struct Case
    {
        int endCode;
        quint64 total;
        quint64 existing;
        int forbidden;
        QString message;
        QString textStart;
        QString textEnd;
        QStringList refused;
    };
    // A forbidden value of -1 means that no folder was forbidden, while 0 is a real code, the
    // System folder. Where textEnd is left out, only the start of the text is checked. In the last
    // case the refused paths decide the text: the two under /dev share one paragraph, joined by
    // "and", and the one under /proc gets its own.
    const Case cases[] = {
        {TVKInnerLibraryImportFilesHelper::Succeeded,
         5,
         2,
         -1,
         u"Import results"_s,
         u"2 of the 5"_s,
         {},
         {}},
        {TVKInnerLibraryImportFilesHelper::Failed,
         0,
         0,
         -1,
         u"Import failed"_s,
         u"An error occurred during import."_s,
         u"Expert users: You may be able to find the source of the error yourself by reading the "
         u"program's messages in the system journal (for example with journalctl) or in the "
         u"terminal that started it, and filtering for 'Tamsel'."_s,
         {}},
        {TVKInnerLibraryImportFilesHelper::FailedOnOneFile,
         0,
         0,
         -1,
         u"Import failed"_s,
         u"An error occurred during import."_s,
         {},
         {}},
        {TVKInnerLibraryImportFilesHelper::Refused,
         0,
         0,
         0,
         u"Invalid files"_s,
         u"You cannot import files within the System folder."_s,
         {},
         {}},
        // The kernel's views, each refused file by name, with why.
        {TVKInnerLibraryImportFilesHelper::Refused,
         0,
         0,
         -1,
         u"Invalid files"_s,
         u"You cannot import \u201C/dev/null\u201D and \u201C/dev/zero\u201D: they lie within "
         u"/dev, whose files are the running system's views of its devices and processes, which "
         u"can block or never end when they are read.\n\nYou cannot import "
         u"\u201C/proc/self/status\u201D: it lies within /proc, whose files are"_s,
         u"which can block or never end when they are read."_s,
         {u"/dev/null"_s, u"/dev/zero"_s, u"/proc/self/status"_s}},
    };
    QWidget *window = opened.controller->window();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const int reloads = reloadCountOf(listOf(inner));
        runEndingWith(c.endCode, c.total, c.existing, c.forbidden, {}, c.refused);
        QMessageBox *alert = librarytest::waitForAlertSheet(window, c.message);
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->informativeText().startsWith(c.textStart))
            << qPrintable(alert->informativeText());
        EXPECT_TRUE(alert->informativeText().endsWith(c.textEnd))
            << qPrintable(alert->informativeText());
        // The alert is open and the run is over, yet the count must not have moved; only the click
        // on OK below may bring the reload. This is what proves the order.
        EXPECT_EQ(reloadCountOf(listOf(inner)), reloads);
        librarytest::clickButton(alert, u"OK"_s);
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return reloadCountOf(listOf(inner)) == reloads + 1; }));
    }
}

// The road as a user meets it: the run imports what it can, and the one alert names what went
// wrong and why, then the list shows what was imported.
class ImportRoadTest : public ImportFilesHelperTest
{
protected:
    void SetUp() override
    {
        ImportFilesHelperTest::SetUp();
        TVKInnerLibraryImportProgressWindowController::setSpinnerStopsImmediatelyForTesting(true);
        ASSERT_TRUE(chosen.isValid());
    }
    void TearDown() override
    {
        // Both hooks are static and would carry over into the tests that follow.
        TVKInnerLibraryImportProgressWindowController::setSpinnerStopsImmediatelyForTesting(false);
        TVKInnerLibraryImportProgressWindowController::setWorkerFactoryForTesting({});
        ImportFilesHelperTest::TearDown();
    }

    // Imports `urls` and answers the text of the alert `message` once it shows, then dismisses
    // it and waits for the reload.
    QString importAndReadAlert(const QStringList &urls, const QString &message)
    {
        // Taken before the start, so that a reload at any point of the run is counted.
        const int reloads = reloadCountOf(listOf(inner));
        inner->importFiles(urls, std::nullopt, std::nullopt);
        QMessageBox *alert = librarytest::waitForAlertSheet(opened.controller->window(), message);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded by
        // hand. The empty answer then fails the caller's comparison as well.
        if (!alert) {
            ADD_FAILURE() << "no alert " << message.toStdString();
            return {};
        }
        // Copied before the click, since the alert may be gone once it is dismissed.
        const QString text = alert->informativeText();
        librarytest::clickButton(alert, u"OK"_s);
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return reloadCountOf(listOf(inner)) == reloads + 1; }));
        return text;
    }
    QStringList itemNames() const
    {
        QStringList names;
        const TVKItemsStore &all = inner->innerLibraryItemsHelper()->allItemsSet();
        for (const TVKItemsStore::Row row : all.rows()) {
            names.append(all.item(row).lastResolvedFileName());
        }
        names.sort();
        return names;
    }
    QString file(const QString &name) const { return chosen.path() + u'/' + name; }

    // Holds the files to import, apart from the library's own folder. It is removed with its
    // contents when the fixture is destroyed.
    QTemporaryDir chosen{testsupport::processTemporaryFolder() + u"/chosen-XXXXXX"_s};
};

// A file whose name is not UTF-8 no longer ends the import: the others are imported, and the
// result names it, and the pipe beside it, with why. A pipe chosen alone is told as well.
TEST_F(ImportRoadTest, WhatIsLeftOutIsNamedAndTheRestImported)
{
    ASSERT_TRUE(writeContents(file(u"a.txt"_s), "x"));
    ASSERT_TRUE(writeContents(file(u"b.txt"_s), "x"));
    // The bytes FF and FE never occur in UTF-8. The name is put together as raw bytes because a
    // QString could not carry them unchanged to the file system. The escape ends at the "u", which
    // is not a hexadecimal digit.
    const testsupport::RawNamedFile bad(QFile::encodeName(chosen.path()) + "/bad\xff\xfeutf8.txt");
    ASSERT_TRUE(bad.isValid());
    // Nothing writes to this pipe, so an ordinary blocking open for reading would hang. That the
    // test comes to an end shows that the run does not do this.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file(u"pipe"_s)).constData(), 0600), 0);

    // The two bad bytes are shown as \xFF and \xFE, each with a single backslash; the literal
    // doubles it. The closing advice on renaming belongs to the badly named file, not to the pipe.
    EXPECT_EQ(importAndReadAlert({chosen.path()}, u"Import results"_s),
              u"2 files were imported.\n\n2 items were not imported:\n\u201C"_s + chosen.path()
                  + u"/bad\\xFF\\xFEutf8.txt\u201D: its name is not valid UTF-8.\n\u201C"_s
                  + file(u"pipe"_s)
                  + u"\u201D: it is a pipe, not a file.\nAn item whose name is not valid UTF-8 can "
                    u"be imported once it is renamed."_s);
    EXPECT_EQ(itemNames(), (QStringList{u"a.txt"_s, u"b.txt"_s}));

    // With the pipe alone the wording turns singular and the advice on renaming is gone, because
    // no name was at fault. A run that imports nothing still ends under "Import results", not as a
    // failure.
    EXPECT_EQ(importAndReadAlert({file(u"pipe"_s)}, u"Import results"_s),
              u"No file was imported.\n\nOne item was not imported:\n\u201C"_s + file(u"pipe"_s)
                  + u"\u201D: it is a pipe, not a file."_s);
}

// A full disk stops the run at the batch that does not fit; the batches before it stay, and the
// alert says how many files were imported and that the disk is full.
TEST_F(ImportRoadTest, AFullDiskIsToldWithHowManyFilesWereImported)
{
    // Makes f000.txt to f149.txt, more than one batch holds. The expected "100 of the 150" follows
    // from a first batch of 100 files that fits and a second with the other 50 that does not.
    for (int i = 0; i < 150; ++i) {
        ASSERT_TRUE(writeContents(file(u"f%1.txt"_s.arg(i, 3, 10, QLatin1Char('0'))), "x"));
    }
    // Only the worker is replaced; the sheet, the alert and the reload are the real ones. The
    // worker counts its batches from 1, so 2 lets the first one through.
    TVKInnerLibraryImportProgressWindowController::setWorkerFactoryForTesting(
        [](QObject *controller) {
            return std::make_unique<importtest::FullDiskWorker>(controller, 2);
        });

    EXPECT_EQ(importAndReadAlert({chosen.path()}, u"Import failed"_s),
              u"The disk is full.\n\n100 of the 150 files were imported before the import "
              u"stopped. Importing the same files again adds only those that are not in the "
              u"library yet."_s);
    // The names come from the items in memory, so this also shows that the reload after a failed
    // run read in the batch that was kept.
    EXPECT_EQ(itemNames().size(), 100);
}

// What the alerts say beyond the one-line results.
TEST(ImportResultsTextTest, LeftOutItemsAreNamedThenCounted)
{
    using Reason = TVKInnerLibraryImportLeftOutFiles::Reason;
    TVKInnerLibraryImportLeftOutFiles leftOut;
    // The numbers are the files in all, those already there and those imported. With nothing left
    // out and nothing there before, the text is empty.
    EXPECT_TRUE(TVKInnerLibraryImportFilesHelper::completeRunText(3, 0, 3, leftOut).isEmpty());
    // Twelve links, one pipe and one socket make the 14 expected below; the second link0 adds
    // nothing.
    for (int i = 0; i < 12; ++i) {
        leftOut.add(u"/in/link%1"_s.arg(i), Reason::SymbolicLink);
    }
    leftOut.add(u"/in/link0"_s, Reason::SymbolicLink); // met twice, counted once
    leftOut.add(u"/in/pipe"_s, Reason::Pipe);
    leftOut.add(u"/in/socket"_s, Reason::Socket);
    EXPECT_EQ(leftOut.count(), 14u);
    const QStringList lines = leftOut.text().split(u'\n');
    // One heading, ten items by name and one closing line make 12 lines.
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines.first(), u"14 items were not imported:"_s);
    EXPECT_EQ(lines.at(1),
              u"\u201C/in/link0\u201D: it is a symbolic link; import the file that it points to "
              u"instead."_s);
    // Ten of the 14 are named, link0 to link9. The 4 left are link10, link11, the pipe and the
    // socket, counted by kind.
    EXPECT_EQ(lines.last(), u"And 4 more: 2 symbolic links, 1 pipe and 1 socket."_s);

    // Files already there come first; the count of imported files is then not repeated.
    EXPECT_TRUE(TVKInnerLibraryImportFilesHelper::completeRunText(5, 2, 3, leftOut)
                    .startsWith(u"2 of the 5 files that you chose to import were not imported "
                                u"because they already exist in the library.\n\n14 items"_s));
    // A cause that is not known keeps the support paragraph and the file's message.
    EXPECT_EQ(TVKInnerLibraryImportFilesHelper::failedRunText(
                  TVKInnerLibraryImportFilesHelper::FailedOnOneFile, {},
                  u"Unable to access file: /x"_s, 1, 3),
              TVKInnerLibraryImportFilesHelper::importFailureText()
                  + u"Unable to access file: /x\n\n1 of the 3 files was imported before the "
                    u"import stopped. Importing the same files again adds only those that are not "
                    u"in the library yet."_s);
}

// A library folder lost during the run: no alert and no reload; the window's own handling of a
// lost folder takes over.
TEST_F(ImportFilesHelperTest, ALostLibraryFolderEndsTheRunSilently)
{
    const int reloads = reloadCountOf(listOf(inner));
    // The outcome of 2 existing files out of 5 would otherwise bring up "Import results", so the
    // missing alert can only come from the lost folder. The folder is removed while the sheet is
    // still open, just before it ends.
    runEndingWith(TVKInnerLibraryImportFilesHelper::Succeeded, 5, 2, -1,
                  [this] { ASSERT_TRUE(QDir(opened.folder).removeRecursively()); });
    // Gives an alert or a reload that is still queued the chance to show up before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(reloadCountOf(listOf(inner)), reloads);
    // Other sheets are allowed, since the window may show its own about the lost folder; only the
    // import's title is ruled out.
    for (const platform::Alert &alert : presenter.sheets) {
        EXPECT_NE(alert.messageText, u"Import results"_s);
    }
}

TEST_F(ImportFilesHelperTest, ASecondRunWhileOneIsUnderWayIsABrokenInvariant)
{
    TVKInnerLibraryImportFilesHelper::setImportProgressRunFactoryForTesting(
        [](const QStringList &, const std::optional<TVKFolderAndCopy> &,
           const std::optional<QSet<QString>> &,
           QObject *) { return std::make_unique<EndingRun>(0, 0, 0, -1); });
    // Both calls belong in the one statement. The first only queues its end, and no event loop
    // runs between them, so the second finds the run still under way. All this takes place in the
    // child process; no run starts in this one, and TearDown finds the helper idle.
    EXPECT_DEATH(
        {
            inner->importFiles({u"/tmp/a"_s}, std::nullopt, std::nullopt);
            inner->importFiles({u"/tmp/a"_s}, std::nullopt, std::nullopt);
        },
        "fail");
}

} // namespace
