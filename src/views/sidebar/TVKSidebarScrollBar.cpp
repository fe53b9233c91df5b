/*
 * Paints the scroll bar either through QScrollBar or from a pixmap kept since an earlier paint.
 * paintEvent first rules out the states in which the pixmap cannot stand in, then builds a style
 * option and asks matchesKeptOption whether the pixmap was made for an equal one. On a mismatch
 * the pixmap, option, palette key and style are replaced together, since the comparison treats
 * them as one set.
 */
#include "views/sidebar/TVKSidebarScrollBar.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyle>

TVKSidebarScrollBar::TVKSidebarScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) { }

TVKSidebarScrollBar::~TVKSidebarScrollBar() = default;

bool TVKSidebarScrollBar::matchesKeptOption(const QStyleOptionSlider &option, qreal ratio) const
{
    const QStyleOptionSlider &kept = m_keptOption;
    // The null test covers the first paint and the one after a drop. The option is compared field
    // by field, so a further field that affects the drawing has to be added here; a resize shows
    // up in rect.
    return !m_kept.isNull() && m_kept.devicePixelRatio() == ratio && m_keptStyle == style()
        && m_keptPalette == option.palette.cacheKey() && kept.rect == option.rect
        && kept.state == option.state && kept.direction == option.direction
        && kept.minimum == option.minimum && kept.maximum == option.maximum
        && kept.sliderPosition == option.sliderPosition && kept.sliderValue == option.sliderValue
        && kept.singleStep == option.singleStep && kept.pageStep == option.pageStep
        && kept.orientation == option.orientation && kept.upsideDown == option.upsideDown
        && kept.subControls == option.subControls
        && kept.activeSubControls == option.activeSubControls;
}

void TVKSidebarScrollBar::paintEvent(QPaintEvent *event)
{
    // A button held since a press on the bar keeps its part pressed while the pointer is away.
    if (underMouse() || isSliderDown() || QGuiApplication::mouseButtons() != Qt::NoButton
        || style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
        m_kept = QPixmap();
        QScrollBar::paintEvent(event);
        return;
    }
    // What QScrollBar paints while no part is hovered or pressed.
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Both sub-control fields take part in the comparison, so they are set before it.
    option.subControls = QStyle::SC_All;
    option.activeSubControls = QStyle::SC_None;
    const qreal ratio = devicePixelRatio();
    if (matchesKeptOption(option, ratio)) {
        ++m_reused;
    } else {
        // A bar of 15 by 400 at ratio 2 gets 30 by 800 pixels; with the ratio set before the
        // painter opens, the style still draws in logical units.
        QPixmap painting(size() * ratio);
        painting.setDevicePixelRatio(ratio);
        // A new pixmap's contents are undefined, and the style may not cover every pixel.
        painting.fill(Qt::transparent);
        QPainter painter(&painting);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
        // Painting ends before the pixmap is copied into m_kept, so the copy shares the finished
        // image.
        painter.end();
        m_kept = painting;
        m_keptOption = option;
        m_keptPalette = option.palette.cacheKey();
        m_keptStyle = style();
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_kept);
}
