#include "app/TVKAlreadyRunningHelper.h"

#include "platform/Alert.h"
#include "platform/Application.h"

void TVKAlreadyRunningHelper::terminateIfTamselIsAlreadyRunning()
{
    platform::Application *application = platform::Application::sharedApplication();
    if (!application) {
        return;
    }
    const QString ownIdentifier = application->bundleIdentifier();
    const qint64 ownProcess = application->processIdentifier();
    for (const platform::RunningApplication &running : application->runningApplications()) {
        if (running.bundleIdentifier == ownIdentifier && running.processIdentifier != ownProcess) {
            platform::Alert alert;
            alert.messageText = QStringLiteral("Tamsel Is Already Running");
            alert.informativeText = QStringLiteral(
                "You cannot run Tamsel because another instance of Tamsel is already running.");
            // Not localized: the title stays "Quit" in every language.
            alert.buttonTitles = {QStringLiteral("Quit")};
            platform::Alerts::runModalNestedEventLoop(alert);
            application->terminate(0);
            return;
        }
    }
}
