#include "app/TVKAppDelegate.h"

#include "app/TVKAboutWindowController.h"
#include "app/TVKAlreadyRunningHelper.h"
#include "app/TVKAppLevelOpenLibrariesGlobal.h"
#include "app/TVKAppLevelPreferencesGlobal.h"
#include "app/TVKAppLevelWelcomeWindowHelper.h"
#include "app/preferences/TVKPreferencesWindowController.h"
#include "library/window/TVKAppLevelOpenLibrariesHelper.h"
#include "library/window/TVKLibraryBusyNotice.h"
#include "library/window/TVKLibraryWindowController.h"
#include "library/window/TVKNewLibraryCreator.h"
#include "migration/TVKAppLevelMigrationWindowHelper.h"
#include "migration/TVKOldTamselMigrationWindowController.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/ApplicationMain.h"
#include "platform/widgets/BlockedClose.h"
#include "platform/widgets/MainMenu.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/UpdaterController.h"
#include "platform/widgets/WindowEvents.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/AlertCustom.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/settings/TVKLibraryRegistryFile.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"
#include "storage/types/TVKAppLevelTypeHelper.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWidget>

TVKAppDelegate::TVKAppDelegate(QAction *aboutTamselMenuItem, QObject *parent)
    : QObject(parent), m_aboutTamselMenuItem(aboutTamselMenuItem)
{
}

TVKAppDelegate::~TVKAppDelegate() = default;

namespace {

double g_welcomeWindowDelay = TVKAppDelegate::kWelcomeWindowDelaySeconds;

// A launch step that ended the program: the steps after it must not run.
bool isTerminating()
{
    const platform::Application *application = platform::Application::sharedApplication();
    return application && application->isTerminating();
}

// A new library whose folder or files could not be made, named by the folder it is made for (it
// is made beside it, on the same disk, and moved into it once named).
AlertCustom::Failure newLibraryFailure(const platform::Error &error)
{
    AlertCustom::Failure failure;
    const QString libraries = FileManagerAppSupportFolder::appSupportLibrariesFolderPath();
    failure.message = libraries.isEmpty()
        ? QStringLiteral("A new library could not be made.")
        : QStringLiteral("A new library could not be made in the folder %1.")
              .arg(AlertCustom::quoted(libraries));
    failure.error = error;
    failure.subject = QStringLiteral("folder");
    failure.advice = QStringLiteral("Try again once the cause is mended.");
    return failure;
}

} // namespace

void TVKAppDelegate::setWelcomeWindowDelayForTesting(double seconds)
{
    g_welcomeWindowDelay = seconds;
}

TVKAppDelegate *TVKAppDelegate::sharedDelegate()
{
    platform::Application *application = platform::Application::sharedApplication();
    return application ? dynamic_cast<TVKAppDelegate *>(&application->delegate()) : nullptr;
}

void TVKAppDelegate::applicationWillFinishLaunching()
{
    TVKAlreadyRunningHelper::terminateIfTamselIsAlreadyRunning();
    if (isTerminating()) {
        return;
    }
    if (!TVKAppLevelUuidHelper::sharedInstance()) {
        QLM_ERROR(QStringLiteral("Unable to create uuid helper"));
        // The installation's identity lives in two small files of Tamsel's own data folder: a
        // home that cannot be written, a full disk or a damaged file keep them from being read
        // or made.
        platform::Error error;
        const QString folder
            = FileManagerAppSupportFolder::appSupportAppLevelFolderWithError(&error);
        const QString cause = ErrorCustom::causeSentence(error, QStringLiteral("folder"),
                                                         ErrorCustom::Access::Write);
        AlertCustom::terminateModalAlertWithMessage(
            QStringLiteral("Tamsel cannot start."),
            AlertCustom::failureText(
                folder.isEmpty()
                    ? QStringLiteral("Its data folder could not be made.")
                    : QStringLiteral("The files that identify this installation, in the folder "
                                     "%1, could not be read or made.")
                          .arg(AlertCustom::quoted(folder)),
                cause,
                QStringLiteral("Make sure the folder can be written and the disk has free space, "
                               "then start Tamsel again.")));
        return;
    }
    if (!TVKAppLevelTypeHelper::sharedInstance()) {
        QLM_ERROR(QStringLiteral("Unable to create type helper"));
        AlertCustom::genericShouldNotHaveOccurredTerminateModalAlert();
        return;
    }
    platform::widgets::WindowEvents::install();
    // The window manager's close of a window under a sheet never reaches the window: said as a
    // refused Close is, on the sheet; under an alert, the alert comes to the front.
    platform::widgets::BlockedClose::setHandler([](QWidget *window) {
        platform::Alerts::beep();
        if (QDialog *sheet = platform::widgets::Sheet::attachedSheet(window)) {
            TVKLibraryBusyNotice::tell(sheet, TVKLibraryBusyNotice::Refused::Close);
        } else if (QWidget *modal = QApplication::activeModalWidget()) {
            modal->raise();
            modal->activateWindow();
        }
    });
    m_obs = platform::NotificationCenter::defaultCenter()->addObserver(
        platform::widgets::WindowEvents::kWindowWillCloseNotification, nullptr,
        platform::NotificationQueue::Main, [this](const platform::Notification &notification) {
            windowWillClose(notification.object);
        });
}

void TVKAppDelegate::windowWillClose(const void *window)
{
    TVKAppLevelOpenLibrariesHelper *openSet = TVKAppLevelOpenLibrariesHelper::sharedInstance();
    if (!openSet) {
        return;
    }
    const QList<TVKLibraryWindowController *> controllers = openSet->allLibraryWindowControllers();
    for (TVKLibraryWindowController *controller : controllers) {
        if (controller->window() != window) {
            continue;
        }
        openSet->removeLibraryWindowController(controller);
        // Without any library window the welcome window keeps the application's menus at hand.
        if (!m_closingLibrariesForTermination && openSet->allLibraryWindowControllers().isEmpty()) {
            if (TVKAppLevelWelcomeWindowHelper *welcome
                = TVKAppLevelWelcomeWindowHelper::sharedInstance()) {
                welcome->showWelcomeWindow();
            }
        }
        return;
    }
}

void TVKAppDelegate::removeLeftoversOfUnfinishedMoves()
{
    // A move to another file system killed during its copy left the copy, hidden, in its target
    // folder (a library's worth of disk): the moves of this run note theirs, and the noted ones
    // of earlier runs go now, with those in the Libraries folder, where no earlier run noted
    // them. In the background: a library's copy takes a while to remove.
    platform::Error error;
    const QString caches = platform::Paths::cachesFolder(&error);
    if (caches.isEmpty()) {
        QLM_WARNING(
            QStringLiteral("Unable to obtain the caches folder: moves are not noted. Error: ")
            + error.description());
    } else {
        platform::FileSystem::setMoveRecordsFolder(caches + QStringLiteral("/moves"));
    }
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error);
    platform::Dispatch::globalAsync([libraries] {
        platform::FileSystem::removeLeftoversOfUnfinishedMoves();
        if (!libraries.isEmpty()) {
            platform::FileSystem::removeLeftoversOfMoves(libraries);
        }
    });
}

void TVKAppDelegate::applicationDidFinishLaunching()
{
    m_updater = platform::widgets::UpdaterController::sharedUpdater();

    QMenu *menu
        = platform::widgets::MainMenu::sharedMenu()->menuContainingItem(m_aboutTamselMenuItem);
    const int index = menu ? int(menu->actions().indexOf(m_aboutTamselMenuItem.data())) : -1;
    QLM_ASSERT(index >= 0, QStringLiteral("about tamsel menu item expected"));
    auto *item = new QAction(QStringLiteral("Check for Updates…"), menu);
    item->setShortcut(QKeySequence());
    connect(item, &QAction::triggered, this, [this] { checkForUpdates(); });
    const QList<QAction *> actions = menu->actions();
    menu->insertAction(index + 1 < actions.size() ? actions.at(index + 1) : nullptr, item);
    m_checkForUpdatesMenuItem = item;

    // The read also cleans the file and refreshes its dates.
    platform::Error error;
    const std::optional<QStringList> urls
        = TVKStartupLibrariesFileGlobal::urlsFromStartupLibrariesFileWithError(&error);
    if (!urls) {
        // The list is Tamsel's own file: without it the libraries are opened by hand, and the
        // file is left as it stands.
        QLM_ERROR(QStringLiteral("Unable to obtain URLs. Error: %1").arg(error.description()));
        AlertCustom::Failure failure;
        failure.message = QStringLiteral("The libraries to open at start-up could not be read.");
        failure.error = error;
        failure.subject = QStringLiteral("list of libraries");
        failure.access = ErrorCustom::Access::Read;
        failure.advice = QStringLiteral("Open them from the File menu.");
        AlertCustom::failureModalAlert(failure);
    }
    const QStringList startupUrls = urls.value_or(QStringList());
    if (!startupUrls.isEmpty()) {
        platform::widgets::activateIgnoringOtherApps();
    }
    // One library that cannot be reached now must not end every launch: the others open, and
    // it is tried again at the next one.
    QStringList accessible;
    for (const QString &url : startupUrls) {
        if (TVKLibraryRegistryFile::startAccessingLibrary(url)) {
            accessible.append(url);
        } else {
            QLM_WARNING(
                QStringLiteral("Unable to start accessing library: %1. Skipping it.").arg(url));
        }
    }
    // The controllers are made here, each with a tracker that holds access of its own; their
    // windows show later, from the main queue.
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(accessible);
    for (const QString &url : accessible) {
        TVKLibraryRegistryFile::stopAccessingLibrary(url);
    }
    // A run that ended while a new library's name sheet was up left its package behind, in a
    // private folder that nothing shows.
    TVKNewLibraryCreator::removeUnfinishedNewLibraries();
    removeLeftoversOfUnfinishedMoves();

    // A moment after the libraries' windows. Without any library window the welcome window
    // shows whatever the default says: the program would otherwise run with no window and no
    // menu at all.
    platform::Dispatch::mainAfter(g_welcomeWindowDelay, this, [] {
        const TVKAppLevelOpenLibrariesHelper *openSet
            = TVKAppLevelOpenLibrariesHelper::sharedInstance();
        const bool noLibrary = !openSet || openSet->allLibraryWindowControllers().isEmpty();
        if (TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup() || noLibrary) {
            if (TVKAppLevelWelcomeWindowHelper *welcome
                = TVKAppLevelWelcomeWindowHelper::sharedInstance()) {
                welcome->showWelcomeWindow();
            }
        }
    });
}

void TVKAppDelegate::applicationOpenFiles(const QStringList &paths)
{
    // The system's request is always answered with success; the open operation reports its own
    // failures.
    TVKAppLevelOpenLibrariesGlobal::openLibrariesAtUrls(paths);
}

QWidget *TVKAppDelegate::windowHoldingTermination() const
{
    // The active library window's sheet first: that is where the user looks. While work holds
    // the quit, only a sheet that shows work can say so: a sheet waiting for its answer in another
    // library does not hold it.
    const bool working = disallowTermination();
    QList<QWidget *> sheets;
    if (const TVKAppLevelOpenLibrariesHelper *openSet
        = TVKAppLevelOpenLibrariesHelper::sharedInstance()) {
        for (const TVKLibraryWindowController *controller :
             openSet->allLibraryWindowControllers()) {
            QWidget *window = controller->isClosed() ? nullptr : controller->window();
            QDialog *sheet = window ? platform::widgets::Sheet::attachedSheet(window) : nullptr;
            if (!sheet || (working && !TVKLibraryBusyNotice::showsWork(sheet))) {
                continue;
            }
            if (window->isActiveWindow() || sheet->isActiveWindow()) {
                sheets.prepend(sheet);
            } else {
                sheets.append(sheet);
            }
        }
    }
    if (!sheets.isEmpty()) {
        return sheets.constFirst();
    }
    // The migration runs in a window of its own.
    const TVKAppLevelMigrationWindowHelper *migration
        = working ? TVKAppLevelMigrationWindowHelper::sharedInstance() : nullptr;
    const TVKOldTamselMigrationWindowController *controller
        = migration ? migration->migrationWindowController() : nullptr;
    QWidget *window = controller ? controller->window() : nullptr;
    return window && window->isVisible() ? window : nullptr;
}

void TVKAppDelegate::quit()
{
    // A sheet that waits for its answer holds the user's quit: quitting would drop what it
    // holds. Said in the sheet: the beep alone is not heard on most of these desktops. (Work
    // that is running holds every quit, below.)
    if (!disallowTermination()) {
        if (QWidget *sheet = windowHoldingTermination()) {
            platform::Alerts::beep();
            TVKLibraryBusyNotice::tell(sheet, TVKLibraryBusyNotice::Refused::Quit);
            return;
        }
    }
    if (platform::Application *application = platform::Application::sharedApplication()) {
        application->terminate(0);
    }
}

platform::ApplicationDelegate::TerminateReply TVKAppDelegate::applicationShouldTerminate()
{
    // Refused because busy: work runs that a quit would cut short. Said in the sheet or window
    // that shows the work.
    if (disallowTermination()) {
        platform::Alerts::beep();
        TVKLibraryBusyNotice::tell(windowHoldingTermination(), TVKLibraryBusyNotice::Refused::Quit);
        return TerminateReply::Cancel;
    }
    // Each window's close drops its controller from the set: work on a copy.
    if (TVKAppLevelOpenLibrariesHelper *openSet
        = TVKAppLevelOpenLibrariesHelper::sharedInstance()) {
        m_closingLibrariesForTermination = true;
        const QList<QPointer<TVKLibraryWindowController>> controllers = [openSet] {
            QList<QPointer<TVKLibraryWindowController>> guarded;
            for (TVKLibraryWindowController *controller : openSet->allLibraryWindowControllers()) {
                guarded.append(controller);
            }
            return guarded;
        }();
        // Every window goes at once, before the libraries are saved one after another: the
        // libraries' (a value being edited committed first), then the others (the welcome
        // window, the preferences).
        QList<QPointer<TVKLibraryWindowController>> hidden;
        QSet<const QWidget *> libraryWindows;
        for (const QPointer<TVKLibraryWindowController> &controller : controllers) {
            if (controller && controller->window()) {
                libraryWindows.insert(controller->window());
            }
            if (controller && controller->hasWrittenOpenStatus() && controller->window()
                && controller->window()->isVisible()) {
                controller->hideWindowForGracefulClose();
                hidden.append(controller);
            }
        }
        QList<QPointer<QWidget>> hiddenOthers;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            const Qt::WindowType type = window->windowType();
            if (window->isVisible() && !libraryWindows.contains(window)
                && (type == Qt::Window || type == Qt::Dialog)) {
                window->hide();
                hiddenOthers.append(window);
            }
        }
        for (const QPointer<TVKLibraryWindowController> &controller : controllers) {
            // A library that could not be saved and that the user keeps open stops the quit:
            // the libraries closed before it stay closed, saved, and the others stay open, in
            // their windows.
            if (controller && !controller->closeLibraryGracefullyAndSetOpenStatusToNo()) {
                m_closingLibrariesForTermination = false;
                for (const QPointer<QWidget> &other : hiddenOthers) {
                    if (other) {
                        other->show();
                    }
                }
                for (const QPointer<TVKLibraryWindowController> &other : hidden) {
                    if (other && !other->isClosed()) {
                        other->showWindow();
                    }
                }
                return TerminateReply::Cancel;
            }
        }
    }
    return TerminateReply::Now;
}

void TVKAppDelegate::about()
{
    if (!m_aboutWindowController || !m_aboutWindowController->window()->isVisible()) {
        m_aboutWindowController = std::make_unique<TVKAboutWindowController>();
    }
    m_aboutWindowController->showWindow();
}

void TVKAppDelegate::preferences()
{
    if (!m_preferencesWindowController || !m_preferencesWindowController->window()->isVisible()) {
        m_preferencesWindowController = std::make_unique<TVKPreferencesWindowController>();
    }
    m_preferencesWindowController->showWindow();
}

void TVKAppDelegate::newLibrary()
{
    platform::Error error;
    const QString url = TVKNewLibraryCreator::newLibraryFolderWithError(&error);
    if (url.isEmpty()) {
        QLM_ERROR(
            QStringLiteral("Unable to obtain new library url. Error: %1").arg(error.description()));
        AlertCustom::failureModalAlert(newLibraryFailure(error));
        return;
    }
    std::unique_ptr<TVKLibraryWindowController> controller
        = TVKLibraryWindowController::initWithLibraryFolderUrl(url, true, 1, &error);
    if (!controller) {
        QLM_ERROR(QStringLiteral("Unable to create library window controller. Error: %1")
                      .arg(error.description()));
        AlertCustom::failureModalAlert(newLibraryFailure(error));
        return;
    }
    controller->showWindow();
    if (TVKAppLevelOpenLibrariesHelper *openSet
        = TVKAppLevelOpenLibrariesHelper::sharedInstance()) {
        openSet->addLibraryWindowController(controller.release());
    }
}

void TVKAppDelegate::checkForUpdates()
{
    if (m_updater) {
        m_updater->checkForUpdates();
    }
}

void TVKAppDelegate::setDisallowTermination(bool disallow)
{
    if (disallow) {
        m_disallowTermination.fetch_add(1);
        return;
    }
    int current = m_disallowTermination.load();
    while (current > 0 && !m_disallowTermination.compare_exchange_weak(current, current - 1)) { }
    if (current <= 0) {
        QLM_UNLIKELY_CONTINUE(QStringLiteral("termination allowed again without being disallowed"));
    }
}
