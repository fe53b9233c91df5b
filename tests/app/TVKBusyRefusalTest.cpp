// A quit or a window's close that Tamsel refuses for now is said in the sheet or window that holds
// it, and the menu's Quit and Close reach the application from a sheet.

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
#include "sheets/TVKGeneralProgressSheetViewController.h"

#include <QApplication>
#include <QMenu>

using namespace Qt::StringLiterals;
using namespace librarytest;
using testsupport::waitUntil;
using Reply = platform::ApplicationDelegate::TerminateReply;
using Refused = TVKLibraryBusyNotice::Refused;

namespace {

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
              TVKLibraryBusyNotice::informativeText(Refused::Quit, false));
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
              TVKLibraryBusyNotice::informativeText(Refused::Close, false));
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

// Work behind a progress sheet holds a quit: the notice on the progress sheet says it is the
// work; a hold that no window shows is refused with the beep alone.
TEST(TVKBusyRefusal, WorkHoldsQuitInTheSheetThatShowsIt)
{
    SheetPresenter presenter;
    ShortDelays delays;
    apptest::LaunchedInterface ui;
    TVKLibraryWindowController *controller = openReady(u"Working"_s);
    ASSERT_NE(controller, nullptr);

    ui.delegate->setDisallowTermination(true);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    EXPECT_EQ(presenter.beeps, 1);
    EXPECT_TRUE(presenter.sheets.empty()) << "nothing shows the work";

    auto *progress = new TVKGeneralProgressSheetViewController(controller->window());
    progress->setText(u"Refreshing file system attributes… (1 of 2)"_s);
    platform::widgets::Sheet::begin(controller->window(), progress, [](int) {});
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    QMessageBox *notice = waitForAlertSheet(progress, u"Tamsel cannot quit yet"_s);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->informativeText(),
              TVKLibraryBusyNotice::informativeText(Refused::Quit, true));
    clickButton(notice, u"OK"_s);

    progress->done(0);
    ui.delegate->setDisallowTermination(false);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Now);
}
