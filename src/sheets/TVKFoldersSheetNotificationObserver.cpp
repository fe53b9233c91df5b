#include "sheets/TVKFoldersSheetNotificationObserver.h"

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "platform/widgets/OpenPanel.h"
#include "sheets/TVKFoldersSheetAddNewFolderRowViewController.h"
#include "sheets/TVKFoldersSheetFolderRowViewController.h"
#include "sheets/TVKFoldersSheetOpenPanelDelegate.h"
#include "sheets/TVKFoldersSheetWindowController.h"

namespace {

// The row that posted `notification`, when it is of class Row and its view lies in `sheet`'s
// window (several libraries may show the sheet at once).
template<typename Row>
Row *rowInSheet(const platform::Notification &notification,
                const TVKFoldersSheetWindowController *sheet)
{
    auto *row = qobject_cast<Row *>(notification.sender.data());
    if (!row || notification.object != static_cast<const void *>(row) || !row->view()
        || row->view()->window() != sheet) {
        return nullptr;
    }
    return row;
}

} // namespace

TVKFoldersSheetNotificationObserver::TVKFoldersSheetNotificationObserver(
    TVKFoldersSheetWindowController *foldersSheetWindowController)
    : m_foldersSheetWindowController(foldersSheetWindowController)
{
    const QPointer<TVKFoldersSheetWindowController> sheet = foldersSheetWindowController;
    const auto plusButtonClicked = [sheet](const platform::Notification &notification) {
        if (!sheet) {
            return;
        }
        if (auto *row
            = rowInSheet<TVKFoldersSheetAddNewFolderRowViewController>(notification, sheet)) {
            sheet->plusButtonClickedInRow(row);
        } else if (auto *folderRow
                   = rowInSheet<TVKFoldersSheetFolderRowViewController>(notification, sheet)) {
            sheet->plusButtonClickedInRow(folderRow);
        }
    };
    observe(kTVKFoldersSheetAddNewFolderRowViewControllerPlusButtonClickedNotification,
            plusButtonClicked);
    observe(kTVKFoldersSheetFolderRowViewControllerPlusButtonClickedNotification,
            plusButtonClicked);
    observe(kTVKRowAnimationAnimationFrameNotification,
            [sheet](const platform::Notification &notification) {
                auto *poster = qobject_cast<QWidget *>(notification.sender.data());
                if (sheet && poster && poster->window() == sheet) {
                    sheet->rowAnimationFrame(notification);
                }
            });
    observe(kTVKFoldersSheetFolderRowViewControllerMinusButtonClickedNotification,
            [sheet](const platform::Notification &notification) {
                if (!sheet) {
                    return;
                }
                if (auto *row
                    = rowInSheet<TVKFoldersSheetFolderRowViewController>(notification, sheet)) {
                    sheet->minusButtonClickedInRow(row);
                }
            });
}

TVKFoldersSheetNotificationObserver::~TVKFoldersSheetNotificationObserver() = default;

TVKFoldersSheetWindowController *
TVKFoldersSheetNotificationObserver::foldersSheetWindowController() const
{
    return m_foldersSheetWindowController;
}

void TVKFoldersSheetNotificationObserver::setOpenPanelDelegate(
    std::unique_ptr<TVKFoldersSheetOpenPanelDelegate> delegate)
{
    m_openPanelDelegate = std::move(delegate);
}
