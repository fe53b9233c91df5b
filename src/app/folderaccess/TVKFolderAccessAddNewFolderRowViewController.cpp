/*
 * Builds a row with a plus button and turns a click on it into a notification. The constructor
 * makes the view at once, and the notification carries the controller as its object, which tells
 * observers which row was clicked. The row itself grants nothing.
 */
#include "app/folderaccess/TVKFolderAccessAddNewFolderRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"

#include <QFrame>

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
    // Has to run after m_color is set, since the view is built with that colour.
    buildView();
}

TVKFolderAccessAddNewFolderRowViewController::~TVKFolderAccessAddNewFolderRowViewController()
{
    // The pointer is null once a parent has destroyed the view. A view that still has a parent is
    // left to it, as deleting it here would take it out of a living widget tree.
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

void TVKFolderAccessAddNewFolderRowViewController::buildView()
{
    m_view = FolderAccessRowViews::makeAddNewRowView(
        QStringLiteral("FolderAccessAddNewFolderRowView"), kRowHeight,
        QStringLiteral("No folders. Click + to give Tamsel access to a folder."),
        QStringLiteral("Give access to a folder"), m_color, &m_backgroundBox, &m_plusButton);
    // With this object as the context, the connection ends with the controller, even when a parent
    // keeps the view alive for longer.
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
}

void TVKFolderAccessAddNewFolderRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKFolderAccessAddNewFolderRowViewControllerPlusButtonClickedNotification, this);
}
