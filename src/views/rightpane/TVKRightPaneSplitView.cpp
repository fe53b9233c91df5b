/*
 * Runs a vertical splitter of two views whose bottom one is either hidden or kBottomViewHeight
 * high, and animates between these states. A collapse or an expansion stores its end block and
 * calls startAnimation(); each tick goes through setBottomHeight(), until animationDidEnd() fixes
 * the final state and runs the block. The view also observes its own resize notification, to learn
 * whether the heights changed between mouseDownBegan() and mouseDownEnded(); the divider
 * notifications follow from that.
 */
#include "views/rightpane/TVKRightPaneSplitView.h"

#include "platform/Log.h"
#include "views/TVKInnerLibraryMainSplitView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSplitterHandle>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

// The right pane's divider: drawn in the divider colour; a press on it is the split view's
// mouse-down, whose drags cannot move it (its range is one position).
class TVKRightPaneSplitViewHandle final : public QSplitterHandle
{
public:
    explicit TVKRightPaneSplitViewHandle(TVKRightPaneSplitView *view)
        : QSplitterHandle(Qt::Vertical, view), m_view(view)
    {
        // Replaces the resize cursor that QSplitterHandle sets, since this divider does not move.
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), TVKRightPaneSplitView::dividerColor());
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // The base handler is not called, so QSplitterHandle starts no drag of its own.
        if (event->button() == Qt::LeftButton) {
            m_view->mouseDownBegan();
        }
    }
    void mouseMoveEvent(QMouseEvent *) override { }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton) {
            m_view->mouseDownEnded();
        }
    }

private:
    TVKRightPaneSplitView *m_view;
};

namespace {

// Posts the view as a QObject pointer, the same form observers compare notification.object with.
void post(TVKRightPaneSplitView *view, const QString &name)
{
    platform::NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(view));
}

} // namespace

TVKRightPaneSplitView::TVKRightPaneSplitView(QWidget *parent) : QSplitter(Qt::Vertical, parent)
{
    setObjectName(u"rightPaneSplitView"_s);
    setHandleWidth(kDividerThickness);
    setChildrenCollapsible(false);
    m_observers.push_back(platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKSplitViewDidResizeSubviewsNotification, static_cast<QObject *>(this),
        platform::NotificationQueue::Main, [this](const platform::Notification &) {
            // Set by every resize, with or without the mouse; mouseDownBegan() clears it, so at
            // mouse-up it covers that press only.
            m_selfDidResizeSubviews = true;
            if (m_selfInMouseDownLoop) {
                post(this, kTVKRightPaneSplitViewDividerDraggedWithMouseNotification);
            }
        }));
}

TVKRightPaneSplitView::~TVKRightPaneSplitView()
{
    // The callbacks capture this view, so they must be removed before it goes.
    for (platform::NotificationToken &token : m_observers) {
        platform::NotificationCenter::defaultCenter()->removeObserver(token);
    }
    if (m_collapseOrExpandAnimation) {
        // Disconnected first, so that neither animation handler reaches a view under destruction;
        // a pending end block is dropped without running.
        m_collapseOrExpandAnimation->disconnect(this);
        delete m_collapseOrExpandAnimation.data();
    }
}

QColor TVKRightPaneSplitView::dividerColor()
{
    return QColor::fromRgbF(181.0 / 255.0, 181.0 / 255.0, 181.0 / 255.0, 1.0);
}

// Equal to constrainMaxCoordinate(), which pins the divider: a height of 600 and a thickness of 1
// give 600 - 1 - 150 = 449 from both.
double TVKRightPaneSplitView::constrainMinCoordinate(double height, double thickness,
                                                     int dividerIndex)
{
    QLM_ASSERT(dividerIndex == 0, u"index 0 expected"_s);
    return height - thickness - kBottomViewHeight;
}

double TVKRightPaneSplitView::constrainMaxCoordinate(double height, double thickness,
                                                     int dividerIndex)
{
    QLM_ASSERT(dividerIndex == 0, u"index 0 expected"_s);
    return height - thickness - kBottomViewHeight;
}

bool TVKRightPaneSplitView::canCollapseSubview(int subviewIndex)
{
    return subviewIndex == 1;
}

// Heights {449, 150} and a difference of 50 give {499, 150}; a difference of -500 stops at {0,
// 150}. A list without exactly two entries comes back unchanged.
QList<int> TVKRightPaneSplitView::resizedSubviewHeights(const QList<int> &oldHeights,
                                                        int heightDifference)
{
    QList<int> heights = oldHeights;
    if (heights.size() == 2) {
        heights[0] = std::max(0, heights[0] + heightDifference);
    }
    return heights;
}

// Uses isHidden() rather than isVisible(), so a pane whose window is not shown yet does not count
// as collapsed. A missing bottom view does.
bool TVKRightPaneSplitView::bottomViewIsCollapsed() const
{
    const QWidget *bottom = widget(1);
    return !bottom || bottom->isHidden();
}

void TVKRightPaneSplitView::setBottomViewCollapsedWithoutAnimation()
{
    if (QWidget *bottom = widget(1)) {
        bottom->hide();
        postDidResizeSubviews();
    }
}

QVariantAnimation *TVKRightPaneSplitView::collapseOrExpandAnimation() const
{
    return m_collapseOrExpandAnimation.data();
}

QSplitterHandle *TVKRightPaneSplitView::createHandle()
{
    return new TVKRightPaneSplitViewHandle(this);
}

void TVKRightPaneSplitView::resizeEvent(QResizeEvent *event)
{
    QSplitter::resizeEvent(event);
    // The bottom view keeps its 150 points; QSplitter would share the change out.
    if (!m_collapseOrExpandAnimation && count() == 2 && !bottomViewIsCollapsed()) {
        // Left out during an animation, which sets the heights itself; animationDidEnd() then fits
        // them to the current window.
        setBottomHeight(kBottomViewHeight);
    }
    postDidResizeSubviews();
}

void TVKRightPaneSplitView::setBottomHeight(int bottomHeight)
{
    // The divider is hidden with the bottom view and takes no height then. Shown in a view 600
    // high, a bottom of 75 leaves 600 - 1 - 75 = 524 for the top.
    const int handle = bottomViewIsCollapsed() ? 0 : handleWidth();
    const int top = std::max(0, height() - handle - bottomHeight);
    const QList<int> wanted{top, bottomHeight};
    if (sizes() != wanted) {
        setSizes(wanted);
    }
}

void TVKRightPaneSplitView::mouseDownBegan()
{
    m_selfDidResizeSubviews = false;
    m_selfInMouseDownLoop = true;
}

void TVKRightPaneSplitView::mouseDownEnded()
{
    m_selfInMouseDownLoop = false;
    // A press that resized nothing posts nothing, so observers do not store an unchanged state.
    if (m_selfDidResizeSubviews) {
        post(this, kTVKRightPaneSplitViewDividerFinishedMovingNotification);
    }
}

void TVKRightPaneSplitView::collapseBottomViewWithEndBlock(std::function<void()> endBlock)
{
    // The caller must rule out both cases beforehand; the arrow button's observer does so with its
    // own flag and bottomViewIsCollapsed().
    QLM_ASSERT(!m_collapseOrExpandAnimation, u"no animation should already be running"_s);
    QLM_ASSERT(!bottomViewIsCollapsed(), u"bottom view should not already be collapsed"_s);
    m_animationEndBlock = std::move(endBlock);
    // Starts from the height the bottom view has now, not from the constant.
    startAnimation(sizes().value(1), 0);
}

void TVKRightPaneSplitView::expandBottomViewWithEndBlock(std::function<void()> endBlock)
{
    QLM_ASSERT(!m_collapseOrExpandAnimation, u"no animation should already be running"_s);
    QLM_ASSERT(bottomViewIsCollapsed(), u"bottom view should already be collapsed"_s);
    QWidget *bottom = widget(1);
    // The bottom view comes in from the bottom edge, (almost) 0 high.
    bottom->setMinimumHeight(1);
    // Must come before setBottomHeight(), which leaves out the divider while the bottom view is
    // hidden.
    bottom->show();
    setBottomHeight(0);
    m_animationEndBlock = std::move(endBlock);
    startAnimation(0, kBottomViewHeight);
}

void TVKRightPaneSplitView::startAnimation(int fromBottom, int toBottom)
{
    // The views' own minimum heights would make the animation jump; 1 keeps QSplitter from
    // holding the bottom view at its layout's minimum.
    for (int index : {0, 1}) {
        if (QWidget *view = widget(index)) {
            view->setMinimumHeight(1);
        }
    }
    // A target of 0 marks a collapse; animationDidEnd() reads this to decide whether to hide the
    // bottom view.
    m_collapsing = toBottom == 0;
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationDurationMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this, fromBottom, toBottom](const QVariant &value) {
                const double progress = value.toDouble();
                // An expansion from 0 to 150 is 75 high at progress 0.5; a collapse from 150 at
                // 0.25 gives 112.5, rounded to 113.
                setBottomHeight(int(std::lround(fromBottom + (toBottom - fromBottom) * progress)));
                postDidResizeSubviews();
            });
    connect(animation, &QVariantAnimation::finished, this, [this, toBottom] {
        setBottomHeight(toBottom);
        animationDidEnd();
    });
    // Set before the notification and the start, so that observers and resizeEvent() already see a
    // running animation.
    m_collapseOrExpandAnimation = animation;
    post(this, kTVKRightPaneSplitViewAnimationWillBeginNotification);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TVKRightPaneSplitView::animationDidEnd()
{
    // Lifts the minimum of 1 set by startAnimation(), so the views' own minimums count again.
    for (int index : {0, 1}) {
        if (QWidget *view = widget(index)) {
            view->setMinimumHeight(0);
        }
    }
    if (QWidget *bottom = widget(1); bottom && m_collapsing) {
        // A collapse: the bottom view hides, and comes back at 150 points when expanded.
        bottom->hide();
    }
    // Cleared by hand, as the animation object still exists while its finished signal is handled;
    // the end block may then start another one.
    m_collapseOrExpandAnimation = nullptr;
    if (!bottomViewIsCollapsed()) {
        // The height the window has now, whatever it had when the animation began.
        setBottomHeight(kBottomViewHeight);
    }
    postDidResizeSubviews();
    // The member is emptied before the call, so a block that starts a new animation does not lose
    // the new end block.
    if (std::function<void()> endBlock = std::exchange(m_animationEndBlock, {})) {
        endBlock();
    }
    post(this, kTVKRightPaneSplitViewAnimationDidEndNotification);
}

void TVKRightPaneSplitView::postDidResizeSubviews()
{
    post(this, kTVKSplitViewDidResizeSubviewsNotification);
}
