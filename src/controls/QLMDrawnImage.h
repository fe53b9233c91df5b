#pragma once

#include <QImage>
#include <QSizeF>

#include <functional>

class QPainter;

// An image that draws itself whenever it is needed, at the resolution of whatever it is drawn
// on: the drawing runs anew on every use, so the badge stays sharp on every screen.
class QLMDrawnImage
{
public:
    // Draws the image with the painter's origin at its top-left corner, in y-down points.
    using Drawing = std::function<void(QPainter &painter)>;

    QLMDrawnImage() = default;
    QLMDrawnImage(const QSizeF &size, Drawing drawing);

    bool isNull() const { return !m_drawing; }
    // In points; not rounded.
    QSizeF size() const { return m_size; }

    // Draws the whole image at its own size with its top-left corner at `topLeft`.
    void draw(QPainter &painter, const QPointF &topLeft) const;

    // A transparent bitmap of ceil(size × ratio) pixels with the image drawn on it, tagged with
    // the ratio (for drag pixmaps and for looking at the result).
    QImage toImage(double devicePixelRatio = 1.0) const;

private:
    QSizeF m_size;
    Drawing m_drawing;
};
