/*
 * Builds a widget whose label is its child, so Qt deletes the label along with it.
 */
#include "views/sidebar/TVKSidebarGroupItemCellView.h"

#include <QLabel>

using namespace Qt::StringLiterals;

TVKSidebarGroupItemCellView::TVKSidebarGroupItemCellView(QWidget *parent)
    : QWidget(parent), m_textField(new QLabel(this))
{
    m_textField->setObjectName(u"textField"_s);
}

TVKSidebarGroupItemCellView::~TVKSidebarGroupItemCellView() = default;
