// The serrated count badge: its geometry, its size by count and its composition onto an image.

#include "ControlsTestSupport.h"

#include "controls/QLMCountBadge.h"

#include "support/TestSupport.h"

#include <QFontMetricsF>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Pixel `point` (in points, y-down) of a rendering at `ratio`.
QRgb pixelAt(const QImage &image, QPointF point)
{
    const double ratio = image.devicePixelRatio();
    return image.pixel(int(point.x() * ratio), int(point.y() * ratio));
}

bool isBadgeRed(QRgb pixel)
{
    return qAlpha(pixel) == 255 && qRed(pixel) > 240 && qGreen(pixel) < 20 && qBlue(pixel) < 20;
}

double textWidth(qint64 count)
{
    return QFontMetricsF(QLMCountBadge::countFont()).horizontalAdvance(QString::number(count));
}

} // namespace

TEST(QLMCountBadge, derivesItsMeasuresFromTheConstants)
{
    const QLMCountBadge badge;
    EXPECT_NEAR(badge.triangleSide(), 2.8463, 1e-4);
    EXPECT_NEAR(badge.triangleHeight(), 2.4650, 1e-4);
    EXPECT_NEAR(badge.semicircleWidth(), 12.3632, 1e-4);
    // Angle 0 is the top of the circle; angles grow clockwise.
    EXPECT_NEAR(badge.pointOnCircle(0).y, 10, 1e-12);
    EXPECT_NEAR(badge.pointOnCircle(M_PI / 2).x, 10, 1e-12);
    // The tips stand outside the circle.
    EXPECT_GT(badge.triangleTip(0.3).length(), badge.circleRadius());
}

TEST(QLMCountBadge, countsTheTrianglesOfTheMiddleSection)
{
    const QLMCountBadge badge;
    const double s = badge.triangleSide();
    const struct
    {
        double width;
        qint64 triangles;
    } cases[] = {{0, 0}, {8, 0}, {8.001, 1}, {8 + s, 1}, {8 + s + 0.001, 2}, {12, 2}, {20, 5}};
    for (const auto &c : cases) {
        EXPECT_EQ(badge.middleTriangleCount(c.width), c.triangles) << "width " << c.width;
    }
}

TEST(QLMCountBadge, buildsAClosedClockwiseOutline)
{
    const QLMCountBadge badge;
    const double r = badge.circleRadius();
    const double s = badge.triangleSide();
    const double h = badge.triangleHeight();
    // The origin of the outline: margins, the left half and the shadow's downward offset.
    const QLMPoint o(2 + badge.semicircleWidth(), 3 + h + 1.1);

    const QList<QLMPoint> circle = badge.badgeOutline(8);
    EXPECT_EQ(circle.size(), 44);

    const QList<QLMPoint> outline = badge.badgeOutline(12);
    ASSERT_EQ(outline.size(), 44 + 4 * 2);
    const auto near = [](QLMPoint a, QLMPoint b) { return (a - b).length() < 1e-9; };
    EXPECT_TRUE(near(outline.at(0), o + QLMPoint(2 * s, 2 * r))); // top of the right end
    EXPECT_TRUE(near(outline.at(22), o + QLMPoint(2 * s, 0))); // the bottom, going left
    EXPECT_TRUE(near(outline.at(26), o)); // the left end begins at the origin
    EXPECT_TRUE(near(outline.at(48), o + QLMPoint(0, 2 * r))); // the top, going right

    // As many triangles on top as at the bottom, the top ones pointing up.
    const QList<QLMPoint> upper = badge.upperMiddlePoints(12);
    const QList<QLMPoint> lower = badge.lowerMiddlePoints(12);
    ASSERT_EQ(upper.size(), lower.size());
    for (qsizetype i = 1; i < upper.size(); i += 2) {
        EXPECT_NEAR(upper.at(i).y, h, 1e-12);
        EXPECT_NEAR(lower.at(i).y, -h, 1e-12);
    }
    EXPECT_TRUE(badge.upperMiddlePoints(8).isEmpty());
}

namespace {

// The measures of the badge with its constants (radius 10, 11 triangles per half, allowance 4,
// margins 2 and 3, shadow offset (1.1, -1.1)), written out rather than computed by the badge.
constexpr double kSide = 2.8463;
constexpr double kSemicircleWidth = 12.3632;
constexpr double kCircleWidth = 29.826; // the image without a middle section
constexpr double kHeight = 32.030;

// The triangles of the middle section for a text `width` wide: none up to 8 points, otherwise
// as many as make the middle at least as wide as what the two halves cannot hold.
int expectedTriangles(double width)
{
    int b = 0;
    while (width > b * kSide + 8) {
        ++b;
    }
    return b;
}

// The extent of the red fill, in points (y-down), of a rendering at `ratio`.
QRectF redExtent(const QImage &image)
{
    const double ratio = image.devicePixelRatio();
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Premultiplied: red shows over the shadow's black even where the fill only
            // partly covers the pixel.
            if (qRed(pixel) - qGreen(pixel) > 60) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    return QRectF(QPointF(left / ratio, top / ratio), QPointF(right / ratio, bottom / ratio));
}

} // namespace

// The rendered badge: as large as its geometry says for the width of its number, with the red
// serrated shape inside the margins and the room for the shadow below and to the right.
TEST(QLMCountBadge, rendersAsWideAsItsNumberNeeds)
{
    const QLMCountBadge badge;
    EXPECT_NEAR(badge.badgeSizeForTextWidth(8).width(), kCircleWidth, 1e-3);
    EXPECT_NEAR(badge.badgeSizeForTextWidth(8).height(), kHeight, 1e-3);
    EXPECT_NEAR(badge.badgeSizeForTextWidth(12).width(), kCircleWidth + 2 * kSide, 1e-3);
    EXPECT_NEAR(badge.badgeSizeForTextWidth(12).height(), kHeight, 1e-3);

    constexpr double kRatio = 4.0;
    // Sharp tips cover little of their last pixel, so the measured edge lies a little inside.
    constexpr double kTolerance = 0.5;
    for (const qint64 count : {7, -3, 42, 512, 123456}) {
        SCOPED_TRACE(count);
        const int b = expectedTriangles(textWidth(count));
        const QSizeF size(kCircleWidth + b * kSide, kHeight);
        const QLMDrawnImage drawn = badge.badgeImageForCount(count);
        EXPECT_NEAR(drawn.size().width(), size.width(), 1e-3) << b << " triangles";
        EXPECT_NEAR(drawn.size().height(), size.height(), 1e-3);

        const QImage image = drawn.toImage(kRatio);
        EXPECT_EQ(image.size(),
                  QSize(int(std::ceil(drawn.size().width() * kRatio - 1e-9)),
                        int(std::ceil(drawn.size().height() * kRatio - 1e-9))));
        const QRectF red = redExtent(image);
        // Left and right: the outermost tips of the halves, 2 points in from the left edge and
        // 2 + 1.1 from the right one (the shadow's room).
        EXPECT_NEAR(red.left(), 2, kTolerance);
        EXPECT_NEAR(red.right(), 2 + 2 * kSemicircleWidth + b * kSide, kTolerance);
        EXPECT_NEAR(size.width() - red.right(), 2 + 1.1, kTolerance);
        if (b > 0) {
            // The tips of the straight middle: 3 points from the top, 3 + 1.1 from the bottom.
            EXPECT_NEAR(red.top(), 3, kTolerance);
            EXPECT_NEAR(size.height() - red.bottom(), 3 + 1.1, kTolerance);
        } else {
            // A serrated circle: its highest tips stand (r cos(pi/22) + h) cos(pi/22) = 12.237
            // points above and below the centre, which lies 3 + 2.465 + 1.1 + 10 above the bottom.
            const double centre = size.height() - 16.565;
            EXPECT_NEAR(red.top(), centre - 12.237, kTolerance);
            EXPECT_NEAR(red.bottom(), centre + 12.237, kTolerance);
        }
        // The height never depends on the count.
        EXPECT_EQ(image.height(), int(std::ceil(kHeight * kRatio)));
    }
}

TEST(QLMCountBadge, drawsARedBadgeWithAShadowBelowRight)
{
    const QLMCountBadge badge;
    const QSizeF size = badge.badgeImageForCount(3).size();
    // The circle's centre, y-down: margins, the triangles below and the shadow's room.
    const QPointF centre(2 + badge.semicircleWidth(),
                         size.height() - (3 + badge.triangleHeight() + 1.1 + 10));
    // Just outside the serrated edge, diagonally.
    const double out = 13.5 / std::sqrt(2.0);
    for (const double ratio : {1.0, 2.0}) {
        const QImage image = badge.badgeImageForCount(3).toImage(ratio);
        // Inside the circle, left of the number.
        EXPECT_TRUE(isBadgeRed(pixelAt(image, centre - QPointF(7, 0)))) << ratio;
        EXPECT_EQ(qAlpha(pixelAt(image, QPointF(0.2, 0.2))), 0);
        // The shadow falls below and to the right.
        const QRgb belowRight = pixelAt(image, centre + QPointF(out, out));
        const QRgb aboveLeft = pixelAt(image, centre - QPointF(out, out));
        EXPECT_GT(qAlpha(belowRight), qAlpha(aboveLeft) + 20) << ratio;
        EXPECT_LT(qRed(belowRight), 40);
    }
    for (const qint64 count : {3, 42, 512}) {
        EXPECT_TRUE(badge.badgeImageForCount(count).toImage(2).save(
            testsupport::outputFolder() + u"/count-badge-" + QString::number(count) + u".png"));
    }
}

namespace {

QImage solidImage(QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace

TEST(QLMCountBadge, composesTheBadgeBesideTheCentreOfAnImage)
{
    const QLMCountBadge badge;
    const QSizeF badgeSize = badge.badgeImageForCount(12).size();
    const QImage documents = solidImage(QSize(32, 32), Qt::blue);

    // All offsets 0: the badge's left edge on the vertical centre line, its centre on the
    // horizontal one; the canvas holds the badge mirrored to the left as well.
    const QLMDrawnImage centred = badge.wholeImageUsingImage(documents, 12, 0, 0, 0, 0);
    EXPECT_EQ(centred.size(),
              QSizeF(std::ceil(std::max(32.0, 2 * badgeSize.width())),
                     std::ceil(std::max(32.0, badgeSize.height()))));

    // The drag image of several rows: 5 points right of and 20 points below the centre.
    const QLMDrawnImage drag = badge.wholeImageUsingImage(documents, 12, 5, -20, 0, 0);
    const QSizeF canvas = drag.size();
    EXPECT_EQ(canvas,
              QSizeF(std::ceil(10 + 2 * badgeSize.width()), std::ceil(40 + badgeSize.height())));
    const QImage image = drag.toImage(1);
    // The image: centred on the rounded middle of the canvas.
    const QPointF centre(std::round(canvas.width() / 2),
                         canvas.height() - std::round(canvas.height() / 2));
    EXPECT_EQ(image.pixel(int(centre.x() - 10), int(centre.y() - 10)), qRgb(0, 0, 255));
    // The badge: left edge at centre + 5, vertical centre 20 below.
    const double badgeLeft = centre.x() + 5;
    const double badgeMiddle = centre.y() + 20;
    EXPECT_TRUE(isBadgeRed(image.pixel(int(badgeLeft + 8), int(badgeMiddle))));
    EXPECT_EQ(qAlpha(image.pixel(int(badgeLeft - 3), int(badgeMiddle))), 0);
    // The mirrored places are only room, nothing is drawn there.
    EXPECT_EQ(qAlpha(image.pixel(int(centre.x() - 5 - 8), int(badgeMiddle))), 0);
    EXPECT_EQ(qAlpha(image.pixel(int(badgeLeft + 8), int(centre.y() - 20))), 0);

    // The centre offsets move everything and grow the canvas on both sides.
    const QLMDrawnImage moved = badge.wholeImageUsingImage(documents, 12, 5, -20, 3, 4);
    EXPECT_EQ(
        moved.size(),
        QSizeF(std::ceil(10 + 2 * badgeSize.width() + 6), std::ceil(40 + badgeSize.height() + 8)));

    EXPECT_TRUE(drag.toImage(2).save(testsupport::outputFolder() + u"/count-badge-drag.png"));
}
