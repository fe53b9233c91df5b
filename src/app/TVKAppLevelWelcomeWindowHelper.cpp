#include "app/TVKAppLevelWelcomeWindowHelper.h"

#include "app/welcome/TVKWelcomeToTamselController.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "platform/Log.h"

#include <QCoreApplication>

TVKAppLevelWelcomeWindowHelper::TVKAppLevelWelcomeWindowHelper() = default;
TVKAppLevelWelcomeWindowHelper::~TVKAppLevelWelcomeWindowHelper() = default;

TVKAppLevelWelcomeWindowHelper *TVKAppLevelWelcomeWindowHelper::sharedInstance()
{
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
        m_welcomeToTamselController = std::make_unique<TVKWelcomeToTamselController>();
    }
    m_welcomeToTamselController->window()->makeKeyAndOrderFront();
}

TVKWelcomeToTamselWindow *TVKAppLevelWelcomeWindowHelper::welcomeWindow() const
{
    return m_welcomeToTamselController ? m_welcomeToTamselController->window() : nullptr;
}

bool TVKAppLevelWelcomeWindowHelper::isWelcomeWindowVisible() const
{
    return welcomeWindow() && welcomeWindow()->isVisible();
}
