#pragma once

#include <QColor>
#include <QRect>

#include <optional>

class QImage;
class QPainter;
class QStyleOptionHeader;
class TVKListTableHeaderView;

// Draws one section of the item list's header: as the style draws a header section, with the
// title 2 points further right, and then a few one-point patches in colours sampled from an
// offscreen rendering of the section itself: the section's top line; over the primary sort
// column in the main window a lighter top line; and the pixel of the right-hand separator next
// to a highlighted section or one whose state is on (pressed). A patch whose sample pixel lies
// outside its rendering (a header under 6 points, a section 1 point wide) is skipped.
// Stateless: the header view makes one for each section it paints. Main thread only.
class TVKListTableHeaderCell final
{
public:
    TVKListTableHeaderCell(const TVKListTableHeaderView *headerView, int logicalIndex);

    // The section as the style draws it, then the patches. `frame` is the section's rectangle
    // in the header's viewport.
    void drawWithFrame(QPainter &painter, const QRect &frame) const;
    // The title and sort arrow, the title 2 points right of where the style puts it.
    void drawInteriorWithFrame(QPainter &painter, const QStyleOptionHeader &option) const;

    // The section alone as the style draws it (with this cell's interior): what the renderings
    // sample.
    void drawBaseWithFrame(QPainter &painter, const QRect &frame) const;

    // The colour of pixel (x, y) of `rendering`; nothing when the pixel lies outside it.
    static std::optional<QColor> pixelColor(const QImage &rendering, int x, int y);

    // How far right of the style's place the title starts.
    static constexpr int kTitleOffset = 2;

private:
    // `frame` rendered offscreen, one pixel per point, shifted left by `shift` points
    // (the rendering's pixel 0 is frame.x() - shift); nothing when it has no pixel.
    std::optional<QImage> rendering(const QRect &frame, int shift) const;

    const TVKListTableHeaderView *m_headerView;
    int m_logicalIndex;
};
