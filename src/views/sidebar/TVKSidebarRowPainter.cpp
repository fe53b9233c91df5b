/*
 * Draws sidebar rows through the widget's style and keeps the costly pieces between paints. A
 * caption gets only its faint text; another row gets panel, image, title and, when focused, a
 * focus frame, each drawn over the one before. Both paths take their text from laidOutTitle, and
 * images pass through imageInMode. Titles are stored under the row's address, so the owner of the
 * rows has to call forgetRowsOtherThan to let go of rows that are gone, whereas images are dropped
 * together when the highlight colour or the style changes.
 */
#include "views/sidebar/TVKSidebarRowPainter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

// Disabled is tested first, so a disabled row in an active window still gets the disabled colours.
QPalette::ColorGroup colorGroup(const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_Enabled)) {
        return QPalette::Disabled;
    }
    return option.state & QStyle::State_Active ? QPalette::Normal : QPalette::Inactive;
}

// The logical rectangle in which `image` is drawn: at its own size inside `area`, centred, and
// scaled down to fit when it is larger.
QRect imageRect(const QPixmap &image, const QRect &area)
{
    // Measured in logical units: a pixmap of 32 by 32 pixels at ratio 2 counts as 16 by 16 and
    // needs no scaling in an area of that size.
    QSize size = image.deviceIndependentSize().toSize();
    if (size.width() > area.width() || size.height() > area.height()) {
        // An image of 64 by 32 in an area of 16 by 16 becomes 16 by 8, and the centring below then
        // leaves (16 - 8) / 2 = 4 above it.
        size.scale(area.size(), Qt::KeepAspectRatio);
    }
    return QRect(area.left() + (area.width() - size.width()) / 2,
                 area.top() + (area.height() - size.height()) / 2, size.width(), size.height());
}

} // namespace

TVKSidebarRowPainter::TVKSidebarRowPainter() = default;

TVKSidebarRowPainter::~TVKSidebarRowPainter() = default;

void TVKSidebarRowPainter::forgetRowsOtherThan(const std::function<bool(const void *)> &isShown)
{
    // A key may be the address of an item that no longer exists, so isShown should compare it and
    // not dereference it.
    m_titles.removeIf([&](const auto &entry) { return !isShown(entry.key()); });
}

const QStaticText &TVKSidebarRowPainter::laidOutTitle(const TVKSidebarRowLook &look, int width,
                                                      bool elide, Qt::TextElideMode mode)
{
    auto found = m_titles.find(look.row);
    if (found != m_titles.end() && found->width == width && found->title == look.title
        && found->font == look.font) {
        return found->text;
    }
    // As the item views show a display text: line breaks become line separators.
    QString shown = look.title;
    shown.replace(u'\n', QChar::LineSeparator);
    if (elide) {
        // A row too narrow for its image and margins yields a negative width, which is raised to 0
        // for the eliding only.
        shown = QFontMetrics(look.font).elidedText(shown, mode, std::max(width, 0));
    }
    // The entry keeps the title and width as they were passed in, not the elided text or the
    // clamped width, because the lookup above compares against those.
    LaidOutTitle entry{look.title, look.font, width, QStaticText(shown)};
    // The default format guesses, so a title that looks like markup would be rendered as rich
    // text.
    entry.text.setTextFormat(Qt::PlainText);
    // The layout is reused only if the painter draws with this same font, which is why paint sets
    // look.font on the painter first.
    entry.text.prepare(QTransform(), look.font);
    if (found == m_titles.end()) {
        found = m_titles.insert(look.row, entry);
    } else {
        *found = std::move(entry);
    }
    // The reference points into the hash and holds only until m_titles is next changed, so callers
    // draw with it at once.
    return found->text;
}

QPixmap TVKSidebarRowPainter::imageInMode(const QPixmap &image, int mode,
                                          const QStyleOptionViewItem &option)
{
    if (mode == QIcon::Normal) {
        return image;
    }
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The style makes the selected look from the palette's highlight.
    const QRgb highlight = option.palette.color(QPalette::Normal, QPalette::Highlight).rgba();
    // This check has to come before the lookup, or a selected look tinted with the former
    // highlight would be found. The style pointer is only compared here, never dereferenced
    // through m_imagesStyle.
    if (highlight != m_imagesHighlight || style != m_imagesStyle) {
        m_images.clear();
        m_imagesHighlight = highlight;
        m_imagesStyle = style;
    }
    // A pixmap's cache key changes when its contents do, so an altered image misses the old entry.
    const QPair<qint64, int> key(image.cacheKey(), mode);
    auto found = m_images.constFind(key);
    if (found == m_images.constEnd()) {
        found = m_images.insert(key, style->generatedIconPixmap(QIcon::Mode(mode), image, &option));
    }
    return *found;
}

void TVKSidebarRowPainter::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const TVKSidebarRowLook &look)
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    // The caption path returns early, so each of the two ways out has its own restore to match
    // this save.
    painter->save();
    painter->setFont(look.font);
    if (look.isCaption) {
        // Grey small capitals, lowered by the group's text shift.
        QColor color = option.palette.color(QPalette::Text);
        color.setAlphaF(0.55f);
        painter->setPen(color);
        const QRect area = option.rect.adjusted(4, int(look.textShift), -2, 0);
        // Captions are not elided, so the width only takes part in the lookup here.
        const QStaticText &text = laidOutTitle(look, area.width(), false, option.textElideMode);
        painter->drawStaticText(
            QPointF(area.left(), area.top() + (area.height() - text.size().height()) / 2), text);
        painter->restore();
        return;
    }

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = colorGroup(option);
    // The panel draws the selection; where the style highlights only the text, it measures the
    // text from the option.
    if (selected) {
        QStyleOptionViewItem panel(option);
        panel.features |= QStyleOptionViewItem::HasDisplay;
        // Only the flag is set, with no icon, so that a style measuring the text leaves room for
        // the image, which is drawn separately below.
        if (!look.image.isNull()) {
            panel.features |= QStyleOptionViewItem::HasDecoration;
        }
        panel.text = look.title;
        panel.font = look.font;
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, widget);
    } else {
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    }

    // The layout of the style's item views: the image in its decoration size with a margin on
    // either side, then the text with a margin on either side.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect &rect = option.rect;
    int textLeft = rect.left() + margin;
    if (!look.image.isNull()) {
        const QSize decoration = option.decorationSize;
        const QRect area(rect.left() + margin,
                         rect.top() + (rect.height() - decoration.height()) / 2, decoration.width(),
                         decoration.height());
        // Disabled takes precedence over selected, so a disabled row in the selection shows the
        // disabled image.
        const int mode = group == QPalette::Disabled ? QIcon::Disabled
            : selected                               ? QIcon::Selected
                                                     : QIcon::Normal;
        const QPixmap image = imageInMode(look.image, mode, option);
        const QRect target = imageRect(image, area);
        // The logical size is rounded: 33 pixels at ratio 2 measure 16.5 and become 17. Drawing at
        // a point avoids stretching the image to the rounded size; only an image that was scaled
        // down is drawn into the rectangle.
        if (target.size() == image.deviceIndependentSize().toSize()) {
            painter->drawPixmap(target.topLeft(), image);
        } else {
            painter->drawPixmap(target, image);
        }
        // QRect::right() is the last column inside, hence the 1. With rect.left() 0, margin 3 and
        // a decoration 16 wide, the area covers 3 to 18 and the text starts at 18 + 1 + 6 = 25.
        textLeft = area.right() + 1 + 2 * margin;
    }
    // Continuing that example in a row 200 wide, right() is 199 and the width is 199 - 3 - 25 + 1
    // = 172, which leaves 3 columns free at the right.
    const QRect area(textLeft, rect.top(), rect.right() - margin - textLeft + 1, rect.height());
    const QStaticText &text = laidOutTitle(look, area.width(), true, option.textElideMode);
    painter->setPen(
        option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawStaticText(
        QPointF(area.left(), area.top() + (area.height() - text.size().height()) / 2), text);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the fields the two option types share, such as rect, state and palette;
        // backgroundColor belongs to the focus option and is set separately.
        focus.QStyleOption::operator=(option);
        // Some styles draw the focus frame only when State_KeyboardFocusChange is set.
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor
            = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}
