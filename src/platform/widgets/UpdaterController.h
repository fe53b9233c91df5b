#pragma once

#include <QObject>

class QUrl;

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
    // The feed and version of the main bundle.
    static UpdaterController *sharedUpdater();

    // A controller for another feed (tests).
    UpdaterController(const QUrl &feedUrl, const QString &currentVersion,
                      QObject *parent = nullptr);
    ~UpdaterController() override;

    // Checks and reports in an alert (through platform::Alerts); a check asked for while one
    // runs is ignored.
    void checkForUpdates();
    bool isChecking() const { return m_checking; }
    Updater *updater() const { return m_updater; }

Q_SIGNALS:
    // The outcome has been reported (after the alert was dismissed).
    void checkFinished();

private:
    Updater *m_updater = nullptr;
    bool m_checking = false;
};

} // namespace platform::widgets
