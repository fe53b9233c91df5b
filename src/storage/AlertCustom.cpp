#include "storage/AlertCustom.h"

#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Log.h"

#include <QCoreApplication>

namespace AlertCustom {

namespace {

// Button titles are looked up in the main localization table with the English title as key.
QString localized(const char *title)
{
    return QCoreApplication::translate("Localizable", title);
}

} // namespace

platform::Alert rawAlertWithMessage(const QString &message, const QString &info,
                                    const QString &buttonText, platform::Alert::Style style)
{
    platform::Alert alert;
    alert.style = style;
    alert.messageText = message;
    alert.informativeText = info;
    alert.buttonTitles = {buttonText};
    return alert;
}

platform::Alert rawInformationalAlertWithMessage(const QString &message, const QString &info,
                                                 const QString &buttonText)
{
    return rawAlertWithMessage(message, info, buttonText, platform::Alert::Style::Informational);
}

platform::Alert rawCriticalAlertWithMessage(const QString &message, const QString &info,
                                            const QString &buttonText)
{
    return rawAlertWithMessage(message, info, buttonText, platform::Alert::Style::Critical);
}

void modalAlertWithMessage(const QString &message, const QString &info)
{
    platform::Alerts::runModalNestedEventLoop(
        rawCriticalAlertWithMessage(message, info, localized("OK")));
}

void terminateModalAlertWithMessage(const QString &message, const QString &info)
{
    platform::Alerts::runModalNestedEventLoop(
        rawCriticalAlertWithMessage(message, info, localized("Quit")));
    if (platform::Application *application = platform::Application::sharedApplication()) {
        application->terminate(1);
    } else {
        QLM_ERROR(QStringLiteral("No application object to terminate"));
    }
}

void genericShouldNotHaveOccurredModalAlert()
{
    modalAlertWithMessage(genericMessageText(), genericInformativeText());
}

void genericShouldNotHaveOccurredTerminateModalAlert()
{
    terminateModalAlertWithMessage(genericMessageText(), genericInformativeText());
}

QString genericMessageText()
{
    return QStringLiteral("An error occurred");
}

QString supportEmailAddress()
{
    return platform::Bundle::mainBundle()
        ->objectForInfoDictionaryKey(QStringLiteral("TamselSupportEmail"))
        .toString();
}

QString genericInformativeText()
{
    const QString email = supportEmailAddress();
    return QStringLiteral("This should never happen. If the problem persists, please send an "
                          "e-mail to %1 for assistance.\n\n"
                          "Expert users may be able to find the source of the error themselves "
                          "by reading the program's messages in the system journal (for "
                          "example with journalctl) or in the terminal that started it, and "
                          "filtering for 'Tamsel'.")
        .arg(email);
}

} // namespace AlertCustom
