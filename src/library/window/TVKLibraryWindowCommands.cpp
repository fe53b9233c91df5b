/*
 * Carries out the library commands of a window by passing them to its inner library controller,
 * and decides which of them are enabled. Two lookups set the conditions: one needs a window that
 * has not closed and has an inner controller, the other also needs the library to be ready. The
 * commands repeat these lookups themselves and do nothing when they fail, so they do not depend on
 * validation having run just before.
 */
#include "library/window/TVKLibraryWindowCommands.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/location/TVKLibraryLocationWindowController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "storage/AlertCustom.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"

#include <QDialog>
#include <QMainWindow>

using namespace Qt::StringLiterals;

namespace {

// The window's inner library controller; null while there is none or the window has closed.
TVKInnerLibraryViewController *innerOf(TVKLibraryWindowController *controller)
{
    // The closed test comes before the inner controller is asked for, so a controller that lingers
    // after its window has closed gets no more commands.
    if (!controller || controller->isClosed()) {
        return nullptr;
    }
    return qobject_cast<TVKInnerLibraryViewController *>(controller->innerLibraryViewController());
}

// The same once the library is ready: the sheets act on what its phases loaded.
TVKInnerLibraryViewController *readyInnerOf(TVKLibraryWindowController *controller)
{
    return controller && controller->isReady() ? innerOf(controller) : nullptr;
}

} // namespace

void TVKLibraryWindowCommands::libraryEditSmartList(TVKLibraryWindowController *controller)
{
    TVKInnerLibraryViewController *inner = readyInnerOf(controller);
    if (!inner) {
        return;
    }
    const std::shared_ptr<TVKInnerLibrarySmartListItem> smartList
        = inner->selectedSmartListItemInSidebar();
    // Validation requires a selection too, so this is reached only when a command was sent without
    // it or the selection has changed since.
    if (!smartList) {
        QLM_WARNING(u"No smart list selected. Should never happen (because the menu item should "
                    u"have been validated)."_s);
        return;
    }
    inner->editSmartListItem(smartList);
}

void TVKLibraryWindowCommands::showFoldersSheet(TVKLibraryWindowController *controller)
{
    if (TVKInnerLibraryViewController *inner = readyInnerOf(controller)) {
        inner->showFoldersSheet();
    }
}

void TVKLibraryWindowCommands::showAttributesSheet(TVKLibraryWindowController *controller)
{
    if (TVKInnerLibraryViewController *inner = readyInnerOf(controller)) {
        inner->showAttributesSheet();
    }
}

void TVKLibraryWindowCommands::showTypesSheet(TVKLibraryWindowController *controller)
{
    if (TVKInnerLibraryViewController *inner = readyInnerOf(controller)) {
        inner->showTypesSheet();
    }
}

bool TVKLibraryWindowCommands::libraryDeletionWillShowSheet(TVKLibraryWindowController *controller,
                                                            bool *willShow, QString *error)
{
    *willShow = false;
    // Uses the lookup that does not ask for readiness, matching the validation of "libraryDelete".
    TVKInnerLibraryViewController *inner = innerOf(controller);
    // No inner controller counts as success with no sheet: the result is true and willShow stays
    // false.
    if (!inner) {
        return true;
    }
    platform::Error failure;
    // False means that the question could not be answered, not that no sheet is needed. The
    // description is written only when the caller passed a place for it.
    if (!inner->libraryDeletionWillShowSheet(willShow, &failure)) {
        if (error) {
            *error = failure.description();
        }
        return false;
    }
    return true;
}

void TVKLibraryWindowCommands::deleteAndCloseLibraryAfterPotentiallyShowingSheet(
    TVKLibraryWindowController *controller)
{
    if (TVKInnerLibraryViewController *inner = innerOf(controller)) {
        inner->deleteAndCloseLibraryAfterPotentiallyShowingSheet();
    }
}

void TVKLibraryWindowCommands::libraryLocation(TVKLibraryWindowController *controller)
{
    // Validation does not look at attached sheets, so the command checks here and does not put a
    // second one on the window.
    if (!readyInnerOf(controller)
        || platform::widgets::Sheet::hasAttachedSheet(controller->window())) {
        return;
    }
    platform::Error error;
    std::unique_ptr<TVKLibraryLocationWindowController> location
        = TVKLibraryLocationWindowController::initWithLibraryWindowController(controller, &error);
    // A null result comes with the reason in error, which is used for both the log and the alert.
    // Returning here leaves the library where it was.
    if (!location) {
        // The library's place, or Tamsel's Libraries folder, could not be found.
        QLM_ERROR(u"Unable to create location sheet. Error: "_s + error.description());
        AlertCustom::Failure failure;
        failure.message = u"The place of %1 could not be found."_s.arg(
            AlertCustom::theLibrary(controller->window()->windowTitle()));
        failure.error = error;
        failure.access = ErrorCustom::Access::Read;
        failure.advice = u"The library was not moved."_s;
        AlertCustom::failureModalAlert(failure);
        return;
    }
    // The dialog is fetched before the move, because location is empty once the window controller
    // has taken it over.
    QDialog *sheet = location->window();
    controller->beginSheetKeepingWindowController(std::move(location), sheet);
}

bool TVKLibraryWindowCommands::validateCommand(TVKLibraryWindowController *controller,
                                               const QString &action)
{
    if (action == u"libraryDelete"_s) {
        return innerOf(controller) != nullptr;
    }
    if (action == u"libraryShowFoldersSheet"_s || action == u"libraryShowAttributesSheet"_s
        || action == u"libraryShowTypesSheet"_s || action == u"libraryLocation"_s) {
        return readyInnerOf(controller) != nullptr;
    }
    if (action == u"libraryEditSmartList"_s) {
        const TVKInnerLibraryViewController *inner = readyInnerOf(controller);
        // The selected item's pointer counts as a bool here: enabled only while a smart list is
        // selected.
        return inner && inner->selectedSmartListItemInSidebar();
    }
    // An action not named above is disabled.
    return false;
}
