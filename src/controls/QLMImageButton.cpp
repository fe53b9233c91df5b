#include "controls/QLMImageButton.h"

#include "platform/Log.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace {

// The artwork lives in controls.qrc under the names the program looks images up by.
const QString kImagePrefix = QStringLiteral(":/controls/images/");

// The image rectangle's edges, aligned to device pixels: left and right to the pixel at or before
// the edge, top and bottom likewise (on a y-up view: min X outward, max X inward, min Y inward,
// max Y outward), so that the image keeps its size and lands on whole pixels.
QRectF alignedToDevicePixels(const QRectF &rect, double ratio)
{
    const auto down = [ratio](double value) { return std::floor(value * ratio + 1e-9) / ratio; };
    return QRectF(QPointF(down(rect.left()), down(rect.top())),
                  QPointF(down(rect.right()), down(rect.bottom())));
}

} // namespace

QLMImageButton::QLMImageButton(QWidget *parent) : QLMButton(parent) { }

QLMImageButton::~QLMImageButton() = default;

QLMImageButtonImageData QLMImageButton::imageData() const
{
    return {};
}

void QLMImageButton::setNeedsImageRecalculation(bool needsImageRecalculation)
{
    m_needsImageRecalculation = needsImageRecalculation;
}

double QLMImageButton::drawingOpacity() const
{
    if (!m_otherAlphas) {
        return 1.0;
    }
    const bool main = isInMainWindow();
    if (isEnabled()) {
        return main ? m_otherAlphas->enabledMain : m_otherAlphas->enabledNonmain;
    }
    return main ? m_otherAlphas->disabledMain : m_otherAlphas->disabledNonmain;
}

QImage QLMImageButton::chosenImage() const
{
    if (mousePressed()) {
        return m_mousePressedImage;
    }
    if (mouseOver() && !m_mouseOverImage.isNull()) {
        return m_mouseOverImage;
    }
    return m_image;
}

QRectF QLMImageButton::imageRect() const
{
    const QSizeF size = m_image.deviceIndependentSize();
    QRectF rect(QPointF(width() * 0.5 - size.width() / 2, height() * 0.5 - size.height() / 2),
                size);
    if (m_offset) {
        // Offsets are y-up: a negative y moves the image down.
        rect.translate(m_offset->x(), -m_offset->y());
    }
    return alignedToDevicePixels(rect, devicePixelRatioF());
}

bool QLMImageButton::isInMainWindow() const
{
    const QWidget *own = window();
    const QWidget *active = QApplication::activeWindow();
    if (!active) {
        return false;
    }
    if (active == own) {
        return true;
    }
    const QWidget *parent = active->parentWidget();
    return active->windowModality() == Qt::WindowModal && parent && parent->window() == own;
}

QImage QLMImageButton::darkenedCopy(const QImage &image, double alpha)
{
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull()) {
        return copy;
    }
    QPainter painter(&copy);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), copy.deviceIndependentSize()),
                     QColor::fromRgbF(0, 0, 0, float(alpha)));
    return copy;
}

QSize QLMImageButton::sizeHint() const
{
    const QSizeF size = imageData().image.deviceIndependentSize();
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

QImage QLMImageButton::imageNamed(const QString &name) const
{
    QSvgRenderer renderer(kImagePrefix + name);
    if (!renderer.isValid()) {
        return {};
    }
    const double ratio = devicePixelRatioF();
    const QSize points = renderer.defaultSize();
    QImage image(
        QSize(int(std::ceil(points.width() * ratio)), int(std::ceil(points.height() * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(points)));
    return image;
}

void QLMImageButton::rebuildImages()
{
    m_needsImageRecalculation = false;
    const QLMImageButtonImageData data = imageData();
    m_image = data.image;
    m_offset = data.offset;
    m_mouseOverImage = QImage();
    if (data.mouseOverBlackAlpha) {
        const double alpha = *data.mouseOverBlackAlpha;
        qlm_assert(alpha >= 0.0 && alpha <= 1.0, QStringLiteral("invalid alpha"));
        m_mouseOverImage = darkenedCopy(m_image, alpha);
    }
    qlm_assert(data.mousePressedBlackAlpha >= 0.0 && data.mousePressedBlackAlpha <= 1.0,
               QStringLiteral("invalid alpha"));
    m_mousePressedImage = darkenedCopy(m_image, data.mousePressedBlackAlpha);
    m_otherAlphas = data.otherAlphas;
}

void QLMImageButton::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    // A button that is a window of its own is not in a window: it draws nothing and keeps its
    // images unbuilt.
    if (isWindow()) {
        return;
    }
    // Images are drawn at the device pixel ratio of the screen; a move to another screen
    // rebuilds them.
    if (!m_image.isNull() && !qFuzzyCompare(m_image.devicePixelRatio(), devicePixelRatioF())) {
        m_needsImageRecalculation = true;
    }
    if (m_needsImageRecalculation) {
        rebuildImages();
    }
    const QImage chosen = chosenImage();
    if (chosen.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setOpacity(drawingOpacity());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(imageRect(), chosen);
}

void QLMImageButton::changeEvent(QEvent *event)
{
    QLMButton::changeEvent(event);
    // The opacity depends on whether the window (or its sheet) is active.
    if (event->type() == QEvent::ActivationChange) {
        update();
    }
}
