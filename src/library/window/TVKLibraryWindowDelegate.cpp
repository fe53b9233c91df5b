/*
 * Decides what happens when a library window is asked to close, and supplies the undo manager
 * behind its Undo and Redo. A close request passes through a fixed series of checks, and all but
 * the controller's own close are refused. Undo and Redo go from the action methods through the
 * window to its controller and on to the inner controller's undo manager. That lookup is repeated
 * on each call, so nothing here goes stale when the library's content changes.
 */
#include "library/window/TVKLibraryWindowDelegate.h"

#include "library/window/TVKLibraryBusyNotice.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Alert.h"
#include "platform/Dispatch.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/UndoActions.h"
#include "services/TVKAppLevelQuickLookHelper.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"

#include <QDialog>
#include <QPointer>

TVKLibraryWindowDelegate::TVKLibraryWindowDelegate(QObject *parent) : QObject(parent) { }

TVKLibraryWindowDelegate::~TVKLibraryWindowDelegate() = default;

bool TVKLibraryWindowDelegate::windowShouldClose(QWidget *window)
{
    TVKLibraryWindowController *controller
        = TVKLibraryWindowController::libraryWindowControllerOfWindow(window);
    // Has to come first: the graceful close ends in a close of this same window, which the checks
    // below would refuse again.
    if (controller && controller->isClosingItsWindow()) {
        return true;
    }
    // A sheet waits for its answer, or for its work to end: closing now would drop what it holds.
    if (QDialog *sheet = platform::widgets::Sheet::attachedSheet(window)) {
        platform::Alerts::beep();
        TVKLibraryBusyNotice::tell(sheet, TVKLibraryBusyNotice::Refused::Close);
        return false;
    }
    // This click is used up by the panel, and the library stays open until the next one.
    TVKAppLevelQuickLookHelper *quickLook = TVKAppLevelQuickLookHelper::sharedInstance();
    if (quickLook && quickLook->isQuickLookPanelVisible()) {
        quickLook->closeQuickLookPanel();
        return false;
    }
    if (controller) {
        const QPointer<TVKLibraryWindowController> guard(controller);
        // The guard covers the time until the queued call runs, in which the controller may be
        // destroyed.
        platform::Dispatch::mainAsync(controller, [guard] {
            if (guard) {
                guard->closeLibraryGracefullyAndSetOpenStatusToNo();
            }
        });
    }
    return false;
}

platform::UndoManager *TVKLibraryWindowDelegate::windowWillReturnUndoManager(QWidget *window) const
{
    const TVKLibraryWindowController *controller
        = TVKLibraryWindowController::libraryWindowControllerOfWindow(window);
    // Either link may be missing, as when the library is still opening; the result is then null.
    const TVKInnerLibraryViewControllerInterface *inner
        = controller ? controller->innerLibraryViewController() : nullptr;
    return inner ? inner->undoManager() : nullptr;
}

void TVKLibraryWindowDelegate::attachToWindow(QWidget *window)
{
    m_window = window;
}

bool TVKLibraryWindowDelegate::respondsToAction(const QString &action) const
{
    return platform::widgets::UndoActions::isUndoOrRedoAction(action);
}

void TVKLibraryWindowDelegate::performAction(const QString &action)
{
    platform::widgets::UndoActions::performAction(action, windowWillReturnUndoManager(m_window));
}

bool TVKLibraryWindowDelegate::validateAction(const QString &action, QAction *menuItem) const
{
    return platform::widgets::UndoActions::validateAction(
        action, windowWillReturnUndoManager(m_window), menuItem);
}
