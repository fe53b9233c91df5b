// Bitmaps drawn through a callback, the way the item list's header draws its cells.

#include "storage/widgets/BitmapImageRepTVKDraw.h"

#include <QColorSpace>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Fills the rectangle (0, 0, 4, 2) of a 10 × 6 bitmap in red.
QImage drawCorner(bool flipped)
{
    return BitmapImageRepTVKDraw::bitmapImageRepOfPixelWidth(
        10, 6, flipped, [](QPainter &painter) { painter.fillRect(0, 0, 4, 2, Qt::red); });
}

// Compares the whole ARGB value, so a pixel blended at a soft edge would not count as red.
bool isRed(const QImage &image, int x, int y)
{
    return image.pixel(x, y) == qRgba(255, 0, 0, 255);
}

TEST(BitmapImageRepTVKDraw, LayoutOfTheBitmap)
{
    bool called = false;
    // The flag is read right after this call returns, so the callback has to run within the call,
    // not later.
    const QImage bitmap
        = BitmapImageRepTVKDraw::bitmapImageRepOfPixelWidth(7, 3, false, [&](QPainter &painter) {
              called = true;
              EXPECT_TRUE(painter.isActive());
              EXPECT_EQ(painter.device()->width(), 7);
          });
    EXPECT_TRUE(called);
    EXPECT_EQ(bitmap.size(), QSize(7, 3));
    EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(bitmap.depth(), 32);
    // Four bytes for each of the 7 pixels make 28, so rows follow each other without padding.
    EXPECT_EQ(bitmap.bytesPerLine(), 4 * 7);
    EXPECT_EQ(bitmap.colorSpace(), QColorSpace(QColorSpace::SRgb));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x) {
            ASSERT_EQ(qAlpha(bitmap.pixel(x, y)), 0) << "starts transparent at " << x << "," << y;
        }
    }
}

TEST(BitmapImageRepTVKDraw, FlippedDrawsFromTheTopUnflippedFromTheBottom)
{
    const QImage flipped = drawCorner(true);
    const QImage unflipped = drawCorner(false);
    // QImage rows count from the top.
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 10; ++x) {
            EXPECT_EQ(isRed(flipped, x, y), x < 4 && y < 2) << "flipped " << x << "," << y;
            // Unflipped, y grows upward from the bottom edge: the rectangle's rows 0 and 1 land on
            // QImage rows 5 and 4, hence y >= 4 in a height of 6.
            EXPECT_EQ(isRed(unflipped, x, y), x < 4 && y >= 4) << "unflipped " << x << "," << y;
        }
    }
}

TEST(BitmapImageRepTVKDrawDeathTest, ZeroSizeIsABrokenInvariant)
{
    // The callback is empty, so the size has to be refused before anything is drawn. Matching the
    // message tells this abort from a crash of another kind.
    EXPECT_DEATH(BitmapImageRepTVKDraw::bitmapImageRepOfPixelWidth(0, 5, true, {}),
                 "QLMAssert failed .*: nonzero width and height expected");
    // One dimension is zero at a time, so a check of the width alone would not pass.
    EXPECT_DEATH(BitmapImageRepTVKDraw::bitmapImageRepOfPixelWidth(5, 0, false, {}),
                 "QLMAssert failed .*: nonzero width and height expected");
}

} // namespace
