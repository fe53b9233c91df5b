#include "actions/TVKInnerLibraryImportFilesHelper.h"

#include "actions/TVKInnerLibraryImportProgressWindowController.h"

#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "platform/UndoManager.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKRefusedLocationText.h"
#include "storage/AlertCustom.h"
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
    runFactory() = std::move(factory);
}

QString TVKInnerLibraryImportFilesHelper::importResultsText(quint64 total, quint64 existing)
{
    if (total == 1) {
        return u"The file that you chose to import was not imported because it already exists in "
               u"the library."_s;
    }
    if (existing == 1) {
        return u"One of the %1 files that you chose to import was not imported because it already "
               u"exists in the library."_s.arg(total);
    }
    if (existing < total) {
        return u"%1 of the %2 files that you chose to import were not imported because they "
               u"already exist in the library."_s.arg(existing)
                   .arg(total);
    }
    return u"None of the %1 files that you chose to import were imported because they already "
           u"exist in the library."_s.arg(total);
}

QString TVKInnerLibraryImportFilesHelper::importFailureText()
{
    return u"An error occurred during import. If the problem persists, please write to %1 for "
           u"assistance.\n\n"_s.arg(AlertCustom::supportEmailAddress());
}

void TVKInnerLibraryImportFilesHelper::importFiles(
    const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
    const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions)
{
    QLM_ASSERT(!m_windowController, u"fail"_s);
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    QLM_ASSERT(controller, u"controller expected"_s);
    if (platform::UndoManager *undoManager = controller->undoManager()) {
        undoManager->removeAllActions();
    }
    platform::Error error;
    if (!controller->innerLibraryItemsHelper()
        || !controller->innerLibraryItemsHelper()->saveAllModifiedItemsToDiskWithProgressBlock(
            {}, nullptr, &error)) {
        QLM_ERROR(u"Unable to save all items before importing. Error: "_s + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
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
    m_windowController->startImportProgress();
}

void TVKInnerLibraryImportFilesHelper::importProgressSheetEnded(int endCode)
{
    const quint64 total
        = endCode == Succeeded ? m_windowController->successEndSheetTotalNumberOfFiles() : 0;
    const quint64 existing = endCode == Succeeded
        ? m_windowController->successEndSheetNumberOfAlreadyExistingFiles()
        : 0;
    const QString singleFileError = m_windowController->singleFileErrorString();
    const int forbiddenFolder = m_windowController->forbiddenFolder();
    const QStringList refusedPaths = m_windowController->refusedPaths();
    if (QDialog *window = m_windowController->window()) {
        window->hide();
    }
    // Dropped later: this runs inside the sheet's own end.
    platform::Dispatch::mainAsync([run = std::shared_ptr<TVKInnerLibraryImportProgressRun>(
                                       std::move(m_windowController))] {});

    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    TVKLibraryWindowControllerWidgetInterface *windowController
        = controller ? controller->libraryWindowControllerInterface() : nullptr;
    if (!windowController) {
        return;
    }
    TVKFileOrFolderTracker *tracker = windowController->libraryFolderTracker();
    tracker->manuallyUpdateUrl();
    if (tracker->currentUrlIsNil()) {
        return;
    }

    platform::Alert alert;
    switch (endCode) {
    case Cancelled:
        // The batches before the cancel are in the library's files (in a moving run with their
        // files in the library folder): show them, without an alert.
        reloadAfterImport();
        return;
    case Succeeded:
        if (existing == 0) {
            reloadAfterImport();
            return;
        }
        alert = AlertCustom::rawInformationalAlertWithMessage(
            u"Import results"_s, importResultsText(total, existing), u"OK"_s);
        break;
    case Failed:
        alert = AlertCustom::rawCriticalAlertWithMessage(
            u"Import failed"_s,
            importFailureText()
                + u"Expert users: You may be able to find the source of the error yourself by "
                  u"reading the program's messages in the system journal (for example with "
                  u"journalctl) or in the terminal that started it, and filtering for 'Tamsel'."_s,
            u"OK"_s);
        break;
    case FailedOnOneFile:
        alert = AlertCustom::rawCriticalAlertWithMessage(
            u"Import failed"_s, importFailureText() + singleFileError, u"OK"_s);
        break;
    case Refused:
        alert = AlertCustom::rawInformationalAlertWithMessage(
            TVKRefusedLocationText::title(TVKRefusedLocationText::Use::Import),
            refusedPaths.isEmpty()
                ? TVKRefusedLocationText::systemFolderText(forbiddenFolder,
                                                           TVKRefusedLocationText::Use::Import)
                : TVKRefusedLocationText::text(refusedPaths, TVKRefusedLocationText::Use::Import),
            u"OK"_s);
        break;
    default:
        return;
    }
    QPointer<QObject> guard(controller);
    platform::Alerts::beginSheet(alert, windowController->window(), [this, guard](int) {
        if (!guard) {
            return;
        }
        reloadAfterImport();
        auto *inner = qobject_cast<TVKInnerLibraryViewControllerInterface *>(guard.data());
        if (inner && inner->libraryWindowControllerInterface()) {
            inner->libraryWindowControllerInterface()->libraryFolderTracker()->manuallyUpdateUrl();
        }
    });
}

void TVKInnerLibraryImportFilesHelper::reloadAfterImport()
{
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    if (!controller || !controller->innerLibraryItemsHelper()) {
        return;
    }
    platform::Error error;
    if (!controller->loadAllItemsFromDiskWithError(&error)) {
        QLM_ERROR(u"Unable to load all items after importing. Error: "_s + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    const TVKSidebarItem item = controller->sidebarViewController()
        ? controller->sidebarViewController()->selectedItem()
        : nullptr;
    if (!item) {
        QLM_ERROR(u"No selected sidebar item after importing. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    controller->refreshListForSidebarItem(
        item, TVKInnerLibraryViewControllerInterface::ExistenceColumn::Keep);
}
