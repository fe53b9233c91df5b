/*
 * Reports the row's animated height to the layout through its size hint.
 */
#include "controls/TVKFullAndIntrinsicHeightView.h"

#include <cmath>

TVKFullAndIntrinsicHeightView::TVKFullAndIntrinsicHeightView(QWidget *parent) : QWidget(parent) { }

TVKFullAndIntrinsicHeightView::~TVKFullAndIntrinsicHeightView() = default;

void TVKFullAndIntrinsicHeightView::setIntrinsicHeight(double intrinsicHeight)
{
    m_intrinsicHeight = intrinsicHeight;
    updateGeometry();
}

QSize TVKFullAndIntrinsicHeightView::sizeHint() const
{
    // Rounding up keeps a fractional height from being cut off: 35.2 gives a hint of 36.
    return QSize(QWidget::sizeHint().width(), int(std::ceil(m_intrinsicHeight)));
}
