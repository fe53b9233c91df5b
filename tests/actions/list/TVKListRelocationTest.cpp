#include "ListActionTestSupport.h"

#include "actions/list/TVKInnerLibraryOpenPanelDelegate.h"
#include "actions/list/TVKListActionBatchRunner.h"
#include "actions/list/TVKRelocationByNameWorker.h"
#include "platform/FileChooser.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "sheets/TVKGeneralProgressSheetViewController.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/StringTVKRealHomeDirectory.h"
#include "support/ItemsStoreTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace listactiontest;

namespace {

TEST(TVKInnerLibraryOpenPanelDelegate, RefusedLocationsAndPackages)
{
    QTemporaryDir root(testsupport::processTemporaryFolder() + u"/Delegate-XXXXXX"_s);
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"Books.tqlib"_s)));
    ASSERT_TRUE(QDir().mkpath(root.filePath(u"Common"_s)));
    const QString home = StringTVKRealHomeDirectory::pathOfRealHomeDirectory();
    struct Case
    {
        QString path;
        bool enabledAsFile; // allowPackages on: relocating one file
        bool enabledAsFolder; // off: relocating by name
        // Why the panel refuses it; null: accepted.
        QString refusal;
    };
    const QString kernel = u": its files are the running system's views of its devices and "
                           u"processes, which can block or never end when they are read."_s;
    const Case cases[] = {
        {root.filePath(u"Books.tqlib"_s), true, false, {}},
        {root.filePath(u"Common"_s), true, true, {}},
        {u"/Library/Fonts"_s, false, false,
         u"You cannot relocate items to files within the Library folder."_s},
        {u"/Library2"_s, false, false,
         u"You cannot relocate items to files within the Library folder."_s},
        {home + u"/Library"_s, false, false,
         u"You cannot relocate items to files within the Library folder that is in your "
         u"user’s folder."_s},
        {u"/proc"_s, false, false, u"You cannot relocate items to “/proc”"_s + kernel},
        {u"/procedures"_s, true, true, {}},
    };
    TVKInnerLibraryOpenPanelDelegate asFile;
    asFile.setAllowPackages(true);
    const TVKInnerLibraryOpenPanelDelegate asFolder;
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.path));
        EXPECT_EQ(asFile.shouldEnableUrl(c.path), c.enabledAsFile);
        EXPECT_EQ(asFolder.shouldEnableUrl(c.path), c.enabledAsFolder);
        const TVKInnerLibraryOpenPanelDelegate *delegates[] = {&asFile, &asFolder};
        for (const TVKInnerLibraryOpenPanelDelegate *delegate : delegates) {
            platform::Error error;
            EXPECT_EQ(delegate->validateUrl(c.path, &error), c.refusal.isNull());
            EXPECT_EQ(error.message, c.refusal.isNull() ? QString() : u"Invalid location"_s);
            EXPECT_EQ(error.userInfo.value(platform::widgets::OpenPanel::kRecoverySuggestionKey)
                          .toString(),
                      c.refusal);
        }
    }
}

// Whether something opens `folder` while `run` runs.
template<typename Run>
bool opensFolder(const QString &folder, Run run)
{
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(watch, 0);
    EXPECT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    run();
    char events[4096];
    const bool opened = ::read(watch, events, sizeof events) > 0;
    ::close(watch);
    return opened;
}

class TVKListRelocation : public ListActionFixture
{
protected:
    void SetUp() override
    {
        ListActionFixture::SetUp();
        TVKListActionBatchRunner::setTerminationHoldForTesting(
            [this](bool disallow) { m_quitHolds += disallow ? 1 : -1; });
    }
    void TearDown() override
    {
        TVKListActionBatchRunner::setTerminationHoldForTesting({});
        TVKListSyncAndRelocationActions::setRelocationWorkerStartHookForTesting({});
        platform::FileChooser::setHasSelectionLimitsForTesting(false);
        TVKAppLevelOpenDialogCount::sharedInstance()->resetOpenDialogCountForTesting();
        TVKRelocationByNameWorker::setInsertRetryDelayForTesting(0.1);
    }

    // Chooses `folder` in the relocation-by-name panel.
    void relocateByNameIn(TVKListSyncAndRelocationActions &actions, const QString &folder)
    {
        actions.relocateBasedOnLastKnownFileName();
        platform::widgets::OpenPanel *panel = actions.openPanel();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->dialog()->windowTitle(), u"Relocate Based on Last Known File Name"_s);
        EXPECT_FALSE(actions.innerLibraryOpenPanelDelegate()->allowPackages());
        panel->dialog()->setDirectory(path(QString()));
        panel->dialog()->selectFile(folder);
        static_cast<QDialog *>(panel->dialog())->accept();
    }

    // Chooses `file` in the Relocate File panel.
    static void relocateFileTo(TVKListSyncAndRelocationActions &actions, const QString &file)
    {
        actions.relocateFile();
        platform::widgets::OpenPanel *panel = actions.openPanel();
        ASSERT_NE(panel, nullptr);
        panel->dialog()->setDirectory(QFileInfo(file).path());
        panel->dialog()->selectFile(file);
        static_cast<QDialog *>(panel->dialog())->accept();
    }

    // An item whose file went missing: it knows the name, size and date it had.
    std::shared_ptr<TVKItem> missingItem(quint64 itemId, const QString &fileName,
                                         std::optional<qint64> size = std::nullopt,
                                         const QDateTime &date = {})
    {
        auto item = std::make_shared<TVKItem>(
            itemId, u"Item "_s + QString::number(itemId), QDateTime::currentDateTimeUtc(), false,
            TVKFileSystemAttributes(date, {}, platform::FileSystem::pathExtension(fileName),
                                    fileName, path(u"Gone"_s), size),
            QVariantMap());
        return item;
    }

    struct Outcome
    {
        TVKRelocationByNameWorker::Outcome outcome;
        quint64 ambiguous;
        QStringList texts;
    };
    // Runs the worker here, its changes applied at once.
    Outcome runWorker(const QString &folder, const std::vector<std::shared_ptr<TVKItem>> &items,
                      std::shared_ptr<const std::atomic<bool>> canceled = nullptr,
                      std::function<void(const QString &)> onText = {})
    {
        QStringList texts;
        TVKRelocationByNameWorker::Callbacks callbacks;
        callbacks.showText = [&](const QString &text) {
            texts.append(text);
            if (onText) {
                onText(text);
            }
        };
        callbacks.apply = [](std::function<void()> change) { change(); };
        TVKRelocationByNameWorker worker(controller(), folder, itemstest::addressesOf(items),
                                         std::move(canceled), callbacks);
        const TVKRelocationByNameWorker::Outcome outcome = worker.run();
        return {outcome, worker.ambiguousCount(), texts};
    }

    testsupport::RecordingAlertPresenter m_alerts;
    std::atomic<int> m_quitHolds{0};
};

// By name: a unique name is taken; among two files of one name only the one with the item's
// size and date; with none or both matching the item is left; hidden and unknown names are not
// found.
TEST_F(TVKListRelocation, ByNameTakesOnlyAnUnambiguousFile)
{
    const QString unique = makeFile(u"Tree/one/unique.txt"_s);
    const QString small = makeFile(u"Tree/one/a.txt"_s, "small");
    const QString large = makeFile(u"Tree/two/a.txt"_s, "a larger file");
    // Two files alike in size and date.
    const QDateTime sameDate = QDateTime::currentDateTimeUtc().addSecs(-3600);
    for (const QString &relative : {u"Tree/one/b.txt"_s, u"Tree/two/b.txt"_s}) {
        QFile file(makeFile(relative, "same"));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(sameDate, QFileDevice::FileModificationTime));
    }
    makeFile(u"Tree/one/.hidden"_s);
    const auto largeFacts
        = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(large, nullptr);
    ASSERT_TRUE(largeFacts);
    const auto bFacts = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(
        path(u"Tree/two/b.txt"_s), nullptr);
    ASSERT_TRUE(bFacts);

    const auto uniqueItem = missingItem(1, u"unique.txt"_s);
    const auto matching = missingItem(2, u"a.txt"_s, largeFacts->fileSize(),
                                      largeFacts->fileContentModificationDate());
    const auto noMatch
        = missingItem(3, u"a.txt"_s, 9999, largeFacts->fileContentModificationDate());
    const auto hidden = missingItem(4, u".hidden"_s);
    const auto unknown = missingItem(5, u"nowhere.txt"_s);
    const auto twoMatches
        = missingItem(6, u"b.txt"_s, bFacts->fileSize(), bFacts->fileContentModificationDate());
    const std::vector<std::shared_ptr<TVKItem>> all{uniqueItem, matching, noMatch,
                                                    hidden,     unknown,  twoMatches};

    const Outcome outcome = runWorker(path(u"Tree"_s), all);
    EXPECT_EQ(outcome.outcome, TVKRelocationByNameWorker::Outcome::Done);
    EXPECT_EQ(uniqueItem->lastResolvedFilePath(), path(u"Tree/one"_s));
    EXPECT_TRUE(uniqueItem->lastResolvedExistenceStatus());
    EXPECT_EQ(matching->lastResolvedFilePath(), path(u"Tree/two"_s));
    EXPECT_NE(small, large);
    EXPECT_FALSE(noMatch->lastResolvedExistenceStatus());
    EXPECT_EQ(noMatch->lastResolvedFilePath(), path(u"Gone"_s));
    EXPECT_FALSE(hidden->lastResolvedExistenceStatus());
    EXPECT_FALSE(unknown->lastResolvedExistenceStatus());
    EXPECT_FALSE(twoMatches->lastResolvedExistenceStatus());
    EXPECT_EQ(outcome.ambiguous, 2u);
    EXPECT_EQ(bookmarkedItemIds(), (QStringList{u"1"_s, u"2"_s}));
    EXPECT_TRUE(m_log.contains(u"several files are named a.txt"_s));
}

// Batches of 50 and their texts: 49 items make only the remainder, 100 two full batches and an
// empty remainder.
TEST_F(TVKListRelocation, BatchTexts)
{
    makeFile(u"Tree/x.txt"_s);
    struct Case
    {
        int items;
        QStringList texts;
    };
    const Case cases[] = {
        {49,
         {u"Reading folder… (1)"_s, u"Reading folder… (1)"_s, u"Processing items… (0 of 49)"_s,
          u"Processing items… (49 of 49)"_s}},
        {100,
         {u"Reading folder… (1)"_s, u"Reading folder… (1)"_s, u"Processing items… (0 of 100)"_s,
          u"Processing items… (50 of 100)"_s, u"Processing items… (100 of 100)"_s,
          u"Processing items… (100 of 100)"_s}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.items);
        std::vector<std::shared_ptr<TVKItem>> items;
        for (int i = 1; i <= c.items; ++i) {
            items.push_back(missingItem(quint64(i), u"x.txt"_s));
        }
        const Outcome outcome = runWorker(path(u"Tree"_s), items);
        EXPECT_EQ(outcome.outcome, TVKRelocationByNameWorker::Outcome::Done);
        EXPECT_EQ(outcome.texts, c.texts);
        EXPECT_TRUE(items.back()->lastResolvedExistenceStatus());
    }
}

// Cancel is seen while the walk goes through folders without files (it stops before it opens the
// folders below), and between batches, where the batches already done stay done.
TEST_F(TVKListRelocation, CancelWhileReadingAndBetweenBatches)
{
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(QDir().mkpath(path(u"Empty/"_s + QString::number(i) + u"/deeper"_s)));
    }
    const QString deep = path(u"Empty/29/deeper"_s);
    const auto item = missingItem(1, u"x.txt"_s);
    // Uncancelled, the walk opens every folder.
    EXPECT_TRUE(opensFolder(deep, [&] {
        EXPECT_EQ(runWorker(path(u"Empty"_s), {item}).outcome,
                  TVKRelocationByNameWorker::Outcome::Done);
    }));
    const auto canceled = std::make_shared<std::atomic<bool>>(true);
    Outcome reading;
    EXPECT_FALSE(
        opensFolder(deep, [&] { reading = runWorker(path(u"Empty"_s), {item}, canceled); }));
    EXPECT_EQ(reading.outcome, TVKRelocationByNameWorker::Outcome::Canceled);
    EXPECT_TRUE(reading.texts.isEmpty());

    makeFile(u"Tree/x.txt"_s);
    *canceled = false;
    std::vector<std::shared_ptr<TVKItem>> items;
    for (int i = 1; i <= 120; ++i) {
        items.push_back(missingItem(quint64(i), u"x.txt"_s));
    }
    const Outcome between = runWorker(path(u"Tree"_s), items, canceled, [&](const QString &text) {
        if (text.startsWith(u"Processing items… (50 of"_s)) {
            *canceled = true;
        }
    });
    EXPECT_EQ(between.outcome, TVKRelocationByNameWorker::Outcome::Canceled);
    EXPECT_TRUE(items[49]->lastResolvedExistenceStatus());
    EXPECT_FALSE(items[50]->lastResolvedExistenceStatus());
    EXPECT_EQ(bookmarkedItemIds().size(), 50);
}

// The library folder renamed while the run goes on: the failed insert is tried once more with the
// file located again, and its success logged as information.
TEST_F(TVKListRelocation, InsertRetriedAfterALibraryRename)
{
    TVKRelocationByNameWorker::setInsertRetryDelayForTesting(0);
    makeFile(u"Tree/x.txt"_s);
    std::vector<std::shared_ptr<TVKItem>> items;
    for (int i = 1; i <= 60; ++i) {
        items.push_back(missingItem(quint64(i), u"x.txt"_s));
    }
    const QString renamed = path(u"Renamed.tqlib"_s);
    const Outcome outcome = runWorker(path(u"Tree"_s), items, nullptr, [&](const QString &text) {
        if (text.startsWith(u"Processing items… (50 of"_s)) {
            ASSERT_TRUE(QDir().rename(libraryFolder(), renamed));
            m_windowController.setFolder(renamed);
        }
    });
    EXPECT_EQ(outcome.outcome, TVKRelocationByNameWorker::Outcome::Done);
    const QStringList recovery = m_log.lines().filter(u"Recovery from moved/renamed .tqlib"_s);
    ASSERT_EQ(recovery.size(), 1);
    EXPECT_TRUE(recovery.first().startsWith(u"Info("_s)) << "a recovery is no error";
    libraryfolder::RawDatabase database(renamed + u"/bookmarks.sqlite3"_s);
    EXPECT_EQ(database.rows(u"select count(*) from Bookmark"_s), QStringList{u"60"_s});
}

// Relocate file: the chosen file's attributes and bookmark, the item's name kept, the folder
// remembered for the next panel.
TEST_F(TVKListRelocation, RelocateFileThroughThePanel)
{
    const QString file = makeFile(u"Elsewhere/renamed.pdf"_s);
    const auto item = missingItem(7, u"old.pdf"_s);
    m_context.selected = {item};
    const auto actions = makeActions();
    m_library->folders.insert(int(TVKListSyncAndRelocationActions::Panel::RelocateFile),
                              path(u"no longer there"_s));
    actions->relocateFile();
    platform::widgets::OpenPanel *panel = actions->openPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(actions->innerLibraryOpenPanelDelegate(), nullptr);
    EXPECT_TRUE(actions->innerLibraryOpenPanelDelegate()->allowPackages());
    // Titled after the command, not after the button's default "Open".
    EXPECT_EQ(panel->dialog()->windowTitle(), u"Relocate File"_s);
    // A refused place typed in is named on the panel, which stays open.
    auto *name = panel->dialog()->findChild<QLineEdit *>(u"fileNameEdit"_s);
    ASSERT_NE(name, nullptr);
    name->setText(u"/proc/self/status"_s);
    static_cast<QDialog *>(panel->dialog())->accept();
    ASSERT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_TRUE(m_alerts.shownAsSheet.at(0));
    EXPECT_EQ(m_alerts.alerts.at(0).messageText, u"Invalid location"_s);
    EXPECT_TRUE(m_alerts.alerts.at(0).informativeText.startsWith(
        u"You cannot relocate items to \u201C/proc/self/status\u201D: it lies within /proc"_s))
        << qPrintable(m_alerts.alerts.at(0).informativeText);
    EXPECT_TRUE(panel->dialog()->isVisible());
    name->clear();

    panel->dialog()->setDirectory(path(u"Elsewhere"_s));
    panel->dialog()->selectFile(file);
    static_cast<QDialog *>(panel->dialog())->accept();

    EXPECT_EQ(actions->innerLibraryOpenPanelDelegate(), nullptr);
    EXPECT_EQ(item->lastResolvedFileName(), u"renamed.pdf"_s);
    EXPECT_EQ(item->name(), u"Item 7"_s);
    EXPECT_TRUE(item->lastResolvedExistenceStatus());
    EXPECT_EQ(bookmarkedItemIds(), QStringList{u"7"_s});
    EXPECT_EQ(m_library->folders.value(int(TVKListSyncAndRelocationActions::Panel::RelocateFile)),
              path(u"Elsewhere"_s));
    EXPECT_EQ(TVKAppLevelOpenDialogCount::sharedInstance()->openDialogCount(), 1u);
    EXPECT_EQ(m_context.viewRefreshes, 1);
}

// The panel's folder is a window setting: preferences that can be neither read nor written open
// the panel at its own place, and the relocation runs all the same, without a word of the
// setting.
TEST_F(TVKListRelocation, RelocateFileRunsWhenItsFolderCannotBeKept)
{
    const QString file = makeFile(u"Elsewhere/found.pdf"_s);
    const auto item = missingItem(7, u"found.pdf"_s);
    m_context.selected = {item};
    const auto actions = makeActions();
    m_library->refusedSettings = platform::posixError(ENOSPC, u"write"_s);
    relocateFileTo(*actions, file);

    EXPECT_TRUE(item->lastResolvedExistenceStatus());
    EXPECT_EQ(bookmarkedItemIds(), QStringList{u"7"_s});
    EXPECT_EQ(m_context.viewRefreshes, 1);
    EXPECT_TRUE(m_alerts.alerts.empty()) << qPrintable(m_alerts.alerts.front().messageText);
    EXPECT_TRUE(m_log.contains(
        u"Unable to save relocate file open panel directory path into preferences."_s));
}

// A bookmarks file that refuses the new row (a full or read-only disk): the item keeps the file
// it had, so that it never shows, nor saves at the next close, a file its bookmark does not lead
// to.
TEST_F(TVKListRelocation, RelocateFileNotRecordedLeavesTheItem)
{
    const QString file = makeFile(u"Elsewhere/found.pdf"_s);
    const auto item = missingItem(7, u"old.pdf"_s);
    m_context.selected = {item};
    const auto actions = makeActions();
    const QString bookmarksPath = libraryFolder() + u"/bookmarks.sqlite3"_s;
    TVKSQLiteFile::setConnectionStatementsForTesting([bookmarksPath](const QString &url) {
        return url == bookmarksPath ? u"pragma query_only = 1;"_s : QString();
    });
    const auto cleanUp = qScopeGuard([] { TVKSQLiteFile::setConnectionStatementsForTesting({}); });
    relocateFileTo(*actions, file);

    ASSERT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_TRUE(m_alerts.alerts.at(0).messageText.startsWith(
        u"The new place of the item could not be recorded"_s))
        << qPrintable(m_alerts.alerts.at(0).messageText);
    EXPECT_EQ(item->lastResolvedFileName(), u"old.pdf"_s);
    EXPECT_EQ(item->lastResolvedFilePath(), path(u"Gone"_s));
    EXPECT_FALSE(item->lastResolvedExistenceStatus());
    // No row (the refused connection made no table either).
    EXPECT_FALSE(bookmarkedItemIds().contains(u"7"_s))
        << qPrintable(bookmarkedItemIds().join(u' '));
}

// By name, a run that stops: the items found before a file that could not be read keep their new
// files with their bookmark rows; when the rows cannot be written no item takes a new file.
TEST_F(TVKListRelocation, ByNameThatStopsChangesOnlyRecordedItems)
{
    TVKRelocationByNameWorker::setInsertRetryDelayForTesting(0);
    const auto cleanUp = qScopeGuard([] { TVKSQLiteFile::setConnectionStatementsForTesting({}); });
    const QString bookmarksPath = libraryFolder() + u"/bookmarks.sqlite3"_s;
    for (const bool rowsRefused : {false, true}) {
        SCOPED_TRACE(rowsRefused ? "bookmark rows refused" : "a file gone during the run");
        makeFile(u"Tree/a.txt"_s);
        const QString vanishing = makeFile(u"Tree/b.txt"_s);
        makeFile(u"Tree/c.txt"_s);
        // Ids of their own in each case: the rows of the first stay.
        const quint64 first = rowsRefused ? 11 : 1;
        const std::vector<std::shared_ptr<TVKItem>> items{missingItem(first, u"a.txt"_s),
                                                          missingItem(first + 1, u"b.txt"_s),
                                                          missingItem(first + 2, u"c.txt"_s)};
        if (rowsRefused) {
            TVKSQLiteFile::setConnectionStatementsForTesting([bookmarksPath](const QString &url) {
                return url == bookmarksPath ? u"pragma query_only = 1;"_s : QString();
            });
        }
        const Outcome outcome
            = runWorker(path(u"Tree"_s), items, nullptr, [&](const QString &text) {
                  // Read already, gone before its bookmark is made.
                  if (!rowsRefused && text.startsWith(u"Processing items… (0 of"_s)) {
                      ASSERT_TRUE(QFile::remove(vanishing));
                  }
              });
        TVKSQLiteFile::setConnectionStatementsForTesting({});
        EXPECT_EQ(outcome.outcome, TVKRelocationByNameWorker::Outcome::Failed);
        EXPECT_EQ(bookmarkedItemIds(), QStringList{u"1"_s});
        EXPECT_EQ(items[0]->lastResolvedExistenceStatus(), !rowsRefused);
        EXPECT_EQ(items[0]->lastResolvedFilePath(),
                  rowsRefused ? path(u"Gone"_s) : path(u"Tree"_s));
        for (const std::size_t left : {std::size_t(1), std::size_t(2)}) {
            EXPECT_FALSE(items[left]->lastResolvedExistenceStatus()) << left;
            EXPECT_EQ(items[left]->lastResolvedFilePath(), path(u"Gone"_s)) << left;
        }
        ASSERT_TRUE(QDir(path(u"Tree"_s)).removeRecursively());
    }
}

// With the chooser's limits on, the 1001st file asks for a restart instead of a panel, worded as
// the import's; without them the panel opens whatever the count.
TEST_F(TVKListRelocation, RestartAlertOnlyWithSelectionLimits)
{
    m_context.selected = {missingItem(1, u"a.txt"_s)};
    const auto actions = makeActions();
    TVKAppLevelOpenDialogCount::sharedInstance()->addToOpenDialogCount(1001);
    actions->relocateBasedOnLastKnownFileName();
    ASSERT_NE(actions->openPanel(), nullptr);
    actions->openPanel()->dialog()->reject();
    EXPECT_TRUE(m_alerts.alerts.empty());

    platform::FileChooser::setHasSelectionLimitsForTesting(true);
    actions->relocateBasedOnLastKnownFileName();
    EXPECT_EQ(actions->openPanel(), nullptr);
    ASSERT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_EQ(m_alerts.alerts[0].messageText, u"Please restart Tamsel"_s);
    QString importText = TVKAppLevelOpenDialogCount::restartTamselMessage();
    EXPECT_EQ(m_alerts.alerts[0].informativeText,
              importText.replace(u"before importing"_s, u"before relocating"_s));
}

// The whole relocation by name behind its sheet: the items change on the main thread, the
// ambiguous ones are told once the sheet has ended.
TEST_F(TVKListRelocation, ByNameBehindTheSheet)
{
    makeFile(u"Tree/one/a.txt"_s, "first");
    makeFile(u"Tree/two/a.txt"_s, "second one");
    makeFile(u"Tree/unique.txt"_s);
    const auto unique = missingItem(1, u"unique.txt"_s);
    const auto ambiguous = missingItem(2, u"a.txt"_s);
    const auto absent = missingItem(3, u"absent.txt"_s);
    m_context.selected = {unique, ambiguous, absent};
    const auto actions = makeActions();
    relocateByNameIn(*actions, path(u"Tree"_s));
    ASSERT_NE(actions->progressSheet(), nullptr);
    EXPECT_TRUE(actions->progressSheet()->cancelButton()->isEnabled());
    EXPECT_EQ(m_quitHolds.load(), 1);

    ASSERT_TRUE(testsupport::waitUntil([&] { return m_context.viewRefreshes == 1; }));
    EXPECT_EQ(m_quitHolds.load(), 0);
    EXPECT_TRUE(unique->lastResolvedExistenceStatus());
    EXPECT_FALSE(ambiguous->lastResolvedExistenceStatus());
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(&m_window));
    EXPECT_FALSE(absent->lastResolvedExistenceStatus());
    ASSERT_EQ(m_alerts.alerts.size(), 1u);
    EXPECT_TRUE(m_alerts.shownAsSheet.at(0));
    EXPECT_EQ(m_alerts.alerts[0].style, platform::Alert::Style::Informational);
    EXPECT_EQ(m_alerts.alerts[0].messageText, u"1 of the 3 items was relocated."_s);
    EXPECT_EQ(m_alerts.alerts[0].informativeText,
              u"2 items were found by their last known file names in the folder \u201c"_s
                  + path(u"Tree"_s) + u"\u201d; 1 was not. "_s
                  + TVKListSyncAndRelocationActions::ambiguousNamesMessage(1));
}

// The result's counts as the alert gives them, for one item, for all and for none.
TEST(TVKListRelocationResult, TellsHowManyWereFoundAndRelocated)
{
    struct Case
    {
        quint64 total, relocated, ambiguous;
        QString message, finding;
    };
    const Case cases[] = {
        {1, 1, 0, u"The item was relocated."_s,
         u"It was found by its last known file name in the folder \u201c/f\u201d."_s},
        {1, 0, 0, u"The item was not relocated."_s,
         u"It was not found by its last known file name in the folder \u201c/f\u201d."_s},
        {3, 3, 0, u"All 3 items were relocated."_s,
         u"All were found by their last known file names in the folder \u201c/f\u201d."_s},
        {2, 0, 0, u"None of the 2 items were relocated."_s,
         u"None was found by its last known file name in the folder \u201c/f\u201d."_s},
        {5, 2, 0, u"2 of the 5 items were relocated."_s,
         u"2 items were found by their last known file names in the folder \u201c/f\u201d; 3 "
         u"were not."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const platform::Alert alert = TVKListSyncAndRelocationActions::relocationByNameResultAlert(
            c.total, c.relocated, c.ambiguous, u"/f"_s);
        EXPECT_EQ(alert.messageText, c.message);
        EXPECT_EQ(alert.informativeText, c.finding);
    }
}

// The sheet's dialog goes while the worker still runs (its window closing under it, say): the
// worker goes on reading the cancel flag it shares with the sheet, and quitting is allowed again
// once the worker is done, although the sheet's completion never ran.
TEST_F(TVKListRelocation, ByNameWhenTheSheetGoesFirst)
{
    makeFile(u"Tree/unique.txt"_s);
    const auto unique = missingItem(1, u"unique.txt"_s);
    m_context.selected = {unique};
    QSemaphore sheetGone;
    TVKListSyncAndRelocationActions::setRelocationWorkerStartHookForTesting(
        [&sheetGone] { sheetGone.tryAcquire(1, 10000); });
    const auto actions = makeActions();
    relocateByNameIn(*actions, path(u"Tree"_s));
    ASSERT_NE(actions->progressSheet(), nullptr);
    EXPECT_EQ(m_quitHolds.load(), 1);

    delete actions->progressSheet();
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(&m_window));
    EXPECT_EQ(m_quitHolds.load(), 1) << "the worker still runs";
    sheetGone.release();
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_quitHolds.load() == 0; }));
    EXPECT_TRUE(unique->lastResolvedExistenceStatus());
    EXPECT_EQ(bookmarkedItemIds(), QStringList{u"1"_s});
}

} // namespace
