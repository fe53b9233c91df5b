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

TEST(QLMCountBadge, sizesTheBadgeByTheWidthOfItsText)
{
    const QLMCountBadge badge;
    EXPECT_NEAR(badge.badgeSizeForTextWidth(8).width(), 29.826, 1e-3);
    EXPECT_NEAR(badge.badgeSizeForTextWidth(8).height(), 32.030, 1e-3);
    EXPECT_NEAR(badge.badgeSizeForTextWidth(12).width(), 35.519, 1e-3);
    EXPECT_DOUBLE_EQ(badge.badgeSizeForTextWidth(12).height(),
                     badge.badgeSizeForTextWidth(8).height());

    // One digit fits inside the serrated circle; more digits widen the middle section.
    const QLMDrawnImage one = badge.badgeImageForCount(7);
    EXPECT_NEAR(one.size().width(), 29.826, 1e-3);
    for (const qint64 count : {7, 42, 512, -3}) {
        const QLMDrawnImage image = badge.badgeImageForCount(count);
        EXPECT_EQ(image.size(), badge.badgeSizeForTextWidth(textWidth(count))) << count;
        EXPECT_NEAR(image.size().height(), 32.030, 1e-3);
    }
    EXPECT_GT(badge.badgeImageForCount(512).size().width(),
              badge.badgeImageForCount(42).size().width());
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
