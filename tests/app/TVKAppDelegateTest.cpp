#include "app/TVKAppDelegate.h"
#include "TestBundle.h"
#include "app/TVKAboutWindowController.h"
#include "app/TVKMainInterface.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Application.h"
#include "platform/Bookmark.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/MainMenu.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/settings/TVKLibraryRegistryFile.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSessionManager>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace Qt::StringLiterals;

namespace {

struct LoadedInterface
{
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    TVKAppDelegate *delegate = static_cast<TVKAppDelegate *>(owner.get());
    QMenu *applicationMenu = platform::widgets::MainMenu::sharedMenu()->menus().value(0);
};

QStringList titles(const QMenu *menu)
{
    QStringList result;
    for (const QAction *action : menu->actions()) {
        result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    return result;
}

} // namespace

TEST(TVKAppDelegate, QuitIsRefusedWithABeepWhileAnyHolderDisallowsIt)
{
    testsupport::RecordingAlertPresenter presenter;
    LoadedInterface ui;
    using Reply = platform::ApplicationDelegate::TerminateReply;

    EXPECT_FALSE(ui.delegate->disallowTermination());
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Now);

    // A migration and a file move hold it at the same time.
    ui.delegate->setDisallowTermination(true);
    ui.delegate->setDisallowTermination(true);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    ui.delegate->setDisallowTermination(false);
    EXPECT_TRUE(ui.delegate->disallowTermination());
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Cancel);
    EXPECT_EQ(presenter.beeps, 2);

    ui.delegate->setDisallowTermination(false);
    EXPECT_EQ(ui.delegate->applicationShouldTerminate(), Reply::Now);

    // An unmatched release is logged and cannot make the count negative.
    testsupport::LogCapture log;
    ui.delegate->setDisallowTermination(false);
    EXPECT_TRUE(log.contains(QStringLiteral("UnlikelyContinue(")));
    ui.delegate->setDisallowTermination(true);
    EXPECT_TRUE(ui.delegate->disallowTermination());
}

TEST(TVKAppDelegate, CheckForUpdatesItemSitsDirectlyBelowAbout)
{
    LoadedInterface ui;
    // Whatever else the menu holds: put an item above About.
    ui.applicationMenu->insertAction(ui.delegate->aboutTamselMenuItem(),
                                     new QAction(QStringLiteral("Services"), ui.applicationMenu));
    ui.delegate->applicationDidFinishLaunching();

    const QStringList items = titles(ui.applicationMenu);
    const qsizetype about = items.indexOf(QStringLiteral("About Tamsel"));
    ASSERT_GE(about, 0);
    EXPECT_EQ(items.value(about + 1), QStringLiteral("Check for Updates…"));
    ASSERT_NE(ui.delegate->checkForUpdatesMenuItem(), nullptr);
    EXPECT_TRUE(ui.delegate->checkForUpdatesMenuItem()->shortcut().isEmpty());
}

// The startup list reopens its libraries in the list's order, each with access started while it
// opens and stopped afterwards, its window controller keeping access of its own; one whose access
// cannot be started is skipped with a warning instead of ending the launch, and one that is gone is
// left out.
TEST(TVKAppDelegate, LaunchOpensTheStartupLibrariesInOrderWithAccessHeldWhileTheyOpen)
{
    using platform::Bookmark;
    testsupport::RecordingAlertPresenter presenter;
    const QString root = testsupport::processTemporaryFolder() + u"/startup-launch";
    QDir(root).removeRecursively();
    const QStringList names{u"Cats.tqlib"_s, u"Gone.tqlib"_s, u"Apes.tqlib"_s,
                            u"Unreachable.tqlib"_s, u"Bees.tqlib"_s};
    QStringList libraries;
    for (const QString &name : names) {
        libraries.append(root + u'/' + name);
        ASSERT_TRUE(QDir().mkpath(libraries.constLast()));
        ASSERT_TRUE(platform::PropertyList::writeFile(
            libraries.constLast() + u"/info.plist"_s,
            QVariantMap{{u"name"_s, name.chopped(6)}, {u"dataVersion"_s, 1}}));
        ASSERT_TRUE(TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(
            libraries.constLast(), nullptr));
    }
    LoadedInterface ui;
    const auto cleanUp = qScopeGuard([] {
        TVKLibraryRegistryFile::setStartAccessingForTesting({});
        QFile::remove(TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr));
        TVKAppLevelOpenLibrariesHelper *openSet = TVKAppLevelOpenLibrariesHelper::sharedInstance();
        for (TVKLibraryWindowController *controller : openSet->allLibraryWindowControllers()) {
            controller->closeLibrary();
            openSet->removeLibraryWindowController(controller);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    const QString &cats = libraries[0], &gone = libraries[1], &apes = libraries[2],
                  &unreachable = libraries[3], &bees = libraries[4];
    ASSERT_TRUE(QDir(gone).removeRecursively());
    TVKLibraryRegistryFile::setStartAccessingForTesting([&](const QString &url) {
        return url != unreachable && Bookmark::startAccessingSecurityScopedResource(url);
    });
    const QStringList opened{cats, apes, bees};
    std::map<QString, Bookmark::AccessCount> before;
    for (const QString &library : libraries) {
        before[library] = Bookmark::accessCount(library);
    }

    testsupport::LogCapture log;
    ui.delegate->applicationDidFinishLaunching();

    QStringList openedInOrder;
    for (TVKLibraryWindowController *controller :
         TVKAppLevelOpenLibrariesHelper::sharedInstance()->allLibraryWindowControllers()) {
        openedInOrder.append(controller->libraryFolderTracker()
                                 ->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil());
    }
    EXPECT_EQ(openedInOrder, opened);
    EXPECT_TRUE(presenter.alerts.empty());
    EXPECT_TRUE(log.contains(u"Warning: Unable to start accessing library: " + unreachable
                             + u". Skipping it."));
    for (const QString &library : opened) {
        SCOPED_TRACE(qPrintable(library));
        // The launch's access was stopped again; the tracker holds one of its own while the
        // library is open (it stops and starts it anew with every resolution).
        const Bookmark::AccessCount count = Bookmark::accessCount(library);
        EXPECT_GE(count.starts, before[library].starts + 2);
        EXPECT_EQ(count.starts - count.stops, before[library].starts - before[library].stops + 1);
    }
    for (const QString &library : {gone, unreachable}) {
        SCOPED_TRACE(qPrintable(library));
        EXPECT_EQ(Bookmark::accessCount(library).starts, before[library].starts);
        EXPECT_EQ(Bookmark::accessCount(library).stops, before[library].stops);
    }
}

// The session manager asks the program to save and quit at logout: the delegate's decision
// answers, so that a running migration keeps the program (and the session waits), and otherwise
// the program ends as by any other quit.
TEST(TVKAppDelegate, TheSessionsEndQuitsThroughTheDelegatesDecision)
{
    testsupport::RecordingAlertPresenter presenter;
    LoadedInterface ui;
    auto *manager = qApp->findChild<QSessionManager *>();
    ASSERT_NE(manager, nullptr);
    const QMetaObject::Connection sessionEnd = platform::widgets::connectSessionEnd(*qApp);
    const auto disconnect = qScopeGuard([sessionEnd] { QObject::disconnect(sessionEnd); });

    bool keptRunning = false;
    // Queued twice, so that it comes after the launch's own step on the first turn of the loop.
    platform::Dispatch::mainAsync([&] {
        platform::Dispatch::mainAsync([&] {
            ui.delegate->setDisallowTermination(true);
            Q_EMIT qApp->commitDataRequest(*manager);
            keptRunning = !platform::Application::sharedApplication()->isTerminating();
            ui.delegate->setDisallowTermination(false);
            Q_EMIT qApp->commitDataRequest(*manager);
        });
    });
    QObject watchdog;
    QTimer::singleShot(10000, &watchdog, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(platform::Application::run(*qApp, *ui.owner, {},
                                         QStringLiteral("com.quillmarsh.TamselSessionTest")),
              0);
    EXPECT_TRUE(keptRunning);
    EXPECT_EQ(presenter.beeps, 1);
    EXPECT_TRUE(presenter.alerts.empty());
}

TEST(TVKAppDelegateDeathTest, AboutItemOutsideAnyMenuIsABrokenInvariant)
{
    EXPECT_DEATH(
        {
            QAction orphan(QStringLiteral("About Tamsel"));
            TVKAppDelegate delegate(&orphan);
            delegate.applicationDidFinishLaunching();
        },
        "about tamsel menu item expected");
}

// About while the window is visible brings that same window to the front, its texts as they
// were; once it has been closed, About builds a new controller with a new window.
TEST(TVKAppDelegate, AboutReusesAVisibleWindowAndRebuildsAClosedOne)
{
    LoadedInterface ui;
    const platform::Bundle *bundle = platform::Bundle::mainBundle();
    const QString version = u"Version "_s + bundle->shortVersionString();
    const QString copyright
        = bundle->objectForInfoDictionaryKey(u"NSHumanReadableCopyright"_s).toString();
    ASSERT_FALSE(copyright.isEmpty());
    QWidget other;
    other.show();

    ui.delegate->about();
    const QPointer<TVKAboutWindowController> first = ui.delegate->aboutWindowController();
    ASSERT_FALSE(first.isNull());
    const QPointer<QWidget> firstWindow = first->window();
    ASSERT_TRUE(QTest::qWaitForWindowActive(firstWindow));
    EXPECT_EQ(first->versionTextField()->text(), version);
    EXPECT_EQ(first->copyrightTextField()->text(), copyright);

    // Visible behind another window: the same controller and window come to the front.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ui.delegate->about();
    ASSERT_FALSE(first.isNull()) << "replaced while its window was visible";
    EXPECT_EQ(ui.delegate->aboutWindowController(), first.data());
    EXPECT_EQ(ui.delegate->aboutWindowController()->window(), firstWindow.data());
    EXPECT_TRUE(QTest::qWaitForWindowActive(firstWindow));
    EXPECT_EQ(first->versionTextField()->text(), version);

    // Closed: the next About replaces the controller and its window by new ones.
    firstWindow->close();
    ui.delegate->about();
    EXPECT_TRUE(first.isNull()) << "a closed about window was shown again";
    TVKAboutWindowController *second = ui.delegate->aboutWindowController();
    ASSERT_NE(second, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstWindow.isNull()) << "the old window went with its controller";
    ASSERT_NE(second->window(), nullptr);
    EXPECT_TRUE(second->window()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(second->window()));
    EXPECT_EQ(second->versionTextField()->text(), version);
    EXPECT_EQ(second->copyrightTextField()->text(), copyright);

    // The standard close command reaches it through the menu bar it hosts.
    QTest::keyClick(second->window(), Qt::Key_W, Qt::ControlModifier);
    EXPECT_FALSE(second->window()->isVisible());
}

TEST(TVKAboutWindowController, AcknowledgmentsSheetClosesWithItsButton)
{
    TVKAboutWindowController controller;
    controller.showWindow();
    controller.acknowledgments();
    QDialog *sheet = controller.acknowledgmentsWindow();
    ASSERT_TRUE(testsupport::waitUntil([sheet] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);

    auto *close = sheet->findChild<QPushButton *>(QStringLiteral("closeAcknowledgmentsButton"));
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_TRUE(testsupport::waitUntil([sheet] { return !sheet->isVisible(); }));
    EXPECT_TRUE(controller.window()->isVisible());
}

// The texts come from the bundle the controller is given; the window is centred on its screen.
TEST(TVKAboutWindowController, ShowsTheVersionAndCopyrightOfItsBundle)
{
    const std::unique_ptr<platform::Bundle> bundle = apptest::makeVersion12Bundle();
    TVKAboutWindowController controller(bundle.get());
    EXPECT_EQ(controller.versionTextField()->text(), u"Version 1.2"_s);
    EXPECT_EQ(controller.copyrightTextField()->text(), u"Copyright © 2031 Someone"_s);
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const QPoint centre = controller.window()->frameGeometry().center();
    const QPoint screenCentre = controller.window()->screen()->availableGeometry().center();
    EXPECT_LE((centre - screenCentre).manhattanLength(), 10);
    EXPECT_TRUE(
        controller.window()->grab().save(testsupport::outputFolder() + u"/about-window.png"));
}
