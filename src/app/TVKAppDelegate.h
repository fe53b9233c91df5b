#pragma once

#include "platform/Application.h"
#include "platform/NotificationCenter.h"
#include "services/TVKAppLevelTerminationHolder.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>

class QAction;
class QWidget;
class TVKAboutWindowController;
class TVKPreferencesWindowController;

namespace platform::widgets {
class UpdaterController;
}

// The application delegate: the start-up sequence, the quit decision and the application
// menu's actions. Made by the main interface (TVKMainInterface), which hands it the About item.
class TVKAppDelegate final
    : public QObject
    , public platform::ApplicationDelegate
    , public TVKAppLevelTerminationHolder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKAppDelegate)

public:
    explicit TVKAppDelegate(QAction *aboutTamselMenuItem, QObject *parent = nullptr);
    ~TVKAppDelegate() override;

    // How long after launching the welcome window shows: the libraries' windows come first.
    static constexpr double kWelcomeWindowDelaySeconds = 0.3;
    // Tests shorten the delay; kWelcomeWindowDelaySeconds restores it.
    static void setWelcomeWindowDelayForTesting(double seconds);

    // The delegate of the running application, or null.
    static TVKAppDelegate *sharedDelegate();

    void applicationWillFinishLaunching() override;
    void applicationDidFinishLaunching() override;
    void applicationOpenFiles(const QStringList &paths) override;
    TerminateReply applicationShouldTerminate() override;

    // Menu actions.
    void about();
    void preferences();
    void newLibrary();
    void checkForUpdates();

    // While termination is disallowed a quit request only beeps. Work that moves or writes the
    // user's files raises it around the work; several such runs may hold it at once, so YES
    // counts up and NO counts down, and termination is allowed again when every holder has
    // released it. Callable from any thread.
    bool disallowTermination() const { return m_disallowTermination.load() > 0; }
    void setDisallowTermination(bool disallow) override;

    QAction *aboutTamselMenuItem() const { return m_aboutTamselMenuItem; }
    // The "Check for Updates…" item, once launching has finished.
    QAction *checkForUpdatesMenuItem() const { return m_checkForUpdatesMenuItem; }
    TVKAboutWindowController *aboutWindowController() const
    {
        return m_aboutWindowController.get();
    }
    TVKPreferencesWindowController *preferencesWindowController() const
    {
        return m_preferencesWindowController.get();
    }

    // The menu's Quit: refused, with a note in the sheet, while a library window shows a sheet
    // that waits for its answer; otherwise the program's termination (applicationShouldTerminate
    // decides). A quit from outside (a signal, the session's end) is not held by a sheet.
    void quit();
    // What keeps a quit from going on, to be brought to the front: the sheet of a library window
    // (the active one's first). While termination is disallowed, only a sheet that shows work
    // counts, else the migration window; null when nothing shows it.
    QWidget *windowHoldingTermination() const;

private:
    // Drops a library window's controller from the open set when its window closes.
    void windowWillClose(const void *window);
    void removeLeftoversOfUnfinishedMoves();

    std::atomic<int> m_disallowTermination{0};
    platform::NotificationToken m_obs;
    // While quitting closes the libraries, the last one closing shows no welcome window.
    bool m_closingLibrariesForTermination = false;
    platform::widgets::UpdaterController *m_updater = nullptr;
    QPointer<QAction> m_aboutTamselMenuItem;
    QPointer<QAction> m_checkForUpdatesMenuItem;
    std::unique_ptr<TVKAboutWindowController> m_aboutWindowController;
    std::unique_ptr<TVKPreferencesWindowController> m_preferencesWindowController;
};
