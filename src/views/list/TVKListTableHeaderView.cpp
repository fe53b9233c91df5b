/*
 * Draws the list's header and keeps what the mouse does to it. A left press off a divider turns
 * the section's state on, a move past the drag distance marks the table as dragging a column, and
 * the release ends both. Sections are painted through short-lived cells that read their state back
 * from this view. The work indicator is a child of the viewport, put in its place again at the
 * start of each paint, and its pointer doubles as the flag that work is shown.
 */
#include "views/list/TVKListTableHeaderView.h"

#include "controls/TVKKvProgressIndicator.h"
#include "storage/widgets/BitmapImageRepTVKDraw.h"
#include "views/list/TVKListTableHeaderCell.h"
#include "views/list/TVKListTableView.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeaderV2>

#include <algorithm>

namespace {

// The row of the empty header's rendering whose colour its top line takes.
constexpr int kTopLineSampleRow = 5;
// The work indicator: as tall as a small icon, left of the room the style leaves for the sort
// arrow at the section's right end.
constexpr int kWorkIndicatorSize = 14;
constexpr int kSortArrowRoom = 18;

} // namespace

TVKListTableHeaderView::TVKListTableHeaderView(TVKListTableView *tableView)
    : QHeaderView(Qt::Horizontal, tableView)
{
    setObjectName(QStringLiteral("mainTableHeaderView"));
    // Titles start at the left, as a file manager's column titles do.
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

TVKListTableHeaderView::~TVKListTableHeaderView() = default;

TVKListTableView *TVKListTableHeaderView::listTableView() const
{
    return qobject_cast<TVKListTableView *>(parentWidget());
}

void TVKListTableHeaderView::setStateOfSection(int logicalIndex, bool on)
{
    // Asked before the insert below, which would make the section look on already. QSet::remove()
    // tells whether the section was in the set, so repeating a state causes no repaint.
    const bool changed
        = on ? !m_sectionsOn.contains(logicalIndex) : m_sectionsOn.remove(logicalIndex);
    if (on) {
        m_sectionsOn.insert(logicalIndex);
    }
    if (changed) {
        viewport()->update();
    }
}

void TVKListTableHeaderView::styleOptionForSection(QStyleOptionHeader *option,
                                                   int logicalIndex) const
{
    // The general header fields come first, then those of the section, which build on them.
    initStyleOption(option);
    initStyleOptionForIndex(option, logicalIndex);
}

void TVKListTableHeaderView::setShowsWorkUnderWay(bool shows)
{
    if (shows == showsWorkUnderWay()) {
        return;
    }
    if (!shows) {
        // The pointer must be null afterwards, since showsWorkUnderWay() reads nothing else.
        delete m_workIndicator;
        m_workIndicator = nullptr;
        return;
    }
    m_workIndicator = new TVKKvProgressIndicator(viewport());
    m_workIndicator->setObjectName(QStringLiteral("listWorkIndicator"));
    m_workIndicator->setFixedSize(kWorkIndicatorSize, kWorkIndicatorSize);
    // Clicks go to the header beneath, which sorts again when asked.
    m_workIndicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A child added to a visible widget stays hidden until it is shown; this call places it and
    // shows it if the sorted section is visible.
    placeWorkIndicator();
    m_workIndicator->startAnimation();
}

void TVKListTableHeaderView::placeWorkIndicator()
{
    if (!m_workIndicator) {
        return;
    }
    const int section = sortIndicatorSection();
    // Hidden, not deleted: the work still counts as under way, and a later paint brings the
    // indicator back once the section can be seen.
    if (section < 0 || section >= count() || isSectionHidden(section)) {
        m_workIndicator->hide();
        return;
    }
    const int right = sectionViewportPosition(section) + sectionSize(section) - kSortArrowRoom;
    // A section at 100, 80 wide, gives right = 162 and the indicator starts at 148. One only 30
    // wide would give 98, outside the section, so it starts at 102 and may reach under the arrow.
    const QPoint place(std::max(sectionViewportPosition(section) + 2, right - kWorkIndicatorSize),
                       (viewport()->height() - kWorkIndicatorSize) / 2);
    // This runs within paintEvent(), and moving a child asks the viewport for another paint, so an
    // indicator already in place is left alone.
    if (m_workIndicator->pos() != place) {
        m_workIndicator->move(place);
    }
    m_workIndicator->show();
}

void TVKListTableHeaderView::paintSection(QPainter *painter, const QRect &rect,
                                          int logicalIndex) const
{
    if (!rect.isValid()) {
        return;
    }
    TVKListTableHeaderCell(this, logicalIndex).drawWithFrame(*painter, rect);
}

void TVKListTableHeaderView::paintEvent(QPaintEvent *event)
{
    // Every resize, move and scroll of the sections repaints the header.
    placeWorkIndicator();
    QHeaderView::paintEvent(event);
    // A visible section draws its own top line. With no sections at all the test is 0 > 0, so an
    // empty header goes on as one with all its columns hidden does.
    if (count() > hiddenSectionCount()) {
        return;
    }
    const QRect bounds = viewport()->rect();
    if (bounds.width() < 1 || bounds.height() < 1) {
        return;
    }
    // With every section hidden the header is its empty area alone.
    QStyleOption option;
    option.initFrom(this);
    option.rect = bounds;
    const QImage rendering = BitmapImageRepTVKDraw::bitmapImageRepOfPixelWidth(
        bounds.width(), bounds.height(), true, [&](QPainter &painter) {
            style()->drawControl(QStyle::CE_HeaderEmptyArea, &option, &painter, this);
        });
    // A header 5 points high or less has no row 5 to sample, and keeps what the base class
    // painted.
    if (const std::optional<QColor> color
        = TVKListTableHeaderCell::pixelColor(rendering, 0, kTopLineSampleRow)) {
        QPainter painter(viewport());
        painter.fillRect(QRect(0, 0, bounds.width(), 1), *color);
    }
}

void TVKListTableHeaderView::changeEvent(QEvent *event)
{
    QHeaderView::changeEvent(event);
    // The primary sort column is highlighted only in the main window.
    if (event->type() == QEvent::ActivationChange) {
        viewport()->update();
    }
}

bool TVKListTableHeaderView::isOnDivider(int x) const
{
    // Negative where no section lies, as right of the last one: that is no divider.
    const int section = logicalIndexAt(x);
    if (section < 0) {
        return false;
    }
    const int margin = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int start = sectionViewportPosition(section);
    const int end = start + sectionSize(section);
    // Both ends of a section count. With a margin of 4 and a section from 100 to 180, x = 103 and
    // x = 177 are on a divider, 104 and 176 are not.
    return x - start < margin || end - x < margin;
}

void TVKListTableHeaderView::mousePressEvent(QMouseEvent *event)
{
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !isOnDivider(position.x())) {
        m_pressedSection = logicalIndexAt(position);
        m_pressPosition = position;
        // A press beside the sections leaves -1 here, which also keeps mouseMoveEvent() from
        // reporting a drag.
        if (m_pressedSection >= 0) {
            setStateOfSection(m_pressedSection, true);
        }
    }
    QHeaderView::mousePressEvent(event);
}

void TVKListTableHeaderView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressedSection >= 0 && (event->buttons() & Qt::LeftButton) && sectionsMovable()) {
        TVKListTableView *table = listTableView();
        // Horizontal and vertical distance added: 6 right and 4 down make 10. Once the table is
        // told, the flag stays until endPress(), even if the pointer comes back.
        const int distance = (event->position().toPoint() - m_pressPosition).manhattanLength();
        if (table && !table->someTableColumnIsBeingDragged()
            && distance >= QApplication::startDragDistance()) {
            table->setSomeTableColumnIsBeingDragged(true);
        }
    }
    QHeaderView::mouseMoveEvent(event);
}

void TVKListTableHeaderView::mouseReleaseEvent(QMouseEvent *event)
{
    // The base class finishes the move or click first, so whatever its signals reach still finds
    // the section on and the drag flag set.
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        endPress();
    }
}

void TVKListTableHeaderView::endPress()
{
    // After a drag, as after a click, the section no longer draws as pressed.
    if (m_pressedSection >= 0) {
        setStateOfSection(m_pressedSection, false);
    }
    m_pressedSection = -1;
    if (TVKListTableView *table = listTableView()) {
        table->setSomeTableColumnIsBeingDragged(false);
    }
}
