/*
 * Connects the notifications of rows, row animations and buttons to the methods of one Folder
 * Access pane. The handlers are registered by name in the constructor, without naming a sender, so
 * each one first checks that the sender lies inside this pane's view and ignores it otherwise. The
 * object also holds the open panel's delegate.
 */
#include "app/folderaccess/TVKFolderAccessPreferencesNotificationObserver.h"

#include "app/folderaccess/TVKFolderAccessAddNewFolderRowViewController.h"
#include "app/folderaccess/TVKFolderAccessFolderRowViewController.h"
#include "app/folderaccess/TVKFolderAccessPreferencesViewController.h"
#include "controls/QLMButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "services/TVKFolderAccessPreferencesOpenPanelDelegate.h"

namespace {

// The row that posted `notification`, when it is of class Row and its view lies inside the
// pane's view.
template<typename Row>
Row *rowInside(const platform::Notification &notification,
               const TVKFolderAccessPreferencesViewController *pane)
{
    // A sender that is gone or of another class gives null here and is turned away below. The
    // address must also match the notification's object, and both views must exist before one can
    // be looked for inside the other.
    auto *row = qobject_cast<Row *>(notification.sender.data());
    if (!row || notification.object != static_cast<const void *>(row) || !pane->view()
        || !row->view() || !pane->view()->isAncestorOf(row->view())) {
        return nullptr;
    }
    return row;
}

} // namespace

TVKFolderAccessPreferencesNotificationObserver::TVKFolderAccessPreferencesNotificationObserver(
    TVKFolderAccessPreferencesViewController *folderAccessPreferencesViewController)
    : m_folderAccessPreferencesViewController(folderAccessPreferencesViewController)
{
    // The handlers capture this guarded pointer by value, not the observer or a raw pointer: once
    // the pane is destroyed it reads null and they return without doing anything.
    QPointer<TVKFolderAccessPreferencesViewController> pane = folderAccessPreferencesViewController;
    observe(kTVKFolderAccessAddNewFolderRowViewControllerPlusButtonClickedNotification,
            [pane](const platform::Notification &notification) {
                if (!pane) {
                    return;
                }
                if (auto *row
                    = rowInside<TVKFolderAccessAddNewFolderRowViewController>(notification, pane)) {
                    pane->plusButtonClickedInRow(row);
                }
            });
    // Both kinds of row have a plus button, each with a notification of its own, so the class
    // given to rowInside has to match the name observed.
    observe(kTVKFolderAccessFolderRowViewControllerPlusButtonClickedNotification,
            [pane](const platform::Notification &notification) {
                if (!pane) {
                    return;
                }
                if (auto *row
                    = rowInside<TVKFolderAccessFolderRowViewController>(notification, pane)) {
                    pane->plusButtonClickedInRow(row);
                }
            });
    observe(kTVKFolderAccessFolderRowViewControllerMinusButtonClickedNotification,
            [pane](const platform::Notification &notification) {
                if (!pane) {
                    return;
                }
                if (auto *row
                    = rowInside<TVKFolderAccessFolderRowViewController>(notification, pane)) {
                    pane->minusButtonClickedInRow(row);
                }
            });
    // Here the sender is the rows container rather than a row, so rowInside does not fit. The pane
    // gets the whole notification, as the frame's details are read there.
    observe(kTVKRowAnimationAnimationFrameNotification,
            [pane](const platform::Notification &notification) {
                if (!pane || !pane->view()) {
                    return;
                }
                auto *container = qobject_cast<TVKRowsContainer *>(notification.sender.data());
                if (container && pane->view()->isAncestorOf(container)) {
                    pane->rowAnimationFrame(notification);
                }
            });
    // The name is shared by the buttons of the class QLMButton. Whichever of them lies inside the
    // pane's view counts as the question button; which one it was is not passed on.
    observe(QLMButton::clickedNotificationName(),
            [pane](const platform::Notification &notification) {
                if (pane && QLMButton::clickedButtonInside(notification, pane->view())) {
                    pane->questionButtonClicked();
                }
            });
}

TVKFolderAccessPreferencesNotificationObserver::~TVKFolderAccessPreferencesNotificationObserver()
    = default;

// Takes over the delegate, so the caller's pointer is null afterwards. The delegate then lives no
// longer than this observer, unless another call replaces it sooner.
void TVKFolderAccessPreferencesNotificationObserver::setOpenPanelDelegate(
    std::unique_ptr<TVKFolderAccessPreferencesOpenPanelDelegate> delegate)
{
    m_openPanelDelegate = std::move(delegate);
}
