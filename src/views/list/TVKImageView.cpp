/*
 * Paints a stored pixmap unscaled at its frame's corner; a null image or an empty frame paints
 * nothing.
 */
#include "views/list/TVKImageView.h"

#include <QPainter>

TVKImageView::TVKImageView(const QPixmap &image, const QRect &frame)
    : m_image(image), m_frame(frame)
{
}

void TVKImageView::drawRect(QPainter &painter) const
{
    if (m_image.isNull() || m_frame.isEmpty()) {
        return;
    }
    painter.save();
    // Narrows the clip the painter already has rather than replacing it.
    painter.setClipRect(m_frame, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawPixmap(m_frame.topLeft(), m_image);
    painter.restore();
}
