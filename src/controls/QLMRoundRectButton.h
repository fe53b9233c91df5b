#pragma once

#include <QList>
#include <QPainterPath>
#include <QPushButton>

// The glyph of a round-rect button, by its stored number.
enum class QLMRoundRectButtonImage : qint64 {
    plus = 0,
    minus = 1,
    dots = 2, // three small dots in a row
};

// The small plus, minus or three-dots button at the end of the rows of the row-based editors.
// An ordinary push button: the style draws its bezel, and a click reaches its users through
// clicked() (the target and action of the interface files). The class only adds a grey glyph
// over the bezel, at fixed positions in the square (4, 4)-(12, 12) whatever the button's size.
class QLMRoundRectButton final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QLMRoundRectButton)
    // Interface files select the glyph by number: 0 plus, 1 minus, 2 dots.
    Q_PROPERTY(qint64 roundRectButtonImageRaw READ roundRectButtonImageRaw WRITE
                   setRoundRectButtonImageRaw)

public:
    explicit QLMRoundRectButton(QWidget *parent = nullptr);
    ~QLMRoundRectButton() override;

    QLMRoundRectButtonImage roundRectButtonImage() const { return m_roundRectButtonImage; }
    // Only stores the glyph; users change it through setRoundRectButtonImageRaw().
    void setRoundRectButtonImage(QLMRoundRectButtonImage image) { m_roundRectButtonImage = image; }

    // The number as stored (also when it is not 0, 1 or 2).
    qint64 roundRectButtonImageRaw() const { return m_roundRectButtonImageRaw; }
    // Stores the number, selects the glyph (2 dots, 1 minus, anything else plus) and repaints.
    void setRoundRectButtonImageRaw(qint64 raw);

    // The glyph's filled paths, in the button's coordinates.
    static QList<QPainterPath> glyphPaths(QLMRoundRectButtonImage image);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLMRoundRectButtonImage m_roundRectButtonImage = QLMRoundRectButtonImage::plus;
    qint64 m_roundRectButtonImageRaw = 0;
};
