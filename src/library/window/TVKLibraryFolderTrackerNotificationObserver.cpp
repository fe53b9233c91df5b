/*
 * Watches the tracker of one window's library folder. A report of loss leads to the controller's
 * relocate-or-close sheet, and a report of success compares the folder's path with the last one
 * recorded and, if it differs, passes the new path to the two stored library lists. Both
 * subscriptions accept any sender and compare it with the controller's current tracker on arrival.
 */
#include "library/window/TVKLibraryFolderTrackerNotificationObserver.h"

#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/widgets/Sheet.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"
#include "storage/settings/TVKFileLibrariesFileGlobal.h"
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include <QMainWindow>

using namespace Qt::StringLiterals;

TVKLibraryFolderTrackerNotificationObserver::TVKLibraryFolderTrackerNotificationObserver(
    TVKLibraryWindowController *owner)
    : TVKLibraryNotificationObserver(owner)
{
    QLM_ASSERT(owner && owner->libraryFolderTracker(),
               QStringLiteral("library folder tracker expected"));
    // The path getter requires a url that is not nil. Without one the recorded path stays empty,
    // so the first place found counts as a move.
    if (!owner->libraryFolderTracker()->currentUrlIsNil()) {
        m_followedPath = platform::Paths::standardizedPath(
            owner->libraryFolderTracker()->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil());
    }
    observeObject(
        kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification, nullptr,
        [this](const platform::Notification &notification) {
            TVKLibraryWindowController *controller = libraryWindowController();
            if (!controller || notification.object != controller->libraryFolderTracker()) {
                return;
            }
            QLM_ASSERT(controller->window(), QStringLiteral("window expected"));
            if (controller->isClosed() || controller->isMovingLibrary()
                || platform::widgets::Sheet::hasAttachedSheet(controller->window())) {
                return;
            }
            controller->relocateOrCloseLibraryAfterShowingNoLongerFoundOnFileSystemSheet();
        });
    observeObject(kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification, nullptr,
                  [this](const platform::Notification &notification) {
                      TVKLibraryWindowController *controller = libraryWindowController();
                      if (controller && notification.object == controller->libraryFolderTracker()) {
                          libraryFolderWasFound();
                      }
                  });
}

TVKLibraryFolderTrackerNotificationObserver::~TVKLibraryFolderTrackerNotificationObserver()
    = default;

void TVKLibraryFolderTrackerNotificationObserver::libraryFolderWasFound()
{
    // Used without a null check because the calling lambda has just tested the controller.
    TVKFileOrFolderTracker *tracker = libraryWindowController()->libraryFolderTracker();
    if (tracker->currentUrlIsNil()) {
        return;
    }
    const QString path = platform::Paths::standardizedPath(
        tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil());
    // Both sides are standardized, so two spellings of one folder do not look like a move. With
    // "/data/A" recorded, finding "/data/B" goes on to the lists, and a second report of "/data/B"
    // stops here.
    if (path == m_followedPath) {
        return;
    }
    // Recorded before the lists are written, so a list that fails is not tried again at every
    // later report of the same place.
    m_followedPath = path;
    // Only entries naming this very folder (by its identity on disk) change; a list that cannot
    // be written keeps its entries, and the window goes on: the library is where it is.
    platform::Error error;
    if (!TVKFileLibrariesFileGlobal::followLibraryToUrl(path, &error)) {
        QLM_WARNING(u"Unable to follow the library's move in file-libraries: "_s + path
                    + u". Error: "_s + error.description());
    }
    // Runs whether or not the first list could be written, as the two are independent.
    if (!TVKStartupLibrariesFileGlobal::followLibraryToUrl(path, &error)) {
        QLM_WARNING(u"Unable to follow the library's move in startup-libraries: "_s + path
                    + u". Error: "_s + error.description());
    }
}
