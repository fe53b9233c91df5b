/*
 * Runs the name sheet of a library window and carries out what its ending calls for.
 * showNameSheetWithNewLibrary puts the sheet up; the observer stores the typed name and ends the
 * sheet with a return code, which the callback here hands to the new-library or the rename
 * handler. Both handlers read the name back from the library's info file, derive a folder name
 * from it and ask the window controller to move the folder. A move can close the window, so they
 * hold the controller in a QPointer and look at it again afterwards.
 */
#include "library/name/TVKLibraryNameHelper.h"

#include "library/name/TVKLibraryNameWindowController.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/Sheet.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/filesystem/StringFilename.h"
#include "storage/filesystem/StringQLMPath.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"

#include <QCollator>
#include <QFileInfo>
#include <QMainWindow>
#include <QPointer>

using namespace Qt::StringLiterals;

TVKLibraryNameHelper::~TVKLibraryNameHelper()
{
    // The sheet is a Qt child of the library window, which may have deleted it already; the
    // QPointer is null then, and deleting null does nothing.
    delete m_libraryNameWindowController.data();
}

QString TVKLibraryNameHelper::lastKnownUrl(const TVKLibraryWindowController *controller)
{
    // The nil check has to come before the url is fetched, as the accessor assumes that there is
    // one. The text given for a missing controller, tracker or url is not a path, which is why the
    // new-library handler compares with it before it lists the result.
    const TVKFileOrFolderTracker *tracker
        = controller ? controller->libraryFolderTracker() : nullptr;
    return tracker && !tracker->currentUrlIsNil()
        ? tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil()
        : u"(not found)"_s;
}

QString TVKLibraryNameHelper::folderNameForLibraryName(const QString &name)
{
    // Trimming runs twice because taking off the dots can bare a space: ". Notes" becomes " Notes"
    // and then "Notes", provided the filename step leaves these characters alone.
    QString folderName = StringFilename::stringByRemovingLeadingDots(
                             StringFilename::stringByMakingFilenameSafe(name).trimmed())
                             .trimmed();
    // A name of dots alone, such as "...", comes out empty. Without the substitute the folder
    // would be called just ".tqlib", which is itself a dot folder.
    if (folderName.isEmpty()) {
        folderName = kUntitledFolderName;
    }
    return folderName + kLibraryFolderExtension;
}

bool TVKLibraryNameHelper::pathsAreTheSameIgnoringCase(const QString &path,
                                                       const QString &otherPath)
{
    // Decomposing both sides lets an accented letter stored as one character match the same letter
    // stored as a base letter and a combining mark. Comparing as 0 means the same place; the order
    // that the collator gives otherwise is of no interest.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto decomposed = [](const QString &p) {
        return platform::Paths::standardizedPath(p).normalized(QString::NormalizationForm_D);
    };
    return collator.compare(decomposed(path), decomposed(otherPath)) == 0;
}

namespace {

// Tamsel's own Libraries folder could not be had (made or found).
AlertCustom::Failure librariesFolderFailure(const platform::Error &error, const QString &advice)
{
    // The advice comes from the caller because the outcome differs: a new library stays where it
    // was made, while a renamed one has its new name and only keeps its old folder name.
    AlertCustom::Failure failure;
    failure.message = u"Tamsel's Libraries folder could not be made."_s;
    failure.error = error;
    failure.subject = u"folder"_s;
    failure.advice = advice;
    return failure;
}

// A new library whose files could not be made or read.
AlertCustom::Failure newLibraryNotOpenedFailure(const QString &name, const platform::Error &error)
{
    AlertCustom::Failure failure;
    failure.message = u"The new library %1 could not be opened."_s.arg(AlertCustom::quoted(name));
    failure.error = error;
    failure.advice = u"Close its window, then make it again once the cause is mended."_s;
    return failure;
}

} // namespace

QString TVKLibraryNameHelper::readName() const
{
    // The controller is used without a test, so callers must have made sure that it is there.
    // Failures are told to the user here, and a caller that gets null only has to return.
    TVKLibraryWindowController *controller = libraryWindowController();
    QString name;
    platform::Error error;
    // Filled in before the read, so that both ways to fail share the wording: a failed read adds
    // its error, a missing name adds advice instead.
    AlertCustom::Failure failure;
    failure.message = u"The name of %1 could not be read."_s.arg(AlertCustom::theLibrary(
        controller->window() ? controller->window()->windowTitle() : QString()));
    failure.subject = u"library"_s;
    failure.access = ErrorCustom::Access::Read;
    if (!controller->libraryInfoFileFacade()->name(&name, &error)) {
        QLM_ERROR(u"Unable to read name from info file facade. Library URL: "_s
                  + lastKnownUrl(controller) + u"\nError: "_s + error.description());
        failure.error = error;
        AlertCustom::failureModalAlert(failure);
        return {};
    }
    if (name.isNull()) {
        // info.plist holds no name: another program's file, or a damaged one.
        QLM_ERROR(u"Name expected"_s);
        failure.advice = u"Its info.plist holds no name."_s;
        AlertCustom::failureModalAlert(failure);
        return {};
    }
    return name;
}

void TVKLibraryNameHelper::showNameSheetWithNewLibrary(bool newLibrary)
{
    // A library that is closed or has no window is passed over without a message. For a rename the
    // stored name is read first, and no sheet appears when that fails.
    TVKLibraryWindowController *controller = libraryWindowController();
    if (!controller || controller->isClosed() || !controller->window()) {
        return;
    }
    QLM_ASSERT(!m_libraryNameWindowController, u"library name window controller of nil expected"_s);
    QString name = kNewLibraryName;
    if (!newLibrary) {
        name = readName();
        if (name.isNull()) {
            return;
        }
    }
    auto *sheet = new TVKLibraryNameWindowController(name, newLibrary, controller->window());
    // Set before the sheet begins, because the observer compares the sender of each notification
    // with this pointer and ignores a sheet that it does not find here.
    m_libraryNameWindowController = sheet;
    platform::widgets::Sheet::begin(
        controller->window(), sheet,
        [this, newLibrary, guard = QPointer(controller)](int returnCode) {
            // Nothing of this helper is touched until the guard shows that the controller still
            // exists. The sheet is then taken down before the handler runs, as the handler may
            // show modal alerts of its own.
            if (!guard) {
                return;
            }
            endSheet();
            if (newLibrary) {
                newLibrarySheetDidEndWithReturnCode(returnCode);
            } else {
                renameSheetDidEndWithReturnCode(returnCode);
            }
        });
}

void TVKLibraryNameHelper::endSheet()
{
    if (TVKLibraryNameWindowController *sheet = m_libraryNameWindowController.data()) {
        sheet->hide();
        // Still inside the dialog's own finished signal: it goes at the next turn.
        sheet->deleteLater();
    }
    // Cleared by hand, since the QPointer would stay set until the deferred deletion. Until then
    // libraryNameWindowController() would name a finished sheet, and showing another one would
    // trip the assertion.
    m_libraryNameWindowController = nullptr;
}

void TVKLibraryNameHelper::newLibrarySheetDidEndWithReturnCode(int returnCode)
{
    // A saved name leads through three stages: the folder is moved, the window's content is
    // prepared, and the library is listed. The listing needs the url that the move gives. A failed
    // move does not stop the rest while the window is open; a failed preparation does.
    const QPointer<TVKLibraryWindowController> controller = libraryWindowController();
    if (!controller || controller->isClosed()) {
        return;
    }
    // The observer sends this code only after its own check has found the folder gone. A folder
    // that is found now contradicts that, hence the generic alert.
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
    // The File menu entry is made only at the end of this method, so a cancelled library gets none
    // from here.
    if (returnCode == Cancelled) {
        controller->deleteLibrary();
        controller->closeLibrary();
        return;
    }

    platform::Error error;
    const QString librariesFolder
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error);
    // An empty path is the sign of failure. Returning here skips the preparation and the listing
    // as well as the move.
    if (librariesFolder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain app support libraries folder. Error: "_s
                  + error.description());
        AlertCustom::failureModalAlert(librariesFolderFailure(
            error,
            u"The new library stays in Tamsel's temporary folder; make it again once the "
            u"cause is mended."_s));
        return;
    }
    // Read back rather than taken from the sheet, so that the title and the folder follow what was
    // really stored.
    const QString name = readName();
    if (name.isNull()) {
        return;
    }
    // The title followed the typing; a name confirmed untouched is shown now.
    controller->window()->setWindowTitle(name);
    // The url that comes back is kept instead of the one asked for, as the two can differ when the
    // wanted folder name is taken. A library called "Maps" asks for "Maps.tqlib" in the Libraries
    // folder.
    QString libraryUrl = controller->moveLibraryToUrl(
        FileManagerSuffix::detail::joined(librariesFolder, folderNameForLibraryName(name)), &error);
    if (libraryUrl.isEmpty()) {
        QLM_ERROR(u"Unable to move library to app support libraries folder after creation. "
                  u"Error: "_s
                  + error.description());
        AlertCustom::Failure failure;
        failure.message = u"%1 could not be moved into Tamsel's Libraries folder."_s.arg(
            AlertCustom::theLibrary(name, true));
        failure.error = error;
        failure.subject = u"folder"_s;
        failure.advice = u"It stays where it was made, and opens from there."_s;
        AlertCustom::failureModalAlert(failure);
        // A move whose recovery failed has closed the window: nothing more to prepare.
        if (!controller || controller->isClosed()) {
            return;
        }
        // The library stays where it is, and is listed there, so that it can be opened again
        // from the File menu.
        libraryUrl = lastKnownUrl(controller);
        // The placeholder is text for log lines, so it is emptied before it can reach the list of
        // libraries as if it were a path.
        if (libraryUrl == u"(not found)"_s) {
            libraryUrl.clear();
        }
    }

    // The steps from here on run one after another on the calling thread, the middle preparation
    // included. Their order matters: the last preparation expects the view to be in the box
    // already. A failure is told and ends the method, so the library is not listed, and nothing
    // here closes the window.
    controller->enableBottomBarAndToolbar();
    if (!controller->preliminaryMainThreadPrepareInnerLibraryViewControllerWithError(&error)) {
        QLM_ERROR(u"Unable to preliminary prepare inner library view controller. Error: "_s
                  + error.description());
        AlertCustom::failureModalAlert(newLibraryNotOpenedFailure(name, error));
        return;
    }
    if (!controller->prepareInnerLibraryViewControllerWithError(&error)) {
        QLM_ERROR(u"Error occurred when preparing inner library view controller. Error: "_s
                  + error.description());
        AlertCustom::failureModalAlert(newLibraryNotOpenedFailure(name, error));
        return;
    }
    if (!controller->finalMainThreadPrepareInnerLibraryViewControllerWithError(&error)) {
        QLM_ERROR(u"Final main thread preparation failed. Error: "_s + error.description());
        AlertCustom::failureModalAlert(newLibraryNotOpenedFailure(name, error));
        return;
    }
    controller->setBoxContentViewToInnerLibraryViewControllerView();
    if (!controller->finalViewReadyMainThreadPrepareInnerLibraryViewController()) {
        QLM_ERROR(u"Final view ready main thread preparation failed."_s);
        // This step returns only a bool, so the alert gets an empty error and names no cause.
        AlertCustom::failureModalAlert(newLibraryNotOpenedFailure(name, {}));
        return;
    }
    // Done last, so that a library that could not be prepared gets no entry. A failure here is
    // only told, as the library is open by now.
    if (!TVKFileLibrariesFileGlobal::addIntoFileLibrariesFileLibraryAtUrl(libraryUrl, &error)) {
        QLM_ERROR(u"Unable to add into file-libraries. Error: "_s + error.description());
        AlertCustom::Failure failure;
        failure.message
            = u"%1 could not be added to the File menu."_s.arg(AlertCustom::theLibrary(name, true));
        failure.error = error;
        failure.subject = u"list of libraries"_s;
        failure.advice = u"The library is open; Library > Show in File Menu adds it later."_s;
        AlertCustom::failureModalAlert(failure);
    }
}

void TVKLibraryNameHelper::renameSheetDidEndWithReturnCode(int returnCode)
{
    const QPointer<TVKLibraryWindowController> controller = libraryWindowController();
    if (!controller || controller->isClosed()) {
        return;
    }
    // As for a new library, the code means that the observer found the folder gone. Here the
    // missing folder leads to relocating or closing, where a new library is only closed.
    if (returnCode == NameNotSaved) {
        if (controller->checkLibraryFolderExistence()) {
            QLM_ERROR(u"Error saving name, due to a reason other than library folder not being "
                      u"found."_s);
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
        } else {
            controller->relocateOrCloseLibraryAfterShowingNoLongerFoundOnFileSystemSheet();
        }
        return;
    }
    if (returnCode == Cancelled) {
        // The folder may have gone while the sheet was up: "Library not found" follows then.
        controller->libraryFolderTracker()->manuallyUpdateUrl();
        return;
    }

    // The name is already stored at this point. What follows concerns only the folder and the
    // title, so a failure below does not take the new name back.
    const QString name = readName();
    if (name.isNull()) {
        return;
    }
    // The target lies beside the present folder, so a rename keeps the parent: "/A/Old.tqlib" with
    // the name "New" gives "/A/New.tqlib".
    const QString current = lastKnownUrl(controller);
    const QString target = FileManagerSuffix::detail::joined(QFileInfo(current).absolutePath(),
                                                             folderNameForLibraryName(name));
    platform::Error error;
    // Needed only for the test below of whether the target lies inside the Libraries folder;
    // nothing is moved into it here.
    const QString librariesFolder
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error);
    if (librariesFolder.isEmpty()) {
        QLM_ERROR(u"Unable to obtain app support libraries folder. Error: "_s
                  + error.description());
        AlertCustom::failureModalAlert(
            librariesFolderFailure(error,
                                   u"The library has its new name; its folder keeps the "
                                   u"old one."_s));
        return;
    }
    // A change of letter case only keeps the folder: renaming it would give the same place on
    // case-insensitive file systems, and " 2" on a case-sensitive one only confuses.
    if (!pathsAreTheSameIgnoringCase(current, target)
        && StringQLMPath::isAccessibleFromPath(target, librariesFolder)) {
        // Only an empty result matters, as it marks the failure; the new url itself is not used. A
        // library kept outside the Libraries folder does not get here and keeps its folder name.
        if (controller->moveLibraryToUrl(target, &error).isEmpty()) {
            QLM_ERROR(u"Unable to rename library folder after library name change. Error: "_s
                      + error.description());
            AlertCustom::Failure failure;
            failure.message
                = u"The folder of %1 could not be renamed."_s.arg(AlertCustom::theLibrary(name));
            failure.error = error;
            failure.subject = u"folder"_s;
            failure.advice = u"The library has its new name; its folder keeps the old one."_s;
            AlertCustom::failureModalAlert(failure);
            return;
        }
    }
    // The move may have closed the window or destroyed the controller, so both are asked again. A
    // rename that needed no move arrives here directly.
    if (controller && !controller->isClosed()) {
        controller->window()->setWindowTitle(name);
    }
}
