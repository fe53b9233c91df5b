// A quit or a window's close that Tamsel refuses for now is said in the sheet or window that holds
// it, and the menu's Quit and Close reach the application from a sheet.

#include "actions/TVKInnerLibraryImportFilesWeakHelper.h"
#include "actions/TVKInnerLibraryImportProgressWindowController.h"
#include "app/LaunchedInterface.h"
#include "app/TVKAppDelegate.h"
#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/TVKMainInterface.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "library/LibraryTestSupport.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryBusyNotice.h"
#include "platform/widgets/BlockedClose.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelTerminationHolder.h"
#include "sheets/TVKGeneralProgressSheetViewController.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QThread>

#include <atomic>

using namespace Qt::StringLiterals;
using namespace librarytest;
using testsupport::waitUntil;
using Reply = platform::ApplicationDelegate::TerminateReply;
using Refused = TVKLibraryBusyNotice::Refused;

namespace {

using Import = TVKInnerLibraryImportProgressWindowController;

// Imports nothing and holds the run in its first batch until released.
class HeldWorker final : public TVKInnerLibraryImportFilesWeakHelper
{
public:
    HeldWorker(std::atomic<bool> *inBatch, std::atomic<bool> *release)
        : TVKInnerLibraryImportFilesWeakHelper(nullptr, u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s)
        , m_inBatch(inBatch)
        , m_release(release)
    {
    }
    bool prepareFileImportationWithFolderAndCopy(const std::optional<TVKFolderAndCopy> &,
                                                 const ProgressBlock &, const std::atomic<bool> *,
                                                 platform::Error *) override
    {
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
    bool importFileUrls(const QStringList &, quint64 *existing, platform::Error *,
                        QString *message) override
    {
        *m_inBatch = true;
        while (!m_release->load()) {
            QThread::msleep(5);
        }
        *existing = 0;
        *message = QString();
        return true;
    }
    bool finalizeFileImportationWithError(platform::Error *) override { return true; }

private:
    std::atomic<bool> *m_inBatch;
    std::atomic<bool> *m_release;
};

TVKLibraryWindowController *openReady(const QString &name)
{
    return apptest::openReady(makeLibrary(name + u".tqlib"_s, namedInfo(name)));
}

} // namespace

// An editor sheet (Types…) holds the menu's Quit and its window's close: the sheet comes to the
// front with a notice on it that says why, and the library stays open. Quit and Close pressed in
// the sheet reach the application, and so does the window manager's close. A quit from outside
// (a signal, the session's end) is not held by a sheet: the library is closed and saved.
TEST(TVKBusyRefusal, ASheetHoldsQuitAndCloseAndSaysSoOnItself)
{
    SheetPresenter presenter;
    ShortDelays delays;
    apptest::LaunchedInterface ui;
    TVKLibraryWindowController *controller = openReady(u"Held"_s);
    ASSERT_NE(controller, nullptr);
    QWidget *window = controller->window();
    controller->performAction(u"libraryShowTypesSheet"_s);
    QDialog *sheet = platform::widgets::Sheet::attachedSheet(window);
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->objectName(), u"TypesSheetWindow"_s);
    // A notice's end may give the activation back to the window under the sheet a moment later.
    const auto activateSheet = [sheet] {
        return waitUntil([sheet] {
            if (QApplication::activeWindow() != sheet) {
                sheet->activateWindow();
            }
            return QApplication::activeWindow() == sheet;
        });
    };
    const auto dismiss = [sheet](QMessageBox *notice) {
        clickButton(notice, u"OK"_s);
        return waitUntil([sheet] { return !platform::widgets::Sheet::hasAttachedSheet(sheet); });
    };
    ASSERT_TRUE(activateSheet());

    QAction *quit = apptest::LaunchedInterface::item(u"quitMenuItem"_s);
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_EQ(presenter.beeps, 1);
    QMessageBox *notice = waitForAlertSheet(sheet, u"Tamsel cannot quit yet"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->informativeText(),
              u"This sheet is waiting for your answer. Finish it with one of its buttons, then "
              u"quit again."_s);
    render(sheet, u"quit-refused-by-a-sheet"_s);
    // Asked again while the notice shows: no second one.
    quit->trigger();
    EXPECT_EQ(presenter.sheets.size(), 1u);
    ASSERT_TRUE(dismiss(notice));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(apptest::openControllers(), QList<TVKLibraryWindowController *>{controller});

    // Ctrl+Q in the sheet is the menu's Quit, which a window under a sheet never got.
    ASSERT_TRUE(activateSheet());
    QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_Q,
                    Qt::ControlModifier);
    notice = waitForAlertSheet(sheet, u"Tamsel cannot quit yet"_s);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(dismiss(notice));

    // Ctrl+W in the sheet closes the library window, which refuses and says why.
    ASSERT_TRUE(activateSheet());
    QTest::keyClick(sheet->focusWidget() ? sheet->focusWidget() : sheet, Qt::Key_W,
                    Qt::ControlModifier);
    notice = waitForAlertSheet(sheet, u"This window cannot close yet"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->informativeText(),
              u"This sheet is waiting for your answer. Finish it with one of its buttons, then "
              u"close the window again."_s);
    ASSERT_TRUE(dismiss(notice));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(apptest::openControllers(), QList<TVKLibraryWindowController *>{controller});

    // So does the window manager's close, which Qt drops before the blocked window sees it.
    const int beeps = presenter.beeps;
    EXPECT_TRUE(platform::widgets::BlockedClose::closeAskedOf(window));
    EXPECT_EQ(presenter.beeps, beeps + 1);
    notice = waitForAlertSheet(sheet, u"This window cannot close yet"_s);
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(dismiss(notice));
    EXPECT_TRUE(window->isVisible());

    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Now);
    EXPECT_TRUE(apptest::openControllers().isEmpty());
}

// Work behind a progress sheet holds a quit: the notice goes on the sheet that shows the work, not
// on a sheet that waits for its answer in another library, and says whether Cancel can stop the
// work; a hold that no window shows is refused with the beep alone. A close of the window under
// the work is told the same.
TEST(TVKBusyRefusal, WorkHoldsQuitInTheSheetThatShowsIt)
{
    SheetPresenter presenter;
    ShortDelays delays;
    apptest::LaunchedInterface ui;
    TVKLibraryWindowController *working = openReady(u"Working"_s);
    TVKLibraryWindowController *asking = openReady(u"Asking"_s);
    ASSERT_NE(working, nullptr);
    ASSERT_NE(asking, nullptr);
    asking->performAction(u"libraryShowTypesSheet"_s);
    QDialog *types = platform::widgets::Sheet::attachedSheet(asking->window());
    ASSERT_NE(types, nullptr);
    types->activateWindow();

    ui.delegate->setDisallowTermination(true);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    EXPECT_EQ(presenter.beeps, 1);
    EXPECT_TRUE(presenter.sheets.empty()) << "nothing shows the work";

    auto *progress = new TVKGeneralProgressSheetViewController(working->window());
    progress->setText(u"Refreshing file system attributes… (1 of 2)"_s);
    platform::widgets::Sheet::begin(working->window(), progress, [](int) {});
    types->activateWindow();
    const auto refusal = [&](Refused what) -> QString {
        if (what == Refused::Quit) {
            EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
        } else {
            EXPECT_TRUE(platform::widgets::BlockedClose::closeAskedOf(working->window()));
        }
        QMessageBox *notice = waitForAlertSheet(progress, TVKLibraryBusyNotice::messageText(what));
        if (!notice) {
            return u"no notice"_s;
        }
        const QString text = notice->informativeText();
        clickButton(notice, u"OK"_s);
        EXPECT_TRUE(
            waitUntil([&] { return !platform::widgets::Sheet::hasAttachedSheet(progress); }));
        return text;
    };
    EXPECT_EQ(refusal(Refused::Quit),
              u"The work shown on this sheet is still running. Press Cancel to stop it, or wait "
              u"until it has ended, then quit again."_s);
    EXPECT_FALSE(platform::widgets::Sheet::hasAttachedSheet(types));
    EXPECT_EQ(refusal(Refused::Close),
              u"The work shown on this sheet is still running. Press Cancel to stop it, or wait "
              u"until it has ended, then close the window again."_s);
    progress->cancelButton()->hide();
    EXPECT_EQ(refusal(Refused::Quit),
              u"The work shown on this sheet is still running. Wait until it has ended, then "
              u"quit again."_s);

    progress->done(0);
    types->reject();
    ui.delegate->setDisallowTermination(false);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Now);
}

// A quit while an import runs is told on the import's sheet, as the import.
TEST(TVKBusyRefusal, AQuitDuringAnImportSaysTheImportRuns)
{
    SheetPresenter presenter;
    ShortDelays delays;
    apptest::LaunchedInterface ui;
    TVKLibraryWindowController *controller = openReady(u"Importing"_s);
    ASSERT_NE(controller, nullptr);
    std::atomic<bool> inBatch{false};
    std::atomic<bool> release{false};
    Import::setSpinnerStopsImmediatelyForTesting(true);
    Import::setWorkerFactoryForTesting(
        [&](QObject *) { return std::make_unique<HeldWorker>(&inBatch, &release); });
    TVKAppLevelTerminationHolder::setSharedHolderForTesting(ui.delegate);
    const auto restore = qScopeGuard([] {
        Import::setSpinnerStopsImmediatelyForTesting(false);
        Import::setWorkerFactoryForTesting({});
        TVKAppLevelTerminationHolder::setSharedHolderForTesting(nullptr);
    });
    const QString file = librariesRoot() + u"/to-import.txt"_s;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();

    Import import({file}, std::nullopt, std::nullopt, nullptr);
    int code = -1;
    platform::widgets::Sheet::begin(controller->window(), import.window(),
                                    [&code](int result) { code = result; });
    import.startImportProgress();
    const auto end = qScopeGuard([&] {
        release = true;
        EXPECT_TRUE(waitUntil([&] { return code >= 0; }));
    });
    ASSERT_TRUE(waitUntil([&] { return inBatch.load(); }));

    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    QMessageBox *notice = waitForAlertSheet(import.window(), u"Tamsel cannot quit yet"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->informativeText(),
              u"Files are still being imported into this library. Press Cancel to stop it, or "
              u"wait until it has ended, then quit again."_s);
    clickButton(notice, u"OK"_s);
}
