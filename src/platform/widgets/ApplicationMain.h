#pragma once

#include "platform/Application.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QGuiApplication;

namespace platform::widgets {

// The program's entry: makes the QApplication, installs the widget alert presenter, loads the
// main interface (the menu model and the application delegate) through `loadMainInterface`,
// and runs platform::Application with the command line's file arguments. Returns the exit code.
int applicationMain(int argc, char **argv,
                    const std::function<std::unique_ptr<ApplicationDelegate>()> &loadMainInterface);

// The files named on a command line (`arguments` without the program's name, after Qt took
// its own options): arguments that do not start with "-", everything after "--", and local
// file:// URLs, made absolute against `currentFolder` and cleaned.
QStringList fileArguments(const QStringList &arguments, const QString &currentFolder);

// Lets the session's end (the session manager asking to save and quit) go through the one
// termination decision, as a request from outside the program; a refusal asks the session
// manager to cancel the logout. applicationMain connects it to its QApplication.
QMetaObject::Connection connectSessionEnd(QGuiApplication &app);

// Brings the application's windows to the front.
void activateIgnoringOtherApps();

} // namespace platform::widgets
