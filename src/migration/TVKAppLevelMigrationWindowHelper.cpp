#include "migration/TVKAppLevelMigrationWindowHelper.h"

#include "migration/TVKOldTamselMigrationWindowController.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QWidget>

TVKAppLevelMigrationWindowHelper::TVKAppLevelMigrationWindowHelper() = default;
TVKAppLevelMigrationWindowHelper::~TVKAppLevelMigrationWindowHelper() = default;

TVKAppLevelMigrationWindowHelper *TVKAppLevelMigrationWindowHelper::sharedInstance()
{
    static TVKAppLevelMigrationWindowHelper *instance = [] {
        auto *helper = new TVKAppLevelMigrationWindowHelper;
        // The window is a widget: it goes while the QApplication still exists.
        qAddPostRoutine([] { sharedInstance()->m_migrationWindowController.reset(); });
        return helper;
    }();
    return instance;
}

void TVKAppLevelMigrationWindowHelper::showMigrationWindow()
{
    QLM_ASSERT(this == sharedInstance(), QStringLiteral("call this method only on the singleton"));
    // A running controller is kept even when a window manager hid its window, so that a second
    // run cannot start beside it and its result finds it.
    if (!m_migrationWindowController
        || (!m_migrationWindowController->window()->isVisible()
            && !m_migrationWindowController->isMigrating())) {
        m_migrationWindowController = std::make_unique<TVKOldTamselMigrationWindowController>();
    }
    QWidget *window = m_migrationWindowController->window();
    window->show();
    window->raise();
    window->activateWindow();
}
