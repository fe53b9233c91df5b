/*
 * Runs a stored drawing function on demand, on a caller's painter or on a fresh bitmap; toImage()
 * goes through draw(), so both follow the same path.
 */
#include "controls/QLMDrawnImage.h"

#include <QPainter>

#include <cmath>

QLMDrawnImage::QLMDrawnImage(const QSizeF &size, Drawing drawing)
    : m_size(size), m_drawing(std::move(drawing))
{
}

void QLMDrawnImage::draw(QPainter &painter, const QPointF &topLeft) const
{
    if (!m_drawing) {
        return;
    }
    painter.save();
    painter.translate(topLeft);
    m_drawing(painter);
    painter.restore();
}

QImage QLMDrawnImage::toImage(double devicePixelRatio) const
{
    // The 1e-9 absorbs rounding noise: a product of 33.0000000001 gives 33 pixels, while 33.2
    // gives 34.
    const QSize pixels(int(std::ceil(m_size.width() * devicePixelRatio - 1e-9)),
                       int(std::ceil(m_size.height() * devicePixelRatio - 1e-9)));
    // At least one pixel, since QPainter cannot paint on an empty image.
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter, QPointF(0, 0));
    return image;
}
