#pragma once

#include <QPointer>

class QMainWindow;

// The welcome window, shown at launch when the user default allows it and when the last library
// window closes. For now a plain window that hosts the application's menu bar, so that New
// Library and the other commands stay at hand when no library is open.
class TVKAppLevelWelcomeWindowHelper final
{
public:
    // The shared instance, made on first use (once the application object exists).
    static TVKAppLevelWelcomeWindowHelper *sharedInstance();

    // Shows the window, building it on first use, and brings it to the front.
    void showWelcomeWindow();
    // The window once it was built.
    QMainWindow *welcomeWindow() const { return m_window.data(); }

private:
    TVKAppLevelWelcomeWindowHelper() = default;
    ~TVKAppLevelWelcomeWindowHelper();
    void buildWelcomeWindow();

    QPointer<QMainWindow> m_window;
};
