#include "library/window/TVKLibraryWindowCommandsInterface.h"

#include "platform/Log.h"

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<TVKLibraryWindowCommandsInterface> &sharedCommands()
{
    static std::unique_ptr<TVKLibraryWindowCommandsInterface> commands
        = std::make_unique<TVKLibraryWindowCommandsStandIn>();
    return commands;
}

void logNotYetAvailable(const QString &command)
{
    QLM_WARNING(command + u" is not available in this build."_s);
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
    sharedCommands()
        = commands ? std::move(commands) : std::make_unique<TVKLibraryWindowCommandsStandIn>();
}

void TVKLibraryWindowCommandsStandIn::libraryEditSmartList(TVKLibraryWindowController *)
{
    logNotYetAvailable(u"Edit Smart List"_s);
}

void TVKLibraryWindowCommandsStandIn::showFoldersSheet(TVKLibraryWindowController *)
{
    logNotYetAvailable(u"Folders"_s);
}

void TVKLibraryWindowCommandsStandIn::showAttributesSheet(TVKLibraryWindowController *)
{
    logNotYetAvailable(u"Attributes"_s);
}

void TVKLibraryWindowCommandsStandIn::showTypesSheet(TVKLibraryWindowController *)
{
    logNotYetAvailable(u"Types"_s);
}

bool TVKLibraryWindowCommandsStandIn::libraryDeletionWillShowSheet(TVKLibraryWindowController *,
                                                                   bool *willShow, QString *)
{
    *willShow = false;
    return true;
}

void TVKLibraryWindowCommandsStandIn::deleteAndCloseLibraryAfterPotentiallyShowingSheet(
    TVKLibraryWindowController *)
{
    logNotYetAvailable(u"Delete Library"_s);
}

void TVKLibraryWindowCommandsStandIn::libraryLocation(TVKLibraryWindowController *)
{
    logNotYetAvailable(u"Library Location"_s);
}

bool TVKLibraryWindowCommandsStandIn::validateCommand(TVKLibraryWindowController *, const QString &)
{
    return false;
}
