#pragma once

#include <memory>

class TVKOldTamselMigrationWindowController;

// The app-wide owner of the migration window: the welcome window's migrate button and the File
// menu's migrate item show it through the shared instance. A visible window is brought forward
// unchanged; a closed one is replaced by a fresh one in its first state. Main thread only.
class TVKAppLevelMigrationWindowHelper final
{
public:
    // The shared instance, made on first use.
    static TVKAppLevelMigrationWindowHelper *sharedInstance();

    // Only the shared instance may show the window ("call this method only on the singleton").
    void showMigrationWindow();

    TVKOldTamselMigrationWindowController *migrationWindowController() const
    {
        return m_migrationWindowController.get();
    }

private:
    TVKAppLevelMigrationWindowHelper();
    ~TVKAppLevelMigrationWindowHelper();

    std::unique_ptr<TVKOldTamselMigrationWindowController> m_migrationWindowController;
};
