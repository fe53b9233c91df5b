/*
 * Builds the row shown in place of a folder list and turns a click on its plus button into a
 * notification carrying this controller as its object. The constructor gets the widgets from
 * FolderAccessRowViews and connects the button. After that the row either reports clicks or, once
 * told that the stored folders are unreadable, becomes a plain notice with its button hidden.
 */
#include "sheets/TVKFoldersSheetAddNewFolderRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"

#include <QFrame>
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
    m_view = FolderAccessRowViews::makeAddNewRowView(
        u"FoldersSheetAddNewFolderRowView"_s, kRowHeight,
        u"No library folders. Click + to add one."_s, u"Add a library folder"_s, color,
        &m_backgroundBox, &m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
}

TVKFoldersSheetAddNewFolderRowViewController::~TVKFoldersSheetAddNewFolderRowViewController()
{
    // A rows container may already have deleted the view, in which case the QPointer is null; a
    // view that has a parent is left to that parent, so it is not deleted twice.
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

void TVKFoldersSheetAddNewFolderRowViewController::showThatStoredFoldersCouldNotBeRead()
{
    m_storedFoldersUnreadable = true;
    // The label is looked up by its object name. If there is none, the text stays as it is, but
    // the flag is still set and the button still hidden.
    if (auto *hint = m_view->findChild<QLabel *>(u"hintLabel"_s)) {
        hint->setText(u"The stored library folders could not be read."_s);
        hint->setToolTip(u"The library's folders.plist holds an entry that cannot be read. It is "
                         u"kept as it is, and library folders can be added or removed again once "
                         u"it is repaired."_s);
        // A notice, not a greyed hint.
        hint->setEnabled(true);
    }
    m_plusButton->hide();
}
