/*
 * Connects notifications from the rows and from the row animation to the methods of one folders
 * sheet. Registration happens in the constructor, and each handler checks that the sheet still
 * exists and that the notification came from it before passing it on. The object also owns the
 * open panel's delegate, which has to outlive the panel's use of it.
 */
#include "sheets/TVKFoldersSheetNotificationObserver.h"

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "platform/widgets/OpenPanel.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/TVKFoldersSheetAddNewFolderRowViewController.h"
#include "sheets/TVKFoldersSheetFolderRowViewController.h"
#include "sheets/TVKFoldersSheetOpenPanelDelegate.h"
#include "sheets/TVKFoldersSheetWindowController.h"

using EditorSheetViews::rowPostedInSheet;

TVKFoldersSheetNotificationObserver::TVKFoldersSheetNotificationObserver(
    TVKFoldersSheetWindowController *foldersSheetWindowController)
    : m_foldersSheetWindowController(foldersSheetWindowController)
{
    // The handlers capture this weak pointer by value, so after the sheet is destroyed they see
    // null and do nothing.
    const QPointer<TVKFoldersSheetWindowController> sheet = foldersSheetWindowController;
    const auto plusButtonClicked = [sheet](const platform::Notification &notification) {
        if (!sheet) {
            return;
        }
        // Both kinds of row share this handler, so the sender's type is tried in turn; a sender
        // that is neither, or is in another sheet, is ignored.
        if (auto *row
            = rowPostedInSheet<TVKFoldersSheetAddNewFolderRowViewController>(notification, sheet)) {
            sheet->plusButtonClickedInRow(row);
        } else if (auto *folderRow = rowPostedInSheet<TVKFoldersSheetFolderRowViewController>(
                       notification, sheet)) {
            sheet->plusButtonClickedInRow(folderRow);
        }
    };
    observe(kTVKFoldersSheetAddNewFolderRowViewControllerPlusButtonClickedNotification,
            plusButtonClicked);
    observe(kTVKFoldersSheetFolderRowViewControllerPlusButtonClickedNotification,
            plusButtonClicked);
    observe(kTVKRowAnimationAnimationFrameNotification,
            [sheet](const platform::Notification &notification) {
                // No row type is asked for here, only that the notification belongs to this sheet,
                // so an animation in another sheet does not resize this one.
                if (sheet && EditorSheetViews::postedInSheet(notification, sheet)) {
                    sheet->rowAnimationFrame(notification);
                }
            });
    observe(kTVKFoldersSheetFolderRowViewControllerMinusButtonClickedNotification,
            [sheet](const platform::Notification &notification) {
                if (!sheet) {
                    return;
                }
                if (auto *row = rowPostedInSheet<TVKFoldersSheetFolderRowViewController>(
                        notification, sheet)) {
                    sheet->minusButtonClickedInRow(row);
                }
            });
}

// Defined here because the unique_ptr needs the complete delegate type to delete it.
TVKFoldersSheetNotificationObserver::~TVKFoldersSheetNotificationObserver() = default;

TVKFoldersSheetWindowController *
TVKFoldersSheetNotificationObserver::foldersSheetWindowController() const
{
    return m_foldersSheetWindowController;
}

void TVKFoldersSheetNotificationObserver::setOpenPanelDelegate(
    std::unique_ptr<TVKFoldersSheetOpenPanelDelegate> delegate)
{
    // The previous delegate is destroyed at once, so the panel's hooks must no longer be in use
    // when this is called with null or a new one.
    m_openPanelDelegate = std::move(delegate);
}
