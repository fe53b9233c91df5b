/*
 * Runs one update check at a time and turns its result into a modal alert. The busy flag spans the
 * whole round, from the request through the updater's callback to the dismissed alert, and the
 * finished signal follows once it is cleared. Because the callback arrives through a stored
 * function and the alert runs a nested event loop, the controller may be destroyed at either
 * point, so a guarded pointer is tested after both.
 */
#include "platform/widgets/UpdaterController.h"

#include "platform/Alert.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/Updater.h"
#include "platform/widgets/Workspace.h"

#include <QCoreApplication>
#include <QPointer>
#include <QUrl>

namespace platform::widgets {

namespace {

UpdaterController *g_sharedUpdater = nullptr;

Alert alertForResult(const Updater::Result &result, const QString &currentVersion)
{
    Alert alert;
    switch (result.kind) {
    case Updater::Result::Kind::UpToDate:
        alert.style = Alert::Style::Informational;
        alert.messageText = QStringLiteral("You're up to date!");
        alert.informativeText
            = QStringLiteral("Tamsel %1 is currently the newest version available.")
                  .arg(currentVersion);
        alert.buttonTitles = {QStringLiteral("OK")};
        break;
    case Updater::Result::Kind::UpdateAvailable:
        alert.style = Alert::Style::Informational;
        alert.messageText = QStringLiteral("A new version of Tamsel is available!");
        // Both places are filled in one pass, so a "%2" inside the first version would stay as
        // text. With 2.1 and 2.0 this reads "Tamsel 2.1 is now available—you have 2.0."
        alert.informativeText = QStringLiteral("Tamsel %1 is now available—you have %2. Would you "
                                               "like to open the download page?")
                                    .arg(result.latestVersion, currentVersion);
        // The order matters: checkForUpdates() takes the first button's return code as consent to
        // open the page.
        alert.buttonTitles = {QStringLiteral("Open Download Page"), QStringLiteral("Later")};
        break;
    case Updater::Result::Kind::Failed:
        alert.style = Alert::Style::Warning;
        alert.messageText = QStringLiteral("Update Error!");
        alert.informativeText = QStringLiteral("An error occurred while checking for updates: %1")
                                    .arg(result.errorMessage);
        alert.buttonTitles = {QStringLiteral("OK")};
        break;
    }
    return alert;
}

} // namespace

UpdaterController *UpdaterController::sharedUpdater()
{
    if (!g_sharedUpdater) {
        const Bundle *bundle = Bundle::mainBundle();
        const QUrl feed(
            bundle->objectForInfoDictionaryKey(QStringLiteral("TamselUpdateFeedURL")).toString());
        // Created without a parent, so the post routine below is what deletes it.
        g_sharedUpdater = new UpdaterController(feed, bundle->shortVersionString());
        // Its network access manager must go before the application object.
        qAddPostRoutine([] {
            delete g_sharedUpdater;
            // Cleared so that a later call would build a new controller rather than return a
            // dangling pointer.
            g_sharedUpdater = nullptr;
        });
    }
    return g_sharedUpdater;
}

UpdaterController::UpdaterController(const QUrl &feedUrl, const QString &currentVersion,
                                     QObject *parent)
    : QObject(parent), m_updater(new Updater(feedUrl, currentVersion, this))
{
}

UpdaterController::~UpdaterController() = default;

void UpdaterController::checkForUpdates()
{
    if (m_checking) {
        return;
    }
    m_checking = true;
    QPointer<UpdaterController> guard(this);
    m_updater->checkForUpdates([guard](const Updater::Result &result) {
        if (!guard) {
            return;
        }
        const Alert alert = alertForResult(result, guard->m_updater->currentVersion());
        const int answer = Alerts::runModalNestedEventLoop(alert);
        // The controller can have been deleted while the alert was showing, so the earlier test no
        // longer holds.
        if (!guard) {
            return;
        }
        // Only a click on "Open Download Page" opens it: a question ended by quitting answers
        // no button (AlertAbortReturn).
        if (result.kind == Updater::Result::Kind::UpdateAvailable
            && answer == AlertFirstButtonReturn) {
            // The updater accepts only https pages; never hand anything else to the desktop.
            if (Updater::isHttpsUrl(result.downloadPage)) {
                Workspace::openUrl(result.downloadPage);
            } else {
                QLM_ERROR(u"Refused to open the download page " + result.downloadPage.toString());
            }
        }
        // Cleared before the signal, so that a slot connected to it can start another check at
        // once; the other order would have that check ignored.
        guard->m_checking = false;
        Q_EMIT guard->checkFinished();
    });
}

} // namespace platform::widgets
