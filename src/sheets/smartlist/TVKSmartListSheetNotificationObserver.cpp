/*
 * Routes three groups of notifications to one smart-list sheet: button clicks on its rows,
 * animation frames of its row stack, and requests to rebuild the Tab loop. Each constructor
 * registers blocks with observe(), and each block first checks that the notification belongs to
 * its sheet, then calls one method of it. The blocks hold a guarded pointer to the sheet and not
 * the observer itself, so a block that runs after the sheet is gone finds null and returns.
 */
#include "sheets/smartlist/TVKSmartListSheetNotificationObserver.h"

#include "companion/SharedNotificationNames.h"
#include "companion/widgets/TVKSharedSmartListSheetComparisonRightViewController.h"
#include "controls/TVKRowAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/smartlist/TVKSmartListSheetComparisonViewController.h"
#include "sheets/smartlist/TVKSmartListSheetRowViewController.h"
#include "sheets/smartlist/TVKSmartListSheetWindowController.h"

using EditorSheetViews::rowPostedInSheet;

TVKSmartListSheetNotificationObserver::TVKSmartListSheetNotificationObserver(
    TVKSmartListSheetWindowController *smartListSheetWindowController)
    : m_smartListSheetWindowController(smartListSheetWindowController)
{
}

TVKSmartListSheetNotificationObserver::~TVKSmartListSheetNotificationObserver() = default;

TVKSmartListSheetButtonNotificationObserver::TVKSmartListSheetButtonNotificationObserver(
    TVKSmartListSheetWindowController *smartListSheetWindowController)
    : TVKSmartListSheetNotificationObserver(smartListSheetWindowController)
{
    using Sheet = TVKSmartListSheetWindowController;
    using Row = TVKSmartListSheetRowViewController;
    const QPointer<Sheet> sheet = smartListSheetWindowController;
    // Makes a notification block out of a member function of the sheet, so the three buttons share
    // one set of checks and differ only in the handler. The returned block holds its own copies of
    // `sheet` and `handler`, since it outlives this constructor.
    const auto onRow = [sheet](void (Sheet::*handler)(Row *)) {
        return [sheet, handler](const platform::Notification &notification) {
            if (!sheet) {
                return;
            }
            // The handler runs only when a row comes back; a null row ends the block without
            // effect.
            if (Row *row = rowPostedInSheet<Row>(notification, sheet)) {
                (sheet->*handler)(row);
            }
        };
    };
    observe(kTVKSmartListSheetRowViewControllerPlusButtonClickedNotification,
            onRow(&Sheet::plusButtonClicked));
    observe(kTVKSmartListSheetRowViewControllerDotsButtonClickedNotification,
            onRow(&Sheet::dotsButtonClicked));
    observe(kTVKSmartListSheetRowViewControllerMinusButtonClickedNotification,
            onRow(&Sheet::minusButtonClicked));
}

TVKSmartListSheetAnimationNotificationObserver::TVKSmartListSheetAnimationNotificationObserver(
    TVKSmartListSheetWindowController *smartListSheetWindowController)
    : TVKSmartListSheetNotificationObserver(smartListSheetWindowController)
{
    const QPointer<TVKSmartListSheetWindowController> sheet = smartListSheetWindowController;
    observe(kTVKRowAnimationAnimationFrameNotification,
            [sheet](const platform::Notification &notification) {
                // The null test must stay first, as the next test calls into the sheet. The sender
                // must be this sheet's own rows container, because other containers can post under
                // the same name.
                if (sheet && notification.sender == sheet->rowsContainer()
                    && EditorSheetViews::postedInSheet(notification, sheet)) {
                    sheet->rowAnimationFrame(notification);
                }
            });
}

TVKSmartListSheetRowNotificationObserver::TVKSmartListSheetRowNotificationObserver(
    TVKSmartListSheetWindowController *smartListSheetWindowController)
    : TVKSmartListSheetNotificationObserver(smartListSheetWindowController)
{
    const QPointer<TVKSmartListSheetWindowController> sheet = smartListSheetWindowController;
    const auto refresh = [sheet](const platform::Notification &notification) {
        if (!sheet) {
            return;
        }
        // Editors and row contents are no widgets: their views tell the window.
        QWidget *view = nullptr;
        // The cast gives null for a sender that is gone or of another class. If both casts fail,
        // `view` stays null and nothing is refreshed.
        if (auto *editor = qobject_cast<TVKSharedSmartListSheetComparisonRightViewController *>(
                notification.sender.data())) {
            view = editor->view();
        } else if (auto *content = qobject_cast<TVKSmartListSheetComparisonViewController *>(
                       notification.sender.data())) {
            view = content->view();
        }
        // The posted object is a bare address, so it is compared with the live sender and never
        // dereferenced. A view not yet placed in a sheet is its own window, or has some other one,
        // and so asks for no refresh here.
        if (view && notification.object == static_cast<const void *>(notification.sender.data())
            && view->window() == sheet) {
            sheet->updateKeyViewLoop();
        }
    };
    observe(
        kTVKSharedSmartListSheetComparisonRightViewControllerRequestingKeyViewLoopRefreshNotification,
        refresh);
    observe(kTVKSmartListSheetComparisonViewControllerRequestingKeyViewLoopRefreshNotification,
            refresh);
}
