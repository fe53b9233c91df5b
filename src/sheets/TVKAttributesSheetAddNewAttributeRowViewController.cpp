#include "sheets/TVKAttributesSheetAddNewAttributeRowViewController.h"

#include "app/folderaccess/FolderAccessRowViews.h"
#include "controls/QLMRoundRectButton.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "platform/NotificationCenter.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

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
    QHBoxLayout *layout = nullptr;
    m_view = FolderAccessRowViews::makeRowView(u"AttributesSheetAddNewAttributeRowView"_s,
                                               kRowHeight, &m_backgroundBox, &layout);
    auto *hint = new QLabel(u"No custom attributes. Click + to add one."_s, m_backgroundBox);
    hint->setObjectName(u"hintLabel"_s);
    hint->setEnabled(false);
    m_plusButton = FolderAccessRowViews::makeButton(u"plusButton"_s, 0, m_backgroundBox);
    m_plusButton->setToolTip(u"Add an attribute"_s);
    layout->addWidget(hint, 1);
    layout->addWidget(m_plusButton);
    connect(m_plusButton, &QLMRoundRectButton::clicked, this, [this] { plusButton(m_plusButton); });
    FolderAccessRowViews::setBoxColor(m_backgroundBox, color);
}

TVKAttributesSheetAddNewAttributeRowViewController::
    ~TVKAttributesSheetAddNewAttributeRowViewController()
{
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
