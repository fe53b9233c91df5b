#pragma once

#include "controls/QLMButton.h"

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <optional>

// The opacity at which an image button draws its image, by its enabled state and by whether its
// window is the main window (the window or its sheet is active).
struct QLMImageButtonAlphas
{
    double enabledMain = 1.0;
    double enabledNonmain = 1.0;
    double disabledMain = 1.0;
    double disabledNonmain = 1.0;
};

// Everything a kind of image button says about its look.
struct QLMImageButtonImageData
{
    QImage image; // a null image is the empty image of zero size: nothing is drawn
    std::optional<QPointF> offset; // from the centre of the bounds, in y-up points
    std::optional<double> mouseOverBlackAlpha; // none: no mouse-over copy
    double mousePressedBlackAlpha = 0.0;
    std::optional<QLMImageButtonAlphas> otherAlphas; // none: always fully opaque
};

// A QLMButton that draws one image centred in its bounds: a copy darkened with black while the
// pointer is over it (when the kind asks for one) or while it is pressed, and the whole image
// more or less transparent by enabled state and main-window state. The copies are built from
// imageData() at the first drawing and again after setNeedsImageRecalculation(true).
class QLMImageButton : public QLMButton
{
    Q_OBJECT

public:
    explicit QLMImageButton(QWidget *parent = nullptr);
    ~QLMImageButton() override;

    // The look of this kind; the base answers an empty image, no offset, no mouse-over copy,
    // pressed alpha 0 and no alphas.
    virtual QLMImageButtonImageData imageData() const;

    // Set it (and ask for a repaint) after anything that changes imageData(); the next drawing
    // rebuilds the images. Setting it does not repaint by itself.
    bool needsImageRecalculation() const { return m_needsImageRecalculation; }
    void setNeedsImageRecalculation(bool needsImageRecalculation);

    // What the last rebuild made.
    QImage image() const { return m_image; }
    QImage mouseOverImage() const { return m_mouseOverImage; }
    QImage mousePressedImage() const { return m_mousePressedImage; }
    std::optional<QPointF> offset() const { return m_offset; }
    std::optional<QLMImageButtonAlphas> otherAlphas() const { return m_otherAlphas; }

    // What a drawing with the current state uses: the opacity, the image (null: nothing is
    // drawn) and its rectangle in widget coordinates, aligned to device pixels.
    double drawingOpacity() const;
    QImage chosenImage() const;
    QRectF imageRect() const;

    // Whether the button's window is the main window: it is active, or a window-modal sheet
    // on it is.
    bool isInMainWindow() const;

    // A copy of `image` with black at `alpha` painted where the image has paint; transparent
    // parts stay transparent.
    static QImage darkenedCopy(const QImage &image, double alpha);

    QSize sizeHint() const override;

protected:
    // The application image called `name` (the artwork compiled into the program) drawn at
    // this button's device pixel ratio; null when there is none.
    QImage imageNamed(const QString &name) const;

    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuildImages();

    bool m_needsImageRecalculation = true;
    QImage m_image;
    QImage m_mouseOverImage;
    QImage m_mousePressedImage;
    std::optional<QPointF> m_offset;
    std::optional<QLMImageButtonAlphas> m_otherAlphas;
};
