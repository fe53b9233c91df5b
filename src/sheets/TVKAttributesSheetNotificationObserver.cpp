/*
 * Connects the notifications of the rows, the row stack and the name fields to the methods of one
 * attributes sheet. The constructor registers a handler per notification; each handler checks that
 * its sheet still exists and that the sender lies in that sheet's window, then calls the matching
 * method. The same notifications can come from another library's sheet, hence the second check.
 * Names for appended rows are also made here.
 */
#include "sheets/TVKAttributesSheetNotificationObserver.h"

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "controls/TVKRowsContainer.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "sheets/EditorSheetViews.h"
#include "sheets/TVKAttributesSheetAddNewAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetAttributeRowViewController.h"
#include "sheets/TVKAttributesSheetWindowController.h"

using namespace Qt::StringLiterals;

using EditorSheetViews::postedInSheet;
using EditorSheetViews::rowPostedInSheet;

TVKAttributesSheetNotificationObserver::TVKAttributesSheetNotificationObserver(
    TVKAttributesSheetWindowController *attributesSheetWindowController)
    : m_attributesSheetWindowController(attributesSheetWindowController)
{
    // The handlers hold a weak pointer by value: it turns null when the sheet is destroyed, and
    // they then do nothing.
    QPointer<TVKAttributesSheetWindowController> sheet = attributesSheetWindowController;
    observe(kTVKAttributesSheetAddNewAttributeRowViewControllerPlusButtonClickedNotification,
            [sheet](const platform::Notification &notification) {
                if (!sheet) {
                    return;
                }
                if (auto *row
                    = rowPostedInSheet<TVKAttributesSheetAddNewAttributeRowViewController>(
                        notification, sheet)) {
                    sheet->placeholderPlusButtonClicked(row);
                }
            });
    observe(kTVKAttributesSheetAttributeRowViewControllerPlusButtonClickedNotification,
            [sheet](const platform::Notification &notification) {
                if (!sheet) {
                    return;
                }
                if (auto *row = rowPostedInSheet<TVKAttributesSheetAttributeRowViewController>(
                        notification, sheet)) {
                    sheet->attributePlusButtonClicked(row);
                }
            });
    observe(kTVKRowAnimationAnimationFrameNotification,
            [sheet](const platform::Notification &notification) {
                // Being in the window is not enough here: the sender must be this sheet's own row
                // stack, whose height the sheet is about to follow.
                if (sheet && postedInSheet(notification, sheet)
                    && notification.sender == sheet->rowsContainer()) {
                    sheet->rowAnimationFrame(notification);
                }
            });
    observe(kTVKAttributesSheetAttributeRowViewControllerMinusButtonClickedNotification,
            [sheet](const platform::Notification &notification) {
                if (!sheet) {
                    return;
                }
                if (auto *row = rowPostedInSheet<TVKAttributesSheetAttributeRowViewController>(
                        notification, sheet)) {
                    sheet->minusButtonClicked(row);
                }
            });
    observe(platform::widgets::kControlTextDidChangeNotification,
            [sheet](const platform::Notification &notification) {
                // No row is looked up, because updateOkButton() reads the names of all rows again.
                if (sheet && postedInSheet(notification, sheet)) {
                    sheet->updateOkButton();
                }
            });
}

TVKAttributesSheetNotificationObserver::~TVKAttributesSheetNotificationObserver() = default;

QString TVKAttributesSheetNotificationObserver::newAttributeNameBasedOnCurrentAttributeNames(
    const QStringList &names)
{
    const QString base = u"New Attribute"_s;
    if (!names.contains(base)) {
        return base;
    }
    // The list is finite, so a free number is reached. With New Attribute and New Attribute 3
    // taken, the answer is New Attribute 2; with 2 taken as well it is New Attribute 4.
    for (qint64 number = 2;; ++number) {
        const QString candidate = base + u' ' + QString::number(number);
        if (!names.contains(candidate)) {
            return candidate;
        }
    }
}
