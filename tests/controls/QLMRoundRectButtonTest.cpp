// The glyph of the round-rect buttons: chosen by number, drawn at fixed positions in grey.

#include "ControlsTestSupport.h"

#include "controls/QLMRoundRectButton.h"

#include <QHBoxLayout>
#include <QPixmap>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct GlyphCase
{
    // May lie outside the numbers that have a glyph of their own; 3 and -1 show the plus while the
    // number itself is kept.
    qint64 raw;
    QLMRoundRectButtonImage glyph;
    bool paintsAbove; // pixel (8, 5): the plus's vertical bar
    bool paintsRightOfCentre; // pixel (9, 8): the bars, not the gap between two dots
};

void PrintTo(const GlyphCase &c, std::ostream *os)
{
    *os << "raw " << c.raw;
}

class QLMRoundRectButtonGlyph : public ::testing::TestWithParam<GlyphCase>
{
};

// A flat button draws no bezel, so the glyph's pixels can be compared between sizes.
QImage renderFlat(qint64 raw, QSize size)
{
    QLMRoundRectButton button;
    button.setFlat(true);
    // An opaque white ground makes the pixels without glyph read as 255, which painted() relies
    // on.
    button.setAutoFillBackground(true);
    button.setPalette(QPalette(Qt::white));
    button.setRoundRectButtonImageRaw(raw);
    button.resize(size);
    return button.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

bool painted(const QImage &image, int x, int y)
{
    // The ground is white (255) and the glyph's grey about 94, so 200 separates them with room for
    // softened edges.
    return qRed(image.pixel(x, y)) < 200;
}

} // namespace

TEST_P(QLMRoundRectButtonGlyph, selectsTheGlyphByNumberAndKeepsTheNumber)
{
    const GlyphCase &c = GetParam();
    QLMRoundRectButton button;
    button.setRoundRectButtonImageRaw(c.raw);
    EXPECT_EQ(button.roundRectButtonImage(), c.glyph);
    EXPECT_EQ(button.roundRectButtonImageRaw(), c.raw);
    // Read through the meta-object. An unknown property would also give 0, so the cases other than
    // 0 are the ones that prove it exists.
    EXPECT_EQ(button.property("roundRectButtonImageRaw").toLongLong(), c.raw);

    // (8, 8) is the centre, covered by each glyph, and (2, 2) lies outside them; the two pixels
    // from the table tell the glyphs apart.
    const QImage small = renderFlat(c.raw, QSize(16, 16));
    EXPECT_EQ(painted(small, 8, 5), c.paintsAbove);
    EXPECT_EQ(painted(small, 9, 8), c.paintsRightOfCentre);
    EXPECT_TRUE(painted(small, 8, 8));
    EXPECT_FALSE(painted(small, 2, 2));
    // Same place in a larger button.
    const QImage large = renderFlat(c.raw, QSize(40, 30));
    // The glyph keeps its distance from the top-left corner; centring it in 40 x 30 would make
    // this corner differ.
    EXPECT_EQ(large.copy(0, 0, 16, 16), small);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, QLMRoundRectButtonGlyph,
    ::testing::Values(GlyphCase{0, QLMRoundRectButtonImage::plus, true, true},
                      GlyphCase{1, QLMRoundRectButtonImage::minus, false, true},
                      GlyphCase{2, QLMRoundRectButtonImage::dots, false, false},
                      GlyphCase{3, QLMRoundRectButtonImage::plus, true, true},
                      GlyphCase{-1, QLMRoundRectButtonImage::plus, true, true}));

TEST(QLMRoundRectButton, drawsAPlusInTranslucentGreyByDefault)
{
    QLMRoundRectButton button;
    EXPECT_EQ(button.roundRectButtonImage(), QLMRoundRectButtonImage::plus);
    EXPECT_EQ(button.roundRectButtonImageRaw(), 0);
    // White 0.3 at 90 % over white.
    const QImage image = renderFlat(0, QSize(16, 16));
    // 0.3 * 0.9 + 1 * 0.1 = 0.37, and 0.37 * 255 = 94.35, so about 94 is expected.
    EXPECT_NEAR(qRed(image.pixel(8, 8)), int(255 * (0.3 * 0.9 + 0.1)), 2);
}

TEST(QLMRoundRectButton, reportsClicksThroughItsAction)
{
    QLMRoundRectButton button;
    button.resize(16, 16);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    // click() emits before it returns, so neither a shown window nor an event loop is needed; the
    // spy has to be connected first.
    button.click();
    EXPECT_EQ(clicked.count(), 1);
}

TEST(QLMRoundRectButton, rendersTheThreeGlyphs)
{
    QWidget strip;
    auto *layout = new QHBoxLayout(&strip);
    for (const qint64 raw : {0, 1, 2}) {
        auto *button = new QLMRoundRectButton;
        button->setRoundRectButtonImageRaw(raw);
        button->setFixedSize(16, 16);
        layout->addWidget(button);
    }
    EXPECT_TRUE(controlstest::saveRendering(&strip, QStringLiteral("round-rect-buttons")));
}
