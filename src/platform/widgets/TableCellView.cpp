/*
 * Builds a cell as one row: an image label fixed at 16 by 16, then a text label, both children of
 * the cell and so deleted with it.
 */
#include "platform/widgets/TableCellView.h"

#include <QHBoxLayout>
#include <QLabel>

namespace platform::widgets {

TableCellView::TableCellView(const QString &identifier, QWidget *parent)
    : QWidget(parent)
    , m_identifier(identifier)
    , m_imageView(new QLabel(this))
    , m_textField(new QLabel(this))
{
    m_imageView->setObjectName(QStringLiteral("imageView"));
    m_imageView->setFixedSize(16, 16);
    m_textField->setObjectName(QStringLiteral("textField"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    layout->addWidget(m_imageView);
    // Only the text has a stretch factor, so it takes the spare width.
    layout->addWidget(m_textField, 1);
}

TableCellView::~TableCellView() = default;

} // namespace platform::widgets
