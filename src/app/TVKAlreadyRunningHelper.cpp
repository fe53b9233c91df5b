/*
 * Searches the running applications for another process with this bundle's identifier; the first
 * match leads to a one-button alert and then a request to terminate. Whether that instance answers
 * decides both the wording and the exit code. Control returns to the caller even then, so the
 * launch sequence must check for termination before its next step.
 */
#include "app/TVKAlreadyRunningHelper.h"

#include "platform/Alert.h"
#include "platform/Application.h"

QString
TVKAlreadyRunningHelper::informativeTextForInstanceThatDoesNotAnswer(qint64 processIdentifier,
                                                                     bool withFiles)
{
    // Zero or a negative identifier counts as unknown, and no number is shown.
    const QString which = processIdentifier > 0
        ? QStringLiteral("another instance of Tamsel (process %1)").arg(processIdentifier)
        : QStringLiteral("another instance of Tamsel");
    // Either sentence holds one %1, so a single arg() after the choice fills it: 42 gives "another
    // instance of Tamsel (process 42)".
    return (withFiles ? QStringLiteral("The files could not be opened because %1 is running but "
                                       "does not answer.")
                      : QStringLiteral("You cannot run Tamsel because %1 is running but does not "
                                       "answer."))
               .arg(which)
        + QStringLiteral(" Quit that instance, or end it with your system's process monitor if it "
                         "does not respond, and try again.");
}

void TVKAlreadyRunningHelper::terminateIfTamselIsAlreadyRunning()
{
    platform::Application *application = platform::Application::sharedApplication();
    if (!application) {
        return;
    }
    const QString ownIdentifier = application->bundleIdentifier();
    const qint64 ownProcess = application->processIdentifier();
    for (const platform::RunningApplication &running : application->runningApplications()) {
        // Without the process comparison, this process's own entry in the list would match too.
        if (running.bundleIdentifier == ownIdentifier && running.processIdentifier != ownProcess) {
            platform::Alert alert;
            alert.messageText = QStringLiteral("Tamsel Is Already Running");
            alert.informativeText = running.answers
                ? QStringLiteral("You cannot run Tamsel because another instance of Tamsel is "
                                 "already running.")
                : informativeTextForInstanceThatDoesNotAnswer(running.processIdentifier,
                                                              running.refusedFiles);
            // Not localized: the title stays "Quit" in every language.
            alert.buttonTitles = {QStringLiteral("Quit")};
            platform::Alerts::runModalNestedEventLoop(alert);
            application->terminate(running.answers ? 0 : 1);
            // One match settles it: further instances raise no second alert.
            return;
        }
    }
}
