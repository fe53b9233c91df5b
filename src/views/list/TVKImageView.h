#pragma once

#include <QPixmap>
#include <QRect>

class QPainter;

// One snapshot of an item list cell, shown in the cell's place while the list draws fast (a live
// window resize, the right pane's slide). The snapshot is the cell as it was drawn on its row,
// background and selection highlight included. The table's delegates paint it into the cell's
// rectangle instead of the cell, so it is no child widget: hundreds of them would each cost a
// native paint. Main thread only.
class TVKImageView final
{
public:
    // initWithImage:andFrame:
    TVKImageView(const QPixmap &image, const QRect &frame);

    const QPixmap &image() const { return m_image; }
    QRect frame() const { return m_frame; }
    void setFrame(const QRect &frame) { m_frame = frame; }

    // Draws the whole image with its top-left corner at the frame's origin, source over at full
    // opacity, clipped to the frame (a column made narrower meanwhile cuts it off).
    void drawRect(QPainter &painter) const;

private:
    QPixmap m_image;
    QRect m_frame;
};
