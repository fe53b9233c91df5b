#include "app/TVKAppDelegate.h"
#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/TVKAppLevelPreferencesGlobal.h"
#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/TVKMainInterface.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "library/LibraryTestSupport.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/UserDefaults.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;
using testsupport::waitUntil;

namespace {

TVKAppLevelWelcomeWindowHelper *welcome()
{
    return TVKAppLevelWelcomeWindowHelper::sharedInstance();
}

QList<TVKLibraryWindowController *> openControllers()
{
    return TVKAppLevelOpenLibrariesHelper::sharedInstance()->allLibraryWindowControllers();
}

void setShowAtStartup(std::optional<bool> show)
{
    const QString key
        = QString::fromLatin1(TVKAppLevelPreferencesGlobal::kShowWelcomeWindowAtStartupKey);
    if (show) {
        TVKAppLevelPreferencesGlobal::setShowWelcomeWindowAtStartup(*show);
    } else {
        platform::UserDefaults::standardUserDefaults()->removeObject(key);
    }
}

// The main interface after launching has begun, over an empty startup list; whatever a test
// opened goes at the end.
struct Launch
{
    Launch() { delegate->applicationWillFinishLaunching(); }
    ~Launch()
    {
        for (TVKLibraryWindowController *controller : openControllers()) {
            controller->closeLibrary();
            TVKAppLevelOpenLibrariesHelper::sharedInstance()->removeLibraryWindowController(
                controller);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (TVKWelcomeToTamselWindow *window = welcome()->welcomeWindow()) {
            window->hide();
        }
        QFile::remove(TVKStartupLibrariesFileGlobal::startupLibrariesFileUrlWithError(nullptr));
        setShowAtStartup(std::nullopt);
    }
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    TVKAppDelegate *delegate = static_cast<TVKAppDelegate *>(owner.get());
};

// The welcome window's delay after launching, shortened for a test.
constexpr double kShortDelay = 0.02;
struct ShortWelcomeDelay
{
    ShortWelcomeDelay() { TVKAppDelegate::setWelcomeWindowDelayForTesting(kShortDelay); }
    ~ShortWelcomeDelay()
    {
        TVKAppDelegate::setWelcomeWindowDelayForTesting(TVKAppDelegate::kWelcomeWindowDelaySeconds);
    }
};

// Runs the event loop until what was scheduled `seconds` from now has run.
void runFor(double seconds)
{
    bool done = false;
    platform::Dispatch::mainAfter(seconds, [&done] { done = true; });
    EXPECT_TRUE(waitUntil([&done] { return done; }));
}

} // namespace

// After launching the welcome window shows as the default says, absent counting as yes, and
// whatever it says when no library opened: the program would otherwise show nothing.
TEST(TVKWelcomeAtStartup, ShownByTheDefaultAndWhenNoLibraryOpened)
{
    librarytest::SheetPresenter presenter;
    ShortWelcomeDelay delay;
    struct Case
    {
        const char *name;
        std::optional<bool> showAtStartup;
        bool startupLibrary;
        bool shown;
    };
    const Case cases[] = {
        {"default absent, no library", std::nullopt, false, true},
        {"off, no library", false, false, true},
        {"off, a library", false, true, false},
        {"on, a library", true, true, true},
        {"default absent, a library", std::nullopt, true, true},
    };
    const QString library
        = librarytest::makeLibrary(u"AtStartup.tqlib"_s, librarytest::namedInfo(u"At Startup"_s));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Launch launch;
        setShowAtStartup(c.showAtStartup);
        if (c.startupLibrary) {
            ASSERT_TRUE(TVKStartupLibrariesFileGlobal::addIntoStartupLibrariesFileLibraryAtUrl(
                library, nullptr));
        }
        launch.delegate->applicationDidFinishLaunching();
        EXPECT_EQ(openControllers().size(), c.startupLibrary ? 1 : 0);
        EXPECT_FALSE(welcome()->isWelcomeWindowVisible()) << "not before the delay";
        // Past the delayed showing, which was scheduled first.
        runFor(kShortDelay);
        EXPECT_EQ(welcome()->isWelcomeWindowVisible(), c.shown);
    }
    EXPECT_TRUE(presenter.modalAlerts.empty());
}

// The welcome window stands in for the library windows: closing it while a library is open
// keeps the program running; the last library window closing shows it again, and closing it
// then quits. Driven step by step from the running event loop, each step once the previous one
// shows.
TEST(TVKWelcomeAtStartup, ClosingItWithNoLibraryOpenQuits)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    ShortWelcomeDelay delay;
    const QString library
        = librarytest::makeLibrary(u"WhileRunning.tqlib"_s, librarytest::namedInfo(u"Running"_s));
    // As the program's main has it: only the program's own rules quit.
    QApplication::setQuitOnLastWindowClosed(false);
    const auto restore = qScopeGuard([] { QApplication::setQuitOnLastWindowClosed(true); });
    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    bool keptRunningWithALibrary = false;
    bool shownAgain = false;
    int step = 0;
    QPointer<QWidget> libraryWindow;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        switch (step) {
        case 0: // the welcome window of the launch
            if (!welcome()->isWelcomeWindowVisible()) {
                return;
            }
            TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({library});
            if (openControllers().size() != 1) {
                ADD_FAILURE() << "the library did not open";
                QCoreApplication::exit(98);
                return;
            }
            libraryWindow = openControllers().constFirst()->window();
            break;
        case 1:
            if (!libraryWindow || !libraryWindow->isVisible()) {
                return;
            }
            welcome()->welcomeWindow()->close();
            break;
        case 2: // the close was handled, on an earlier turn of the loop
            keptRunningWithALibrary = !platform::Application::sharedApplication()->isTerminating();
            libraryWindow->close();
            break;
        case 3:
            if (!openControllers().isEmpty() || !welcome()->isWelcomeWindowVisible()) {
                return;
            }
            shownAgain = true;
            welcome()->welcomeWindow()->close();
            break;
        default:
            return;
        }
        ++step;
    });
    driver.start();
    QObject watchdog;
    QTimer::singleShot(20000, &watchdog, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(
        platform::Application::run(*qApp, *owner, {}, u"com.quillmarsh.TamselWelcomeQuitTest"_s),
        0);
    driver.stop();
    EXPECT_TRUE(keptRunningWithALibrary);
    EXPECT_TRUE(shownAgain);
    EXPECT_TRUE(openControllers().isEmpty());
    EXPECT_TRUE(presenter.modalAlerts.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
