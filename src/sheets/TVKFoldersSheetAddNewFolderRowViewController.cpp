#include "sheets/TVKFoldersSheetAddNewFolderRowViewController.h"

#include "app/folderaccess/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

const QString kTVKFoldersSheetAddNewFolderRowViewControllerPlusButtonClickedNotification
    = u"kTVKFoldersSheetAddNewFolderRowViewControllerPlusButtonClickedNotification"_s;

TVKFoldersSheetAddNewFolderRowViewController::TVKFoldersSheetAddNewFolderRowViewController()
    : TVKFoldersSheetAddNewFolderRowViewController(FolderAccessRowViews::controlColor())
{
}

TVKFoldersSheetAddNewFolderRowViewController::TVKFoldersSheetAddNewFolderRowViewController(
    const QColor &color)
{
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(u"FoldersSheetAddNewFolderRowView"_s, kRowHeight,
                                               &m_backgroundBox, &layout);
    auto *hint = new QLabel(u"No library folders. Click + to add one."_s, m_backgroundBox);
    hint->setObjectName(u"hintLabel"_s);
    hint->setEnabled(false);
    m_plusButton = FolderAccessRowViews::makeButton(u"plusButton"_s, 0, m_backgroundBox);
    m_plusButton->setToolTip(u"Add a library folder"_s);
    layout->addWidget(hint, 1);
    layout->addWidget(m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
    FolderAccessRowViews::setBoxColor(m_backgroundBox, color);
}

TVKFoldersSheetAddNewFolderRowViewController::~TVKFoldersSheetAddNewFolderRowViewController()
{
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

void TVKFoldersSheetAddNewFolderRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKFoldersSheetAddNewFolderRowViewControllerPlusButtonClickedNotification, this);
}
