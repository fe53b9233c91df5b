/*
 * A line edit that posts to the default notification center, with itself as the object, when the
 * user edits its text and when it takes the focus.
 */
#include "views/sidebar/TVKSidebarRegularItemCellViewTextField.h"

#include "platform/NotificationCenter.h"
#include "platform/widgets/ControlTextNotifications.h"

using namespace Qt::StringLiterals;

TVKSidebarRegularItemCellViewTextField::TVKSidebarRegularItemCellViewTextField(QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(u"textField"_s);
    // textEdited is emitted for the user's edits but not for setText, so filling in the field from
    // code posts nothing.
    connect(this, &QLineEdit::textEdited, this, [this] {
        platform::NotificationCenter::defaultCenter()->post(
            platform::widgets::kControlTextDidChangeNotification, this);
    });
}

TVKSidebarRegularItemCellViewTextField::~TVKSidebarRegularItemCellViewTextField() = default;

void TVKSidebarRegularItemCellViewTextField::focusInEvent(QFocusEvent *event)
{
    // The base class goes first, so observers run once QLineEdit has handled the focus change.
    QLineEdit::focusInEvent(event);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarRegularItemCellViewTextFieldWillBecomeFirstResponderNotification, this);
}
