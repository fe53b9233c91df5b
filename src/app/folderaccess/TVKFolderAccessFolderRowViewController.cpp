/*
 * Shows one folder as a row: a path control, a minus button and a plus button over a coloured box.
 * The constructors build the whole view, after which setPath and setBackground fill it in. Clicks
 * change nothing here; each button posts its own notification with this controller as the object,
 * and the observer of the pane passes it on.
 */
#include "app/folderaccess/TVKFolderAccessFolderRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"
#include "storage/widgets/QLMNoClickPathControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QUrl>

const QString kTVKFolderAccessFolderRowViewControllerPlusButtonClickedNotification
    = QStringLiteral("kTVKFolderAccessFolderRowViewControllerPlusButtonClickedNotification");
const QString kTVKFolderAccessFolderRowViewControllerMinusButtonClickedNotification
    = QStringLiteral("kTVKFolderAccessFolderRowViewControllerMinusButtonClickedNotification");

TVKFolderAccessFolderRowViewController::TVKFolderAccessFolderRowViewController()
    : TVKFolderAccessFolderRowViewController(FolderAccessRowViews::controlColor(),
                                             FolderAccessRowViews::controlColor())
{
}

// The row starts in the dark colour and keeps it until setBackground is called. m_backgroundColor
// must be set before buildView(), which paints the box with it.
TVKFolderAccessFolderRowViewController::TVKFolderAccessFolderRowViewController(
    const QColor &darkColor, const QColor &lightColor)
    : m_darkColor(darkColor), m_lightColor(lightColor), m_backgroundColor(darkColor)
{
    buildView();
}

TVKFolderAccessFolderRowViewController::~TVKFolderAccessFolderRowViewController()
{
    // A row view given to a rows container belongs to it; one that never was goes with us.
    if (m_view && !m_view->parent()) {
        // Reached only while the view exists: the QPointer is null when a container has already
        // destroyed it.
        delete m_view;
    }
}

void TVKFolderAccessFolderRowViewController::buildView()
{
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(QStringLiteral("FolderAccessFolderRowView"),
                                               kRowHeight, &m_backgroundBox, &layout);
    m_pathControl = new QLMNoClickPathControl(m_backgroundBox);
    m_pathControl->setObjectName(QStringLiteral("pathControl"));
    // The stretch of 1 gives the path control the spare width, since the buttons are added after
    // it to the same layout.
    layout->addWidget(m_pathControl, 1);
    FolderAccessRowViews::addMinusAndPlusButtons(
        m_backgroundBox, layout, QStringLiteral("Remove access to this folder"),
        QStringLiteral("Give access to another folder"), &m_minusButton, &m_plusButton);
    // Both connections use this object as their context, so a view that outlives the controller in
    // a container no longer calls into it.
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
    connect(m_minusButton, &QLMRoundRectButton::clicked, this,
            [this] { minusButton(m_minusButton); });
    FolderAccessRowViews::setBoxColor(m_backgroundBox, m_backgroundColor);
}

void TVKFolderAccessFolderRowViewController::setPath(const QString &path)
{
    m_path = path;
    m_pathControl->setUrl(QUrl::fromLocalFile(path));
}

// Passes both row colours and the address of m_backgroundColor, through which the helper can hand
// back the colour it chose.
void TVKFolderAccessFolderRowViewController::setBackground(quint64 background)
{
    FolderAccessRowViews::setAlternatingBackground(m_backgroundBox, background, m_darkColor,
                                                   m_lightColor, &m_backgroundColor);
}

void TVKFolderAccessFolderRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKFolderAccessFolderRowViewControllerPlusButtonClickedNotification, this);
}

// Only announces the click. The row stays as it is until whoever handles the notification acts on
// it.
void TVKFolderAccessFolderRowViewController::minusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKFolderAccessFolderRowViewControllerMinusButtonClickedNotification, this);
}
