#include "library/window/TVKLibraryFolderTrackerNotificationObserver.h"

#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"

#include <QMainWindow>

TVKLibraryFolderTrackerNotificationObserver::TVKLibraryFolderTrackerNotificationObserver(
    TVKLibraryWindowController *owner)
    : TVKLibraryNotificationObserver(owner)
{
    QLM_ASSERT(owner && owner->libraryFolderTracker(),
               QStringLiteral("library folder tracker expected"));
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
}

TVKLibraryFolderTrackerNotificationObserver::~TVKLibraryFolderTrackerNotificationObserver()
    = default;
