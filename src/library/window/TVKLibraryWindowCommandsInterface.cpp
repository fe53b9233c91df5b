/*
 * Keeps the one commands object in a function-local static, built on first use, and lends out a
 * plain pointer to it.
 */
#include "library/window/TVKLibraryWindowCommandsInterface.h"

#include "library/window/TVKLibraryWindowCommands.h"

namespace {

std::unique_ptr<TVKLibraryWindowCommandsInterface> &sharedCommands()
{
    static std::unique_ptr<TVKLibraryWindowCommandsInterface> commands
        = std::make_unique<TVKLibraryWindowCommands>();
    return commands;
}

} // namespace

TVKLibraryWindowCommandsInterface::~TVKLibraryWindowCommandsInterface() = default;

TVKLibraryWindowCommandsInterface *TVKLibraryWindowCommandsInterface::shared()
{
    return sharedCommands().get();
}

void TVKLibraryWindowCommandsInterface::setShared(
    std::unique_ptr<TVKLibraryWindowCommandsInterface> commands)
{
    // The assignment destroys the previous object, so a pointer obtained earlier from shared()
    // must not be used afterwards.
    sharedCommands()
        = commands ? std::move(commands) : std::make_unique<TVKLibraryWindowCommands>();
}
