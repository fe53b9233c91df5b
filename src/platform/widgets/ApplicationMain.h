#pragma once

#include "platform/Application.h"

#include <functional>
#include <memory>

namespace platform::widgets {

// The program's entry: makes the QApplication, installs the widget alert presenter, loads the
// main interface (the menu model and the application delegate) through `loadMainInterface`,
// and runs platform::Application with the command line's file arguments. Returns the exit code.
int applicationMain(int argc, char **argv,
                    const std::function<std::unique_ptr<ApplicationDelegate>()> &loadMainInterface);

// Brings the application's windows to the front.
void activateIgnoringOtherApps();

} // namespace platform::widgets
