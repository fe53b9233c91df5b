#include "library/window/TVKLibraryWindowNotificationObserver.h"

#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/widgets/WindowEvents.h"
#include "storage/bookmarks/TVKFileOrFolderTracker.h"

#include <QMainWindow>

namespace WindowEvents = platform::widgets::WindowEvents;

TVKLibraryWindowNotificationObserver::TVKLibraryWindowNotificationObserver(
    TVKLibraryWindowController *owner)
    : TVKLibraryNotificationObserver(owner)
{
    const QWidget *window = owner ? owner->window() : nullptr;
    QLM_ASSERT(window, QStringLiteral("window expected"));
    // The handlers reach this observer only while it exists: its tokens go with it.
    observeObject(WindowEvents::kWindowDidBecomeMainNotification, window,
                  [this](const platform::Notification &) { windowDidBecomeMain(); });
    observeObject(WindowEvents::kWindowDidResignMainNotification, window,
                  [this](const platform::Notification &) {
                      if (TVKLibraryWindowController *controller = libraryWindowController()) {
                          controller->libraryToolbarHelper()->updateToolbarForInactiveWindow();
                      }
                  });
    for (const QString &name : {WindowEvents::kWindowDidEndLiveResizeNotification,
                                WindowEvents::kWindowDidMoveNotification}) {
        observeObject(name, window, [this](const platform::Notification &) {
            if (TVKLibraryWindowController *controller = libraryWindowController()) {
                controller->saveWindowFrame();
            }
        });
    }
}

TVKLibraryWindowNotificationObserver::~TVKLibraryWindowNotificationObserver() = default;

void TVKLibraryWindowNotificationObserver::windowDidBecomeMain()
{
    const QPointer<TVKLibraryWindowController> controller = libraryWindowController();
    if (!controller || controller->isClosed()) {
        return;
    }
    if (m_hasBecomeMainWindowBefore) {
        controller->libraryFolderTracker()->manuallyUpdateUrl();
    } else {
        // Marked before the opening runs: should an alert of the opening let the window become
        // main again, that is a return to the window, not a second opening.
        m_hasBecomeMainWindowBefore = true;
        // The opening may close the window, and the controller may go with it.
        controller->beginOpening();
    }
    if (controller && !controller->isClosed()) {
        controller->libraryToolbarHelper()->updateToolbarForActiveWindow();
    }
}
