/*
 * Follows the start and end of sheets on one library window and switches its bottom bar buttons
 * and toolbar to match. Both notifications lead to the same method, which looks up the controller
 * anew each time.
 */
#include "library/window/TVKLibrarySheetNotificationObserver.h"

#include "controls/LibraryBottomBarArrowButton.h"
#include "controls/LibraryBottomBarPlusButton.h"
#include "controls/LibraryBottomBarToolsButton.h"
#include "library/toolbar/TVKLibraryToolbarHelper.h"
#include "library/window/TVKLibraryWindowController.h"
#include "platform/Log.h"
#include "platform/widgets/Sheet.h"

#include <QMainWindow>

using namespace Qt::StringLiterals;
namespace Sheet = platform::widgets::Sheet;

TVKLibrarySheetNotificationObserver::TVKLibrarySheetNotificationObserver(
    TVKLibraryWindowController *libraryWindowController)
    : TVKLibraryNotificationObserver(libraryWindowController)
{
    const QWidget *window = libraryWindowController ? libraryWindowController->window() : nullptr;
    QLM_ASSERT(window, u"window expected"_s);
    // The parameter is a plain address, so the cast settles which one is passed: that of the
    // window's QObject part. A null here would observe the sheets of any window.
    const void *object = static_cast<const QObject *>(window);
    observeObject(Sheet::kWindowWillBeginSheetNotification, object,
                  [this](const platform::Notification &) { setBarsEnabled(false); });
    observeObject(Sheet::kWindowDidEndSheetNotification, object,
                  [this](const platform::Notification &) { setBarsEnabled(true); });
}

TVKLibrarySheetNotificationObserver::~TVKLibrarySheetNotificationObserver() = default;

void TVKLibrarySheetNotificationObserver::setBarsEnabled(bool enabled)
{
    TVKLibraryWindowController *controller = libraryWindowController();
    // Only enabling depends on the opening: when a sheet ends on a window that was never prepared,
    // this returns and the controls stay as the sheet's start left them.
    if (!controller || (enabled && !controller->bottomBarAndToolbarWereEnabledByOpening())) {
        return;
    }
    for (QWidget *button : std::initializer_list<QWidget *>{controller->bottomLeftPlusButton(),
                                                            controller->bottomRightToolsButton(),
                                                            controller->bottomRightArrowButton()}) {
        if (button) {
            button->setEnabled(enabled);
            // Paints the new state now rather than at the next pass of the event loop.
            button->repaint();
        }
    }
    if (TVKLibraryToolbarHelper *toolbar = controller->libraryToolbarHelper()) {
        if (enabled) {
            toolbar->enableToolbar();
        } else {
            toolbar->disableToolbar();
        }
    }
}
