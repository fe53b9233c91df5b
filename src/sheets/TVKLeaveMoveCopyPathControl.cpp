/*
 * Wraps the shared path control in a widget that takes the mouse presses itself. The URL and the
 * component titles pass straight through to the inner control, which holds the only copy, while a
 * press is turned into a notification.
 */
#include "sheets/TVKLeaveMoveCopyPathControl.h"

#include "platform/NotificationCenter.h"
#include "storage/widgets/QLMNoClickPathControl.h"

#include <QHBoxLayout>
#include <QMouseEvent>

const QString kTVKLeaveMoveCopyPathControlClickedNotification
    = QStringLiteral("kTVKLeaveMoveCopyPathControlClickedNotification");

TVKLeaveMoveCopyPathControl::TVKLeaveMoveCopyPathControl(QWidget *parent) : QWidget(parent)
{
    // The drawing is the shared path control's; the presses are ours.
    m_pathControl = new QLMNoClickPathControl(this);
    // Presses pass through the child to this widget; otherwise the inner control would be offered
    // them first.
    m_pathControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pathControl);
    setSizePolicy(m_pathControl->sizePolicy());
}

TVKLeaveMoveCopyPathControl::~TVKLeaveMoveCopyPathControl() = default;

QUrl TVKLeaveMoveCopyPathControl::url() const
{
    return m_pathControl->url();
}

void TVKLeaveMoveCopyPathControl::setUrl(const QUrl &url)
{
    m_pathControl->setUrl(url);
}

QStringList TVKLeaveMoveCopyPathControl::pathComponentTitles() const
{
    return m_pathControl->pathComponentTitles();
}

void TVKLeaveMoveCopyPathControl::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
    platform::NotificationCenter::defaultCenter()->post(
        kTVKLeaveMoveCopyPathControlClickedNotification, static_cast<QObject *>(this));
}
