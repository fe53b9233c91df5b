/*
 * Runs an import from the library window's side: it saves pending changes, hands the files to a
 * run with its own progress sheet, and turns the run's end code and figures into one alert or
 * none. importFiles() keeps the run in m_windowController and starts it; the sheet's end calls
 * importProgressSheetEnded(), which copies the results out, gives up the run and picks the text.
 * Cancelled and uneventful runs go straight to reloadAfterImport(), while ends that raise an alert
 * get there once it is dismissed. The static text functions work on plain values, so the wording
 * does not depend on a live run.
 */
#include "actions/TVKInnerLibraryImportFilesHelper.h"

#include "actions/TVKInnerLibraryImportProgressWindowController.h"

#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKRefusedLocationText.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Held in a function static, so one factory serves the helpers of all libraries. It starts empty,
// which importFiles() takes as the choice of the ordinary progress window run.
TVKInnerLibraryImportFilesHelper::ImportProgressRunFactory &runFactory()
{
    static TVKInnerLibraryImportFilesHelper::ImportProgressRunFactory factory;
    return factory;
}

} // namespace

TVKInnerLibraryImportFilesHelper::~TVKInnerLibraryImportFilesHelper() = default;

void TVKInnerLibraryImportFilesHelper::setImportProgressRunFactoryForTesting(
    ImportProgressRunFactory factory)
{
    // The factory stays set for later imports of the process until it is replaced.
    runFactory() = std::move(factory);
}

// Expects `existing` to be at least 1, which completeRunText() checks before it calls: each
// sentence says that something was not imported.
QString TVKInnerLibraryImportFilesHelper::importResultsText(quint64 total, quint64 existing)
{
    // Tested before `existing`, since a single file would otherwise read "One of the 1 files".
    if (total == 1) {
        return u"The file that you chose to import was not imported because it already exists in "
               u"the library."_s;
    }
    if (existing == 1) {
        return u"One of the %1 files that you chose to import was not imported because it already "
               u"exists in the library."_s.arg(total);
    }
    // A `total` of 5 with `existing` 2 gives "2 of the 5 files"; 5 with 5 falls through to the
    // last sentence.
    if (existing < total) {
        return u"%1 of the %2 files that you chose to import were not imported because they "
               u"already exist in the library."_s.arg(existing)
                   .arg(total);
    }
    return u"None of the %1 files that you chose to import were imported because they already "
           u"exist in the library."_s.arg(total);
}

QString
TVKInnerLibraryImportFilesHelper::completeRunText(quint64 total, quint64 existing, quint64 imported,
                                                  const TVKInnerLibraryImportLeftOutFiles &leftOut)
{
    QStringList paragraphs;
    if (existing > 0) {
        paragraphs.append(importResultsText(total, existing));
    }
    if (!leftOut.isEmpty()) {
        // When files existed already, importResultsText() has accounted for the run. Otherwise the
        // count goes first: 3 imported and one left out gives "3 files were imported.", a blank
        // line and the text on the left-out file.
        if (existing == 0) {
            paragraphs.append(imported == 0       ? u"No file was imported."_s
                                  : imported == 1 ? u"One file was imported."_s
                                                  : u"%1 files were imported."_s.arg(imported));
        }
        paragraphs.append(leftOut.text());
    }
    // Joining no paragraphs gives an empty string, which importProgressSheetEnded() takes as the
    // sign to show no alert.
    return paragraphs.join(u"\n\n"_s);
}

QString TVKInnerLibraryImportFilesHelper::importFailureText()
{
    return u"An error occurred during import. If the problem persists, please write to %1 for "
           u"assistance.\n\n"_s.arg(AlertCustom::supportEmailAddress());
}

namespace {

// How far a failed run came: the batches before the failing one stay in the library.
QString importedBeforeFailureText(quint64 imported, quint64 total)
{
    // Returns without the advice on importing again, which only matters when part of the files is
    // in the library.
    if (imported == 0) {
        return u"No file was imported."_s;
    }
    // arg() fills the lowest-numbered marker first, so the total goes in before the count: 3
    // imported of 10 becomes "3 of the 10 files". The larger number serves as the total, so a
    // total of 0 against 3 imported reads "3 of the 3 files".
    return (imported == 1 ? u"1 of the %1 files was imported before the import stopped."_s
                          : u"%2 of the %1 files were imported before the import stopped."_s)
               .arg(std::max(total, imported))
               .arg(imported)
        + u" Importing the same files again adds only those that are not in the library yet."_s;
}

// The library's name as its window shows it, from the folder that the tracker follows.
QString libraryNameOf(TVKInnerLibraryViewControllerInterface *controller)
{
    TVKLibraryWindowControllerWidgetInterface *windowController
        = controller ? controller->libraryWindowControllerInterface() : nullptr;
    TVKFileOrFolderTracker *tracker
        = windowController ? windowController->libraryFolderTracker() : nullptr;
    // The getter below assumes that a URL is present, so the nil test has to come first.
    if (!tracker || tracker->currentUrlIsNil()) {
        return {};
    }
    // A folder named "Books.tqlib" gives "Books".
    return platform::FileSystem::deletingPathExtension(platform::FileSystem::lastPathComponent(
        tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil()));
}

// A failure of the library's own files outside the program told as what it is, in a modal
// alert; false (nothing shown) when the cause is not known.
bool toldLibraryFailureModally(TVKInnerLibraryViewControllerInterface *controller,
                               const QString &message, const QString &what,
                               const platform::Error &error, ErrorCustom::Access access)
{
    // An empty sentence means that the cause is unknown; the callers answer the false with the
    // generic alert, so the user is told either way. `what` must carry a %1, which takes the
    // library's name.
    const QString cause = ErrorCustom::causeSentence(error, u"library"_s, access);
    if (cause.isEmpty()) {
        return false;
    }
    AlertCustom::modalAlertWithMessage(
        message,
        AlertCustom::failureText(what.arg(AlertCustom::theLibrary(libraryNameOf(controller))),
                                 cause));
    return true;
}

} // namespace

QString TVKInnerLibraryImportFilesHelper::failedRunText(int endCode, const QString &failureCause,
                                                        const QString &singleFileError,
                                                        quint64 imported, quint64 total)
{
    const QString howFar = importedBeforeFailureText(imported, total);
    // A known cause replaces the general opening and also the single file's message, whatever the
    // end code.
    if (!failureCause.isEmpty()) {
        return failureCause + u"\n\n"_s + howFar;
    }
    // importFailureText() ends in a blank line, so the file's message can follow it directly.
    if (endCode == FailedOnOneFile) {
        return importFailureText() + singleFileError + u"\n\n"_s + howFar;
    }
    return importFailureText() + howFar
        + u"\n\nExpert users: You may be able to find the source of the error yourself by "
          u"reading the program's messages in the system journal (for example with journalctl) "
          u"or in the terminal that started it, and filtering for 'Tamsel'."_s;
}

void TVKInnerLibraryImportFilesHelper::importFiles(
    const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
    const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions)
{
    // A run is held from its creation below until importProgressSheetEnded() moves it out;
    // replacing it in between would destroy a run whose sheet is still up.
    QLM_ASSERT(!m_windowController, u"fail"_s);
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    QLM_ASSERT(controller, u"controller expected"_s);
    // Cleared before the save is tried, so the undo steps are gone even if the import then stops
    // on a failed save.
    if (platform::UndoManager *undoManager = controller->undoManager()) {
        undoManager->removeAllActions();
    }
    platform::Error error;
    // A missing items helper takes the same way out as a failed save, with `error` left as it was
    // constructed.
    if (!controller->innerLibraryItemsHelper()
        || !controller->innerLibraryItemsHelper()->saveAllModifiedItemsToDiskWithProgressBlock(
            {}, nullptr, &error)) {
        QLM_ERROR(u"Unable to save all items before importing. Error: "_s + error.description());
        if (!toldLibraryFailureModally(controller, u"The import did not start."_s,
                                       u"The changes made in %1 could not be saved "
                                       u"first, and nothing was imported."_s,
                                       error, ErrorCustom::Access::Write)) {
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
        }
        // No run has been made yet, so isRunning() stays false and another import can be started.
        return;
    }
    m_windowController = runFactory()
        ? runFactory()(urls, folderAndCopy, lowercaseAndDecomposedAllowedImportExtensions,
                       controller)
        : std::make_unique<TVKInnerLibraryImportProgressWindowController>(
            urls, folderAndCopy, lowercaseAndDecomposedAllowedImportExtensions, controller);
    QWidget *window = controller->libraryWindowControllerInterface()
        ? controller->libraryWindowControllerInterface()->window()
        : nullptr;
    // The helper lives as long as its controller; the guard drops an end that comes after it.
    QPointer<QObject> guard(controller);
    platform::widgets::Sheet::begin(window, m_windowController->window(),
                                    [this, guard](int endCode) {
                                        if (guard) {
                                            importProgressSheetEnded(endCode);
                                        }
                                    });
    // Started last: the sheet has its end handler by now, so a run that ends at once is still
    // reported.
    m_windowController->startImportProgress();
}

// Gathers the results, releases the run, and then chooses between an immediate reload, an alert
// followed by a reload, and neither.
void TVKInnerLibraryImportFilesHelper::importProgressSheetEnded(int endCode)
{
    // The total is also that of a failed run, which tells how far it came.
    const quint64 total = m_windowController->successEndSheetTotalNumberOfFiles();
    const quint64 existing = endCode == Succeeded
        ? m_windowController->successEndSheetNumberOfAlreadyExistingFiles()
        : 0;
    // What the texts need is copied into locals up here, because the move below leaves
    // m_windowController null.
    const QString singleFileError = m_windowController->singleFileErrorString();
    const int forbiddenFolder = m_windowController->forbiddenFolder();
    const QStringList refusedPaths = m_windowController->refusedPaths();
    const QString failureCause = m_windowController->failureCause();
    const quint64 imported = m_windowController->importedFileCount();
    const TVKInnerLibraryImportLeftOutFiles leftOut = m_windowController->leftOutFiles();
    // The run and its window outlive this call, so the window is hidden explicitly before an alert
    // can appear.
    if (QDialog *window = m_windowController->window()) {
        window->hide();
    }
    // Dropped later: this runs inside the sheet's own end.
    platform::Dispatch::mainAsync([run = std::shared_ptr<TVKInnerLibraryImportProgressRun>(
                                       std::move(m_windowController))] {});

    // isRunning() is false from here on, even while the result alert is open. The shared_ptr above
    // keeps the lambda copyable, which a captured unique_ptr would prevent.
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    TVKLibraryWindowControllerWidgetInterface *windowController
        = controller ? controller->libraryWindowControllerInterface() : nullptr;
    if (!windowController) {
        return;
    }
    TVKFileOrFolderTracker *tracker = windowController->libraryFolderTracker();
    tracker->manuallyUpdateUrl();
    // This return comes before the end code is looked at, so with the folder lost even a failed
    // run ends without an alert or a reload.
    if (tracker->currentUrlIsNil()) {
        return;
    }

    // Cases that break have filled the alert for the sheet below; those that return are finished.
    platform::Alert alert;
    switch (endCode) {
    case Cancelled:
        // The batches before the cancel are in the library's files (in a moving run with their
        // files in the library folder): show them, without an alert.
        reloadAfterImport();
        return;
    case Succeeded: {
        // Files already there, and files left out (a link, a pipe, a name that is not UTF-8),
        // are told; a run that imported all it was given reloads at once.
        const QString text = completeRunText(total, existing, imported, leftOut);
        if (text.isEmpty()) {
            reloadAfterImport();
            return;
        }
        alert = AlertCustom::rawInformationalAlertWithMessage(u"Import results"_s, text, u"OK"_s);
        break;
    }
    // failedRunText() tells the two codes apart. Batches imported before the failure come into
    // view with the reload after the alert.
    case Failed:
    case FailedOnOneFile:
        alert = AlertCustom::rawCriticalAlertWithMessage(
            u"Import failed"_s,
            failedRunText(endCode, failureCause, singleFileError, imported, total), u"OK"_s);
        break;
    // Paths named by the run take precedence; the forbidden folder's number is used only when
    // there are none.
    case Refused:
        alert = AlertCustom::rawInformationalAlertWithMessage(
            TVKRefusedLocationText::title(TVKRefusedLocationText::Use::Import),
            refusedPaths.isEmpty()
                ? TVKRefusedLocationText::systemFolderText(forbiddenFolder,
                                                           TVKRefusedLocationText::Use::Import)
                : TVKRefusedLocationText::text(refusedPaths, TVKRefusedLocationText::Use::Import),
            u"OK"_s);
        break;
    // Another end code brings neither alert nor reload, though the run has been released by then.
    default:
        return;
    }
    // The alert can be answered after this function has returned, so its handler checks the guard
    // before it touches `this`, which lives only as long as the controller. The button's value is
    // ignored: dismissing the alert is enough for the reload.
    QPointer<QObject> guard(controller);
    platform::Alerts::beginSheet(alert, windowController->window(), [this, guard](int) {
        if (!guard) {
            return;
        }
        reloadAfterImport();
        // Looked up anew through the guard, because the reload can open a modal alert, and other
        // events are handled while that is up.
        auto *inner = qobject_cast<TVKInnerLibraryViewControllerInterface *>(guard.data());
        if (inner && inner->libraryWindowControllerInterface()) {
            inner->libraryWindowControllerInterface()->libraryFolderTracker()->manuallyUpdateUrl();
        }
    });
}

// The order matters: the items are read into memory first and the list is refreshed second. If the
// first step fails, the list is left as it was.
void TVKInnerLibraryImportFilesHelper::reloadAfterImport()
{
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    // Without a controller or its items helper there is nothing to load into, so this ends without
    // an alert.
    if (!controller || !controller->innerLibraryItemsHelper()) {
        return;
    }
    platform::Error error;
    if (!controller->loadAllItemsFromDiskWithError(&error)) {
        QLM_ERROR(u"Unable to load all items after importing. Error: "_s + error.description());
        // Read access is passed here, where importFiles() passes Write, so that the cause is
        // worded for the operation that failed.
        if (!toldLibraryFailureModally(controller, u"The imported files cannot be shown."_s,
                                       u"The items of %1 could not be read again "
                                       u"after the import."_s,
                                       error, ErrorCustom::Access::Read)) {
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
        }
        return;
    }
    const TVKSidebarItem item = controller->sidebarViewController()
        ? controller->sidebarViewController()->selectedItem()
        : nullptr;
    // The items are loaded by now; only the list stays unrefreshed, since the refresh needs a
    // sidebar row to work for.
    if (!item) {
        QLM_ERROR(u"No selected sidebar item after importing. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    controller->refreshListForSidebarItem(
        item, TVKInnerLibraryViewControllerInterface::ExistenceColumn::Keep);
}
