/*
 * Drives whole imports through the progress window's controller with a worker that records what it
 * is handed, then checks how the sheet ended. The fixture's run() builds a controller, begins its
 * sheet over the host window, starts the import and waits for the sheet's end callback before it
 * copies the results. The worker writes to the fixture's record on the run's thread, so a test
 * reads that record after run() returns and sends changes to widgets back through a blocking call
 * to the main thread. The hooks that SetUp installs are static and outlive a test, so TearDown has
 * to put them back.
 */
#include "ImportTestSupport.h"
#include "support/RawNamedFile.h"

#include "actions/TVKInnerLibraryImportFilesWeakHelper.h"
#include "actions/TVKInnerLibraryImportProgressWindowController.h"
#include "controls/TVKKvProgressIndicator.h"
#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/widgets/Sheet.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using importtest::ImportFixture;
using Controller = TVKInnerLibraryImportProgressWindowController;

namespace {

// What a counting worker was given, written on the run's thread and read after the sheet ended.
struct Recorded
{
    // A std::vector: Qt 6.4 compares empty lists of numbers through memcmp with a null pointer.
    std::vector<qsizetype> batches;
    // The paths of the batches joined in the order of arrival, so comparing this list checks the
    // order as well as the content.
    QStringList files;
    // Called on the run's thread before each batch is counted (its index).
    std::function<void(int batch)> onBatch;
};

// Takes every batch, imports nothing and calls every file new.
class CountingWorker final : public TVKInnerLibraryImportFilesWeakHelper
{
public:
    explicit CountingWorker(Recorded *recorded)
        : TVKInnerLibraryImportFilesWeakHelper(nullptr, u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s)
        , m_recorded(recorded)
    {
    }
    bool prepareFileImportationWithFolderAndCopy(const std::optional<TVKFolderAndCopy> &,
                                                 const ProgressBlock &progressBlock,
                                                 const std::atomic<bool> *,
                                                 platform::Error *) override
    {
        progressBlock(2, 3);
        return true;
    }
    bool prepareForRefreshingPathsOfExistingItemsWithProgressBlock(const ProgressBlock &,
                                                                   const std::atomic<bool> *,
                                                                   platform::Error *) override
    {
        return true;
    }
    void refreshPathsOfExistingItemsWithProgressBlock(const ProgressBlock &,
                                                      const std::atomic<bool> *) override
    {
    }
    bool finishPreparationWithError(platform::Error *) override { return true; }
    // The hook runs before the batch is recorded. A cancel made inside the hook therefore still
    // finds this batch in the record afterwards, which is what the cancelling test relies on.
    bool importFileUrls(const QStringList &urls, quint64 *existing, platform::Error *,
                        QString *message) override
    {
        if (m_recorded->onBatch) {
            // The size before the push is the index of this batch: 0 for the first, 1 for the
            // second.
            m_recorded->onBatch(int(m_recorded->batches.size()));
        }
        m_recorded->batches.push_back(urls.size());
        m_recorded->files.append(urls);
        *existing = 0;
        *message = QString();
        return true;
    }
    bool finalizeFileImportationWithError(platform::Error *) override { return true; }

private:
    // Borrowed from the fixture, which has to outlive the worker.
    Recorded *m_recorded;
};

// A copy of the controller's state taken once the sheet ended, so it stays readable after the next
// run() replaces the controller.
struct Outcome
{
    // Stays -1 until the sheet's end callback sets it, and run() waits for a value of 0 or more.
    // The tests expect 1 for a completed run, 0 for a cancelled one and 4 for a refused one.
    int code = -1;
    quint64 total = 0;
    // Here -1 means that no forbidden folder was involved. A run refused for a file in the
    // kernel's views also leaves it at -1, so the end code has to be checked too.
    int forbiddenFolder = -1;
    QStringList refusedPaths;
    QString message;
    TVKInnerLibraryImportLeftOutFiles leftOut;
};

class ImportProgressRunTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        Controller::setSpinnerStopsImmediatelyForTesting(true);
        // The factory captures the fixture, so it must not stay installed after the test. TearDown
        // replaces it with an empty one.
        Controller::setWorkerFactoryForTesting(
            [this](QObject *) { return std::make_unique<CountingWorker>(&recorded); });
        Controller::setForbiddenFoldersForTesting(
            QList<Controller::ForbiddenFolder>{{path(u"sys"_s), 0},
                                               {path(u"apps"_s), 2},
                                               {path(u"lib"_s), 1},
                                               {path(u"home/Library"_s), 3}});
        host.resize(500, 300);
        host.show();
    }
    void TearDown() override
    {
        Controller::setSpinnerStopsImmediatelyForTesting(false);
        Controller::setWorkerFactoryForTesting({});
        Controller::setForbiddenFoldersForTesting(std::nullopt);
        // The collecting test installs a hook that refers to its own local variables. Clearing it
        // here also covers a test that ended early.
        platform::FileSystem::setTestHooks({});
    }

    // Runs an import of `urls` behind its sheet until the sheet ended.
    Outcome run(const QStringList &urls, const std::optional<QSet<QString>> &extensions = {})
    {
        // The results are cleared but onBatch is kept, because a test sets that hook before it
        // calls run().
        recorded.batches.clear();
        recorded.files.clear();
        // The controller is a member and not a local, since hooks that fire during the run reach
        // it through the fixture. The assignment destroys the controller of the previous run.
        controller = std::make_unique<Controller>(urls, std::nullopt, extensions, nullptr);
        Outcome outcome;
        platform::widgets::Sheet::begin(&host, controller->window(),
                                        [&outcome](int code) { outcome.code = code; });
        // Started after the sheet has begun, so the end callback is in place even for a run that
        // ends at once.
        controller->startImportProgress();
        // This is an expectation and not an assertion, so after a time-out the code stays -1 and
        // the caller's own checks fail as well.
        EXPECT_TRUE(testsupport::waitUntil([&] { return outcome.code >= 0; }));
        outcome.total = controller->successEndSheetTotalNumberOfFiles();
        outcome.forbiddenFolder = controller->forbiddenFolder();
        outcome.refusedPaths = controller->refusedPaths();
        outcome.message = controller->messageTextField()->text();
        outcome.leftOut = controller->leftOutFiles();
        return outcome;
    }

    // Runs `change` on the main thread from the run's thread and waits for it.
    void onMainFromRun(const std::function<void()> &change)
    {
        // The call blocks until the change is done, so the change may capture locals by reference.
        // It must come from the run's thread: made on the main thread, where the host lives, it
        // would wait for itself forever. The main thread has to be handling events meanwhile.
        QMetaObject::invokeMethod(&host, change, Qt::BlockingQueuedConnection);
    }

    // Makes `count` files in a folder of their own and returns their paths. The number is padded
    // to three digits, so for 250 files the names run from f000.txt to f249.txt and sorting by
    // name keeps the order of the numbers. Without the padding f10 would sort before f2. A count
    // of 0 makes nothing and returns an empty list.
    QStringList many(int count)
    {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            files.append(makeFile(u"many%1/f%2.txt"_s.arg(count).arg(i, 3, 10, QLatin1Char('0'))));
        }
        return files;
    }

    // Members are destroyed in reverse order: first the controller, then the host its sheet was
    // shown on, and last the record that workers point to. Keep that order when adding members.
    Recorded recorded;
    QMainWindow host;
    std::unique_ptr<Controller> controller;
};

TEST_F(ImportProgressRunTest, CollectsEachCandidateOnce)
{
    const QString a = makeFile(u"in/a.txt"_s);
    const QString inFolder = makeFile(u"in/folder/b.txt"_s);
    const QString jpg = makeFile(u"in/photo.JPG"_s);
    const QString accented = makeFile(u"in/note.\u00e9"_s);
    const QString bare = makeFile(u"in/README"_s);
    const QString fifo = path(u"in/pipe.txt"_s);
    // The pipe is named like a text file, so its extension gives no reason to drop it; what drops
    // it is its kind.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // An "e" followed by a combining accent. It is canonically equivalent to the single character
    // in the file's name but a different string, so the case passes only if extensions are
    // normalized before they are compared.
    const QString decomposedE = u"e\u0301"_s;

    // No set of extensions means that any file is taken. An empty string inside the set stands for
    // a name without an extension, which is how README passes in one case and is dropped when only
    // "txt" is allowed.
    const struct
    {
        const char *name;
        QStringList chosen;
        std::optional<QSet<QString>> extensions;
        QStringList collected;
    } cases[] = {
        {"missing", {path(u"in/gone.txt"_s), a}, std::nullopt, {a}},
        {"chosen twice", {a, a}, std::nullopt, {a}},
        {"inside a chosen folder", {inFolder, path(u"in/folder"_s)}, std::nullopt, {inFolder}},
        {"JPG", {jpg, a}, QSet<QString>{u"jpg"_s}, {jpg}},
        {"decomposed accent", {accented}, QSet<QString>{decomposedE}, {accented}},
        {"no extension, not allowed", {bare}, QSet<QString>{u"txt"_s}, {}},
        {"no extension, allowed", {bare}, QSet<QString>{QString()}, {bare}},
        {"no extension, all allowed", {bare}, std::nullopt, {bare}},
        {"a FIFO", {fifo, a}, std::nullopt, {a}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.chosen, c.extensions);
        // A run that collects nothing still completes: the case with README not allowed expects
        // code 1, a total of 0 and the same closing message.
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.total, quint64(c.collected.size()));
        EXPECT_EQ(recorded.files, c.collected);
        EXPECT_EQ(outcome.message, u"Import complete"_s);
    }
}

// A name that is not UTF-8 ends nothing: that file is left out and the others are imported. So
// are links, pipes and sockets inside a chosen folder, and a chosen pipe or dangling link; each
// is told once with why, also when its folder is chosen twice.
TEST_F(ImportProgressRunTest, WhatIsLeftOutIsToldWithWhyAndTheRestIsImported)
{
    const QString a = makeFile(u"in/a.txt"_s);
    const QString z = makeFile(u"in/z.txt"_s);
    // The bytes FF and FE cannot occur in UTF-8, so the name is built from raw bytes, not from a
    // QString.
    const testsupport::RawNamedFile bad(QFile::encodeName(path(u"in"_s)) + "/bad\xff\xfeutf8.txt");
    ASSERT_TRUE(bad.isValid());
    ASSERT_TRUE(QFile::link(a, path(u"in/link.txt"_s)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(u"in/pipe"_s)).constData(), 0600), 0);
    const QString alone = path(u"alone.fifo"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(alone).constData(), 0600), 0);
    const QString dangling = path(u"dangling.txt"_s);
    // The target is never created, so the link is broken and is counted apart from the working
    // link inside the folder.
    ASSERT_TRUE(QFile::link(path(u"gone.txt"_s), dangling));
    // What a chooser hands over for a name that is not UTF-8.
    const QString decoded = path(u"bad\uFFFD.txt"_s);

    using Reason = TVKInnerLibraryImportLeftOutFiles::Reason;
    const Outcome outcome = run({path(u"in"_s), alone, dangling, decoded, path(u"in"_s)});
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(recorded.files, (QStringList{a, z}));
    // Two names that are not UTF-8 (the raw one in the folder and the decoded one chosen
    // directly), one link, one broken link and two pipes make 6. Choosing the folder a second time
    // must not raise that number.
    EXPECT_EQ(outcome.leftOut.count(), 6u);
    EXPECT_EQ(outcome.leftOut.count(Reason::NameNotUtf8), 2u);
    EXPECT_EQ(outcome.leftOut.count(Reason::SymbolicLink), 1u);
    EXPECT_EQ(outcome.leftOut.count(Reason::BrokenSymbolicLink), 1u);
    EXPECT_EQ(outcome.leftOut.count(Reason::Pipe), 2u);
    const QString text = outcome.leftOut.text();
    // The message shows the undecodable bytes as escapes, so the user can still tell which file is
    // meant.
    EXPECT_TRUE(text.contains(u"\u201C"_s + path(u"in/bad\\xFF\\xFEutf8.txt"_s)
                              + u"\u201D: its name is not valid UTF-8."_s))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(u"\u201C"_s + alone + u"\u201D: it is a pipe, not a file."_s))
        << qPrintable(text);
}

TEST_F(ImportProgressRunTest, AFileInAForbiddenFolderRefusesTheWholeRun)
{
    // This harmless file is chosen first in each case. A refused run must not import it either, so
    // the check has to finish before the first batch is handed over.
    const QString before = makeFile(u"in/a.txt"_s);
    makeFile(u"home/Library/Direct/d.txt"_s);
    makeFile(u"home/Library/Only/deeper/sub.txt"_s);
    const struct
    {
        const char *name;
        QString chosen;
        int code;
        int forbiddenFolder;
    } cases[] = {
        {"system", makeFile(u"sys/x.txt"_s), 4, 0},
        {"applications", makeFile(u"apps/x.txt"_s), 4, 2},
        {"library", makeFile(u"lib/x.txt"_s), 4, 1},
        {"user's library", makeFile(u"home/Library/x.txt"_s), 4, 3},
        {"directly in a chosen folder", path(u"home/Library/Direct"_s), 4, 3},
        // Its subfolders are not walked, so it adds nothing.
        {"a library folder of subfolders only", path(u"home/Library/Only"_s), 1, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run({before, c.chosen});
        EXPECT_EQ(outcome.code, c.code);
        if (c.code == 4) {
            EXPECT_EQ(outcome.forbiddenFolder, c.forbiddenFolder);
            EXPECT_TRUE(recorded.batches.empty());
        } else {
            EXPECT_EQ(recorded.files, QStringList{before});
        }
    }
}

// A chosen file or folder in the kernel's views of itself, or a link to one, refuses the run as
// a forbidden folder does, and the run names every such chosen file, each once, in order; nothing
// is imported and no folder is walked.
TEST_F(ImportProgressRunTest, FilesInTheKernelsViewsRefuseTheWholeRunAndAreNamed)
{
    const QString before = makeFile(u"in/a.txt"_s);
    const QString link = path(u"in/zero"_s);
    ASSERT_TRUE(QFile::link(u"/dev/zero"_s, link));
    // In the last case the link is named by its target and the path with dots by its cleaned form,
    // while /dev/null appears once though it was chosen twice. Five chosen paths thus give three
    // refused ones.
    const struct
    {
        const char *name;
        QStringList chosen;
        QStringList refused;
    } cases[] = {
        {"a file", {before, u"/proc/self/status"_s}, {u"/proc/self/status"_s}},
        {"a folder", {u"/sys/kernel"_s, before}, {u"/sys/kernel"_s}},
        {"several, one twice, and a link",
         {before, u"/dev/null"_s, link, u"/proc/./self/../self/status"_s, u"/dev/null"_s},
         {u"/dev/null"_s, u"/dev/zero"_s, u"/proc/self/status"_s}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = run(c.chosen);
        EXPECT_EQ(outcome.code, 4);
        // No forbidden folder is reported here; the refused paths are what tells this refusal from
        // one by a system folder.
        EXPECT_EQ(outcome.forbiddenFolder, -1);
        EXPECT_EQ(outcome.refusedPaths, c.refused);
        EXPECT_TRUE(recorded.batches.empty());
    }
    // A refusal by a system folder names no file.
    EXPECT_TRUE(run({makeFile(u"sys/x.txt"_s)}).refusedPaths.isEmpty());
}

TEST_F(ImportProgressRunTest, ImportsInBatchesOfAHundred)
{
    // An exact multiple is the edge case: 200 files give two batches of 100 and no empty third
    // one. With no files the worker gets no batch, and the run still completes with code 1.
    const struct
    {
        int files;
        std::vector<qsizetype> batches;
    } cases[] = {{250, {100, 100, 50}}, {200, {100, 100}}, {99, {99}}, {0, {}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.files);
        const QStringList files = many(c.files);
        // The folder is chosen, not its files, so this also checks that a walk yields them in name
        // order. For 0 no folder was made, so nothing is chosen.
        const Outcome outcome
            = run(c.files ? QStringList{path(u"many%1"_s.arg(c.files))} : QStringList{});
        EXPECT_EQ(outcome.code, 1);
        EXPECT_EQ(outcome.total, quint64(c.files));
        EXPECT_EQ(recorded.batches, c.batches);
        EXPECT_EQ(recorded.files, files);
    }
}

// Cancel, Escape and the window manager's close all cancel: the batch under way completes, the
// sheet ends with 0 once the run has noticed.
TEST_F(ImportProgressRunTest, CancellingWhileImportingKeepsTheBatchesBefore)
{
    const QStringList files = many(250);
    const struct
    {
        const char *name;
        std::function<void(Controller *)> cancel;
    } cases[] = {
        {"Cancel", [](Controller *c) { c->cancelButton()->click(); }},
        {"Escape", [](Controller *c) { QTest::keyClick(c->window(), Qt::Key_Escape); }},
        {"close", [](Controller *c) { c->window()->close(); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool stillShown = false;
        // The run's thread is held inside the first batch while the main thread cancels. The sheet
        // must still be visible right after the cancel, because the run cannot have noticed it
        // yet.
        recorded.onBatch = [&](int batch) {
            if (batch == 0) {
                onMainFromRun([&] {
                    c.cancel(controller.get());
                    stillShown = controller->window()->isVisible();
                });
            }
        };
        const Outcome outcome = run({path(u"many250"_s)});
        EXPECT_TRUE(stillShown);
        EXPECT_EQ(outcome.code, 0);
        // The first 100 of the 250 files are recorded after the hook returns, and the batches of
        // 100 and 50 that would follow are never handed over.
        EXPECT_EQ(recorded.batches, std::vector<qsizetype>{100});
        EXPECT_EQ(outcome.message, u"Canceling…"_s);
        EXPECT_TRUE(controller->countTextField()->text().isEmpty());
    }
    // The hook refers to locals of the loop that are gone by now, so it must not stay set for a
    // later run.
    recorded.onBatch = {};
}

// Cancels from the first file system call that reaches the hook, before any batch exists. The file
// is made before the hook is installed, so setting up the test does not trigger it.
TEST_F(ImportProgressRunTest, CancellingWhileCollectingImportsNothing)
{
    makeFile(u"in/folder/b.txt"_s);
    bool cancelled = false;
    platform::FileSystem::setTestHooks({[&](const QString &) {
        // The hook can be called many times in one walk; the flag limits the click to the first
        // call. It also shows afterwards that the hook was reached at all.
        if (!cancelled) {
            cancelled = true;
            onMainFromRun([&] { controller->cancelButton()->click(); });
        }
        return 0;
    }});
    const Outcome outcome = run({path(u"in"_s)});
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(outcome.code, 0);
    EXPECT_TRUE(recorded.batches.empty());
}

// Checks the static helpers without a window or a run. Percentages are rounded (2 of 3 is 66.7,
// shown as 67%) and held at 100% when more is done than the total, as for 4 of 3. A total of 0
// gives no text, since there is nothing to divide by.
TEST(ImportProgressTextsTest, PercentageAndForbiddenFolders)
{
    const struct
    {
        quint64 done;
        quint64 total;
        std::optional<QString> text;
    } percentages[] = {{2, 3, u"67%"_s},
                       {1, 3, u"33%"_s},
                       {3, 3, u"100%"_s},
                       {4, 3, u"100%"_s},
                       {0, 0, std::nullopt}};
    for (const auto &p : percentages) {
        EXPECT_EQ(Controller::percentageText(p.done, p.total), p.text) << p.done << "/" << p.total;
    }
    // No colon after the batches' count.
    EXPECT_EQ(Controller::countOfTotalText(10400, 20061, QLocale(QLocale::English)),
              u"10,400 of 20,061"_s);

    const QString home = platform::Paths::realHomeFolder();
    const struct
    {
        QString path;
        int code;
    } paths[] = {{u"/System/Library/x"_s, 0},    {u"/Applications/X.app"_s, 2},
                 {u"/Library/Fonts/x.ttf"_s, 1}, {u"/LibraryStuff/x"_s, 1},
                 {home + u"/Library/x"_s, 3},    {home + u"/Documents/x"_s, -1}};
    for (const auto &p : paths) {
        // This test does not use the fixture, so it sees the real list of folders and not the
        // temporary one. The table expects /LibraryStuff to get the code of /Library, so matching
        // whole folder names would change this result.
        EXPECT_EQ(Controller::forbiddenFolderCodeOfPath(p.path, Controller::forbiddenFolders()),
                  p.code)
            << qPrintable(p.path);
    }
}

// Starts no import. It fills the sheet by hand and saves a picture of it to look at; the checks
// cover only that the window appeared and the picture was written.
TEST_F(ImportProgressRunTest, Rendering)
{
    Controller sheet({}, std::nullopt, std::nullopt, nullptr);
    platform::widgets::Sheet::begin(&host, sheet.window(), {});
    sheet.messageTextField()->setText(u"Importing files…"_s);
    sheet.countTextField()->setText(Controller::countOfTotalText(1200, 10000, QLocale()));
    sheet.filenameTextField()->setText(u"Quarterly report.pdf"_s);
    sheet.progressIndicator()->startAnimation();
    // The picture is taken after the window is exposed, so that it shows a laid-out sheet.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.window()));
    EXPECT_TRUE(
        sheet.window()->grab().save(testsupport::outputFolder() + u"/import-progress-sheet.png"_s));
    sheet.progressIndicator()->stopAnimationImmediately();
}

} // namespace
