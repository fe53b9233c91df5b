#pragma once

// The main interface loaded with the application's services, as at launch, and the libraries it
// holds open; whatever a test leaves open goes with it.

#include "app/TVKAppDelegate.h"
#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/TVKMainInterface.h"
#include "app/welcome/TVKWelcomeToTamselWindow.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/widgets/MainMenu.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

#include <memory>

namespace apptest {

struct LaunchedInterface
{
    LaunchedInterface() { delegate->applicationWillFinishLaunching(); }
    ~LaunchedInterface()
    {
        // Whatever a test left open goes, outside any window's close.
        TVKAppLevelOpenLibrariesHelper *openSet = TVKAppLevelOpenLibrariesHelper::sharedInstance();
        for (TVKLibraryWindowController *controller : openSet->allLibraryWindowControllers()) {
            controller->closeLibrary();
            openSet->removeLibraryWindowController(controller);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (TVKWelcomeToTamselWindow *welcome
            = TVKAppLevelWelcomeWindowHelper::sharedInstance()->welcomeWindow()) {
            welcome->hide();
        }
    }
    // The item of the application's menus named `name`, or null.
    static QAction *item(const QString &name)
    {
        for (QMenu *menu : platform::widgets::MainMenu::sharedMenu()->menus()) {
            if (auto *found = menu->findChild<QAction *>(name)) {
                return found;
            }
        }
        return nullptr;
    }

    std::unique_ptr<platform::ApplicationDelegate> owner = TVKMainInterface::load();
    TVKAppDelegate *delegate = static_cast<TVKAppDelegate *>(owner.get());
};

inline QList<TVKLibraryWindowController *> openControllers()
{
    return TVKAppLevelOpenLibrariesHelper::sharedInstance()->allLibraryWindowControllers();
}

inline bool allReady()
{
    for (TVKLibraryWindowController *controller : openControllers()) {
        if (!controller->isReady()) {
            return false;
        }
    }
    return true;
}

// Opens the library at `folder` through the shell's operation and answers its new controller once
// it is ready; null when none came.
inline TVKLibraryWindowController *openReady(const QString &folder)
{
    const QList<TVKLibraryWindowController *> before = openControllers();
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls({folder});
    TVKLibraryWindowController *found = nullptr;
    testsupport::waitUntil([&] {
        for (TVKLibraryWindowController *controller : openControllers()) {
            if (!before.contains(controller) && controller->isReady()) {
                found = controller;
            }
        }
        return found != nullptr;
    });
    return found;
}

} // namespace apptest
