/*
 * Builds the row that stands in for an empty attribute list and turns a click on its plus button
 * into a notification that carries the row itself. Adding the attribute is left to whoever
 * observes that notification; the row changes nothing.
 */
#include "sheets/TVKAttributesSheetAddNewAttributeRowViewController.h"

#include "controls/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"

#include <QFrame>

using namespace Qt::StringLiterals;

const QString kTVKAttributesSheetAddNewAttributeRowViewControllerPlusButtonClickedNotification
    = u"kTVKAttributesSheetAddNewAttributeRowViewControllerPlusButtonClickedNotification"_s;

TVKAttributesSheetAddNewAttributeRowViewController::
    TVKAttributesSheetAddNewAttributeRowViewController()
    : TVKAttributesSheetAddNewAttributeRowViewController(FolderAccessRowViews::controlColor())
{
}

TVKAttributesSheetAddNewAttributeRowViewController::
    TVKAttributesSheetAddNewAttributeRowViewController(const QColor &color)
{
    // Fills m_view, m_backgroundBox and m_plusButton; the connection below needs the button to
    // exist.
    m_view = FolderAccessRowViews::makeAddNewRowView(
        u"AttributesSheetAddNewAttributeRowView"_s, kRowHeight,
        u"No custom attributes. Click + to add one."_s, u"Add an attribute"_s, color,
        &m_backgroundBox, &m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
}

TVKAttributesSheetAddNewAttributeRowViewController::
    ~TVKAttributesSheetAddNewAttributeRowViewController()
{
    // A view that sits in a container is deleted with its parent; one without a parent is deleted
    // here. The QPointer is null when the view went first.
    if (m_view && !m_view->parent()) {
        delete m_view;
    }
}

void TVKAttributesSheetAddNewAttributeRowViewController::plusButton(QObject *sender)
{
    Q_UNUSED(sender);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKAttributesSheetAddNewAttributeRowViewControllerPlusButtonClickedNotification, this);
}
