/*
 * Shows one folder path with a minus and a plus button, and reports clicks on them without
 * changing any list itself. The constructor builds the widgets and connects each button to a
 * method that posts a notification with this controller as its object. Whoever owns the row sets
 * the path, decides whether the plus button is visible and picks one of the two background
 * colours.
 */
#include "sheets/TVKFoldersSheetFolderRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"
#include "storage/widgets/QLMNoClickPathControl.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QUrl>

using namespace Qt::StringLiterals;

const QString kTVKFoldersSheetFolderRowViewControllerPlusButtonClickedNotification
    = u"kTVKFoldersSheetFolderRowViewControllerPlusButtonClickedNotification"_s;
const QString kTVKFoldersSheetFolderRowViewControllerMinusButtonClickedNotification
    = u"kTVKFoldersSheetFolderRowViewControllerMinusButtonClickedNotification"_s;

TVKFoldersSheetFolderRowViewController::TVKFoldersSheetFolderRowViewController()
    : TVKFoldersSheetFolderRowViewController(FolderAccessRowViews::controlColor(),
                                             FolderAccessRowViews::controlColor())
{
}

// The row starts in the dark colour and keeps both colours, so a later setBackground can switch
// between them by number.
TVKFoldersSheetFolderRowViewController::TVKFoldersSheetFolderRowViewController(
    const QColor &darkColor, const QColor &lightColor)
    : m_darkColor(darkColor), m_lightColor(lightColor), m_backgroundColor(darkColor)
{
    // The rows of the Folder Access pane look the same: the same box, margins and buttons.
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(u"FoldersSheetFolderRowView"_s, kRowHeight,
                                               &m_backgroundBox, &layout);
    // The box must exist first, as it is the parent of the path control. The stretch factor of 1
    // gives the path the spare width ahead of the buttons added after it.
    m_pathControl = new QLMNoClickPathControl(m_backgroundBox);
    m_pathControl->setObjectName(u"pathControl"_s);
    layout->addWidget(m_pathControl, 1);
    FolderAccessRowViews::addMinusAndPlusButtons(
        m_backgroundBox, layout, u"Remove this library folder"_s, u"Add another library folder"_s,
        &m_minusButton, &m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
    connect(m_minusButton, &QLMRoundRectButton::clicked, this,
            [this] { minusButton(m_minusButton); });
    // Paints the starting colour, so the box matches backgroundColor() even before setBackground
    // is called.
    FolderAccessRowViews::setBoxColor(m_backgroundBox, m_backgroundColor);
}

TVKFoldersSheetFolderRowViewController::~TVKFoldersSheetFolderRowViewController()
{
    // A row view given to a rows container belongs to it; one that never was goes with us.
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

void TVKFoldersSheetFolderRowViewController::setPath(const QString &path)
{
    // The string is kept beside the URL so that path() returns exactly what was passed in.
    m_path = path;
    m_pathControl->setUrl(QUrl::fromLocalFile(path));
}

void TVKFoldersSheetFolderRowViewController::setBackground(quint64 background)
{
    // The current colour goes in by address, so the helper can update what backgroundColor()
    // returns along with the box.
    FolderAccessRowViews::setAlternatingBackground(m_backgroundBox, background, m_darkColor,
                                                   m_lightColor, &m_backgroundColor);
}

void TVKFoldersSheetFolderRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKFoldersSheetFolderRowViewControllerPlusButtonClickedNotification, this);
}

void TVKFoldersSheetFolderRowViewController::minusButton(QObject *sender)
{
    Q_UNUSED(sender);
    // The row stays in place here; the sheet finds it by its pointer and removes the stored entry
    // before the row.
    platform::NotificationCenter::defaultCenter()->post(
        kTVKFoldersSheetFolderRowViewControllerMinusButtonClickedNotification, this);
}
