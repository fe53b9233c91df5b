#include "controls/TVKRowsContainer.h"

#include "controls/TVKFadeReplaceAnimation.h"
#include "controls/TVKFullAndIntrinsicHeightView.h"
#include "controls/TVKRowAnimation.h"
#include "controls/TVKRowAnimationAndFade.h"
#include "controls/WidgetAlpha.h"
#include "platform/Log.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {

// Marks a row that has left the stack and waits for its deferred deletion.
const char *const kDepartedProperty = "TVKRowsContainerDeparted";
// The departed row's RowDeletion, as a QPointer<QObject>.
const char *const kDeletionProperty = "TVKRowsContainerDeletion";

// Deletes a departed row when its own deferred deletion comes, unless the row was put back
// meanwhile. The row's own deleteLater() cannot be taken back: removing the posted event leaves
// Qt's "deletion asked for" mark on the row, and Qt 6.4 then drops the next deleteLater() of a
// row that has other events waiting, so a row that left a second time would never go. Each
// departure has its own RowDeletion instead. A child of the container, so that one whose event
// never comes goes with it.
class RowDeletion final : public QObject
{
public:
    RowDeletion(QWidget *row, QObject *parent) : QObject(parent), m_row(row) { }
    ~RowDeletion() override { delete m_row.data(); }
    Q_DISABLE_COPY_MOVE(RowDeletion)

    void cancel() { m_row = nullptr; }

private:
    QPointer<QWidget> m_row;
};

} // namespace

// Refuses an operation while another one runs: a frame observer that changes the stack would
// change the rows under the running animation.
class TVKRowsContainer::BusyScope
{
public:
    explicit BusyScope(TVKRowsContainer *container) : m_container(container)
    {
        qlm_assert(!container->m_busy,
                   QStringLiteral("row stack busy: operation called during a row animation"));
        container->m_busy = true;
    }
    ~BusyScope()
    {
        if (m_container) {
            m_container->m_busy = false;
        }
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    QPointer<TVKRowsContainer> m_container;
};

// A hidden vertical scroll bar of the enclosing scroll area stays hidden for the whole operation:
// the frames in between would otherwise show it for a moment. A visible one stays.
class TVKRowsContainer::ScrollerScope
{
public:
    explicit ScrollerScope(TVKRowsContainer *container)
    {
        for (QWidget *ancestor = container->parentWidget(); ancestor;
             ancestor = ancestor->parentWidget()) {
            auto *area = qobject_cast<QAbstractScrollArea *>(ancestor);
            if (!area || !area->viewport()->isAncestorOf(container)) {
                continue;
            }
            if (area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff
                && !area->verticalScrollBar()->isVisibleTo(area)) {
                m_area = area;
                m_previousPolicy = area->verticalScrollBarPolicy();
                area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
            break;
        }
    }
    ~ScrollerScope()
    {
        if (m_area) {
            m_area->setVerticalScrollBarPolicy(m_previousPolicy);
        }
    }
    ScrollerScope(const ScrollerScope &) = delete;
    ScrollerScope &operator=(const ScrollerScope &) = delete;

private:
    QPointer<QAbstractScrollArea> m_area;
    Qt::ScrollBarPolicy m_previousPolicy = Qt::ScrollBarAsNeeded;
};

TVKRowsContainer::TVKRowsContainer(QWidget *parent) : QWidget(parent)
{
    // As high as the rows, as wide as the place it is given.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

TVKRowsContainer::~TVKRowsContainer() = default;

double TVKRowsContainer::intrinsicHeight() const
{
    double height = 0.0;
    for (const TVKFullAndIntrinsicHeightView *row : m_rows) {
        height += row->intrinsicHeight();
    }
    return height;
}

double TVKRowsContainer::alignedHeight(double height) const
{
    const double ratio
        = m_alignmentDevicePixelRatio > 0 ? m_alignmentDevicePixelRatio : devicePixelRatioF();
    return std::round(height * ratio) / ratio;
}

QSize TVKRowsContainer::sizeHint() const
{
    int width = 0;
    for (const TVKFullAndIntrinsicHeightView *row : m_rows) {
        width = std::max(width, row->sizeHint().width());
    }
    return QSize(width, int(std::ceil(intrinsicHeight() - 1e-9)));
}

QSize TVKRowsContainer::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

void TVKRowsContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateConstraints();
}

void TVKRowsContainer::updateConstraints()
{
    // Each row starts where the rows above it end, rounded to whole points, so that rows of
    // fractional heights neither overlap nor leave gaps.
    double top = 0.0;
    for (TVKFullAndIntrinsicHeightView *row : m_rows) {
        const double bottom = top + row->intrinsicHeight();
        const int y = int(std::lround(top));
        row->setGeometry(0, y, width(), int(std::lround(bottom)) - y);
        top = bottom;
    }
    if (m_incomingRow && !m_rows.isEmpty()) {
        m_incomingRow->setGeometry(m_rows.first()->geometry());
    }
}

void TVKRowsContainer::layOutAfterHeightChangeNow()
{
    updateGeometry();
    // Without a layout or a resizing scroll area above it, the container sizes itself.
    const auto *scrollArea = qobject_cast<const QScrollArea *>(
        parentWidget() ? parentWidget()->parentWidget() : nullptr);
    const bool managedByScrollArea
        = scrollArea && scrollArea->widget() == this && scrollArea->widgetResizable();
    const bool managedByLayout = parentWidget() && parentWidget()->layout();
    if (!managedByScrollArea && !managedByLayout) {
        resize(width(), sizeHint().height());
    }
    // Only the layout requests of the enclosing widgets are delivered, not the rest of the
    // queue: the frame must be laid out now, but nothing else may run during an animation. A
    // request handled above may post one below it again, hence the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        for (QWidget *widget = parentWidget(); widget; widget = widget->parentWidget()) {
            QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
        }
    }
    updateConstraints();
}

void TVKRowsContainer::displayNow()
{
    // Frame observers resize their windows; those layouts too are done before the paint.
    for (QWidget *widget = this; widget; widget = widget->parentWidget()) {
        QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
    }
    window()->repaint();
}

QList<QWidget *> TVKRowsContainer::subviews() const
{
    QList<QWidget *> views;
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!child->property(kDepartedProperty).toBool()) {
            views.append(child);
        }
    }
    return views;
}

void TVKRowsContainer::adoptRow(TVKFullAndIntrinsicHeightView *row)
{
    qlm_assert(row, QStringLiteral("row expected"));
    if (row->parentWidget() != this) {
        row->setParent(this);
    }
    if (row->property(kDepartedProperty).toBool()) {
        // Put back before the event loop ran: the deletion releaseRow() asked for would free a
        // row of the stack.
        const QPointer<QObject> deletion
            = row->property(kDeletionProperty).value<QPointer<QObject>>();
        if (deletion) {
            static_cast<RowDeletion *>(deletion.data())->cancel();
        }
        row->setProperty(kDeletionProperty, QVariant());
    }
    row->setProperty(kDepartedProperty, false);
    row->show();
}

void TVKRowsContainer::releaseRow(TVKFullAndIntrinsicHeightView *row)
{
    row->setProperty(kDepartedProperty, true);
    row->hide();
    auto *deletion = new RowDeletion(row, this);
    row->setProperty(kDeletionProperty, QVariant::fromValue(QPointer<QObject>(deletion)));
    deletion->deleteLater();
}

void TVKRowsContainer::resetWithRows(const QList<TVKFullAndIntrinsicHeightView *> &rows)
{
    const BusyScope busy(this);
    const QList<TVKFullAndIntrinsicHeightView *> previous = m_rows;
    m_rows.clear();
    for (auto it = previous.crbegin(); it != previous.crend(); ++it) {
        if (!rows.contains(*it)) {
            releaseRow(*it);
        }
    }
    for (TVKFullAndIntrinsicHeightView *row : rows) {
        row->setIntrinsicHeight(row->fullHeight());
        m_rows.append(row);
        adoptRow(row);
    }
    layOutAfterHeightChangeNow();
}

void TVKRowsContainer::replaceSingleRowWithRow(TVKFullAndIntrinsicHeightView *row)
{
    const BusyScope busy(this);
    const ScrollerScope scroller(this);
    qlm_assert(row, QStringLiteral("row expected"));
    qlm_assert(subviews().size() == 1, QStringLiteral("only one subview expected"));
    qlm_assert(m_rows.size() == 1, QStringLiteral("only one row expected"));
    TVKFullAndIntrinsicHeightView *current = m_rows.first();
    qlm_assert(WidgetAlpha::alphaValue(current) == 1.0,
               QStringLiteral("alpha value one of current row expected"));
    qlm_assert(current->intrinsicHeight() == current->fullHeight(),
               QStringLiteral("full height expected"));
    qlm_assert(current->fullHeight() == row->fullHeight(),
               QStringLiteral("same full height expected"));

    row->setIntrinsicHeight(row->fullHeight());
    WidgetAlpha::setAlphaValue(row, 0.0);
    m_incomingRow = row;
    adoptRow(row);
    row->raise();
    updateConstraints();

    TVKFadeReplaceAnimation animation(m_animationDuration, current, row);
    animation.runBlocking();

    m_incomingRow = nullptr;
    m_rows = {row};
    WidgetAlpha::setAlphaValue(row, 1.0);
    releaseRow(current);
    layOutAfterHeightChangeNow();
}

void TVKRowsContainer::addNewRow(TVKFullAndIntrinsicHeightView *row, qsizetype afterRowWithIndex,
                                 QWidget *fadeOutView)
{
    const BusyScope busy(this);
    const ScrollerScope scroller(this);
    qlm_assert(row, QStringLiteral("row expected"));
    const qsizetype index = afterRowWithIndex + 1;
    qlm_assert(index >= 0 && index <= m_rows.size(), QStringLiteral("row index out of range"));
    row->setIntrinsicHeight(0.0);
    m_rows.insert(index, row);
    adoptRow(row);
    updateConstraints();

    const QList<TVKRowRange> ranges{{index, 1}};
    if (fadeOutView) {
        TVKRowAnimationAndFade animation(m_animationDuration, m_rows, ranges, 1, fadeOutView, 1);
        animation.runBlocking();
    } else {
        TVKRowAnimation animation(m_animationDuration, m_rows, ranges, 1);
        animation.runBlocking();
    }
    layOutAfterHeightChangeNow();
}

void TVKRowsContainer::removeRowAtIndex(qsizetype index, QWidget *fadeInView)
{
    const BusyScope busy(this);
    const ScrollerScope scroller(this);
    qlm_assert(index >= 0 && index < m_rows.size(), QStringLiteral("row index out of range"));
    const QList<TVKRowRange> ranges{{index, 1}};
    if (fadeInView) {
        TVKRowAnimationAndFade animation(m_animationDuration, m_rows, ranges, 0, fadeInView, 0);
        animation.runBlocking();
    } else {
        TVKRowAnimation animation(m_animationDuration, m_rows, ranges, 0);
        animation.runBlocking();
    }
    releaseRow(m_rows.takeAt(index));
    layOutAfterHeightChangeNow();
}

void TVKRowsContainer::addNewRows(const QList<TVKFullAndIntrinsicHeightView *> &rows,
                                  qsizetype afterRowWithIndex)
{
    const BusyScope busy(this);
    const ScrollerScope scroller(this);
    const qsizetype first = afterRowWithIndex + 1;
    qlm_assert(first >= 0 && first <= m_rows.size(), QStringLiteral("row index out of range"));
    if (rows.isEmpty()) {
        return;
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        TVKFullAndIntrinsicHeightView *row = rows.at(i);
        qlm_assert(row, QStringLiteral("row expected"));
        row->setIntrinsicHeight(0.0);
        m_rows.insert(first + i, row);
        adoptRow(row);
    }
    updateConstraints();

    TVKRowAnimation animation(m_animationDuration, m_rows, {{first, rows.size()}}, 1);
    animation.runBlocking();
    layOutAfterHeightChangeNow();
}

void TVKRowsContainer::removeRowsInRange(const TVKRowRange &range)
{
    const BusyScope busy(this);
    const ScrollerScope scroller(this);
    qlm_assert(range.location >= 0 && range.length >= 0 && range.end() <= m_rows.size(),
               QStringLiteral("row index out of range"));
    if (range.length == 0) {
        return;
    }
    TVKRowAnimation animation(m_animationDuration, m_rows, {range}, 0);
    animation.runBlocking();
    for (qsizetype i = range.end() - 1; i >= range.location; --i) {
        releaseRow(m_rows.takeAt(i));
    }
    layOutAfterHeightChangeNow();
}
