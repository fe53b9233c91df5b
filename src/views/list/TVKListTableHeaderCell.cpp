/*
 * Paints one header section in two passes: the style draws the background, title and sort arrow,
 * then lines one pixel high are laid over the top row. Their colours are read from off-screen
 * images of the same drawing, since a painter gives no way to read back what it drew.
 * drawWithFrame is the entry point; it may also render the next visible section, to colour the
 * pixel where the two meet.
 */
#include "views/list/TVKListTableHeaderCell.h"

#include "platform/Log.h"
#include "storage/widgets/BitmapImageRepTVKDraw.h"
#include "storage/widgets/TableColumnTVKAdjacent.h"
#include "storage/widgets/TableColumnTVKStatus.h"
#include "views/list/TVKListTableHeaderView.h"
#include "views/list/TVKListTableView.h"

#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeaderV2>

namespace {

// The row of a section's rendering whose colour its top line takes: below the style's own
// top edge and its shading.
constexpr int kTopLineSampleRow = 5;
// The row of a rendering sampled for a separator pixel.
constexpr int kSeparatorSampleRow = 1;
// The primary sort column's top line is lightened by white at this opacity.
constexpr double kHighlightAlpha = 0.2;

void fillPixelLine(QPainter &painter, const QRect &rect, const std::optional<QColor> &color)
{
    if (color) {
        painter.fillRect(rect, *color);
    }
}

} // namespace

TVKListTableHeaderCell::TVKListTableHeaderCell(const TVKListTableHeaderView *headerView,
                                               int logicalIndex)
    : m_headerView(headerView), m_logicalIndex(logicalIndex)
{
}

// Outside the image the answer is no colour, and fillPixelLine then paints nothing. This covers
// frames too low for the sample row, and column w - 2 of a section one pixel wide, which is -1.
std::optional<QColor> TVKListTableHeaderCell::pixelColor(const QImage &rendering, int x, int y)
{
    if (x < 0 || y < 0 || x >= rendering.width() || y >= rendering.height()) {
        return std::nullopt;
    }
    return rendering.pixelColor(x, y);
}

void TVKListTableHeaderCell::drawBaseWithFrame(QPainter &painter, const QRect &frame) const
{
    QStyleOptionHeaderV2 option;
    m_headerView->styleOptionForSection(&option, m_logicalIndex);
    option.rect = frame;
    const QStyle *style = m_headerView->style();
    painter.save();
    // Intersecting keeps the clip the painter came with, so a partial repaint stays within its
    // region.
    painter.setClipRect(frame, Qt::IntersectClip);
    style->drawControl(QStyle::CE_HeaderSection, &option, &painter, m_headerView);
    drawInteriorWithFrame(painter, option);
    painter.restore();
}

void TVKListTableHeaderCell::drawInteriorWithFrame(QPainter &painter,
                                                   const QStyleOptionHeader &option) const
{
    const QStyle *style = m_headerView->style();
    QStyleOptionHeaderV2 label;
    static_cast<QStyleOptionHeader &>(label) = option;
    label.rect = style->subElementRect(QStyle::SE_HeaderLabel, &option, m_headerView)
                     .adjusted(kTitleOffset, 0, 0, 0);
    // The title's left edge moves while its right edge stays, so in a narrow column the rectangle
    // can turn invalid and the title is left out.
    if (label.rect.isValid()) {
        style->drawControl(QStyle::CE_HeaderLabel, &label, &painter, m_headerView);
    }
    if (option.sortIndicator != QStyleOptionHeader::None) {
        QStyleOptionHeaderV2 arrow;
        static_cast<QStyleOptionHeader &>(arrow) = option;
        arrow.rect = style->subElementRect(QStyle::SE_HeaderArrow, &option, m_headerView);
        style->drawPrimitive(QStyle::PE_IndicatorHeaderArrow, &arrow, &painter, m_headerView);
    }
}

std::optional<QImage> TVKListTableHeaderCell::rendering(const QRect &frame, int shift) const
{
    if (frame.width() < 1 || frame.height() < 1) {
        return std::nullopt;
    }
    return BitmapImageRepTVKDraw::bitmapImageRepOfPixelWidth(
        frame.width(), frame.height(), true, [&](QPainter &painter) {
            // Puts the frame's top left corner at pixel (shift, 0): with shift 0, a section at x
            // 120 is drawn from pixel 0, so image columns count from the section's left edge.
            painter.translate(shift - frame.x(), -frame.y());
            // This must be the base drawing: drawWithFrame itself asks for a rendering and would
            // recurse without end.
            drawBaseWithFrame(painter, frame);
        });
}

void TVKListTableHeaderCell::drawWithFrame(QPainter &painter, const QRect &frame) const
{
    drawBaseWithFrame(painter, frame);

    const TVKListTableView *table = m_headerView->listTableView();
    QLM_ASSERT(table, QStringLiteral("invalid table view class"));
    if (m_logicalIndex < 0 || m_logicalIndex >= m_headerView->count()
        || m_headerView->isSectionHidden(m_logicalIndex)) {
        return;
    }
    const std::optional<QImage> own = rendering(frame, 0);
    if (!own) {
        return;
    }
    const int x = frame.x();
    const int y = frame.y();
    const int w = frame.width();
    const QRect topLine(x, y, w, 1);
    const QRect lastPixel(x + w - 1, y, 1, 1);

    // The opaque line comes first and the white goes over it below: a sampled grey of 100 becomes
    // about 131 at opacity 0.2. The separator pixels lie in this same row, so they have to follow
    // it.
    fillPixelLine(painter, topLine, pixelColor(*own, 0, kTopLineSampleRow));

    const bool highlighted = TableColumnTVKStatus::hasAquaOrGraphiteThing(table, m_logicalIndex);
    const bool on = m_headerView->stateOfSection(m_logicalIndex);
    if (highlighted) {
        QColor white(Qt::white);
        white.setAlphaF(kHighlightAlpha);
        painter.fillRect(topLine, white);
    }
    if (highlighted || on) {
        fillPixelLine(painter, lastPixel, pixelColor(*own, w - 1, kSeparatorSampleRow));
    }

    const std::optional<int> next
        = TableColumnTVKAdjacent::nextVisibleTableColumn(table, m_logicalIndex);
    if (!next) {
        return;
    }
    const bool nextHighlighted = TableColumnTVKStatus::hasAquaOrGraphiteThing(table, *next);
    if (!table->someTableColumnIsBeingDragged()
        && (nextHighlighted || m_headerView->stateOfSection(*next))) {
        const QRect nextFrame(m_headerView->sectionViewportPosition(*next), frame.y(),
                              m_headerView->sectionSize(*next), frame.height());
        // Shifted one point right: its pixel 0 is the pixel left of the next section, this
        // section's separator as the next one draws it.
        if (const std::optional<QImage> neighbour
            = TVKListTableHeaderCell(m_headerView, *next).rendering(nextFrame, 1)) {
            // Painted after this section's own separator pixel, so the next section's colour wins
            // where both apply.
            fillPixelLine(painter, lastPixel, pixelColor(*neighbour, 0, kSeparatorSampleRow));
        }
    }
    // Not tied to the drag test above, so this pixel is still drawn while a column is being
    // dragged.
    if (on && nextHighlighted) {
        fillPixelLine(painter, QRect(x + w - 2, y, 1, 1),
                      pixelColor(*own, w - 2, kSeparatorSampleRow));
    }
}
