#include "library/name/TVKLibraryNameHelper.h"

#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/filesystem/StringFilename.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include <QMainWindow>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The library folder's last known place, for log lines.
QString lastKnownUrl(const TVKLibraryWindowController *controller)
{
    const TVKFileOrFolderTracker *tracker = controller->libraryFolderTracker();
    return tracker && !tracker->currentUrlIsNil()
        ? tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil()
        : u"(not found)"_s;
}

// The generic alert; false when the controller went, or closed, while it was up.
bool showGenericAlertAndCheckStillOpen(const QPointer<TVKLibraryWindowController> &controller)
{
    AlertCustom::genericShouldNotHaveOccurredModalAlert();
    return controller && !controller->isClosed();
}

} // namespace

TVKLibraryNameHelper::~TVKLibraryNameHelper() = default;

QString TVKLibraryNameHelper::folderNameForLibraryName(const QString &name)
{
    return StringFilename::stringByMakingFilenameSafe(name).trimmed() + kLibraryFolderExtension;
}

void TVKLibraryNameHelper::showNameSheetWithNewLibrary(bool newLibrary)
{
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || !newLibrary) {
        return;
    }
    // What confirming the sheet with the default name does.
    controller->window()->setWindowTitle(kNewLibraryName);
    platform::Error error;
    if (controller->libraryInfoFileFacade()->setName(kNewLibraryName, &error)) {
        newLibrarySheetDidEndWithReturnCode(NewLibraryNameSaved);
        return;
    }
    QLM_ERROR(u"Unable to save name '"_s + kNewLibraryName + u"' into library.\nURL: "_s
              + lastKnownUrl(controller) + u"\nError: "_s + error.description());
    newLibrarySheetDidEndWithReturnCode(NameNotSaved);
}

void TVKLibraryNameHelper::newLibrarySheetDidEndWithReturnCode(int returnCode)
{
    const QPointer<TVKLibraryWindowController> controller = libraryWindowController();
    if (!controller || controller->isClosed()) {
        return;
    }
    if (returnCode == NameNotSaved) {
        if (controller->checkLibraryFolderExistence()) {
            QLM_ERROR(u"Error saving name after new library creation, due to a reason other than "
                      u"library folder not being found."_s);
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
        } else {
            controller
                ->closeLibraryAndSetOpenStatusToNoByFirstShowingClosingDueToNoLongerFoundOnFileSystemSheet();
        }
        return;
    }
    if (returnCode == Cancelled) {
        controller->deleteLibrary();
        controller->closeLibrary();
        return;
    }

    platform::Error error;
    const QString librariesFolder
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error);
    if (librariesFolder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain app support libraries folder. Error: "_s
                  + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    QString name;
    if (!controller->libraryInfoFileFacade()->name(&name, &error)) {
        QLM_ERROR(u"Unable to read name from info file facade. Library URL: "_s
                  + lastKnownUrl(controller) + u"\nError: "_s + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    if (name.isNull()) {
        QLM_ERROR(u"Name expected"_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    const QString movedUrl = controller->moveLibraryToUrl(
        FileManagerSuffix::detail::joined(librariesFolder, folderNameForLibraryName(name)), &error);
    if (movedUrl.isEmpty()) {
        QLM_ERROR(u"Unable to move library to app support libraries folder after creation. "
                  u"Error: "_s
                  + error.description());
        // A move whose recovery failed has closed the window: nothing more to prepare.
        if (!showGenericAlertAndCheckStillOpen(controller)) {
            return;
        }
    }

    controller->enableBottomBarAndToolbar();
    if (!controller->preliminaryMainThreadPrepareInnerLibraryViewControllerWithError(&error)) {
        QLM_ERROR(u"Unable to preliminary prepare inner library view controller. Error: "_s
                  + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    if (!controller->prepareInnerLibraryViewControllerWithError(&error)) {
        QLM_ERROR(u"Error occurred when preparing inner library view controller. Error: "_s
                  + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    if (!controller->finalMainThreadPrepareInnerLibraryViewControllerWithError(&error)) {
        QLM_ERROR(u"Final main thread preparation failed. Error: "_s + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    controller->setBoxContentViewToInnerLibraryViewControllerView();
    if (!controller->finalViewReadyMainThreadPrepareInnerLibraryViewController()) {
        QLM_ERROR(u"Final view ready main thread preparation failed."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    if (!TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(movedUrl, &error)) {
        QLM_ERROR(u"Unable to add into file-libraries. Error: "_s + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
    }
}
