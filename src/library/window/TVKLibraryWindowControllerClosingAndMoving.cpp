// The closing members of TVKLibraryWindowController: closing the library with or without saving,
// what happens when its folder can no longer be found (relocating it or closing), moving the
// library's folder and deleting it.

#include "library/window/TVKLibraryWindowController.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryWindow.h"
#include "library/window/TVKLibraryWindowDelegate.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/OpenPanel.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/AlertCustom.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMetaObject>

using namespace Qt::StringLiterals;
namespace WindowEvents = platform::widgets::WindowEvents;

namespace {

std::function<void(const QString &url)> &afterMovingHook()
{
    static std::function<void(const QString &url)> hook;
    return hook;
}

// Runs `work` on the main thread and waits for it; at once when called there.
void runOnMainThreadAndWait(QObject *context, const std::function<void()> &work)
{
    if (platform::Dispatch::isMainThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(context, work, Qt::BlockingQueuedConnection);
}

} // namespace

// Closing

bool TVKLibraryWindowController::closeLibraryGracefullyAndSetOpenStatusToNo()
{
    if (m_closed) {
        return true;
    }
    // A window that never marked the library open (it never became main, asks "Library already
    // open?", or failed to open) has nothing to save, and must not clear a mark that another
    // machine may have set.
    if (!m_hasWrittenOpenStatus) {
        closeLibrary();
        return true;
    }
    hideWindowForGracefulClose();
    const QPointer<TVKLibraryWindowController> guard(this);
    for (;;) {
        platform::Error error;
        if (saveLibraryAndSetOpenStatusToNoWithError(&error)) {
            closeLibrary();
            return true;
        }
        // The library stays open: its window comes back, with the question.
        showWindow();
        const int answer = platform::Alerts::runModalNestedEventLoop(failedSaveAlert(error));
        if (!guard || m_closed) {
            return true;
        }
        switch (answer) {
        case platform::AlertFirstButtonReturn: // Try Again
            continue;
        case platform::AlertSecondButtonReturn: // Don't Save
            // The mark stayed while the library could not be saved; it goes now where it can.
            if (m_libraryInfoFileFacade->setIsOpen(false, &error)) {
                m_hasWrittenOpenStatus = false;
            } else {
                QLM_ERROR(u"Unable to set 'is open' status to NO. Error: "_s + error.description());
            }
            closeLibrary();
            return true;
        default: // Cancel, Escape, the alert's close box
            return false;
        }
    }
}

void TVKLibraryWindowController::hideWindowForGracefulClose()
{
    if (m_closed || !m_window || m_window->isHidden()) {
        return;
    }
    // A move or resize still in its debounce interval is saved while the library is open.
    WindowEvents::flushPendingNotifications(m_window);
    // Commits a value being edited.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus->window() == m_window) {
        focus->clearFocus();
    }
    m_window->hide();
}

bool TVKLibraryWindowController::saveLibraryAndSetOpenStatusToNoWithError(platform::Error *error)
{
    // Only a library whose phases all ran has its content to save: the close-down of a library
    // refused by its checks or left half-prepared would write what was never loaded.
    if (m_ready && m_innerLibraryViewController
        && !m_innerLibraryViewController->performCloseDownWithError(error)) {
        QLM_ERROR(u"Unable to close down inner library. Error: "_s + error->description());
        return false;
    }
    // The mark goes only once the content is saved: a window that stays open after a failed save
    // still works on the library, and another computer must still be warned.
    if (!m_libraryInfoFileFacade->setIsOpen(false, error)) {
        QLM_ERROR(u"Unable to set 'is open' status to NO. Error: "_s + error->description());
        return false;
    }
    m_hasWrittenOpenStatus = false;
    return true;
}

QString TVKLibraryWindowController::causeOfFailedWrite(const platform::Error &error)
{
    const QString cause
        = ErrorCustom::causeSentence(error, u"library"_s, ErrorCustom::Access::Write);
    if (!cause.isEmpty()) {
        return cause;
    }
    if (!checkLibraryFolderExistence()) {
        return u"The library can no longer be located on the file system."_s;
    }
    return error.isNull() ? u"Its files could not be written."_s
                          : u"Its files could not be written (%1)."_s.arg(error.message);
}

platform::Alert TVKLibraryWindowController::failedSaveAlert(const platform::Error &error)
{
    // The cause, then what each button does, as a paragraph of its own. Try Again's example is
    // what would let the save succeed, and is given only where the cause shows one.
    QString tryAgain = u"Try Again saves it once more."_s;
    if (ErrorCustom::isDiskFull(error)) {
        tryAgain = u"Try Again saves it once more, for example once space has been freed."_s;
    } else if (ErrorCustom::isWriteRefusedByTheDisk(error)) {
        tryAgain = u"Try Again saves it once more, for example once the library can be written."_s;
    }
    platform::Alert alert = AlertCustom::rawCriticalAlertWithMessage(
        AlertCustom::theLibrary(m_window ? m_window->windowTitle() : QString(), true)
            + u" could not be saved."_s,
        causeOfFailedWrite(error) + u"\n\n"_s
            + AlertCustom::failureText(tryAgain,
                                       u"Don't Save closes it without the changes that could not "
                                       u"be saved."_s,
                                       u"Cancel keeps it open."_s),
        u"Try Again"_s);
    alert.buttonTitles = {u"Try Again"_s, u"Don't Save"_s, u"Cancel"_s};
    return alert;
}

void TVKLibraryWindowController::closeLibraryAndSetOpenStatusToNo()
{
    if (m_closed) {
        return;
    }
    platform::Error error;
    if (m_libraryInfoFileFacade->setIsOpen(false, &error)) {
        m_hasWrittenOpenStatus = false;
    } else {
        QLM_ERROR(u"Unable to set 'is open' status to NO. Error: "_s + error.description());
        // Nothing was prepared, so nothing is lost; the user learns why the next opening will
        // ask "Library already open?". A library that can no longer be located has just been
        // told as such.
        if (checkLibraryFolderExistence()) {
            const QPointer<TVKLibraryWindowController> guard(this);
            AlertCustom::modalAlertWithMessage(
                AlertCustom::theLibrary(m_window ? m_window->windowTitle() : QString(), true)
                    + u" could not be marked as closed."_s,
                AlertCustom::failureText(
                    {}, causeOfFailedWrite(error),
                    u"The next time it is opened, Tamsel will ask whether it is still open on "
                    u"another computer."_s));
            if (!guard || m_closed) {
                return;
            }
        }
    }
    closeLibrary();
}

void TVKLibraryWindowController::closeLibrary()
{
    if (m_closed) {
        return;
    }
    m_closed = true;
    if (!m_window) {
        return;
    }
    // A sheet still up (a question nobody will answer now) goes with the window.
    if (QDialog *sheet = platform::widgets::Sheet::attachedSheet(m_window)) {
        sheet->hide();
    }
    m_closingItsWindow = true;
    WindowEvents::closeWindow(m_window);
    m_closingItsWindow = false;
}

void TVKLibraryWindowController::
    closeLibraryAndSetOpenStatusToNoByFirstShowingClosingDueToNoLongerFoundOnFileSystemSheet()
{
    const QPointer<TVKLibraryWindowController> guard(this);
    platform::Alerts::beginSheet(
        AlertCustom::rawCriticalAlertWithMessage(
            u"Closing library"_s,
            u"This library must now be closed because it can no longer be located on the file "
            u"system."_s,
            u"Close"_s),
        m_window, [guard](int) {
            if (guard && !guard->m_closed) {
                guard->closeLibraryAndSetOpenStatusToNo();
            }
        });
}

void TVKLibraryWindowController::relocateOrCloseLibraryAfterShowingNoLongerFoundOnFileSystemSheet()
{
    if (m_closed) {
        return;
    }
    showQuestionSheet(u"Library not found"_s,
                      u"This library can no longer be located on the file system. Would you like "
                      u"to relocate it? Closing it will result in the loss of any unsaved "
                      u"changes."_s,
                      {u"Locate…"_s, &TVKLibraryWindowController::showLocatePanel},
                      {u"Close"_s, &TVKLibraryWindowController::closeLibrary});
}

void TVKLibraryWindowController::showLocatePanel()
{
    platform::widgets::OpenPanel::Options options;
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    options.resolvesAliases = false;
    options.allowedFileTypes = platform::FileSystem::libraryExtensions();
    options.title = u"Locate Library"_s;
    auto *panel = new platform::widgets::OpenPanel(options, this);
    panel->dialog()->setObjectName(u"locateOpenPanel"_s);
    const QPointer<TVKLibraryWindowController> guard(this);
    panel->beginSheetModalForWindow(m_window, [guard, panel](int result, const QStringList &paths) {
        panel->deleteLater();
        if (!guard || guard->m_closed) {
            return;
        }
        if (result != 1 || paths.isEmpty()) {
            guard->relocateOrCloseLibraryAfterShowingNoLongerFoundOnFileSystemSheet();
            return;
        }
        guard->relocateLibraryToUrl(paths.constFirst());
    });
}

void TVKLibraryWindowController::relocateLibraryToUrl(const QString &url)
{
    // Two windows on one package would both write its files.
    const QString path = platform::Paths::standardizedPath(url);
    if (TVKAppLevelOpenLibrariesHelper *openSet = TVKAppLevelOpenLibrariesHelper::sharedInstance();
        openSet && openSet->libraryWindowControllersByStandardizedPath(this).contains(path)) {
        QLM_WARNING(u"The chosen library is open in another window: "_s + path);
        relocateOrCloseLibraryAfterShowingNoLongerFoundOnFileSystemSheet();
        return;
    }
    // The new tracker first: a package that cannot be tracked leaves the lost one in place, and
    // the user is asked again.
    platform::Error error;
    std::unique_ptr<TVKFileOrFolderTracker> tracker
        = TVKFileOrFolderTracker::initWithUrl(path, &error);
    if (!tracker) {
        QLM_ERROR(u"Unable to create library folder tracker. Error: "_s + error.description());
        if (showGenericAlertAndCheckStillOpen()) {
            relocateOrCloseLibraryAfterShowingNoLongerFoundOnFileSystemSheet();
        }
        return;
    }
    replaceLibraryFolderTracker(std::move(tracker));
}

QString
TVKLibraryWindowController::moveLibraryToUrl(const QString &url, platform::Error *error,
                                             platform::FileSystem::BetweenFileSystems between,
                                             QString *leftOver)
{
    if (error) {
        *error = {};
    }
    if (leftOver) {
        leftOver->clear();
    }
    m_moveInProgress.store(true);
    const QPointer<TVKLibraryWindowController> guard(this);
    struct MoveEnd
    {
        TVKLibraryWindowController *controller;
        QPointer<TVKLibraryWindowController> guard;
        ~MoveEnd()
        {
            controller->m_moveInProgress.store(false);
            // The frame of the window's last move or resize, which waited for the move.
            auto writePending = [guard = guard] {
                if (guard && guard->m_frameWritePending) {
                    guard->saveWindowFrame();
                }
            };
            if (platform::Dispatch::isMainThread()) {
                writePending();
            } else {
                platform::Dispatch::mainAsync(controller, writePending);
            }
        }
    } moveEnd{this, guard};
    // A settings write under way would land in the folder while it moves: in the copy's source
    // or at a path that is gone.
    m_libraryPreferencesFileFacade->waitForWrites();

    if (!checkLibraryFolderExistence()) {
        QLM_ERROR(u"Library folder not found before moving library"_s);
        return {};
    }
    const QString source
        = libraryFolderTrackerSnapshot()->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil();
    // The folder's identity on disk: a rename keeps it, a copy to another file system (or across
    // a bind mount of the same one) makes a new folder, which the tracker cannot follow.
    const std::optional<platform::FileFacts> before
        = platform::FileSystem::facts(source, platform::FileSystem::Links::DontFollow, nullptr);
    platform::Error moveError;
    QString finalUrl
        = FileManagerSuffix::moveFileBySuffixingIfNeededAtUrl(source, url, &moveError, between);
    if (finalUrl.isEmpty()) {
        if (error) {
            *error = moveError;
        }
        // Moved to another file system, the library's original could not be removed whole: part
        // of it is gone, and the whole copy is the library now. The window follows the copy, so
        // that nothing is ever written into what is left of the original.
        finalUrl = moveError.userInfo.value(platform::FileSystem::KeptCopyPathKey).toString();
        if (finalUrl.isEmpty()) {
            if (!FileManagerSuffix::detail::isRefusedCrossing(between, &moveError)) {
                QLM_ERROR(u"Unable to move library"_s);
            }
            return {};
        }
        const QString rest
            = moveError.userInfo.value(platform::FileSystem::LeftOverPathKey).toString();
        QLM_ERROR(u"Unable to remove the library whole from where it was. Its whole copy is at: "_s
                  + finalUrl + u"\nWhat is left of the original is at: "_s + rest + u"\nError: "_s
                  + moveError.description());
        if (leftOver) {
            *leftOver = rest;
        }
    }
    if (afterMovingHook()) {
        afterMovingHook()(finalUrl);
    }
    // On the same file system the tracker has followed the move already. It may also have found
    // what is left of an original that could not be removed whole: only the whole folder counts.
    // A copy is a new folder: asking the tracker for it would only log that the library is not
    // found, though the move went well.
    const std::optional<platform::FileFacts> after
        = platform::FileSystem::facts(finalUrl, platform::FileSystem::Links::DontFollow, nullptr);
    const bool renamed
        = before && after && before->device == after->device && before->inode == after->inode;
    if (renamed && checkLibraryFolderExistence()
        && platform::Paths::standardizedPath(
               libraryFolderTrackerSnapshot()
                   ->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil())
            == platform::Paths::standardizedPath(finalUrl)) {
        return finalUrl;
    }
    // Moved between file systems the folder is a new one: a new tracker on it, made and put in
    // place on the main thread, where the tracker's file presenter lives.
    bool recovered = false;
    platform::Error recoveryError;
    runOnMainThreadAndWait(this, [this, &finalUrl, &recovered, &recoveryError] {
        std::unique_ptr<TVKFileOrFolderTracker> tracker
            = TVKFileOrFolderTracker::initWithUrl(finalUrl, &recoveryError);
        if (tracker) {
            replaceLibraryFolderTracker(std::move(tracker));
            recovered = true;
        }
    });
    if (recovered) {
        QLM_INFO(u"Recovery successful."_s);
        return finalUrl;
    }
    QLM_ERROR(u"Recovery unsuccessful."_s);
    if (error) {
        *error = recoveryError;
    }
    // The library is where the move put it, but this window can no longer reach it: it closes
    // without touching the files, and the library opens again from its new place.
    if (platform::Dispatch::isMainThread()) {
        closeLibrary();
    } else {
        platform::Dispatch::mainAsync(this, [guard] {
            if (guard) {
                guard->closeLibrary();
            }
        });
    }
    return {};
}

bool TVKLibraryWindowController::deleteLibrary(QString *leftOver)
{
    if (leftOver) {
        leftOver->clear();
    }
    if (!checkLibraryFolderExistence()) {
        return false;
    }
    const QString url
        = libraryFolderTracker()->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil();
    // A settings write under way would leave a file behind in what is removed.
    m_libraryPreferencesFileFacade->waitForWrites();
    // Set aside first, so that a removal failing half-way never leaves a half library under the
    // library's name, where it would be listed and opened again.
    platform::Error error;
    QString aside;
    if (!platform::FileSystem::removeItemSettingItAsideFirst(url, &aside, &error)) {
        QLM_ERROR(u"Unable to delete library.\nURL: "_s + url + u"\nError: "_s
                  + error.description());
        if (aside.isEmpty()) {
            return false;
        }
        QLM_ERROR(u"What is left of the deleted library stays at: "_s + aside);
        if (leftOver) {
            *leftOver = aside;
        }
    }
    return true;
}

void TVKLibraryWindowController::setAfterMovingLibraryHookForTesting(
    std::function<void(const QString &url)> hook)
{
    afterMovingHook() = std::move(hook);
}
