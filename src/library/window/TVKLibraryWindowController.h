#pragma once

#include "platform/Alert.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/PreviewPanel.h"
#include "storage/TVKLibraryDamagedFiles.h"
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "views/TVKLibraryWindowControllerWidgetInterface.h"

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class LibraryBottomBarArrowButton;
class LibraryBottomBarPlusButton;
class LibraryBottomBarToolsButton;
class QAction;
class QDialog;
class QLabel;
class QMainWindow;
class QMenu;
class QWidget;
class TVKFileOrFolderTracker;
class TVKInnerLibraryViewControllerInterface;
class TVKBottomBarCountLabel;
class TVKLibraryFolderTrackerNotificationObserver;
class TVKLibraryInnerLibraryNotificationObserver;
class TVKFolderAndCopy;
class TVKLeaveMoveCopyWindowController;
class TVKLibraryImportOpenPanelDelegate;
class TVKLibraryInfoFileFacade;
class TVKLibraryNameHelper;
class TVKLibraryNameNotificationObserver;
class TVKLibraryToolbarHelper;
class TVKLibraryToolbarNotificationObserver;
class TVKLibraryWindow;
class TVKLibraryWindowDelegate;
class TVKLibraryWindowNotificationObserver;
class TVKLibrarySheetNotificationObserver;
namespace platform::widgets {
class OpenPanel;
}

// The controller of one open library's window. It owns what belongs to the library as a whole:
// the tracker that follows the library folder on disk, the facades of info.plist and
// preferences.plist, the window-level helpers and observers, and the inner library controller
// that holds the library's content. Every file of the library is located through it
// (urlForFile), anew on every access, so that file access follows a folder moved while open.
//
// Life: the open set (TVKAppLevelOpenLibrariesHelper) owns the controller while its window is
// open and releases it with deleteLater once the window has closed; nothing else destroys a
// controller inside its window's close. The opening sequence runs when the window first becomes
// main (TVKLibraryWindowNotificationObserver): the question about a library marked open
// elsewhere, the data-version checks, "isOpen" YES, the inner controller's phases and the notice
// after a migration. A new library (made by New Library in the temporary folder) is completed by
// the name helper instead. An opening that fails on a file of the library that cannot be read
// refuses the library as one found damaged before it opened, leaving its files as it found them
// (refuseLibraryWithUnreadableFile); any other failure of a phase leaves the window open as far
// as it got, after the generic alert.
//
// The frame stored in preferences.plist is the window's client area (WindowYUpFrame::storedFrame),
// the rectangle that a window not yet shown can be given back exactly.
//
// "isOpen" in info.plist: YES while a window works on the library. A window writes NO only when
// it wrote YES itself, so that closing a window that never got that far keeps another machine's
// mark.
//
// Main thread only, except moveLibraryToUrl(), which may run on a background thread while a
// sheet keeps the window busy.
class TVKLibraryWindowController final
    : public QObject
    , public TVKLibraryWindowControllerWidgetInterface
    , public platform::widgets::ActionResponder
    , public platform::widgets::PreviewPanelController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryWindowController)

public:
    // The content of a window opened without a stored frame, and the delay of the sheets that
    // follow events the user did not just cause.
    static constexpr int kDefaultContentWidth = 801;
    static constexpr int kDefaultContentHeight = 460;
    static constexpr double kDelayedSheetInterval = 0.3;

    // initWithLibraryFolderUrl:newLibrary:librariesBeingOpened:error: — loads the window, makes
    // the folder tracker, the facades, helpers and observers, and, for an existing library,
    // reads its name into the title; then the toolbar state, the frame and "isOpen" from the
    // library's files. Null, with the failing step's error and its message logged, when a step
    // fails. An existing library is looked at whole first, every page of its items included
    // (TVKLibraryDamagedFiles, Look::Thorough), before anything of it is read into the window or
    // written: one that must be refused gives null at once, with an error that carries the
    // refusal (TVKLibraryDamagedFiles::refusalOfError), and stays exactly as it was.
    static std::unique_ptr<TVKLibraryWindowController>
    initWithLibraryFolderUrl(const QString &libraryFolderUrl, bool newLibrary,
                             quint64 librariesBeingOpened, platform::Error *error);
    // Unregisters the tracker from file coordination first.
    ~TVKLibraryWindowController() override;

    // The controller of the library window that `widget` is, or lies in, or of the window that a
    // sheet `widget` is on; null for any other widget.
    static TVKLibraryWindowController *libraryWindowControllerOfWindow(const QWidget *widget);

    QMainWindow *window() const override;
    // Shows the window (a minimized one restored), brings it to the front and makes it the active
    // window.
    void showWindow();

    bool newLibrary() const { return m_newLibrary; }
    quint64 librariesBeingOpened() const { return m_librariesBeingOpened; }
    // The current tracker; never null once created (a failed relocation keeps the lost one).
    // Main thread: a relocation or a move to another volume replaces it there.
    TVKFileOrFolderTracker *libraryFolderTracker() const override;
    // The current tracker, kept alive for as long as the caller holds it even when it is
    // replaced meanwhile: for work off the main thread (the import's file lookups, a move to
    // another volume). A tracker whose last holder lets go off the main thread is destroyed on
    // the main thread, where its file presenter lives.
    std::shared_ptr<TVKFileOrFolderTracker> libraryFolderTrackerSnapshot() const;
    const TVKLibraryInfoFileFacade *libraryInfoFileFacade() const
    {
        return m_libraryInfoFileFacade.get();
    }
    const TVKLibraryPreferencesFileFacade *libraryPreferencesFileFacade() const override
    {
        return m_libraryPreferencesFileFacade.get();
    }
    TVKLibraryNameHelper *libraryNameHelper() const { return m_libraryNameHelper.get(); }
    TVKLibraryToolbarHelper *libraryToolbarHelper() const { return m_libraryToolbarHelper.get(); }
    // Null before finishInitializationWithError() made it.
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const
    {
        return m_innerLibraryViewController.get();
    }
    QMenu *toolbarMenu() const { return m_toolbarMenu; }
    QWidget *contentViewBox() const { return m_contentViewBox; }
    LibraryBottomBarPlusButton *bottomLeftPlusButton() const { return m_bottomLeftPlusButton; }
    LibraryBottomBarToolsButton *bottomRightToolsButton() const { return m_bottomRightToolsButton; }
    LibraryBottomBarArrowButton *bottomRightArrowButton() const override
    {
        return m_bottomRightArrowButton;
    }
    TVKBottomBarCountLabel *bottomBarCountLabel() const { return m_bottomBarCountLabel; }
    // The controller of the sheet that this controller shows itself (the migration notice, the
    // location sheet).
    QObject *windowController() const { return m_windowController.get(); }
    // Shows `sheet` on the window and keeps `controller` as windowController() until the sheet
    // has ended; it is released at the next turn.
    void beginSheetKeepingWindowController(std::unique_ptr<QObject> controller, QDialog *sheet);

    bool libraryAlreadyOpen() const { return m_libraryAlreadyOpen; }
    bool thisTamselVersionIsProbablyTooOld() const { return m_thisTamselVersionIsProbablyTooOld; }
    bool dataVersionNotRecognized() const { return m_dataVersionNotRecognized; }
    bool dataVersionAndDataMismatch() const { return m_dataVersionAndDataMismatch; }
    bool dataUpdateDueToNewTamselVersionRequired() const
    {
        return m_dataUpdateDueToNewTamselVersionRequired;
    }
    bool preparationCouldTakeSomeTime() const { return m_preparationCouldTakeSomeTime; }

    // Where the library stands.
    bool hasWrittenOpenStatus() const { return m_hasWrittenOpenStatus; }
    bool isReady() const { return m_ready; }
    bool isClosed() const { return m_closed; }
    // Runs the generic alert ("should not have occurred"); false when the controller went, or
    // closed, while it was up.
    bool showGenericAlertAndCheckStillOpen();
    // True while the controller closes its own window: that close passes the window's delegate.
    bool isClosingItsWindow() const { return m_closingItsWindow; }
    // True while moveLibraryToUrl() runs, on whichever thread.
    bool isMovingLibrary() const { return m_moveInProgress.load(); }

    // Makes the inner library controller and asks its five questions; the first YES is kept in
    // the flag of the same name. False when the controller cannot be made or a question fails.
    bool finishInitializationWithError(platform::Error *error);
    // "isOpen" YES, remembered as written by this window.
    bool setOpenStatusToYesWithError(platform::Error *error);

    // The inner controller's phases, each logged when it fails; the view-ready phase makes the
    // library ready.
    bool preliminaryMainThreadPrepareInnerLibraryViewControllerWithError(platform::Error *error);
    bool prepareInnerLibraryViewControllerWithError(platform::Error *error);
    // The same phase with its reading on worker threads (the window answers meanwhile): `done`
    // runs on the main thread once it has ended, unless the controller went first.
    void prepareInnerLibraryViewControllerInBackground(
        std::function<void(bool prepared, const platform::Error &error)> done);
    // From the actual phase's start to its end: the library's content is not there yet, and
    // the commands that reach it are disabled.
    bool isLoading() const { return m_loading; }
    bool finalMainThreadPrepareInnerLibraryViewControllerWithError(platform::Error *error);
    bool finalViewReadyMainThreadPrepareInnerLibraryViewController();
    void setBoxContentViewToInnerLibraryViewControllerView();
    // Enables the three bottom-bar buttons and the toolbar, for good: from then on a sheet's end
    // enables them again.
    void enableBottomBarAndToolbar();
    bool bottomBarAndToolbarWereEnabledByOpening() const { return m_bottomBarAndToolbarEnabled; }

    // The opening sequence, run by the window observer the first time the window becomes main.
    void beginOpening();
    // The full opening of an existing library: checks, "isOpen" YES, phases, migration notice.
    void performFullOpening();
    // "Library already open?": Close keeps "isOpen" as it is, Proceed runs the full opening.
    void showLibraryAlreadyOpenSheet();

    void closeLibraryAndSetOpenStatusToNoByFirstShowingTooOldTamselVersionSheet();
    void closeLibraryAndSetOpenStatusToNoByFirstShowingDataVersionNotRecognizedSheet();
    void closeLibraryAndSetOpenStatusToNoByFirstShowingDataVersionAndDataMismatchSheet();
    void showLibraryMigratedSheet();

    QString urlForFile(const QString &fileName, platform::Error *error) override;
    bool checkLibraryFolderExistence();

    // Writes the window's frame into the library's preferences; while a move runs it is written
    // once the move has ended.
    void saveWindowFrame();

    // Closing. All three are idempotent; a closed controller does nothing more.
    // The close button and quit: saves through the inner controller when the library is ready,
    // writes "isOpen" NO when this window wrote YES, and closes; otherwise as closeLibrary().
    // When a part cannot be saved (a full disk, a library that cannot be written) the window
    // stays, with its library in memory and "isOpen" YES, and a modal alert names the library
    // and the cause: "Try Again" (the default) saves once more, "Don't Save" closes without what
    // could not be saved, "Cancel" (Escape) keeps the window. False only after Cancel: the window
    // is open, and a quit must stop.
    bool closeLibraryGracefullyAndSetOpenStatusToNo();
    // The graceful close's first step: a value being edited is committed, and the window goes
    // at once, while its library is saved behind it (a million items' library takes a few tenths
    // of a second to save); it comes back when the library could not be saved. Does nothing for
    // a window that is hidden already or closed.
    void hideWindowForGracefulClose();
    // Refusals and "Closing library": nothing to save. A mark that cannot be cleared is told with
    // its cause, unless the library can no longer be located, which the user was just told.
    void closeLibraryAndSetOpenStatusToNo();
    // Closes the window only; the library's files are not touched.
    void closeLibrary();
    void closeLibraryAndSetOpenStatusToNoByFirstShowingClosingDueToNoLongerFoundOnFileSystemSheet();
    // "Library not found": Locate… (a package not held by another open window) or Close.
    void relocateOrCloseLibraryAfterShowingNoLongerFoundOnFileSystemSheet();
    // Moves the library folder to `url`, or beside it under " 2", " 3"... when the name is taken;
    // the URL of the library's whole folder afterwards, or null. When the tracker does not
    // follow the library there a new one is made on that URL; when that fails too the window
    // closes without touching the library's files. Callable from a background thread: the
    // tracker is replaced on the main thread, and no frame is written into the folder while the
    // move runs. `between` Refuse: a move to another file system fails with EXDEV and copies
    // nothing, so that the caller can run it on a background thread. Between file systems, an
    // original that cannot be removed whole leaves the library whole in its copy, which the
    // window follows and which is answered, with the removal's error in `error` and what is left
    // of the original named in `leftOver` (may be null).
    QString moveLibraryToUrl(const QString &url, platform::Error *error,
                             platform::FileSystem::BetweenFileSystems between
                             = platform::FileSystem::BetweenFileSystems::Copy,
                             QString *leftOver = nullptr);
    // Removes the library folder at once (no Trash); the window stays. Whether it is gone from
    // its place: a folder that is gone already or that cannot be set aside (logged) answers false.
    // The folder is renamed aside before it is removed; when the removal fails half-way, what is
    // left stays under the hidden name beside it (logged, and named in `leftOver`, which may be
    // null) and the library counts as removed.
    bool deleteLibrary(QString *leftOver = nullptr);

    // Library menu: "Open at Startup" and "Show in File Menu" add the library to their list when
    // the item was off as the menu showed it, and remove it when it was on (a checkable QAction
    // has already flipped its check mark when it fires).
    void libraryOpenAtStartup(QAction *sender);
    void libraryShowInFileMenu(QAction *sender);
    // Library menu: shows the library folder in the file manager.
    void libraryRevealInFinder();
    // Library menu: the name sheet, to rename the library.
    void libraryName();
    // Library menu: "New List", "New Smart List…" and "New List Folder", placed by the library's
    // stored sidebar items (at the top level, or at the selected list or folder).
    void libraryNewList();
    void libraryNewSmartList();
    void libraryNewListFolder();
    // Import, from the Library menu or the toolbar: the Import panel as a sheet (or the restart
    // alert once the run's import limit is reached, where the platform has one).
    void libraryImportFiles();
    // The items chosen in the Import panel or dropped on the Library item: imported where they
    // are, or, when only files were chosen and the library has library folders, after the
    // leave/move/copy sheet.
    void importFilesAfterPotentiallyAskingForLibraryFolder(const QStringList &urls);
    // folders.plist as a folder list: written empty when absent, written back well-formed. A list
    // rejected for a malformed entry is left on disk as it is and comes back rejected and empty.
    // Nothing, logged, when the file cannot be located, read or written.
    std::optional<QLMSecurityScopedBookmarksArrayHelper>
    securityScopedBookmarksArrayHelperFromCurrentFoldersPlistFileWithError(
        platform::Error *error) override;
    // While the Import panel is up, its delegate and the panel; while the leave/move/copy sheet
    // is up, its controller.
    TVKLibraryImportOpenPanelDelegate *libraryImportOpenPanelDelegate() const
    {
        return m_libraryImportOpenPanelDelegate.get();
    }
    platform::widgets::OpenPanel *libraryImportOpenPanel() const;
    TVKLeaveMoveCopyWindowController *leaveMoveCopyWindowController() const;

    // The window's commands by action name, for the menus, the toolbar menu and the shortcuts
    // (ActionRouter): the Library menu's, the toolbar menu's and Find ("performFindPanelAction").
    // Every command does nothing while the part it reaches is missing.
    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action) override;
    // "libraryEditSmartList" only while a smart list is selected; the toolbar menu's items carry
    // the toolbar's state as check marks; the commands carried out elsewhere as those say.
    bool validateAction(const QString &action, QAction *menuItem) const override;

    // The preview panel (TVKLibraryWindowControllerPreviewPanel.cpp): the window takes it when
    // it becomes main, and gives it the inner controller's Quick Look data source while it holds
    // it.
    bool acceptsPreviewPanelControl(platform::widgets::PreviewPanel *panel) override;
    void beginPreviewPanelControl(platform::widgets::PreviewPanel *panel) override;
    void endPreviewPanelControl(platform::widgets::PreviewPanel *panel) override;

    // Tests: the delay of the delayed sheets, and the inner controller that is made.
    static void setDelayedSheetIntervalForTesting(double seconds);
    using InnerLibraryViewControllerFactory
        = std::function<std::unique_ptr<TVKInnerLibraryViewControllerInterface>(
            TVKLibraryWindowController *libraryWindowController)>;
    static void
    setInnerLibraryViewControllerFactoryForTesting(InnerLibraryViewControllerFactory factory);
    // Called with the final URL right after a move succeeded, before the folder is located
    // again, on the moving thread (tests make the folder vanish there).
    static void setAfterMovingLibraryHookForTesting(std::function<void(const QString &url)> hook);
    // Called by urlForFile on the asking thread once it holds the tracker, before it asks it
    // (tests replace the tracker there).
    static void setLibraryFolderTrackerTakenHookForTesting(std::function<void()> hook);
    // Called on the worker before the look deep into items.sqlite3 (tests hold it there).
    static void setDeepLookHookForTesting(std::function<void()> hook);
    // Called in place of the inner controller's import run with what it would be given (tests).
    using ImportFilesHook = std::function<void(
        const QStringList &urls, const std::optional<TVKFolderAndCopy> &folderAndCopy,
        const std::optional<QSet<QString>> &lowercaseAndDecomposedAllowedImportExtensions)>;
    static void setImportFilesHookForTesting(ImportFilesHook hook);

private:
    TVKLibraryWindowController(bool newLibrary, quint64 librariesBeingOpened);
    void buildLibraryWindow();
    void buildToolbarMenu();
    // The add-or-remove of the two list items; `remove`/`add` the list's operations.
    void toggleLibraryInList(QAction *sender,
                             bool (*remove)(const QString &url, platform::Error *error),
                             bool (*add)(const QString &url, platform::Error *error),
                             const QString &listName);
    bool readToolbarStateWithError(platform::Error *error);
    bool readWindowFrameWithError(platform::Error *error);
    // The first two steps of every opening: the inner controller and its questions, then
    // "isOpen" YES. A failure is reported and closes the window; false then.
    bool finishInitializationAndMarkOpen();
    // After a failure of the opening of an existing library: when one of its files cannot be
    // read (a thorough look, TVKLibraryDamagedFiles, for damage that came after the first one) or
    // the library cannot be written (the look, or `failure`, the failed write's error, names a
    // cause outside the program such as a full or read-only disk), the library is refused as one
    // found so before it opened: the window closes, the files the opening wrote are put back as
    // they were, and the "Library not opened" alert says why; true then. False, doing nothing,
    // otherwise.
    bool refuseLibraryWithUnreadableFile(const platform::Error *failure = nullptr);
    // Where the library folder is now; empty when it cannot be found.
    QString libraryFolderNow() const;
    // Refuses the library in `folder` for `refusal` as refuseLibraryWithUnreadableFile does.
    void refuseLibrary(const QString &folder, const TVKLibraryDamagedFiles::Refusal &refusal);
    // Once the look deep into items.sqlite3 that runs while the window is made has ended (it has
    // when this is called), refuses the library as refuseLibraryWithUnreadableFile does when it
    // found damage (true then).
    bool refuseLibraryDamagedDeepInside();
    // The notes of the opening on files that it could not read and keeps as they are: the file
    // types (types.plist), the window settings (preferences.plist) and the lists
    // (sidebar-items.plist), in this order; empty when every file was read.
    std::vector<platform::Alert> notesOfFilesNotRead();
    // Tells them, once per opening, one sheet after the other; then `next` (the migration notice,
    // or nothing).
    void showSheetsThen(std::vector<platform::Alert> sheets, std::function<void()> next);
    // The full opening once the loading phase has ended.
    void finishFullOpeningAfterLoading(bool prepared, platform::Error error);
    void showRefusalSheet(const QString &message, const QString &informativeText);
    // A critical alert sheet with two buttons, each running an operation of this controller;
    // any other return code is a broken invariant.
    struct SheetButton
    {
        QString title;
        void (TVKLibraryWindowController::*action)();
    };
    void showQuestionSheet(const QString &message, const QString &informativeText,
                           const SheetButton &first, const SheetButton &second);
    void showLocatePanel();
    void relocateLibraryToUrl(const QString &url);
    // The graceful close's saving: the inner controller's close-down, then "isOpen" NO once the
    // content is saved; false with the cause.
    bool saveLibraryAndSetOpenStatusToNoWithError(platform::Error *error);
    // The cause of a failed write of this library's files, as a sentence for the user.
    QString causeOfFailedWrite(const platform::Error &error);
    platform::Alert failedSaveAlert(const platform::Error &error);
    // Main thread only.
    void replaceLibraryFolderTracker(std::unique_ptr<TVKFileOrFolderTracker> tracker);
    void removeMigratedMarker();
    // Runs `work` 0.3 s later unless the controller has gone or closed meanwhile.
    void afterSheetDelay(std::function<void()> work);
    // Import (TVKLibraryWindowControllerImport.cpp).
    std::optional<QSet<QString>> allowedImportExtensions() const;
    void leaveMoveCopySheetEnded(const QStringList &urls, int returnCode,
                                 const QString &selectedFolderUrl);
    void importFilesWithFolderAndCopy(const QStringList &urls,
                                      const std::optional<TVKFolderAndCopy> &folderAndCopy);
    void connectSidebarFileDropsToImport();

    bool m_newLibrary;
    quint64 m_librariesBeingOpened;
    mutable QMutex m_libraryFolderTrackerLock;
    std::shared_ptr<TVKFileOrFolderTracker> m_libraryFolderTracker;
    std::unique_ptr<TVKLibraryInfoFileFacade> m_libraryInfoFileFacade;
    std::unique_ptr<TVKLibraryPreferencesFileFacade> m_libraryPreferencesFileFacade;
    std::unique_ptr<TVKLibraryNameHelper> m_libraryNameHelper;
    std::unique_ptr<TVKLibraryToolbarHelper> m_libraryToolbarHelper;
    std::unique_ptr<TVKLibraryFolderTrackerNotificationObserver>
        m_libraryFolderTrackerNotificationObserver;
    std::unique_ptr<TVKLibraryWindowNotificationObserver> m_libraryWindowNotificationObserver;
    std::unique_ptr<TVKLibraryInnerLibraryNotificationObserver>
        m_libraryInnerLibraryNotificationObserver;
    std::unique_ptr<TVKLibraryToolbarNotificationObserver> m_libraryToolbarNotificationObserver;
    std::unique_ptr<TVKLibrarySheetNotificationObserver> m_librarySheetNotificationObserver;
    std::unique_ptr<TVKLibraryNameNotificationObserver> m_libraryNameNotificationObserver;
    std::unique_ptr<TVKInnerLibraryViewControllerInterface> m_innerLibraryViewController;
    std::unique_ptr<QObject> m_windowController;
    std::unique_ptr<TVKLibraryImportOpenPanelDelegate> m_libraryImportOpenPanelDelegate;
    QPointer<QObject> m_libraryImportOpenPanel;
    QPointer<QObject> m_leaveMoveCopyWindowController;
    std::unique_ptr<TVKLibraryWindowDelegate> m_windowDelegate;

    QPointer<TVKLibraryWindow> m_window;
    QWidget *m_contentViewBox = nullptr;
    QMenu *m_toolbarMenu = nullptr;
    LibraryBottomBarPlusButton *m_bottomLeftPlusButton = nullptr;
    LibraryBottomBarToolsButton *m_bottomRightToolsButton = nullptr;
    LibraryBottomBarArrowButton *m_bottomRightArrowButton = nullptr;
    TVKBottomBarCountLabel *m_bottomBarCountLabel = nullptr;

    bool m_libraryAlreadyOpen = false;
    bool m_thisTamselVersionIsProbablyTooOld = false;
    bool m_dataVersionNotRecognized = false;
    bool m_dataVersionAndDataMismatch = false;
    bool m_dataUpdateDueToNewTamselVersionRequired = false;
    bool m_preparationCouldTakeSomeTime = false;

    // The library's settings files as they were before this window read or wrote them, until it
    // has opened (existing libraries only).
    TVKLibraryDamagedFiles::KeptFiles m_filesBeforeOpening;
    // The look deep into items.sqlite3 while the window is made (initWithLibraryFolderUrl).
    std::optional<std::shared_future<TVKLibraryDamagedFiles::Refusal>> m_deepLook;
    bool m_hasWrittenOpenStatus = false;
    bool m_ready = false;
    bool m_closed = false;
    bool m_closingItsWindow = false;
    std::atomic<bool> m_moveInProgress{false};
    bool m_bottomBarAndToolbarEnabled = false;
    bool m_loading = false;
    bool m_frameWritePending = false;
    // The frame came from the preferences: it is fitted into the screen it is shown on.
    bool m_frameRestored = false;
};
