#pragma once

#include "platform/NotificationCenter.h"

#include <memory>

class TVKWelcomeToTamselController;
class TVKWelcomeToTamselWindow;

// The shared owner of the welcome window. At most one welcome window shows at a time: a visible
// one is only brought to the front; once it was closed, the next showing builds a whole new
// controller, view controller and window. The welcome window stands in for the library windows
// when there is none: closing it while no library is open quits the program. Main thread only.
class TVKAppLevelWelcomeWindowHelper final
{
public:
    // The shared instance, made on first use.
    static TVKAppLevelWelcomeWindowHelper *sharedInstance();

    // Only the shared instance may show the window ("call this method only on the singleton").
    void showWelcomeWindow();

    // The controller of the last welcome window made, or null.
    TVKWelcomeToTamselController *welcomeToTamselController() const
    {
        return m_welcomeToTamselController.get();
    }
    // The last welcome window made, or null.
    TVKWelcomeToTamselWindow *welcomeWindow() const;
    // Whether the welcome window shows now.
    bool isWelcomeWindowVisible() const;

private:
    TVKAppLevelWelcomeWindowHelper();
    ~TVKAppLevelWelcomeWindowHelper();

    void welcomeWindowWillClose();

    std::unique_ptr<TVKWelcomeToTamselController> m_welcomeToTamselController;
    platform::NotificationToken m_willCloseToken;
};
