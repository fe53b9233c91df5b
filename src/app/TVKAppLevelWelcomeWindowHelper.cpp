/*
 * Builds the welcome window on demand, watches for its closing and then decides whether the
 * program goes on. Showing makes a controller and observes its window; the closing notification
 * queues a check on the main queue, which terminates the application if no library is open. A
 * closed window's controller stays owned here until the next showing replaces it or the
 * application object goes.
 */
#include "app/TVKAppLevelWelcomeWindowHelper.h"

#include "app/welcome/TVKWelcomeToTamselController.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/widgets/WindowEvents.h"

#include <QCoreApplication>

// Both are defaulted here, where the controller's header is included: the unique_ptr member needs
// the complete type to destroy it.
TVKAppLevelWelcomeWindowHelper::TVKAppLevelWelcomeWindowHelper() = default;
TVKAppLevelWelcomeWindowHelper::~TVKAppLevelWelcomeWindowHelper() = default;

TVKAppLevelWelcomeWindowHelper *TVKAppLevelWelcomeWindowHelper::sharedInstance()
{
    // The helper is never deleted, so the routine, which Qt runs while the application object is
    // being destroyed, still finds it and drops just the controller.
    static TVKAppLevelWelcomeWindowHelper *instance = [] {
        auto *helper = new TVKAppLevelWelcomeWindowHelper;
        // The window is a widget: it goes while the QApplication still exists.
        qAddPostRoutine([] { sharedInstance()->m_welcomeToTamselController.reset(); });
        return helper;
    }();
    return instance;
}

void TVKAppLevelWelcomeWindowHelper::showWelcomeWindow()
{
    QLM_ASSERT(this == sharedInstance(), QStringLiteral("call this method only on the singleton"));
    if (!isWelcomeWindowVisible()) {
        // The token of the previous window goes first, before the assignment below destroys the
        // controller that owns that window.
        m_willCloseToken.reset();
        m_welcomeToTamselController = std::make_unique<TVKWelcomeToTamselController>();
        m_willCloseToken = platform::NotificationCenter::defaultCenter()->addObserver(
            platform::widgets::WindowEvents::kWindowWillCloseNotification,
            m_welcomeToTamselController->window(), platform::NotificationQueue::Main,
            [this](const platform::Notification &) { welcomeWindowWillClose(); });
    }
    m_welcomeToTamselController->window()->makeKeyAndOrderFront();
}

void TVKAppLevelWelcomeWindowHelper::welcomeWindowWillClose()
{
    // Once the close is over: a library may be opening from the window's own menu.
    platform::Dispatch::mainAsync([] {
        platform::Application *application = platform::Application::sharedApplication();
        const TVKAppLevelOpenLibrariesHelper *openSet
            = TVKAppLevelOpenLibrariesHelper::sharedInstance();
        // A missing open set counts as no open library. The termination check keeps a close that
        // happens during quitting from asking to quit again.
        if (application && !application->isTerminating()
            && (!openSet || openSet->allLibraryWindowControllers().isEmpty())) {
            application->terminate(0);
        }
    });
}

TVKWelcomeToTamselWindow *TVKAppLevelWelcomeWindowHelper::welcomeWindow() const
{
    return m_welcomeToTamselController ? m_welcomeToTamselController->window() : nullptr;
}

bool TVKAppLevelWelcomeWindowHelper::isWelcomeWindowVisible() const
{
    return welcomeWindow() && welcomeWindow()->isVisible();
}
