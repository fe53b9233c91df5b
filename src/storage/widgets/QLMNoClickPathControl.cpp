/*
 * Turns a file URL into a row of icons and titles and paints it to fit the widget's width. setUrl
 * builds the component list, which stays the same until the next call; fullWidth measures that
 * list, and layOut derives positions and shortened titles from it each time it is needed. Painting
 * and shownTitles both go through layOut, so what is reported matches what is drawn. Measuring and
 * placing have to use the same gaps and widths.
 */
#include "storage/widgets/QLMNoClickPathControl.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Points, the sizes of a small control.
constexpr int kIconSize = 16;
constexpr int kIconTextGap = 3;
constexpr int kSeparatorGap = 4;
constexpr int kMargin = 3;

QString separator()
{
    return QStringLiteral("\u203A");
}

} // namespace

QLMNoClickPathControl::QLMNoClickPathControl(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QLMNoClickPathControl::~QLMNoClickPathControl() = default;

void QLMNoClickPathControl::setUrl(const QUrl &url)
{
    m_url = url;
    m_components.clear();
    if (url.isLocalFile()) {
        // For "/Users/a/" the cleaned path is "/Users/a" and the components are "/", "Users" and
        // "a". For "/" the split gives no names, and the root entry stands alone.
        const QString path = QDir::cleanPath(url.toLocalFile());
        // The icons are looked up once here: the provider reads the file system, and painting
        // happens far more often than a change of path.
        const QFileIconProvider icons;
        m_components.append({QStringLiteral("/"), icons.icon(QFileIconProvider::Drive)});
        const QStringList names = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < names.size(); ++i) {
            const bool last = i == names.size() - 1;
            m_components.append(
                {names.at(i),
                 last ? icons.icon(QFileInfo(path)) : icons.icon(QFileIconProvider::Folder)});
        }
    }
    setToolTip(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : QString());
    setAccessibleName(toolTip());
    // The size hint depends on the components, so layouts must ask for it again. The repaint is
    // requested separately, because a new path may leave the size as it was.
    updateGeometry();
    update();
}

QStringList QLMNoClickPathControl::pathComponentTitles() const
{
    QStringList titles;
    for (const Component &component : m_components) {
        titles.append(component.title);
    }
    return titles;
}

namespace {

// Widths are measured in fractions and rounded up: a title given the rounded-down width of its
// own text would be elided although it fits.
int textWidth(const QFontMetricsF &metrics, const QString &text)
{
    return int(std::ceil(metrics.horizontalAdvance(text)));
}

int separatorWidth(const QFontMetricsF &metrics)
{
    return 2 * kSeparatorGap + textWidth(metrics, separator());
}

} // namespace

// The width at which no title is dropped or elided, margins included. A separator counts only
// between components, so one component has none.
int QLMNoClickPathControl::fullWidth() const
{
    const QFontMetricsF metrics(font());
    int width = 2 * kMargin;
    for (qsizetype i = 0; i < m_components.size(); ++i) {
        if (i > 0) {
            width += separatorWidth(metrics);
        }
        width += kIconSize + kIconTextGap + textWidth(metrics, m_components.at(i).title);
    }
    return width;
}

QList<QLMNoClickPathControl::Placed> QLMNoClickPathControl::layOut() const
{
    const QFontMetricsF metrics(font());
    const int available = width() - 2 * kMargin;

    // Which titles fit: drop them from the first component on, the last one's title going last.
    QList<bool> showTitle(m_components.size(), true);
    // Margins are left out on both sides of the comparison. With 100 available and 130 needed,
    // dropping a first title of 27 and its gap of 3 gives 100, and the loop stops there. The
    // condition i + 1 < size keeps it from reaching the last component.
    int needed = fullWidth() - 2 * kMargin;
    for (qsizetype i = 0; i + 1 < m_components.size() && needed > available; ++i) {
        needed -= kIconTextGap + textWidth(metrics, m_components.at(i).title);
        showTitle[i] = false;
    }

    QList<Placed> placed;
    int x = kMargin;
    for (qsizetype i = 0; i < m_components.size(); ++i) {
        const Component &component = m_components.at(i);
        Placed place;
        if (i > 0) {
            // The first component keeps the default of -1, which paintEvent takes as having no
            // separator.
            place.separatorX = x;
            x += separatorWidth(metrics);
        }
        place.iconX = x;
        x += kIconSize;
        if (showTitle.at(i)) {
            x += kIconTextGap;
            const bool last = i == m_components.size() - 1;
            const int whole = textWidth(metrics, component.title);
            // Only the last title is bound to the space left. In a width of 200 with x at 150,
            // room is 200 - 3 - 150 = 47, so a title 60 wide is elided to 47. The max keeps the
            // room from going negative when the icons alone fill the widget.
            const int room = last ? std::max(0, width() - kMargin - x) : whole;
            place.title = room >= whole
                ? component.title
                : metrics.elidedText(component.title, Qt::ElideMiddle, room);
            place.titleRect = QRect(x, 0, room, height());
            x += room;
        }
        placed.append(place);
    }
    return placed;
}

QStringList QLMNoClickPathControl::shownTitles() const
{
    QStringList titles;
    for (const Placed &place : layOut()) {
        titles.append(place.title);
    }
    return titles;
}

QSize QLMNoClickPathControl::sizeHint() const
{
    return {fullWidth(), std::max(kIconSize, fontMetrics().height()) + 2 * kMargin};
}

QSize QLMNoClickPathControl::minimumSizeHint() const
{
    // Room for a single icon between the margins, so a layout can squeeze the control far below
    // its full width.
    return {kIconSize + 2 * kMargin, sizeHint().height()};
}

void QLMNoClickPathControl::paintEvent(QPaintEvent *)
{
    if (m_components.isEmpty()) {
        return;
    }
    QPainter painter(this);
    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::WindowText));
    const int iconTop = (height() - kIconSize) / 2;
    // The same span that layOut reserved, so the chevron is centred between its neighbours.
    const int separatorSpan = separatorWidth(QFontMetricsF(font()));
    const QList<Placed> placed = layOut();
    for (qsizetype i = 0; i < placed.size(); ++i) {
        const Placed &place = placed.at(i);
        if (place.separatorX >= 0) {
            painter.drawText(QRect(place.separatorX, 0, separatorSpan, height()), Qt::AlignCenter,
                             separator());
        }
        m_components.at(i).icon.paint(&painter, QRect(place.iconX, iconTop, kIconSize, kIconSize),
                                      Qt::AlignCenter, mode);
        if (!place.title.isEmpty()) {
            painter.drawText(place.titleRect, Qt::AlignLeft | Qt::AlignVCenter, place.title);
        }
    }
}

void QLMNoClickPathControl::mousePressEvent(QMouseEvent *event)
{
    // QWidget's own handler ignores the press, which would pass it on to the parent.
    event->accept();
}

void QLMNoClickPathControl::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void QLMNoClickPathControl::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
