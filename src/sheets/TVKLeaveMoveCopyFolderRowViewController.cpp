/*
 * Builds one folder row and turns a press on its radio button or on its path into one and the same
 * event. A press on the path arrives as the path control's notification and is replayed as a click
 * on the radio button; the click handler then switches the button on and posts the row's own
 * notification. The row does not switch other rows off, which is left to whoever listens. The on
 * and off setters go through setChecked, which emits no clicked signal, so they post nothing.
 */
#include "sheets/TVKLeaveMoveCopyFolderRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/Log.h"
#include "sheets/TVKLeaveMoveCopyPathControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QUrl>

using namespace Qt::StringLiterals;

const QString kTVKLeaveMoveCopyFolderRowViewControllerRadioButtonOnNotification
    = u"kTVKLeaveMoveCopyFolderRowViewControllerRadioButtonOnNotification"_s;

namespace {

const QColor kDarkColor = QColor::fromRgbF(0, 0, 0, 0.04f);
const QColor kLightColor = QColor::fromRgbF(0, 0, 0, 0);

} // namespace

TVKLeaveMoveCopyFolderRowViewController::TVKLeaveMoveCopyFolderRowViewController()
    : m_backgroundColor(kDarkColor)
{
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(u"LeaveMoveCopyFolderRowView"_s, kRowHeight,
                                               &m_backgroundBox, &layout);
    m_radioButton = new QRadioButton(m_backgroundBox);
    m_radioButton->setObjectName(u"radioButton"_s);
    // Each row's radio sits alone in its row; the sheet keeps at most one of them on, and only
    // the sheet may turn one off.
    m_radioButton->setAutoExclusive(false);
    m_pathControl = new TVKLeaveMoveCopyPathControl(m_backgroundBox);
    m_pathControl->setObjectName(u"pathControl"_s);
    layout->addWidget(m_radioButton);
    layout->addWidget(m_pathControl, 1);
    QLM_ASSERT(m_pathControl, u"path control expected"_s);
    FolderAccessRowViews::setBoxColor(m_backgroundBox, m_backgroundColor);

    connect(m_radioButton, &QRadioButton::clicked, this, [this] { radioButton(m_radioButton); });
    // The guarded pointer becomes null when the button is destroyed with the row's view, so a
    // notification delivered after that does nothing.
    const QPointer<QRadioButton> radio = m_radioButton;
    // The path control is the object filter: a press on another row's path does not click this
    // radio button.
    m_obs = platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKLeaveMoveCopyPathControlClickedNotification, static_cast<QObject *>(m_pathControl),
        platform::NotificationQueue::Main, [radio](const platform::Notification &) {
            if (radio) {
                // A click, not setChecked, so that radioButton() runs and posts; on a disabled
                // button click() does nothing.
                radio->click();
            }
        });
}

TVKLeaveMoveCopyFolderRowViewController::~TVKLeaveMoveCopyFolderRowViewController()
{
    // A row view given to a rows container belongs to it; one that never was goes with us.
    if (m_view && !m_view->parent()) {
        // The pointer is guarded too: if a container has already deleted the view it reads null
        // here, and nothing is deleted twice.
        delete m_view;
    }
}

void TVKLeaveMoveCopyFolderRowViewController::setURL(const QString &url)
{
    m_url = url;
    m_pathControl->setUrl(QUrl::fromLocalFile(url));
    m_pathControl->setToolTip(url);
}

bool TVKLeaveMoveCopyFolderRowViewController::radioButtonHasOnState() const
{
    return m_radioButton->isChecked();
}

void TVKLeaveMoveCopyFolderRowViewController::setRadioButtonToOnState()
{
    m_radioButton->setChecked(true);
}

void TVKLeaveMoveCopyFolderRowViewController::setRadioButtonToOffState()
{
    m_radioButton->setChecked(false);
}

void TVKLeaveMoveCopyFolderRowViewController::disableRadioButtonAndPathControl()
{
    m_radioButton->setEnabled(false);
    m_pathControl->setEnabled(false);
}

bool TVKLeaveMoveCopyFolderRowViewController::radioButtonIsDisabled() const
{
    return !m_radioButton->isEnabled();
}

void TVKLeaveMoveCopyFolderRowViewController::setBackground(quint64 background)
{
    FolderAccessRowViews::setAlternatingBackground(m_backgroundBox, background, kDarkColor,
                                                   kLightColor, &m_backgroundColor);
}

void TVKLeaveMoveCopyFolderRowViewController::radioButton(QObject *sender)
{
    Q_UNUSED(sender);
    // Without auto-exclusivity a click on a checked button unchecks it, so the state is forced
    // back on, before the post, for listeners to read.
    m_radioButton->setChecked(true);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKLeaveMoveCopyFolderRowViewControllerRadioButtonOnNotification,
        static_cast<QObject *>(this));
}
