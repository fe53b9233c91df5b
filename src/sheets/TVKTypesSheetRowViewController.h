#pragma once

#include "controls/TVKSetBackgroundProtocol.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

class QFrame;
class QLineEdit;
class QLMRoundRectButton;
class QLMTokenTextField;
class TVKFullAndIntrinsicHeightView;

// Posted on the default center (object: the row view controller, no user info) by a group row's
// plus and minus buttons; only the file types sheet observes them.
extern const QString kTVKTypesSheetRowViewControllerPlusButtonClickedNotification;
extern const QString kTVKTypesSheetRowViewControllerMinusButtonClickedNotification;

// One type group of the file types sheet: its name, its extensions as tokens, a minus button that
// removes the group and a plus button (shown on the last row only) that appends one. The row keeps
// the group's UUID, which smart-list entries refer to, so that a renamed group stays the same
// group. Built in place of the interface file "TypesSheetRowView", 35 points high; its outlets are
// widgets named "backgroundBox", "groupNameTextField", "tokenTextField", "plusButton" and
// "minusButton".
class TVKTypesSheetRowViewController final
    : public QObject
    , public TVKSetBackgroundProtocol
{
    Q_OBJECT
    Q_INTERFACES(TVKSetBackgroundProtocol)
    Q_DISABLE_COPY_MOVE(TVKTypesSheetRowViewController)

public:
    static constexpr double kRowHeight = 35.0;

    // A row with a fresh UUID, an empty name and no extensions.
    TVKTypesSheetRowViewController();
    ~TVKTypesSheetRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *backgroundBox() const { return m_backgroundBox; }
    QLineEdit *groupNameTextField() const { return m_groupNameTextField; }
    QLMTokenTextField *tokenTextField() const { return m_tokenTextField; }
    QLMRoundRectButton *plusButton() const { return m_plusButton; }
    QLMRoundRectButton *minusButton() const { return m_minusButton; }
    QColor firstColor() const { return m_firstColor; }
    QColor secondColor() const { return m_secondColor; }
    QColor backgroundColor() const { return m_backgroundColor; }

    QUuid uuid() const { return m_uuid; }
    void setUuid(const QUuid &uuid) { m_uuid = uuid; }

    // The name field's text as it stands (not trimmed).
    QString groupName() const;

    // 0 the first colour (white), 1 the second (a pale blue); anything else is a broken
    // invariant.
    void setBackground(quint64 background) override;

    // Actions of the buttons: post the row's notifications.
    void plusButton(QObject *sender);
    void minusButton(QObject *sender);

private:
    void buildView();

    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QLineEdit *m_groupNameTextField = nullptr;
    QLMTokenTextField *m_tokenTextField = nullptr;
    QLMRoundRectButton *m_plusButton = nullptr;
    QLMRoundRectButton *m_minusButton = nullptr;
    QColor m_firstColor;
    QColor m_secondColor;
    QColor m_backgroundColor;
    QUuid m_uuid;
};
