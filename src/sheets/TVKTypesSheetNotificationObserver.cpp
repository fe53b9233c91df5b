/*
 * Turns notifications about group rows, the row stack's animation and edited fields into calls on
 * one types sheet, and picks the name for an appended group. The constructor registers four
 * handlers; each first checks that the sheet still exists and that the poster lies inside it.
 * Button clicks pass the row on, frames pass the notification on, and edits just make the sheet
 * work out its OK button again.
 */
#include "sheets/TVKTypesSheetNotificationObserver.h"

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/TVKTypesSheetRowViewController.h"
#include "sheets/TVKTypesSheetWindowController.h"

#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kNewTypeGroupName = u"New Type Group"_s;

// The group row that posted `notification`, when its view lies in the sheet's window.
TVKTypesSheetRowViewController *rowInside(const platform::Notification &notification,
                                          const TVKTypesSheetWindowController *sheet)
{
    return EditorSheetViews::rowPostedInSheet<TVKTypesSheetRowViewController>(notification, sheet);
}

} // namespace

TVKTypesSheetNotificationObserver::TVKTypesSheetNotificationObserver(
    TVKTypesSheetWindowController *typesSheetWindowController)
    : m_typesSheetWindowController(typesSheetWindowController)
{
    // The handlers capture this guarded copy instead of the observer or a raw pointer. It turns
    // null when the sheet is destroyed, so a late notification does nothing.
    QPointer<TVKTypesSheetWindowController> sheet = typesSheetWindowController;
    observe(kTVKTypesSheetRowViewControllerPlusButtonClickedNotification,
            [sheet](const platform::Notification &notification) {
                if (!sheet) {
                    return;
                }
                if (TVKTypesSheetRowViewController *row = rowInside(notification, sheet)) {
                    sheet->plusButtonClickedInRow(row);
                }
            });
    observe(kTVKRowAnimationAnimationFrameNotification,
            [sheet](const platform::Notification &notification) {
                if (sheet && EditorSheetViews::postedInSheet(notification, sheet)) {
                    sheet->rowAnimationFrame(notification);
                }
            });
    observe(kTVKTypesSheetRowViewControllerMinusButtonClickedNotification,
            [sheet](const platform::Notification &notification) {
                if (!sheet) {
                    return;
                }
                if (TVKTypesSheetRowViewController *row = rowInside(notification, sheet)) {
                    sheet->minusButtonClickedInRow(row);
                }
            });
    // An edit can empty a group's name or fill it again, and OK is disabled while a name is blank.
    observe(platform::widgets::kControlTextDidChangeNotification,
            [sheet](const platform::Notification &notification) {
                if (sheet && EditorSheetViews::postedInSheet(notification, sheet)) {
                    sheet->updateEnabledStateOfOkButton();
                }
            });
}

TVKTypesSheetNotificationObserver::~TVKTypesSheetNotificationObserver() = default;

QString TVKTypesSheetNotificationObserver::newTypeGroupNameBasedOnCurrentTypeGroupNames(
    const QStringList &names)
{
    if (!names.contains(kNewTypeGroupName)) {
        return kNewTypeGroupName;
    }
    // The lowest free number wins, so gaps are filled: with "New Type Group" and "New Type Group
    // 3" present the result is "New Type Group 2". The names are finite, so the loop ends.
    for (qint64 number = 2;; ++number) {
        const QString candidate = u"%1 %2"_s.arg(kNewTypeGroupName).arg(number);
        if (!names.contains(candidate)) {
            return candidate;
        }
    }
}
