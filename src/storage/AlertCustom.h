#pragma once

#include "platform/Alert.h"

#include <QString>

// The program's alert factories. The raw alerts come back laid out and not shown: callers attach
// them as sheets on their own window. The modal variants run a nested event loop until the user
// dismisses them. Main thread only.
namespace AlertCustom {

platform::Alert rawAlertWithMessage(const QString &message, const QString &info,
                                    const QString &buttonText, platform::Alert::Style style);
platform::Alert rawInformationalAlertWithMessage(const QString &message, const QString &info,
                                                 const QString &buttonText);
platform::Alert rawCriticalAlertWithMessage(const QString &message, const QString &info,
                                            const QString &buttonText);

// A critical alert with the button "OK"; returns when it is dismissed.
void modalAlertWithMessage(const QString &message, const QString &info);
// A critical alert with the button "Quit"; then asks the application to terminate with exit
// code 1 (the termination rules apply).
void terminateModalAlertWithMessage(const QString &message, const QString &info);

// "An error occurred", after a logged failure on the user's road; the program goes on.
void genericShouldNotHaveOccurredModalAlert();
// The same texts with the button "Quit"; the program ends.
void genericShouldNotHaveOccurredTerminateModalAlert();

QString genericMessageText();
QString genericInformativeText();
// The support e-mail address of the build, which the alerts name.
QString supportEmailAddress();

} // namespace AlertCustom
