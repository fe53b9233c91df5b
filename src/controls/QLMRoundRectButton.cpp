/*
 * Lays a grey glyph over an ordinary push button. The raw setter turns a number into a glyph and
 * asks for a repaint; paintEvent() then lets the style draw the button and fills the paths
 * glyphPaths() returns. The paths are built anew at each paint, so no cached shape has to be kept
 * in step with the glyph.
 */
#include "controls/QLMRoundRectButton.h"

#include <QPainter>
#include <QPainterPath>

namespace {

QPainterPath polygonPath(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

} // namespace

QLMRoundRectButton::QLMRoundRectButton(QWidget *parent) : QPushButton(parent) { }

QLMRoundRectButton::~QLMRoundRectButton() = default;

void QLMRoundRectButton::setRoundRectButtonImageRaw(qint64 raw)
{
    // Kept unmapped, so 7 reads back as 7 while the button shows plus.
    m_roundRectButtonImageRaw = raw;
    switch (raw) {
    case 2:
        m_roundRectButtonImage = QLMRoundRectButtonImage::dots;
        break;
    case 1:
        m_roundRectButtonImage = QLMRoundRectButtonImage::minus;
        break;
    default:
        m_roundRectButtonImage = QLMRoundRectButtonImage::plus;
        break;
    }
    update();
}

// Every glyph is symmetric about y = 8, so the y-up coordinates of the artwork serve unchanged
// in Qt's y-down ones.
QList<QPainterPath> QLMRoundRectButton::glyphPaths(QLMRoundRectButtonImage image)
{
    switch (image) {
    case QLMRoundRectButtonImage::minus:
        return {polygonPath({{4, 9}, {12, 9}, {12, 7}, {4, 7}})};
    case QLMRoundRectButtonImage::dots: {
        QList<QPainterPath> dots;
        // Each dot is 2 wide with gaps of 1: 4 to 6, 7 to 9 and 10 to 12.
        for (const double x : {4.0, 7.0, 10.0}) {
            QPainterPath dot;
            dot.addEllipse(QRectF(x, 7, 2, 2));
            dots.append(dot);
        }
        return dots;
    }
    case QLMRoundRectButtonImage::plus:
        break;
    }
    return {polygonPath({{4, 9},
                         {7, 9},
                         {7, 12},
                         {9, 12},
                         {9, 9},
                         {12, 9},
                         {12, 7},
                         {9, 7},
                         {9, 4},
                         {7, 4},
                         {7, 7},
                         {4, 7}})};
}

QSize QLMRoundRectButton::sizeHint() const
{
    return QSize(16, 16);
}

QSize QLMRoundRectButton::minimumSizeHint() const
{
    return QSize(16, 16);
}

void QLMRoundRectButton::paintEvent(QPaintEvent *event)
{
    // The base must paint first, or its bezel would cover the glyph.
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen would add an outline and make the shapes larger than their coordinates.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 0.9f));
    for (const QPainterPath &path : glyphPaths(m_roundRectButtonImage)) {
        painter.drawPath(path);
    }
}
