/*
 * Sets up, frames and paints the two-row tree. A cell's frame starts as the base class's
 * rectangle, passes through frameOfCellAtColumn to the delegate and leaves by the overridden
 * visualRect, from which Qt places the rows' widgets. Painting lays the optional shadow down first
 * and lets the tree draw over it.
 */
#include "views/TVKViewBelowOutlineViewHeaderOutlineView.h"

#include "views/TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol.h"

#include <QHeaderView>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

TVKViewBelowOutlineViewHeaderOutlineView::TVKViewBelowOutlineViewHeaderOutlineView(QWidget *parent)
    : QTreeView(parent)
{
    setHeaderHidden(true);
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The inner view's row can be taller than the viewport; scrolling by whole items would jump
    // past it.
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setItemsExpandable(false);
    // Top-level rows start 14 points in, as in a source list; the inner view's row takes those
    // points back through the delegate's frame.
    setRootIsDecorated(true);
    setIndentation(14);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    QPalette transparent = palette();
    transparent.setColor(QPalette::Base, Qt::transparent);
    transparent.setColor(QPalette::Window, Qt::transparent);
    setPalette(transparent);
}

TVKViewBelowOutlineViewHeaderOutlineView::~TVKViewBelowOutlineViewHeaderOutlineView() = default;

void TVKViewBelowOutlineViewHeaderOutlineView::setDrawTopShadow(bool drawTopShadow)
{
    m_drawTopShadow = drawTopShadow;
    // The shadow is painted on the viewport, so the viewport needs the repaint, not the frame
    // around it.
    viewport()->update();
}

QRect TVKViewBelowOutlineViewHeaderOutlineView::frameOfCellAtColumn(int column, int row) const
{
    const QModelIndex index = model() ? model()->index(row, column) : QModelIndex();
    // The call names the base class on purpose: the override below calls this method, and a
    // virtual call would recurse without end.
    const QRect frame = index.isValid() ? QTreeView::visualRect(index) : QRect();
    return m_tvkDelegate ? m_tvkDelegate->outlineView(this, frame, column, row) : frame;
}

QRect TVKViewBelowOutlineViewHeaderOutlineView::visualRect(const QModelIndex &index) const
{
    // Row and column alone name only a top-level cell, so an invalid or nested index is left to
    // the base class.
    if (!index.isValid() || index.parent().isValid()) {
        return QTreeView::visualRect(index);
    }
    return frameOfCellAtColumn(index.column(), index.row());
}

void TVKViewBelowOutlineViewHeaderOutlineView::paintEvent(QPaintEvent *event)
{
    // No background colour at all: only the shadow, then the rows.
    if (m_drawTopShadow) {
        // This painter must be gone before the base class opens its own on the same viewport,
        // hence the inner scope.
        QPainter painter(viewport());
        // QRect's right edge is inclusive: a repaint reaching x = 299 needs a width of 300.
        const QRect shadow(0, 0, event->rect().right() + 1, kTopShadowHeight);
        // bottomLeft() lies at y = 39, so one more pixel puts the gradient's end at 40, whichever
        // part is repainted.
        QLinearGradient gradient(shadow.topLeft(), shadow.bottomLeft() + QPoint(0, 1));
        QColor start(128, 128, 128);
        start.setAlphaF(kTopShadowStartAlpha);
        QColor end(128, 128, 128, 0);
        gradient.setColorAt(0, start);
        gradient.setColorAt(1, end);
        painter.fillRect(shadow, gradient);
    }
    QTreeView::paintEvent(event);
}

void TVKViewBelowOutlineViewHeaderOutlineView::drawBranches(QPainter *, const QRect &,
                                                            const QModelIndex &) const
{
    // Neither row has children: nothing to draw in the indentation.
}
