#pragma once

#include <QLineEdit>

// Posted (object: the field) when a title field takes the keyboard focus, that is when the
// editing of a row's title starts.
inline const QString kTVKSidebarRegularItemCellViewTextFieldWillBecomeFirstResponderNotification
    = QStringLiteral("kTVKSidebarRegularItemCellViewTextFieldWillBecomeFirstResponderNotification");

// The editor of a sidebar row's title, made by the sidebar's delegate inside the outline's
// viewport when renaming starts.
class TVKSidebarRegularItemCellViewTextField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarRegularItemCellViewTextField)

public:
    explicit TVKSidebarRegularItemCellViewTextField(QWidget *parent = nullptr);
    ~TVKSidebarRegularItemCellViewTextField() override;

protected:
    // becomeFirstResponder
    void focusInEvent(QFocusEvent *event) override;
};
