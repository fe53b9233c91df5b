/*
 * These tests run TVKListActionBatchRunner over made-up items and check how it splits, threads and
 * reports the work. Items are handed to an operation in slices; each slice returns an apply
 * closure, which the runner calls on the main thread. Up to a threshold the slices run on the main
 * thread too, above it they run in the background behind a progress sheet. RunnerFixture records
 * what one run did and a table of cases compares the record; the remaining tests cover the
 * progress text, windows that cannot take a sheet, and the hold on quitting while a sheet is up.
 */
#include "actions/list/TVKListActionBatchRunner.h"

#include "actions/list/TVKListDeletionActions.h"

#include "controls/TVKKvProgressIndicator.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/widgets/Sheet.h"
#include "sheets/TVKGeneralProgressSheetViewController.h"
#include "storage/items/TVKItem.h"
#include "support/ItemsStoreTestSupport.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>

#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// Ids and names count from 1. The returned vector owns the items while the runner is given bare
// addresses, so the vector has to live until the run has completed.
std::vector<std::shared_ptr<TVKItem>> makeItems(std::size_t count)
{
    std::vector<std::shared_ptr<TVKItem>> items;
    for (std::size_t i = 0; i < count; ++i) {
        items.push_back(std::make_shared<TVKItem>(i + 1, u"Item %1"_s.arg(i + 1),
                                                  QDateTime::currentDateTimeUtc(), true,
                                                  std::nullopt, QVariantMap()));
    }
    return items;
}

// Gives null both when the window has no sheet and when its sheet is of another class, so a result
// also proves the kind of sheet.
TVKGeneralProgressSheetViewController *progressSheetOf(const QWidget *window)
{
    return qobject_cast<TVKGeneralProgressSheetViewController *>(
        platform::widgets::Sheet::attachedSheet(window));
}

// A shown library-like window and what a run on it did.
struct RunnerFixture
{
    RunnerFixture()
    {
        window.resize(600, 400);
        // The alert of a failed run names the library by this title.
        window.setWindowTitle(u"Books"_s);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        TVKListActionBatchRunner::setProgressTextObserverForTesting(
            [this](const QString &text) { texts.append(text); });
    }
    // The observer is shared by all runs and captures this fixture, so it must be taken away
    // before the fixture is gone.
    ~RunnerFixture() { TVKListActionBatchRunner::setProgressTextObserverForTesting({}); }

    // Runs over `count` items; slice `failingSlice` (counting from 0) fails after its first item.
    void run(std::size_t count, std::size_t batchSize, std::size_t threshold, int failingSlice = -1)
    {
        // Kept in a member, since the addresses are used in the background and by the apply
        // closures, and the names are read after the run.
        items = makeItems(count);
        TVKListActionBatchRunner::runBatchesOverItems(
            &window, itemstest::addressesOf(items),
            [this, failingSlice](std::span<TVKItem *const> slice, std::function<void()> *apply,
                                 platform::Error *error) {
                // The recording takes no lock. It relies on slices running one after another and
                // on the test reading the results only after the completion.
                const int index = slicesRun++;
                sliceSizes.push_back(slice.size());
                ranOnMainThread.push_back(platform::Dispatch::isMainThread());
                const bool fails = index == failingSlice;
                // A failing slice stands for work that stopped partway: its first item is done and
                // the rest are not. An empty slice must not be made to fail, as there would be no
                // first item.
                const std::size_t changed = fails ? 1 : slice.size();
                // Copied because the closure runs later on the main thread, when the span need not
                // be valid any more.
                std::vector<TVKItem *> toChange(slice.begin(), slice.begin() + changed);
                *apply = [this, index, toChange] {
                    // Combined with the earlier value, so one closure on a wrong thread leaves the
                    // flag false for good.
                    appliedOnMainThread = appliedOnMainThread && platform::Dispatch::isMainThread();
                    appliedSlices.push_back(index);
                    for (TVKItem *item : toChange) {
                        item->setName(u"changed"_s);
                    }
                };
                // The closure is already set at this point, so a failure still hands over the
                // change that was made.
                if (fails) {
                    *error = platform::posixError(ENOSPC, u"write"_s);
                }
                return !fails;
            },
            batchSize, threshold, u"Working…"_s, [this] { ++completions; });
        // Looked for before the event loop gets a turn, while a sheet put up by the call is still
        // attached. A run without a sheet gives null here.
        if (TVKGeneralProgressSheetViewController *sheet = progressSheetOf(&window)) {
            sawSheet = true;
            sheetSize = sheet->size();
            cancelHidden = sheet->cancelButton()->isHidden();
            sheet->progressIndicator()->stopAnimationImmediately();
        }
        // Already true when the run took place on the main thread and completed within the call.
        // Waiting for more than zero leaves it to the test to find a completion told twice.
        EXPECT_TRUE(testsupport::waitUntil([this] { return completions > 0; }));
    }

    // Items start out as "Item 1", "Item 2" and so on, so only an applied change can give the name
    // counted here.
    std::size_t changedItems() const
    {
        return std::size_t(std::count_if(items.begin(), items.end(), [](const auto &item) {
            return item->name() == u"changed"_s;
        }));
    }

    QMainWindow window;
    testsupport::RecordingAlertPresenter presenter;
    testsupport::LogCapture log;
    std::vector<std::shared_ptr<TVKItem>> items;
    QStringList texts;
    int slicesRun = 0;
    std::vector<std::size_t> sliceSizes;
    std::vector<bool> ranOnMainThread;
    std::vector<int> appliedSlices;
    // Starts true so that a run without slices passes the check.
    bool appliedOnMainThread = true;
    int completions = 0;
    bool sawSheet = false;
    QSize sheetSize;
    bool cancelHidden = false;
};

// The first fields are the input of a run, from sliceSizes on they are what it must show.
struct RunCase
{
    const char *name;
    std::size_t count;
    std::size_t batchSize;
    std::size_t threshold;
    // Counted from 0; -1 means that no slice fails.
    int failingSlice;
    // Includes the failing slice, as it was called and its closure is applied; slices after it are
    // missing.
    std::vector<std::size_t> sliceSizes;
    // Also decides the thread: slices must run in the background exactly when a sheet is expected.
    bool sheet;
    QStringList texts;
    std::size_t changed;
};

// Found by GoogleTest through argument-dependent lookup, so a failing case is printed by name and
// not as raw bytes.
void PrintTo(const RunCase &c, std::ostream *os)
{
    *os << c.name;
}

class BatchRunnerTableTest : public ::testing::TestWithParam<RunCase>
{
};

// Slices, thread, sheet, texts and changes of each run; every slice's changes are made on the
// main thread in slice order, a failing slice's as far as it got, and the completion comes last.
TEST_P(BatchRunnerTableTest, RunsTheSlicesAndAppliesTheirChangesOnTheMainThreadInOrder)
{
    const RunCase &c = GetParam();
    RunnerFixture fixture;
    fixture.run(c.count, c.batchSize, c.threshold, c.failingSlice);

    EXPECT_EQ(fixture.completions, 1);
    EXPECT_EQ(fixture.sliceSizes, c.sliceSizes);
    for (const bool onMain : fixture.ranOnMainThread) {
        EXPECT_EQ(onMain, !c.sheet) << "slices run on the main thread exactly without a sheet";
    }
    EXPECT_EQ(fixture.sawSheet, c.sheet);
    if (c.sheet) {
        EXPECT_EQ(fixture.sheetSize, QSize(400, 62));
        EXPECT_TRUE(fixture.cancelHidden);
        EXPECT_TRUE(testsupport::waitUntil(
            [&fixture] { return !platform::widgets::Sheet::hasAttachedSheet(&fixture.window); }));
    }
    EXPECT_EQ(fixture.texts, c.texts);
    EXPECT_TRUE(fixture.appliedOnMainThread);
    // One closure per slice that ran, the failing one included: sizes {50, 50} with slice 1
    // failing still expect the order 0, 1.
    std::vector<int> expectedOrder(c.sliceSizes.size());
    std::iota(expectedOrder.begin(), expectedOrder.end(), 0);
    EXPECT_EQ(fixture.appliedSlices, expectedOrder);
    EXPECT_EQ(fixture.changedItems(), c.changed);
    const bool fails = c.failingSlice >= 0;
    // A failed run says what stopped, where and why.
    ASSERT_EQ(fixture.presenter.alerts.size(), fails ? 1u : 0u);
    if (fails) {
        // The title "Working…" loses its ellipsis when it becomes the start of the sentence.
        EXPECT_EQ(fixture.presenter.alerts[0].messageText,
                  u"Working did not finish in the library \u201CBooks\u201D."_s);
        EXPECT_EQ(fixture.presenter.alerts[0].informativeText,
                  u"The disk is full. The items done before it keep what was done; the others are "
                  u"as they were."_s);
    }
    EXPECT_EQ(fixture.log.contains(u"Unable to run block. Error: "_s), fails);
}

// Builds the expected sheet texts: counts({0, 50}, 151) gives "Working… (0 of 151)" and "Working…
// (50 of 151)". Digits are not grouped, so it suits totals below 1000 only.
QStringList counts(std::initializer_list<int> done, int total)
{
    QStringList texts;
    for (const int d : done) {
        texts.append(u"Working… (%1 of %2)"_s.arg(d).arg(total));
    }
    return texts;
}

// The threshold itself still counts as small: 150 items run without a sheet, 151 with one. The
// expected texts are 0 at the start, one after each full slice, and the total at the end. So 151
// items give 0, 50, 100, 150, 151, while 200 items show 200 twice, once for the last full slice
// and once for the end. A failed slice adds no text. Its one changed item still counts: failing in
// slice 1 leaves 50 + 1 = 51 changed, failing in slice 2 leaves 50 + 50 + 1 = 101.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRunnerTableTest,
    ::testing::Values(RunCase{"NoItems", 0, 50, 150, -1, {}, false, {}, 0},
                      RunCase{"AtTheThreshold", 150, 50, 150, -1, {50, 50, 50}, false, {}, 150},
                      RunCase{"OneAboveTheThreshold",
                              151,
                              50,
                              150,
                              -1,
                              {50, 50, 50, 1},
                              true,
                              counts({0, 50, 100, 150, 151}, 151),
                              151},
                      RunCase{"RemainderSlice",
                              120,
                              50,
                              100,
                              -1,
                              {50, 50, 20},
                              true,
                              counts({0, 50, 100, 120}, 120),
                              120},
                      RunCase{"MultipleOfTheBatchSize",
                              200,
                              50,
                              100,
                              -1,
                              {50, 50, 50, 50},
                              true,
                              counts({0, 50, 100, 150, 200, 200}, 200),
                              200},
                      RunCase{"FailingMidwayBehindTheSheet",
                              151,
                              50,
                              150,
                              1,
                              {50, 50},
                              true,
                              counts({0, 50}, 151),
                              51},
                      RunCase{
                          "FailingOnTheMainThread", 120, 50, 150, 2, {50, 50, 20}, false, {}, 101}),
    [](const ::testing::TestParamInfo<RunCase> &info) { return std::string(info.param.name); });

// Counts carry the user's grouping separators.
TEST(BatchRunnerTest, ProgressTextGroupsDigitsInTheUsersLocale)
{
    // A default-constructed QLocale is the current default. It is saved because setDefault() acts
    // on the whole process and would change the number format of later tests.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });
    EXPECT_EQ(TVKListActionBatchRunner::progressText(u"Refreshing file system attributes…"_s,
                                                     100000, 1234567),
              u"Refreshing file system attributes… (100,000 of 1,234,567)"_s);
}

// A window that shows a sheet already, or none at all, runs nothing and completes nothing.
TEST(BatchRunnerTest, AWindowWithASheetOrNoWindowRunsNothing)
{
    testsupport::RecordingAlertPresenter presenter;
    testsupport::LogCapture log;
    QMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A plain dialog, not a progress sheet: any attached sheet must keep a run from starting.
    auto *other = new QDialog(&window);
    platform::widgets::Sheet::begin(&window, other, {});
    int calls = 0;
    int completions = 0;
    // Reports success on each call, so if a run did start it would go through and show up in both
    // counters.
    const TVKBatchOperation operation = [&calls](auto, auto, auto) { return ++calls > 0; };
    for (QWidget *target : {static_cast<QWidget *>(&window), static_cast<QWidget *>(nullptr)}) {
        // The list is not empty, so zero calls cannot be explained by a lack of items.
        const std::vector<std::shared_ptr<TVKItem>> items = makeItems(3);
        TVKListActionBatchRunner::runBatchesOverItems(target, itemstest::addressesOf(items),
                                                      operation, 50, 150, u"Working…"_s,
                                                      [&completions] { ++completions; });
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(completions, 0);
    // One alert for each of the two refused targets, the window with a sheet and the null window.
    EXPECT_EQ(presenter.alerts.size(), 2u);
    EXPECT_TRUE(log.contains(u"WARNING: No window, or sheet on window. Should never happen."_s));
    other->done(0);
}

// The sheet stays while the background work runs and ends after it; quitting is held from its
// start until it ended, before the run's end is told. It is left as a picture.
TEST(BatchRunnerTest, TheSheetHoldsQuittingUntilTheWorkEnded)
{
    // A balance: each hold adds one and each release takes one away, so 1 means held once and 0
    // means quitting is allowed again.
    int holds = 0;
    TVKListActionBatchRunner::setTerminationHoldForTesting(
        [&holds](bool disallow) { holds += disallow ? 1 : -1; });
    // The hook captures a local variable by reference and must be removed before that goes out of
    // scope.
    const auto reset
        = qScopeGuard([] { TVKListActionBatchRunner::setTerminationHoldForTesting({}); });
    // Neither 0 nor 1, so it cannot be mistaken for a balance noted by the end callback.
    int holdsWhenEnded = -1;
    QMainWindow window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    struct Shown
    {
        QSize size;
        QString text;
        QString picture;
    };
    // The batch runner's sheet and the deletion's.
    for (const Shown &shown :
         {Shown{TVKListActionBatchRunner::kBatchSheetSize,
                TVKListActionBatchRunner::progressText(u"Refreshing file system attributes…"_s, 50,
                                                       151),
                u"list-action-progress-sheet"_s},
          Shown{TVKListDeletionActions::kSheetSize,
                TVKListActionBatchRunner::progressText(u"Deleting items…"_s, 100, 120),
                u"list-delete-progress-sheet"_s}}) {
        // Both start at zero: one lets the test wait until the work has begun, the other keeps the
        // work from ending until the test allows it. The work refers to them, so the loop body
        // must not be left before the end was told.
        QSemaphore started;
        QSemaphore release;
        bool ended = false;
        holdsWhenEnded = -1;
        TVKListActionBatchRunner::runBehindProgressSheet(
            &window, shown.size,
            [&started, &release, text = shown.text](TVKListActionBatchRunner::Progress &progress) {
                progress.setText(text);
                started.release();
                release.acquire();
            },
            [&ended, &holds, &holdsWhenEnded] {
                // Noted at the moment the end is told, which shows that the hold was already
                // released by then and not just soon after.
                holdsWhenEnded = holds;
                ended = true;
            });
        // The hold is in place as soon as the call returns, before the event loop has run.
        EXPECT_EQ(holds, 1);
        TVKGeneralProgressSheetViewController *sheet = progressSheetOf(&window);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->size(), shown.size);
        sheet->progressIndicator()->stopAnimationImmediately();
        // Blocks the main thread without running its events. This can only return because the work
        // runs on another thread.
        started.acquire();
        // The text was set from the background and reaches the field once the main thread handles
        // events, so it has to be waited for before the picture is taken.
        EXPECT_TRUE(
            testsupport::waitUntil([sheet] { return !sheet->textField()->text().isEmpty(); }));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(sheet));
        EXPECT_TRUE(
            sheet->grab().save(testsupport::outputFolder() + u'/' + shown.picture + u".png"_s));
        // The work is still blocked here, so the hold must have lasted through all the events
        // handled since the start.
        EXPECT_EQ(holds, 1);
        release.release();
        EXPECT_TRUE(testsupport::waitUntil([&ended] { return ended; }));
        EXPECT_EQ(holdsWhenEnded, 0);
        EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(&window));
    }
}

} // namespace
