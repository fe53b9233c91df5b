#include "storage/widgets/QLMNoClickPathControl.h"

#include <algorithm>

#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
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

int QLMNoClickPathControl::fullWidth() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = 2 * kMargin;
    for (qsizetype i = 0; i < m_components.size(); ++i) {
        if (i > 0) {
            width += 2 * kSeparatorGap + metrics.horizontalAdvance(separator());
        }
        width += kIconSize + kIconTextGap + metrics.horizontalAdvance(m_components.at(i).title);
    }
    return width;
}

QSize QLMNoClickPathControl::sizeHint() const
{
    return {fullWidth(), std::max(kIconSize, fontMetrics().height()) + 2 * kMargin};
}

QSize QLMNoClickPathControl::minimumSizeHint() const
{
    return {kIconSize + 2 * kMargin, sizeHint().height()};
}

void QLMNoClickPathControl::paintEvent(QPaintEvent *)
{
    if (m_components.isEmpty()) {
        return;
    }
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int separatorWidth = 2 * kSeparatorGap + metrics.horizontalAdvance(separator());
    const int available = width() - 2 * kMargin;

    // Which titles fit: drop them from the first component on, the last one's title going last.
    QList<bool> showTitle(m_components.size(), true);
    int needed = fullWidth() - 2 * kMargin;
    for (qsizetype i = 0; i + 1 < m_components.size() && needed > available; ++i) {
        needed -= kIconTextGap + metrics.horizontalAdvance(m_components.at(i).title);
        showTitle[i] = false;
    }

    const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    painter.setPen(palette().color(group, QPalette::WindowText));
    const int iconTop = (height() - kIconSize) / 2;
    int x = kMargin;
    for (qsizetype i = 0; i < m_components.size(); ++i) {
        const Component &component = m_components.at(i);
        if (i > 0) {
            painter.drawText(QRect(x, 0, separatorWidth, height()), Qt::AlignCenter, separator());
            x += separatorWidth;
        }
        component.icon.paint(&painter, QRect(x, iconTop, kIconSize, kIconSize), Qt::AlignCenter,
                             mode);
        x += kIconSize;
        if (!showTitle.at(i)) {
            continue;
        }
        x += kIconTextGap;
        const bool last = i == m_components.size() - 1;
        const int room = last ? std::max(0, width() - kMargin - x)
                              : metrics.horizontalAdvance(component.title);
        const QString title = metrics.elidedText(component.title, Qt::ElideMiddle, room);
        painter.drawText(QRect(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter, title);
        x += room;
    }
}

void QLMNoClickPathControl::mousePressEvent(QMouseEvent *event)
{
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
