#pragma once

#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKSetBackgroundProtocol.h"
#include "platform/NotificationCenter.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

class QFrame;
class QRadioButton;
class TVKLeaveMoveCopyPathControl;

// Posted on the default center (object: the row view controller, no user info) when the row's
// radio button is clicked, which turns it on.
extern const QString kTVKLeaveMoveCopyFolderRowViewControllerRadioButtonOnNotification;

// One library folder of the leave/move/copy sheet: a radio button that chooses the folder and
// the folder's path. A press anywhere on the path clicks the radio button. Built in place of the
// interface file "LeaveMoveCopyFolderRowView": its view is a row of 30 points whose outlets are
// widgets named "backgroundBox", "radioButton" and "pathControl".
class TVKLeaveMoveCopyFolderRowViewController final
    : public QObject
    , public TVKSetBackgroundProtocol
{
    Q_OBJECT
    Q_INTERFACES(TVKSetBackgroundProtocol)
    Q_DISABLE_COPY_MOVE(TVKLeaveMoveCopyFolderRowViewController)

public:
    static constexpr double kRowHeight = 30.0;

    TVKLeaveMoveCopyFolderRowViewController();
    ~TVKLeaveMoveCopyFolderRowViewController() override;

    TVKFullAndIntrinsicHeightView *view() const { return m_view; }
    QFrame *backgroundBox() const { return m_backgroundBox; }
    QRadioButton *radioButton() const { return m_radioButton; }
    TVKLeaveMoveCopyPathControl *pathControl() const { return m_pathControl; }

    // setURL: shows the folder at `url` (a path) in the path control.
    void setURL(const QString &url);
    QString url() const { return m_url; }

    bool radioButtonHasOnState() const;
    void setRadioButtonToOnState();
    void setRadioButtonToOffState();
    // A folder that cannot be written to is shown but cannot be chosen.
    void disableRadioButtonAndPathControl();
    bool radioButtonIsDisabled() const;

    // 0: black with alpha 0.04; 1: transparent; anything else is a broken invariant.
    void setBackground(quint64 background) override;
    QColor backgroundColor() const { return m_backgroundColor; }

    // The radio button's action: it is on now (a click on a chosen row keeps it chosen), and
    // kTVKLeaveMoveCopyFolderRowViewControllerRadioButtonOnNotification is posted.
    void radioButton(QObject *sender);

private:
    QPointer<TVKFullAndIntrinsicHeightView> m_view;
    QFrame *m_backgroundBox = nullptr;
    QRadioButton *m_radioButton = nullptr;
    TVKLeaveMoveCopyPathControl *m_pathControl = nullptr;
    QColor m_backgroundColor;
    QString m_url;
    platform::NotificationToken m_obs;
};
