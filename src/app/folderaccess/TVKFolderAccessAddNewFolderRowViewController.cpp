#include "app/folderaccess/TVKFolderAccessAddNewFolderRowViewController.h"

#include "app/folderaccess/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

const QString kTVKFolderAccessAddNewFolderRowViewControllerPlusButtonClickedNotification
    = QStringLiteral("kTVKFolderAccessAddNewFolderRowViewControllerPlusButtonClickedNotification");

TVKFolderAccessAddNewFolderRowViewController::TVKFolderAccessAddNewFolderRowViewController()
    : TVKFolderAccessAddNewFolderRowViewController(FolderAccessRowViews::controlColor())
{
}

TVKFolderAccessAddNewFolderRowViewController::TVKFolderAccessAddNewFolderRowViewController(
    const QColor &color)
    : m_color(color)
{
    buildView();
}

TVKFolderAccessAddNewFolderRowViewController::~TVKFolderAccessAddNewFolderRowViewController()
{
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

void TVKFolderAccessAddNewFolderRowViewController::buildView()
{
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(QStringLiteral("FolderAccessAddNewFolderRowView"),
                                               kRowHeight, &m_backgroundBox, &layout);
    auto *hint = new QLabel(QStringLiteral("No folders. Click + to give Tamsel access to a "
                                           "folder."),
                            m_backgroundBox);
    hint->setObjectName(QStringLiteral("hintLabel"));
    hint->setEnabled(false);
    m_plusButton
        = FolderAccessRowViews::makeButton(QStringLiteral("plusButton"), 0, m_backgroundBox);
    m_plusButton->setToolTip(QStringLiteral("Give access to a folder"));
    layout->addWidget(hint, 1);
    layout->addWidget(m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
    FolderAccessRowViews::setBoxColor(m_backgroundBox, m_color);
}

void TVKFolderAccessAddNewFolderRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKFolderAccessAddNewFolderRowViewControllerPlusButtonClickedNotification, this);
}
