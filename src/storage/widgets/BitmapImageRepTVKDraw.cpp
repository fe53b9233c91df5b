/*
 * Renders a caller's drawing into a new image of a given pixel size, with the y axis pointing down
 * or up as asked.
 */
#include "storage/widgets/BitmapImageRepTVKDraw.h"

#include "platform/Log.h"

#include <QColorSpace>
#include <QPainter>

namespace BitmapImageRepTVKDraw {

QImage bitmapImageRepOfPixelWidth(int pixelWidth, int pixelHeight, bool flippedGraphicsContext,
                                  const std::function<void(QPainter &painter)> &drawingBlock)
{
    QLM_ASSERT(pixelWidth > 0 && pixelHeight > 0,
               QStringLiteral("nonzero width and height expected"));
    QImage bitmap(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    bitmap.setColorSpace(QColorSpace::SRgb);
    bitmap.fill(Qt::transparent);
    QPainter painter(&bitmap);
    painter.save();
    if (!flippedGraphicsContext) {
        // The shift must precede the flip: with a height of 10, y = 2 becomes 10 - 2 = 8 from the
        // top.
        painter.translate(0, pixelHeight);
        painter.scale(1, -1);
    }
    if (drawingBlock) {
        drawingBlock(painter);
    }
    painter.restore();
    painter.end();
    return bitmap;
}

} // namespace BitmapImageRepTVKDraw
