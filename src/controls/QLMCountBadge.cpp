#include "controls/QLMCountBadge.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// The device pixels per point of what `painter` draws on.
double pixelRatioOf(const QPainter &painter)
{
    const double deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    return std::max(deviceRatio * (scale > 0 ? scale : 1.0), 0.01);
}

// A separable Gaussian blur of a premultiplied image in place; a uniform colour with varying
// alpha stays correct when all four channels are blurred alike.
void blurImage(QImage &image, double sigma)
{
    if (sigma <= 0.0) {
        return;
    }
    const int radius = int(std::ceil(3.0 * sigma));
    std::vector<double> kernel(2 * radius + 1);
    double sum = 0.0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-(i * i) / (2.0 * sigma * sigma));
        sum += kernel[i + radius];
    }
    for (double &k : kernel) {
        k /= sum;
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<double> buffer(std::size_t(w) * h * 4);
    const auto pixel = [&image](int x, int y) {
        return reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
    };
    // Horizontal pass into the buffer.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double a = 0, r = 0, g = 0, b = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sx = x + i;
                if (sx < 0 || sx >= w) {
                    continue;
                }
                const QRgb p = pixel(sx, y);
                const double k = kernel[i + radius];
                a += k * qAlpha(p);
                r += k * qRed(p);
                g += k * qGreen(p);
                b += k * qBlue(p);
            }
            double *out = &buffer[(std::size_t(y) * w + x) * 4];
            out[0] = a;
            out[1] = r;
            out[2] = g;
            out[3] = b;
        }
    }
    // Vertical pass back into the image.
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            double c[4] = {0, 0, 0, 0};
            for (int i = -radius; i <= radius; ++i) {
                const int sy = y + i;
                if (sy < 0 || sy >= h) {
                    continue;
                }
                const double *in = &buffer[(std::size_t(sy) * w + x) * 4];
                const double k = kernel[i + radius];
                for (int j = 0; j < 4; ++j) {
                    c[j] += k * in[j];
                }
            }
            const auto channel = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            const int alpha = channel(c[0]);
            line[x] = qRgba(std::min(channel(c[1]), alpha), std::min(channel(c[2]), alpha),
                            std::min(channel(c[3]), alpha), alpha);
        }
    }
}

// Paints the shadow that filling `path` would cast: the shape in `color`, moved by `offset` and
// blurred by `blurRadius` (a Gaussian of half that deviation, as the platform's shadows are).
// All in the painter's y-down coordinates.
void paintShadow(QPainter &painter, const QPainterPath &path, const QPointF &offset,
                 double blurRadius, const QColor &color)
{
    const double ratio = pixelRatioOf(painter);
    const double sigma = blurRadius / 2.0;
    const double margin = std::ceil(3.0 * sigma) + 1.0;
    const QRectF area
        = path.boundingRect().translated(offset).adjusted(-margin, -margin, margin, margin);
    QImage mask(QSize(int(std::ceil(area.width() * ratio)), int(std::ceil(area.height() * ratio))),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(ratio, ratio);
        maskPainter.translate(-area.topLeft() + offset);
        maskPainter.fillPath(path, color);
    }
    blurImage(mask, sigma * ratio);
    mask.setDevicePixelRatio(ratio);
    painter.drawImage(area.topLeft(), mask);
}

// The y-up rectangle (x, y, w, h) of a canvas `height` high, in y-down coordinates.
QRectF flipped(double x, double y, double w, double h, double height)
{
    return QRectF(x, height - (y + h), w, h);
}

} // namespace

QLMCountBadge::QLMCountBadge() = default;

QLMCountBadge::~QLMCountBadge() = default;

QFont QLMCountBadge::countFont()
{
    QFont font = QApplication::font();
    font.setBold(true);
    // Points of the layout are Qt's logical pixels.
    font.setPixelSize(10);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    font.setKerning(false);
    return font;
}

QLMPoint QLMCountBadge::pointOnCircle(double angle) const
{
    return {m_circleRadius * std::sin(angle), m_circleRadius * std::cos(angle)};
}

QLMPoint QLMCountBadge::triangleTip(double angle) const
{
    const QLMPoint p = pointOnCircle(angle);
    const QLMPoint q = pointOnCircle(angle + std::numbers::pi / double(m_trianglesPerSemicircle));
    return p + (q - p).rotated(std::numbers::pi / 3.0);
}

QList<QLMPoint> QLMCountBadge::semicirclePoints(bool right) const
{
    const double start = right ? 0.0 : std::numbers::pi;
    const double step = std::numbers::pi / double(m_trianglesPerSemicircle);
    QList<QLMPoint> points;
    points.reserve(2 * m_trianglesPerSemicircle);
    for (qint64 i = 0; i < m_trianglesPerSemicircle; ++i) {
        const double t = start + double(i) * step;
        points.append(pointOnCircle(t));
        points.append(triangleTip(t));
    }
    return points;
}

QList<QLMPoint> QLMCountBadge::rightSemicirclePoints() const
{
    return semicirclePoints(true);
}

QList<QLMPoint> QLMCountBadge::leftSemicirclePoints() const
{
    return semicirclePoints(false);
}

double QLMCountBadge::triangleSide() const
{
    return (pointOnCircle(std::numbers::pi / double(m_trianglesPerSemicircle)) - pointOnCircle(0))
        .length();
}

double QLMCountBadge::triangleHeight() const
{
    const double s = triangleSide();
    return std::sqrt(s * s - (s / 2) * (s / 2));
}

double QLMCountBadge::semicircleWidth() const
{
    double widest = 0.0;
    for (const QLMPoint &point : rightSemicirclePoints()) {
        widest = std::max(widest, point.x);
    }
    return widest;
}

qint64 QLMCountBadge::middleTriangleCount(double textWidth) const
{
    const double allowance = 2.0 * m_allowanceForCountInsideSemicircle;
    if (textWidth <= allowance) {
        return 0;
    }
    const double s = triangleSide();
    qint64 count = 1;
    while (textWidth > double(count) * s + allowance) {
        ++count;
    }
    return count;
}

QList<QLMPoint> QLMCountBadge::upperMiddlePoints(double textWidth) const
{
    const qint64 b = middleTriangleCount(textWidth);
    const double s = triangleSide();
    const double h = triangleHeight();
    QList<QLMPoint> points;
    for (qint64 j = 0; j < b; ++j) {
        points.append({double(j) * s, 0});
        points.append({double(j) * s + s / 2, h});
    }
    return points;
}

QList<QLMPoint> QLMCountBadge::lowerMiddlePoints(double textWidth) const
{
    const qint64 b = middleTriangleCount(textWidth);
    const double s = triangleSide();
    const double h = triangleHeight();
    QList<QLMPoint> points;
    for (qint64 j = 0; j < b; ++j) {
        points.append({double(b) * s - double(j) * s, 0});
        points.append({double(b) * s - double(j) * s - s / 2, -h});
    }
    return points;
}

QList<QLMPoint> QLMCountBadge::translatedPoints(const QList<QLMPoint> &points,
                                                const QLMPoint &delta) const
{
    QList<QLMPoint> moved;
    moved.reserve(points.size());
    for (const QLMPoint &point : points) {
        moved.append(point + delta);
    }
    return moved;
}

QList<QLMPoint> QLMCountBadge::badgeOutline(double textWidth) const
{
    const double r = m_circleRadius;
    const double b = double(middleTriangleCount(textWidth));
    const double s = triangleSide();
    const QLMPoint origin(
        m_xMargin + semicircleWidth() + (m_shadowXOffset < 0 ? -m_shadowXOffset : 0),
        m_yMargin + triangleHeight() + (m_shadowYOffset < 0 ? -m_shadowYOffset : 0));
    QList<QLMPoint> outline;
    outline += translatedPoints(rightSemicirclePoints(), origin + QLMPoint(b * s, r));
    outline += translatedPoints(lowerMiddlePoints(textWidth), origin);
    outline += translatedPoints(leftSemicirclePoints(), origin + QLMPoint(0, r));
    outline += translatedPoints(upperMiddlePoints(textWidth), origin + QLMPoint(0, 2 * r));
    return outline;
}

QPainterPath QLMCountBadge::badgePath(double textWidth) const
{
    const QList<QLMPoint> outline = badgeOutline(textWidth);
    QPainterPath path;
    path.moveTo(outline.first().toPointF());
    for (qsizetype i = 1; i < outline.size(); ++i) {
        path.lineTo(outline.at(i).toPointF());
    }
    path.closeSubpath();
    return path;
}

QSizeF QLMCountBadge::badgeSizeForTextWidth(double textWidth) const
{
    const double b = double(middleTriangleCount(textWidth));
    return QSizeF(
        std::abs(m_shadowXOffset) + 2 * semicircleWidth() + 2 * m_xMargin + b * triangleSide(),
        std::abs(m_shadowYOffset) + 2 * m_circleRadius + 2 * triangleHeight() + 2 * m_yMargin);
}

QLMDrawnImage QLMCountBadge::badgeImageForCount(qint64 count) const
{
    const QFont font = countFont();
    const QString text = QString::number(count);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text);
    const double th = metrics.height();
    const double b = double(middleTriangleCount(w));
    const double c = semicircleWidth();
    const QSizeF size = badgeSizeForTextWidth(w);

    // The outline and the text rectangle in y-down coordinates of the image.
    const QPainterPath path = QTransform(1, 0, 0, -1, 0, size.height()).map(badgePath(w));
    const double nudge = (count >= 0 && count <= 9) ? 1.0 : 0.5;
    const double textX = m_xMargin + c + b * triangleSide() / 2 - w / 2
        + (m_shadowXOffset < 0 ? -m_shadowXOffset : 0) + nudge;
    const double textY = m_yMargin + triangleHeight() + m_circleRadius - th / 2
        + (m_shadowYOffset < 0 ? -m_shadowYOffset : 0);
    const QRectF textRect = flipped(textX, textY, w, th, size.height());
    const QPointF shadowOffset(m_shadowXOffset, -m_shadowYOffset);
    const double blurRadius = m_shadowBlurRadius;
    const QColor shadowColor = m_shadowColor;

    return QLMDrawnImage(size, [=](QPainter &painter) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        // The shadow of a fill in the default colour; the red fill covers the fill itself.
        paintShadow(painter, path, shadowOffset, blurRadius, shadowColor);
        painter.fillPath(path, Qt::black);
        painter.fillPath(path, QColor(255, 0, 0));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
        painter.restore();
    });
}

QLMDrawnImage QLMCountBadge::wholeImageUsingImage(const QImage &image, qint64 badgeCount,
                                                  double badgeXOffset, double badgeYOffset,
                                                  double centerXOffset, double centerYOffset) const
{
    // All rectangles are y-up around the image's centre until the drawing converts them.
    const QSizeF imageSize = image.deviceIndependentSize();
    const double wi = imageSize.width();
    const double hi = imageSize.height();
    const QLMDrawnImage badge = badgeImageForCount(badgeCount);
    const double wb = badge.size().width();
    const double hb = badge.size().height();
    const double bx = badgeXOffset;
    const double by = badgeYOffset;

    const QRectF imageRect(-wi / 2, -hi / 2, wi, hi);
    const QRectF badgeRect(bx, by - hb / 2, wb, hb);
    const QRectF united = imageRect.united(badgeRect)
                              .united(QRectF(-bx - wb, by - hb / 2, wb, hb))
                              .united(QRectF(bx, -by - hb / 2, wb, hb))
                              .united(QRectF(-bx - wb, -by - hb / 2, wb, hb));
    const QSizeF canvas(std::ceil(united.width() + 2 * std::abs(centerXOffset)),
                        std::ceil(united.height() + 2 * std::abs(centerYOffset)));

    // The origin and the image rectangle are rounded to whole points (halves away from zero),
    // so the image lands on whole points and draws the same way every time.
    const QPointF origin(std::round(canvas.width() / 2 + centerXOffset),
                         std::round(canvas.height() / 2 + centerYOffset));
    const QRectF roundedImageRect(std::round(imageRect.x()), std::round(imageRect.y()), wi, hi);
    const QRectF imageTarget = flipped(origin.x() + roundedImageRect.x(),
                                       origin.y() + roundedImageRect.y(), wi, hi, canvas.height());
    const QRectF badgeTarget
        = flipped(origin.x() + badgeRect.x(), origin.y() + badgeRect.y(), wb, hb, canvas.height());

    return QLMDrawnImage(canvas, [=](QPainter &painter) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(imageTarget, image);
        badge.draw(painter, badgeTarget.topLeft());
        painter.restore();
    });
}
