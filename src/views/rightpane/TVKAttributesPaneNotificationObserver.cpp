/*
 * Turns the end of editing in a text field into a commit on the attributes pane. The pane posts
 * the notification for its own fields, and the handler hands the field back to the pane's
 * commitValueOfTextField(), which ignores fields that are not in its list.
 */
#include "views/rightpane/TVKAttributesPaneNotificationObserver.h"

#include "platform/widgets/ControlTextNotifications.h"
#include "views/rightpane/TVKAttributesPaneViewController.h"

#include <QLineEdit>

TVKAttributesPaneNotificationObserver::TVKAttributesPaneNotificationObserver(
    TVKAttributesPaneViewController *attributesPaneViewController)
    : m_attributesPaneViewController(attributesPaneViewController)
{
    observe(platform::widgets::kControlTextDidEndEditingNotification,
            [this](const platform::Notification &notification) {
                // Null once the pane is gone.
                TVKAttributesPaneViewController *pane = m_attributesPaneViewController.data();
                auto *field = qobject_cast<QLineEdit *>(notification.sender.data());
                if (pane && field && notification.object == static_cast<QObject *>(field)) {
                    pane->commitValueOfTextField(field);
                }
            });
}

TVKAttributesPaneNotificationObserver::~TVKAttributesPaneNotificationObserver() = default;
