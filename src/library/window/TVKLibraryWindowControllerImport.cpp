// The library window's import entry: the Import command with its panel, the choice between
// importing in place and moving or copying into a library folder, and the reading of the
// library folders file "folders.plist". The import run itself belongs to the inner library
// controller's import-files helper.

#include "library/window/TVKLibraryWindowController.h"

#include "actions/TVKFolderAndCopy.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKLibraryImportOpenPanelDelegate.h"
#include "platform/Bookmark.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/Sheet.h"
#include "services/TVKAppLevelOpenDialogCount.h"
#include "services/TVKAppLevelSandboxPathsHelper.h"
#include "sheets/TVKLeaveMoveCopyWindowController.h"
#include "storage/AlertCustom.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QMainWindow>
#include <QUrl>
#include <QVariantList>

using namespace Qt::StringLiterals;

namespace {

const QString kFoldersFileName = u"folders.plist"_s;

TVKLibraryWindowController::ImportFilesHook &importFilesHook()
{
    static TVKLibraryWindowController::ImportFilesHook hook;
    return hook;
}

TVKInnerLibraryViewController *innerOf(TVKInnerLibraryViewControllerInterface *inner)
{
    return qobject_cast<TVKInnerLibraryViewController *>(inner);
}

} // namespace

platform::widgets::OpenPanel *TVKLibraryWindowController::libraryImportOpenPanel() const
{
    return qobject_cast<platform::widgets::OpenPanel *>(m_libraryImportOpenPanel.data());
}

TVKLeaveMoveCopyWindowController *TVKLibraryWindowController::leaveMoveCopyWindowController() const
{
    return qobject_cast<TVKLeaveMoveCopyWindowController *>(m_leaveMoveCopyWindowController.data());
}

std::optional<QSet<QString>> TVKLibraryWindowController::allowedImportExtensions() const
{
    TVKInnerLibraryViewController *inner = innerOf(m_innerLibraryViewController.get());
    TVKInnerLibraryTypesHelper *types = inner ? inner->innerLibraryTypesHelper() : nullptr;
    if (!types) {
        QLM_ERROR(u"Warning: Types helper not available. Should probably never happen."_s);
        return std::nullopt;
    }
    return types->lowercaseAndDecomposedAllowedImportExtensions();
}

void TVKLibraryWindowController::libraryImportFiles()
{
    QMainWindow *libraryWindow = window();
    // Nothing can be imported into a library that is still opening.
    if (m_closed || !m_ready || !libraryWindow) {
        return;
    }
    TVKAppLevelOpenDialogCount *count = TVKAppLevelOpenDialogCount::sharedInstance();
    if (count
        && count->checkImportOfFiles(0) == TVKAppLevelOpenDialogCount::Check::RestartRequired) {
        platform::Alerts::beginSheet(AlertCustom::rawInformationalAlertWithMessage(
                                         TVKAppLevelOpenDialogCount::restartTamselTitle(),
                                         TVKAppLevelOpenDialogCount::restartTamselMessage(),
                                         u"OK"_s),
                                     libraryWindow, [](int) {});
        return;
    }

    platform::widgets::OpenPanel::Options options;
    options.canChooseFiles = true;
    options.canChooseDirectories = true;
    options.allowsMultipleSelection = true;
    options.resolvesAliases = false;
    options.prompt = u"Import"_s;
    auto *panel = new platform::widgets::OpenPanel(options, this);
    panel->setObjectName(u"libraryImportOpenPanel"_s);
    m_libraryImportOpenPanelDelegate
        = std::make_unique<TVKLibraryImportOpenPanelDelegate>(allowedImportExtensions());
    m_libraryImportOpenPanel = panel;
    const QPointer<TVKLibraryWindowController> guard(this);
    panel->setShouldEnableUrl([guard](const QString &path) {
        return guard && guard->m_libraryImportOpenPanelDelegate
            && guard->m_libraryImportOpenPanelDelegate->shouldEnableUrl(path);
    });
    const QPointer<platform::widgets::OpenPanel> panelGuard(panel);
    panel->setValidateUrl([guard, panelGuard](const QString &path, platform::Error *error) {
        return guard && panelGuard && guard->m_libraryImportOpenPanelDelegate
            && guard->m_libraryImportOpenPanelDelegate->validateUrl(
                panelGuard->urlsBeingConfirmed(), path, error);
    });
    panel->beginSheetModalForWindow(
        libraryWindow, [guard, panel](int result, const QStringList &urls) {
            // The panel and its delegate go once the sheet has ended.
            panel->deleteLater();
            if (!guard) {
                return;
            }
            guard->m_libraryImportOpenPanelDelegate.reset();
            if (result == 0 || guard->m_closed) {
                return;
            }
            if (TVKAppLevelOpenDialogCount *count = TVKAppLevelOpenDialogCount::sharedInstance()) {
                count->addToOpenDialogCount(quint64(urls.size()));
            }
            guard->importFilesAfterPotentiallyAskingForLibraryFolder(urls);
        });
}

void TVKLibraryWindowController::importFilesAfterPotentiallyAskingForLibraryFolder(
    const QStringList &urls)
{
    // While the items load, nothing shows the Library row that takes the drops, and the import
    // menu item is disabled.
    if (m_closed || m_loading) {
        return;
    }
    platform::Error error;
    std::optional<QLMSecurityScopedBookmarksArrayHelper> helper
        = securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(&error);
    if (!helper) {
        QLM_ERROR(u"Unable to obtain helper. Error: "_s + error.description());
        AlertCustom::failureModalAlert(AlertCustom::foldersFileFailure(
            window() ? window()->windowTitle() : QString(), error, ErrorCustom::Access::Read,
            u"Nothing was imported; Tamsel keeps the file as it is."_s));
        return;
    }
    // Folders are always imported where they are.
    for (const QString &url : urls) {
        if (platform::FileSystem::isDirectory(url) && !platform::FileSystem::isPackage(url)) {
            importFilesWithFolderAndCopy(urls, std::nullopt);
            return;
        }
    }

    // The library folders this run can reach; the refreshed list is not written back.
    QStringList reachable;
    TVKAppLevelSandboxPathsHelper *sandboxPaths = TVKAppLevelSandboxPathsHelper::sharedInstance();
    for (const QString &url : helper->resolvedUrls()) {
        const QString path = platform::Paths::standardizedPath(url);
        if (sandboxPaths->weHaveSandboxAccessToPath(path)) {
            reachable.append(path);
        } else if (platform::Bookmark::startAccessingSecurityScopedResource(path)) {
            // Held until the application quits, as the granted paths of this run are.
            sandboxPaths->addSandboxPath(path);
            reachable.append(path);
        } else {
            QLM_ERROR(u"Warning. Unable to start accessing URL: "_s + path);
        }
    }
    // A list rejected for a malformed entry reads as empty: the import goes on in place.
    if (helper->numberOfUrls() == 0) {
        importFilesWithFolderAndCopy(urls, std::nullopt);
        return;
    }

    QMainWindow *libraryWindow = window();
    if (!libraryWindow) {
        return;
    }
    auto *sheet = new TVKLeaveMoveCopyWindowController(reachable, libraryWindow);
    m_leaveMoveCopyWindowController = sheet;
    const QPointer<TVKLibraryWindowController> guard(this);
    const QPointer<TVKLeaveMoveCopyWindowController> sheetGuard(sheet);
    platform::widgets::Sheet::begin(
        libraryWindow, sheet, [guard, sheetGuard, urls](int returnCode) {
            QString selectedFolderUrl;
            if (sheetGuard) {
                sheetGuard->hide();
                selectedFolderUrl = sheetGuard->selectedFolderURL();
                sheetGuard->deleteLater();
            }
            if (!guard || guard->m_closed) {
                return;
            }
            guard->m_leaveMoveCopyWindowController.clear();
            guard->leaveMoveCopySheetEnded(urls, returnCode, selectedFolderUrl);
        });
}

void TVKLibraryWindowController::leaveMoveCopySheetEnded(const QStringList &urls, int returnCode,
                                                         const QString &selectedFolderUrl)
{
    switch (returnCode) {
    case TVKLeaveMoveCopyWindowController::Cancel:
        return;
    case TVKLeaveMoveCopyWindowController::Import:
        importFilesWithFolderAndCopy(urls, std::nullopt);
        return;
    case TVKLeaveMoveCopyWindowController::Move:
    case TVKLeaveMoveCopyWindowController::Copy:
        if (selectedFolderUrl.isEmpty()) {
            QLM_ERROR(u"URL expected"_s);
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
            return;
        }
        importFilesWithFolderAndCopy(
            urls,
            TVKFolderAndCopy(selectedFolderUrl,
                             returnCode == TVKLeaveMoveCopyWindowController::Copy));
        return;
    default:
        QLM_ASSERT(false, u"copy expected"_s);
    }
}

void TVKLibraryWindowController::importFilesWithFolderAndCopy(
    const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy)
{
    const std::optional<QSet<QString>> extensions = allowedImportExtensions();
    if (importFilesHook()) {
        importFilesHook()(urls, folderAndCopy, extensions);
        return;
    }
    if (TVKInnerLibraryViewController *inner = innerOf(m_innerLibraryViewController.get())) {
        inner->importFiles(urls, folderAndCopy, extensions);
    }
}

std::optional<QLMSecurityScopedBookmarksArrayHelper>
TVKLibraryWindowController::securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(
    platform::Error *error)
{
    platform::setError(error, {});
    const QString url = urlForFile(kFoldersFileName, error);
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain URL."_s);
        return std::nullopt;
    }
    // A read never writes: an absent file is a library without folders, and only the changes of
    // the folders sheet write the file, so that a full or read-only disk never turns Import or
    // Library > Folders… into a failure.
    std::optional<QLMSecurityScopedBookmarksArrayHelper> helper
        = QLMSecurityScopedBookmarksArrayHelper::readFromFile(url, error);
    if (!helper) {
        QLM_ERROR(u"Unable to read array from URL: "_s + url);
        return std::nullopt;
    }
    if (helper->isRejected()) {
        // The folders sheet refuses to store such a list, which would erase every library folder
        // for one malformed entry: callers see a library without folders until it is repaired.
        QLM_WARNING(u"The library folders file holds a malformed entry and is left as it is; "
                    u"the library is treated as having no library folders: "_s
                    + url);
    }
    return helper;
}

void TVKLibraryWindowController::connectSidebarFileDropsToImport()
{
    TVKInnerLibraryViewController *inner = innerOf(m_innerLibraryViewController.get());
    auto *sidebar = inner ? dynamic_cast<TVKSidebarViewController *>(inner->sidebarViewController())
                          : nullptr;
    if (!sidebar) {
        return;
    }
    // The drop has been counted and checked against the limits by the Library item.
    const QPointer<TVKLibraryWindowController> guard(this);
    sidebar->setFileImporter([guard](const QList<QUrl> &droppedUrls) {
        if (!guard) {
            return;
        }
        QStringList urls;
        for (const QUrl &url : droppedUrls) {
            if (url.isLocalFile()) {
                urls.append(platform::Paths::standardizedPath(url.toLocalFile()));
            }
        }
        if (!urls.isEmpty()) {
            guard->importFilesAfterPotentiallyAskingForLibraryFolder(urls);
        }
    });
}

void TVKLibraryWindowController::setImportFilesHookForTesting(ImportFilesHook hook)
{
    importFilesHook() = std::move(hook);
}
