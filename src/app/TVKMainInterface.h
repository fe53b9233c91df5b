#pragma once

#include "platform/Application.h"

#include <memory>

// The main interface: builds the application menu model and the application delegate, and
// wires the menu's actions to the delegate. Called once by the entry point.
namespace TVKMainInterface {

std::unique_ptr<platform::ApplicationDelegate> load();

} // namespace TVKMainInterface
