#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

class QLMNoClickPathControl;

// Posted on the default center (object: the path control, no user info) when the path control
// of a leave/move/copy folder row is pressed.
extern const QString kTVKLeaveMoveCopyPathControlClickedNotification;

// The path control of a leave/move/copy folder row. It shows a folder's path like every path
// control of the program, but a press on it does not navigate: it only posts
// kTVKLeaveMoveCopyPathControlClickedNotification, so that the row can choose itself. A disabled
// control receives no presses and posts nothing.
class TVKLeaveMoveCopyPathControl final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLeaveMoveCopyPathControl)

public:
    explicit TVKLeaveMoveCopyPathControl(QWidget *parent = nullptr);
    ~TVKLeaveMoveCopyPathControl() override;

    QUrl url() const;
    void setUrl(const QUrl &url);
    QStringList pathComponentTitles() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLMNoClickPathControl *m_pathControl = nullptr;
};
