/*
 * Pins down the text form in which rectangles are stored, from both sides. Writing is checked
 * against exact strings, then by reading extreme values back without loss. Reading accepts looser
 * spacing and number spellings than the writer produces, but refuses text that departs from the
 * nested-brace form, returning no value instead of a partly read rectangle.
 */
#include "storage/settings/RectStringCodec.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(RectStringCodecTest, WritesTheStoredTextForm)
{
    // Whole numbers are written without a fraction, and 0.1 below stays 0.1 instead of gaining the
    // digits of its binary value.
    EXPECT_EQ(RectStringCodec::stringFromRect(QRectF(0, 0, 801, 482)),
              QStringLiteral("{{0, 0}, {801, 482}}"));
    EXPECT_EQ(RectStringCodec::stringFromRect(QRectF(10.5, -3.25, 100, 0.1)),
              QStringLiteral("{{10.5, -3.25}, {100, 0.1}}"));
}

TEST(RectStringCodecTest, EveryFiniteRectangleReadsBackExactly)
{
    // These values strain a round trip: 1.0 / 3 has no finite decimal form, the limits of double
    // need long exponents, and negative sizes must come back without being normalized. The sign of
    // -0.0 goes unchecked, as it compares equal to 0.
    const QRectF rects[] = {
        {0, 0, 801, 482},
        {-1920.5, 1080.25, 0.1, 1.0 / 3},
        {1e-300, -1e300, 1e21, 123456789.123456789},
        {0, 0, 0, 0},
        {-0.0, 5, -7, -8},
        {std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
         std::numeric_limits<double>::denorm_min(), 2},
    };
    for (const QRectF &rect : rects) {
        const QString text = RectStringCodec::stringFromRect(rect);
        const std::optional<QRectF> read = RectStringCodec::rectFromString(text);
        ASSERT_TRUE(read) << text.toStdString();
        // Compare the numbers themselves: QRectF's operator== is fuzzy.
        EXPECT_EQ(read->x(), rect.x()) << text.toStdString();
        EXPECT_EQ(read->y(), rect.y()) << text.toStdString();
        EXPECT_EQ(read->width(), rect.width()) << text.toStdString();
        EXPECT_EQ(read->height(), rect.height()) << text.toStdString();
    }
}

TEST(RectStringCodecTest, ReadsHandWrittenSpellingsOfTheForm)
{
    struct Case
    {
        const char *text;
        QRectF expected;
    };
    // Leading zeros do not mean octal, so 0007 reads as 7, and a digit may be missing on one side
    // of the point, so 3. is 3 and .5 is 0.5.
    const Case cases[] = {
        {"{{1,2},{3,4}}", {1, 2, 3, 4}},           {"  { { 1 , 2 } , { 3 , 4 } }\n", {1, 2, 3, 4}},
        {"{{+1, -2}, {3., .5}}", {1, -2, 3, 0.5}}, {"{{1e2, 2E-1}, {3e+0, 4}}", {100, 0.2, 3, 4}},
        {"{{0007, 0}, {1, 1}}", {7, 0, 1, 1}},
    };
    for (const Case &c : cases) {
        const std::optional<QRectF> read
            = RectStringCodec::rectFromString(QString::fromUtf8(c.text));
        ASSERT_TRUE(read) << c.text;
        EXPECT_EQ(*read, c.expected) << c.text;
    }
}

TEST(RectStringCodecTest, RefusesEverythingElse)
{
    // Some entries are near misses: 1e999 is well formed but overflows a double, and 1,000 splits
    // at its comma, which leaves three numbers in the first pair. The no-break space literal is
    // broken in two because the hex escape would otherwise take the following 0 as another digit.
    const char *const malformed[] = {
        "",
        "   ",
        "{{0, 0}, {801, 482}",
        "{{0, 0}, {801, 482}}}",
        "{{0, 0}, {801, 482}} x",
        "x {{0, 0}, {801, 482}}",
        "{0, 0, 801, 482}",
        "{{0, 0}, {801}}",
        "{{0, 0}, {801, 482, 1}}",
        "{{0, 0}; {801, 482}}",
        "{{0 0}, {801, 482}}",
        "{{, 0}, {801, 482}}",
        "{{nan, 0}, {801, 482}}",
        "{{0, inf}, {801, 482}}",
        "{{0, 0}, {1e999, 482}}",
        "{{0x10, 0}, {801, 482}}",
        "{{1,000, 0}, {801, 482}}",
        "{{-, 0}, {801, 482}}",
        "{{., 0}, {801, 482}}",
        "{{1e, 0}, {801, 482}}",
        "{{1e+, 0}, {801, 482}}",
        "{{--1, 0}, {801, 482}}",
        "{{1.2.3, 0}, {801, 482}}",
        "{{0, 0}, {801, 482}}\x01",
        "{{0,\xc2\xa0"
        "0}, {801, 482}}", // a no-break space is not white space here
        "{{\xef\xbc\x91, 0}, {801, 482}}", // a full-width digit one
        "(0, 0, 801, 482)",
    };
    for (const char *text : malformed) {
        EXPECT_FALSE(RectStringCodec::rectFromString(QString::fromUtf8(text))) << text;
    }
}

} // namespace
