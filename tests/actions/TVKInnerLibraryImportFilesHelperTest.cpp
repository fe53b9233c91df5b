#include "InnerLibraryTestSupport.h"

#include "actions/TVKFolderAndCopy.h"
#include "actions/TVKInnerLibraryImportFilesHelper.h"
#include "actions/TVKInnerLibraryImportProgressWindowController.h"
#include "platform/Dispatch.h"
#include "services/TVKRefusedLocationText.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"

#include <QDialog>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

TEST(FolderAndCopyTest, HoldsItsDestination)
{
    const TVKFolderAndCopy copy(u"/tmp/folder"_s, true);
    EXPECT_EQ(copy.folderUrl(), u"/tmp/folder"_s);
    EXPECT_TRUE(copy.shouldCopy());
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
    ~EndingRun() override { delete m_window.data(); }

    QDialog *window() const override { return m_window.data(); }
    void startImportProgress() override
    {
        platform::Dispatch::mainAsync(
            [window = m_window, code = m_endCode, m_beforeEnd = m_beforeEnd] {
                if (m_beforeEnd) {
                    m_beforeEnd();
                }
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
        TVKInnerLibraryImportFilesHelper::setImportProgressRunFactoryForTesting({});
    }

    void runEndingWith(int endCode, quint64 total = 0, quint64 existing = 0, int forbidden = -1,
                       std::function<void()> beforeEnd = {}, const QStringList &refused = {})
    {
        TVKInnerLibraryImportFilesHelper::setImportProgressRunFactoryForTesting(
            [=](const QStringList &, const std::optional<TVKFolderAndCopy> &,
                const std::optional<QSet<QString>> &, QObject *) {
                return std::make_unique<EndingRun>(endCode, total, existing, forbidden, beforeEnd,
                                                   refused);
            });
        inner->importFiles({u"/tmp/a"_s}, std::nullopt, std::nullopt);
        EXPECT_TRUE(inner->innerLibraryImportFilesHelper()->isRunning());
        EXPECT_TRUE(testsupport::waitUntil(
            [this] { return !inner->innerLibraryImportFilesHelper()->isRunning(); }));
    }

    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    librarytest::OpenedLibrary opened;
    TVKInnerLibraryViewController *inner = nullptr;
};

// A cancelled run reloads too: the batches before the cancel are in the library's files.
TEST_F(ImportFilesHelperTest, ACompleteOrCancelledRunReloadsAtOnceWithoutAlert)
{
    const int reloads = reloadCountOf(listOf(inner));
    runEndingWith(TVKInnerLibraryImportFilesHelper::Cancelled);
    EXPECT_EQ(reloadCountOf(listOf(inner)), reloads + 1);
    EXPECT_TRUE(presenter.sheets.empty());

    runEndingWith(TVKInnerLibraryImportFilesHelper::Succeeded, 3, 0);
    EXPECT_EQ(reloadCountOf(listOf(inner)), reloads + 2);
    EXPECT_TRUE(presenter.sheets.empty());
}

// The whole road on an open library: the sheet, the worker on the library's own files, the reload.
TEST_F(ImportFilesHelperTest, ImportedFilesAppearInTheList)
{
    TVKInnerLibraryImportProgressWindowController::setSpinnerStopsImmediatelyForTesting(true);
    const QString folder = testsupport::processTemporaryFolder() + u"/chosen"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList files;
    for (const QString &name : {u"a.txt"_s, u"b.pdf"_s, u"c.png"_s}) {
        files.append(folder + u'/' + name);
        ASSERT_TRUE(writeContents(files.last(), "x"));
    }
    const int reloads = reloadCountOf(listOf(inner));
    inner->importFiles({folder}, std::nullopt, std::nullopt);
    EXPECT_TRUE(testsupport::waitUntil(
        [this] { return !inner->innerLibraryImportFilesHelper()->isRunning(); }));
    TVKInnerLibraryImportProgressWindowController::setSpinnerStopsImmediatelyForTesting(false);
    EXPECT_EQ(reloadCountOf(listOf(inner)), reloads + 1);
    EXPECT_TRUE(presenter.sheets.empty());
    QStringList names;
    for (const auto &item : inner->innerLibraryItemsHelper()->allItemsSet()) {
        names.append(item->lastResolvedFileName());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{u"a.txt"_s, u"b.pdf"_s, u"c.png"_s}));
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
        EXPECT_EQ(reloadCountOf(listOf(inner)), reloads);
        librarytest::clickButton(alert, u"OK"_s);
        EXPECT_TRUE(
            testsupport::waitUntil([&] { return reloadCountOf(listOf(inner)) == reloads + 1; }));
    }
}

// A library folder lost during the run: no alert and no reload; the window's own handling of a
// lost folder takes over.
TEST_F(ImportFilesHelperTest, ALostLibraryFolderEndsTheRunSilently)
{
    const int reloads = reloadCountOf(listOf(inner));
    runEndingWith(TVKInnerLibraryImportFilesHelper::Succeeded, 5, 2, -1,
                  [this] { ASSERT_TRUE(QDir(opened.folder).removeRecursively()); });
    QCoreApplication::processEvents();
    EXPECT_EQ(reloadCountOf(listOf(inner)), reloads);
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
    EXPECT_DEATH(
        {
            inner->importFiles({u"/tmp/a"_s}, std::nullopt, std::nullopt);
            inner->importFiles({u"/tmp/a"_s}, std::nullopt, std::nullopt);
        },
        "fail");
}

} // namespace
