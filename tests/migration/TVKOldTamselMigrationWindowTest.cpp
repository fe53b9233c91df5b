// The migration window with a stand-in migration: the access panel's hooks, cancel, quitting and
// closing refused while the run goes on and until success is acknowledged, the flag after success
// and failure, a window closed by the window manager mid-run, and the five states as pictures.

#include "MigrationFixture.h"

#include "app/TVKAppDelegate.h"
#include "controls/TVKKvProgressIndicator.h"
#include "migration/TVKAppLevelMigrationWindowHelper.h"
#include "migration/TVKOldTamselMigrationWindowController.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>

#include <future>

using namespace Qt::StringLiterals;
using migrationfixture::OldData;
using migrationfixture::OldDataPlace;
using Controller = TVKOldTamselMigrationWindowController;
using Reply = platform::ApplicationDelegate::TerminateReply;

namespace {

// A run that waits for the test to decide its outcome.
struct HeldRun
{
    // A promise takes one value only, so a HeldRun serves one run and its outcome is set once.
    std::promise<bool> outcome;
    // Shared, because get() on a plain future works a single time. It is made from outcome and
    // must stay declared after it.
    std::shared_future<bool> future = outcome.get_future().share();
    // Atomic, since the run adds to it away from the test's thread, which reads it.
    std::atomic<int> runs{0};

    // The returned function blocks until the test sets the outcome, so it has to be carried out
    // off the test's thread. It holds a pointer to this HeldRun, which must therefore outlive the
    // run.
    Controller::Run run(TVKAppDelegate *delegate)
    {
        return {[this] {
                    ++runs;
                    return future.get();
                },
                0, delegate};
    }
};

// The order of the members matters: the menu makes and owns the action, and the delegate is built
// from that action. Destruction goes the other way round, so the delegate goes before the action
// it was given.
struct Delegate
{
    QMenu menu;
    QAction *about = menu.addAction(u"About Tamsel"_s);
    TVKAppDelegate delegate{about};
};

// Makes the progress indicator turn fifty times a second. It is called before the run starts on
// the controllers whose end state a test then waits for.
void settle(Controller *controller)
{
    controller->progressIndicator()->setSecondsPerTurn(0.02);
}

} // namespace

// The old folder as a folder and as a symbolic link to one (whose target the panel hands over):
// only the old folder is enabled and confirmed, "Give Access" is enabled while the panel shows
// it, and confirming there starts the run.
TEST(TVKOldTamselMigrationWindowController, TheAccessPanelTakesOnlyTheOldFolder)
{
    for (const OldData kind : {OldData::Folder, OldData::LinkToFolder}) {
        SCOPED_TRACE(kind == OldData::Folder ? "a folder" : "a link to a folder");
        OldDataPlace place;
        place.make(kind);
        const QString folder = place.folder();
        // With a link this is the folder it points to, outside the old path, so the panel has to
        // accept two different paths for the same folder.
        const QString target = QFileInfo(folder).canonicalFilePath();
        // Through a link this makes Sub inside the target, so both spellings of the subfolder
        // exist and are refused for what they are, not for being missing.
        ASSERT_TRUE(QDir().mkpath(folder + u"/Sub"_s));
        Delegate app;
        HeldRun held;
        Controller::setRunForTesting(held.run(&app.delegate));
        Controller controller;
        settle(&controller);
        controller.window()->show();
        controller.giveAccess();
        platform::widgets::OpenPanel *panel = controller.accessPanel();
        ASSERT_TRUE(panel);
        struct Case
        {
            const char *name;
            QString path;
            bool allowed;
        };
        const Case cases[] = {
            {"the old folder", folder, true},
            {"with a trailing slash", folder + u'/', true},
            {"with single dots", QFileInfo(folder).path() + u"/./Tamsel/.", true},
            {"where it leads", target, true},
            {"its parent", QFileInfo(folder).path(), false},
            {"a subfolder", folder + u"/Sub", false},
            {"a subfolder where it leads", target + u"/Sub", false},
            {"elsewhere", QDir::homePath(), false},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            // The controller's own rule and the panel's hook are checked against the same table,
            // so the two cannot drift apart unnoticed.
            EXPECT_EQ(Controller::openPanelAllowedUrl(c.path), c.allowed);
            EXPECT_EQ(panel->isEnabledPath(c.path), c.allowed);
        }
        QFileDialog *dialog = panel->dialog();
        // The panel opens on the old path itself, not on the target, also when that path is a
        // link.
        EXPECT_EQ(dialog->directory().absolutePath(), folder);
        QPushButton *giveAccess = panel->acceptButton();
        ASSERT_TRUE(giveAccess);
        EXPECT_EQ(giveAccess->text(), u"&Give Access"_s);
        EXPECT_TRUE(giveAccess->isEnabled()) << "showing the old folder";
        dialog->setDirectory(folder + u"/Sub"_s);
        EXPECT_FALSE(giveAccess->isEnabled()) << "showing a subfolder";
        dialog->setDirectory(folder);
        EXPECT_TRUE(giveAccess->isEnabled()) << "showing the old folder again";

        if (kind == OldData::Folder) {
            // Cancel changes nothing.
            dialog->reject();
            // Lets deletions put off by the rejected dialog happen now, so that the checks below
            // see the controller after the panel has been cleaned up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(controller.box()->currentWidget(), controller.giveAccessView());
            EXPECT_FALSE(controller.isMigrating());
            EXPECT_FALSE(app.delegate.disallowTermination());
            held.outcome.set_value(false);
        } else {
            // The click only starts things off; the run begins later, once events are handled,
            // hence the wait before the outcome is set.
            giveAccess->click();
            ASSERT_TRUE(testsupport::waitUntil([&] { return controller.isMigrating(); }));
            // A failure ends in the error view, which closes without a check box to tick and does
            // not set the migrated flag.
            held.outcome.set_value(false);
            ASSERT_TRUE(testsupport::waitUntil(
                [&] { return controller.box()->currentWidget() == controller.errorView(); }));
            EXPECT_EQ(held.runs.load(), 1);
        }
        controller.closeOrCancel();
        // The run set above points to held and app, which end with this round, so it is taken back
        // before they go.
        Controller::resetRunForTesting();
    }
}

// Follows one successful run through three stages: migrating, where neither quitting nor closing
// is possible; success not yet acknowledged, where only quitting is; and acknowledged, where the
// window closes.
TEST(TVKOldTamselMigrationWindowController,
     QuitAndCloseAreRefusedWhileMigratingAndUntilAcknowledged)
{
    OldDataPlace place;
    place.make(OldData::Folder);
    testsupport::RecordingAlertPresenter presenter;
    Delegate app;
    HeldRun held;
    Controller::setRunForTesting(held.run(&app.delegate));
    Controller controller;
    settle(&controller);
    controller.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));

    // Called directly, without the panel. It returns while the run still waits on held, so the
    // checks up to set_value see the migrating state without a race.
    controller.continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel();
    EXPECT_TRUE(controller.isMigrating());
    EXPECT_EQ(controller.box()->currentWidget(), controller.migratingDataView());
    EXPECT_TRUE(controller.progressIndicator()->animationRunning());
    EXPECT_FALSE(controller.isClosable());
    EXPECT_EQ(app.delegate.applicationShouldTerminate(), Reply::Cancel);
    // close() gives false when the window turns down the close event, and the window must then
    // still be on screen.
    EXPECT_FALSE(controller.window()->close()) << "Alt+F4 while migrating";
    EXPECT_TRUE(controller.window()->isVisible());

    held.outcome.set_value(true);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return controller.box()->currentWidget() == controller.successView(); }));
    EXPECT_FALSE(controller.isMigrating());
    // Quitting and closing part ways here: the run is over, so the application may quit, but the
    // window still waits for the check box.
    EXPECT_EQ(app.delegate.applicationShouldTerminate(), Reply::Now);
    EXPECT_TRUE(TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated());
    EXPECT_EQ(held.runs.load(), 1);

    EXPECT_FALSE(controller.isClosable());
    EXPECT_FALSE(controller.successViewCloseButton()->isEnabled());
    EXPECT_FALSE(controller.window()->close()) << "before the check box is on";
    controller.iUnderstandCheckBox()->setChecked(true);
    EXPECT_TRUE(controller.isClosable());
    EXPECT_TRUE(controller.successViewCloseButton()->isEnabled());
    // Turned off again to show that closing follows the box as it stands now, not the fact that it
    // was once ticked.
    controller.iUnderstandCheckBox()->setChecked(false);
    EXPECT_FALSE(controller.isClosable());
    EXPECT_FALSE(controller.successViewCloseButton()->isEnabled());
    controller.iUnderstandCheckBox()->setChecked(true);
    EXPECT_TRUE(controller.window()->close());
    Controller::resetRunForTesting();
}

TEST(TVKOldTamselMigrationWindowController, AFailedRunShowsTheErrorAndLeavesTheFlag)
{
    OldDataPlace place;
    place.make(OldData::Folder);
    Delegate app;
    // This run fails at once, so no held outcome is needed.
    Controller::setRunForTesting({[] { return false; }, 0, &app.delegate});
    Controller controller;
    settle(&controller);
    controller.window()->show();
    controller.continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return controller.box()->currentWidget() == controller.errorView(); }));
    // Unlike success, a failure asks for no acknowledgement. The flag stays unset, so the old data
    // still counts as not migrated.
    EXPECT_TRUE(controller.isClosable());
    EXPECT_FALSE(TVKOldTamselPreferencesFacade::oldTamselDataHasAlreadyBeenSuccessfullyMigrated());
    EXPECT_FALSE(app.delegate.disallowTermination());

    // The old folder gone before the start: the error at once, no run, quitting allowed.
    Controller::setRunForTesting({[] {
                                      ADD_FAILURE() << "no run without old data";
                                      return true;
                                  },
                                  0, &app.delegate});
    Controller second;
    // The folder is removed after the controller was made, so the start itself has to look for old
    // data; relying on what the constructor saw would begin a run.
    place.make(OldData::Missing);
    second.continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel();
    EXPECT_EQ(second.box()->currentWidget(), second.errorView());
    EXPECT_FALSE(second.isMigrating());
    EXPECT_FALSE(app.delegate.disallowTermination());
    controller.closeOrCancel();
    Controller::resetRunForTesting();
}

// A window manager may close the window without a close box: the menu item then brings the
// running controller back instead of starting a second run, and a result for a controller that
// is gone is dropped.
TEST(TVKOldTamselMigrationWindowController, AWindowClosedMidRunKeepsItsRunAndDropsALateResult)
{
    OldDataPlace place;
    place.make(OldData::Folder);
    Delegate app;
    HeldRun held;
    Controller::setRunForTesting(held.run(&app.delegate));
    TVKAppLevelMigrationWindowHelper *helper = TVKAppLevelMigrationWindowHelper::sharedInstance();
    helper->showMigrationWindow();
    QPointer<Controller> running = helper->migrationWindowController();
    ASSERT_TRUE(running);
    settle(running);
    running->continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel();
    // hide() takes the window off the screen without the close event, which would be refused while
    // the run goes on.
    running->window()->hide();
    // An idle controller with a hidden window would be replaced here; one with a run in progress
    // has to be kept, or its result would have no window to show it.
    helper->showMigrationWindow();
    EXPECT_EQ(helper->migrationWindowController(), running.data());
    EXPECT_TRUE(running->window()->isVisible());
    held.outcome.set_value(true);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return running->box()->currentWidget() == running->successView(); }));
    EXPECT_EQ(held.runs.load(), 1);
    // The success view cannot be closed before this box is on.
    running->iUnderstandCheckBox()->setChecked(true);
    running->closeOrCancel();

    // The promise of the first HeldRun has been used up, so the second run needs its own.
    HeldRun late;
    Controller::setRunForTesting(late.run(&app.delegate));
    auto *gone = new Controller;
    gone->continueMigrationProcessAfterUserGivesPermissionThroughOpenPanel();
    // The run is still blocked in late at this point, so it is certain to finish after its
    // controller is gone.
    delete gone;
    late.outcome.set_value(false);
    // With the controller deleted there is no view to watch, so the end of the run is seen by the
    // delegate allowing termination again. Waiting here also keeps late alive while the run still
    // uses it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !app.delegate.disallowTermination(); }));
    // Gives a result that is still queued the chance to arrive, which must not touch the deleted
    // controller.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Controller::resetRunForTesting();
}

// Puts each view into the box by hand, so no run is needed to reach the later states. The pictures
// are only checked for being made and saved, for example as migration-window-error.png; they are
// not compared with anything.
TEST(TVKOldTamselMigrationWindowController, RendersItsFiveStates)
{
    OldDataPlace place;
    place.make(OldData::Folder);
    Controller controller;
    controller.window()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const QList<std::pair<QWidget *, QString>> states{
        {controller.noOldDataView(), u"no-old-data"_s},
        {controller.giveAccessView(), u"give-access"_s},
        {controller.migratingDataView(), u"migrating"_s},
        {controller.errorView(), u"error"_s},
        {controller.successView(), u"success"_s}};
    for (const auto &[view, name] : states) {
        controller.box()->setCurrentWidget(view);
        const QImage image = controller.window()->grab().toImage();
        EXPECT_FALSE(image.isNull());
        EXPECT_TRUE(
            image.save(testsupport::outputFolder() + u"/migration-window-" + name + u".png"));
    }
    controller.closeOrCancel();
}
