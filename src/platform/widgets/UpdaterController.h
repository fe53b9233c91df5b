#pragma once

#include <QObject>

namespace platform {
class Updater;
}

namespace platform::widgets {

// The shared updater behind "Check for Updates…": checks the feed named by the bundle's
// "TamselUpdateFeedURL" and tells the user the outcome in an alert; for a newer version the
// alert offers to open the download page in the browser.
class UpdaterController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdaterController)

public:
    static UpdaterController *sharedUpdater();

    void checkForUpdates();
    Updater *updater() const { return m_updater; }

private:
    UpdaterController();
    ~UpdaterController() override;

    Updater *m_updater = nullptr;
    bool m_checking = false;
};

} // namespace platform::widgets
