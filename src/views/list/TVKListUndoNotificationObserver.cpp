/*
 * Listens for finished undo and redo steps and has the list reload with its selection kept when
 * the step came from the undo manager of the list's own library.
 */
#include "views/list/TVKListUndoNotificationObserver.h"

#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListViewControllerInterface.h"

TVKListUndoNotificationObserver::TVKListUndoNotificationObserver(
    TVKListViewControllerInterface *listViewController)
    : TVKListNotificationObserver(listViewController)
{
    // Undo and redo share one handler, since either can change values on show.
    for (const QString &name : {platform::kUndoManagerDidUndoChangeNotification,
                                platform::kUndoManagerDidRedoChangeNotification}) {
        observe(name, [this](const platform::Notification &notification) {
            TVKListViewControllerInterface *list = this->listViewController();
            const TVKInnerLibraryViewControllerInterface *inner
                = list ? list->innerLibraryViewController() : nullptr;
            // The manager is looked up for each notification rather than kept. Without a list, a
            // library controller or a manager, the step is ignored.
            const platform::UndoManager *undoManager = inner ? inner->undoManager() : nullptr;
            // The manager posts as a QObject: compare the same address.
            if (undoManager && notification.object == static_cast<const QObject *>(undoManager)) {
                list->reloadTableViewPreservingSelection();
            }
        });
    }
}

TVKListUndoNotificationObserver::~TVKListUndoNotificationObserver() = default;
