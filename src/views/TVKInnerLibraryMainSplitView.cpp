#include "views/TVKInnerLibraryMainSplitView.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"

#include <QMouseEvent>
#include <QResizeEvent>
#include <QSplitterHandle>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

// A divider of the main split view: it tracks its own drags, so that the view can keep the side
// panes within their limits (QSplitter offers no constraint hooks) and tell a drag from a click.
class TVKInnerLibraryMainSplitViewHandle final : public QSplitterHandle
{
public:
    TVKInnerLibraryMainSplitViewHandle(TVKInnerLibraryMainSplitView *view)
        : QSplitterHandle(Qt::Horizontal, view), m_view(view)
    {
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton) {
            QSplitterHandle::mousePressEvent(event);
            return;
        }
        m_pressed = true;
        m_mouseOffset = qRound(event->position().x());
        m_view->dividerMousePressed();
    }
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (!m_pressed || !(event->buttons() & Qt::LeftButton)) {
            return;
        }
        const int position = mapToParent(event->position().toPoint()).x() - m_mouseOffset;
        // Handle 0 lies before the first pane and is never shown: divider d is handle d + 1.
        m_view->moveDivider(position, m_view->indexOf(this) - 1);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (!m_pressed || event->button() != Qt::LeftButton) {
            QSplitterHandle::mouseReleaseEvent(event);
            return;
        }
        m_pressed = false;
        m_view->dividerMouseReleased();
    }

private:
    TVKInnerLibraryMainSplitView *m_view;
    bool m_pressed = false;
    int m_mouseOffset = 0;
};

namespace {

void post(TVKInnerLibraryMainSplitView *view, const QString &name)
{
    platform::NotificationCenter::defaultCenter()->post(name, static_cast<QObject *>(view));
}

} // namespace

TVKInnerLibraryMainSplitView::TVKInnerLibraryMainSplitView(QWidget *parent)
    : QSplitter(Qt::Horizontal, parent)
{
}

TVKInnerLibraryMainSplitView::~TVKInnerLibraryMainSplitView()
{
    if (m_collapseOrExpandAnimation) {
        m_collapseOrExpandAnimation->disconnect(this);
        delete m_collapseOrExpandAnimation.data();
    }
}

QSplitterHandle *TVKInnerLibraryMainSplitView::createHandle()
{
    return new TVKInnerLibraryMainSplitViewHandle(this);
}

double TVKInnerLibraryMainSplitView::constrainMinCoordinate(int dividerIndex, double width,
                                                            double thickness)
{
    switch (dividerIndex) {
    case 0:
        return kSideViewMinimumWidth;
    case 1:
        return width - thickness - kSideViewMaximumWidth;
    default:
        QLM_ASSERT(false, u"invalid divider index"_s);
        return 0;
    }
}

double TVKInnerLibraryMainSplitView::constrainMaxCoordinate(int dividerIndex, double width,
                                                            double thickness)
{
    switch (dividerIndex) {
    case 0:
        return kSideViewMaximumWidth;
    case 1:
        return width - thickness - kSideViewMinimumWidth;
    default:
        QLM_ASSERT(false, u"invalid divider index"_s);
        return 0;
    }
}

int TVKInnerLibraryMainSplitView::constrainedDividerPosition(int dividerIndex, int proposed,
                                                             int width, int thickness)
{
    const int smallest = int(std::ceil(constrainMinCoordinate(dividerIndex, width, thickness)));
    const int largest = int(std::floor(constrainMaxCoordinate(dividerIndex, width, thickness)));
    // The right pane snaps shut once it is dragged below half its minimum width.
    if (dividerIndex == 1 && proposed > largest + int(kSideViewMinimumWidth / 2)) {
        return width - thickness;
    }
    return std::clamp(proposed, smallest, std::max(smallest, largest));
}

QList<int> TVKInnerLibraryMainSplitView::resizedSubviewWidths(const QList<int> &oldWidths,
                                                              int widthDifference)
{
    QList<int> widths = oldWidths;
    if (widths.size() == 3) {
        widths[1] = std::max(0, widths[1] + widthDifference);
    }
    return widths;
}

bool TVKInnerLibraryMainSplitView::rightViewIsCollapsed() const
{
    const QWidget *right = widget(2);
    return !right || right->isHidden() || sizes().value(2) <= 0;
}

int TVKInnerLibraryMainSplitView::rightViewWidth() const
{
    return rightViewIsCollapsed() ? m_originalRightViewWidth : sizes().value(2);
}

void TVKInnerLibraryMainSplitView::rememberExpandedRightViewWidth()
{
    if (!rightViewIsCollapsed() && !isAnimating()) {
        m_originalRightViewWidth = sizes().value(2);
    }
}

void TVKInnerLibraryMainSplitView::setPaneWidths(int left, int right, bool rightCollapsed)
{
    m_originalRightViewWidth = right;
    if (QWidget *rightView = widget(2)) {
        rightView->setHidden(rightCollapsed);
    }
    const int handles = (rightCollapsed ? 1 : 2) * handleWidth();
    const int total = std::max(width(), left + handles + (rightCollapsed ? 0 : right));
    const int middle = std::max(0, total - left - handles - (rightCollapsed ? 0 : right));
    setSizes({left, middle, rightCollapsed ? 0 : right});
    postDidResizeSubviews();
}

void TVKInnerLibraryMainSplitView::dividerMousePressed()
{
    m_selfDidResizeSubviews = false;
}

void TVKInnerLibraryMainSplitView::moveDivider(int position, int dividerIndex)
{
    if (isAnimating()) {
        return;
    }
    const QList<int> before = sizes();
    moveSplitter(constrainedDividerPosition(dividerIndex, position, width(), handleWidth()),
                 dividerIndex + 1);
    if (sizes() != before) {
        m_selfDidResizeSubviews = true;
        // A drag that snaps the pane shut leaves the width of its last step before that.
        rememberExpandedRightViewWidth();
        postDidResizeSubviews();
    }
}

void TVKInnerLibraryMainSplitView::dividerMouseReleased()
{
    // A pane dragged shut is hidden, and its divider with it, as after a collapse.
    if (QWidget *right = widget(2); right && !right->isHidden() && sizes().value(2) <= 0) {
        right->hide();
        postDidResizeSubviews();
    }
    if (m_selfDidResizeSubviews) {
        m_selfDidResizeSubviews = false;
        post(this, kTVKInnerLibraryMainSplitViewDividerFinishedMovingNotification);
    }
}

void TVKInnerLibraryMainSplitView::resizeEvent(QResizeEvent *event)
{
    const QList<int> before = sizes();
    const int oldWidth = event->oldSize().width();
    QSplitter::resizeEvent(event);
    // The middle pane takes every change of the window's width; QSplitter would also narrow the
    // side panes once the middle pane reached its minimum.
    if (oldWidth > 0 && !isAnimating() && count() == 3) {
        const QList<int> after = resizedSubviewWidths(before, event->size().width() - oldWidth);
        if (after != sizes()) {
            setSizes(after);
        }
    }
    postDidResizeSubviews();
}

void TVKInnerLibraryMainSplitView::collapseRightViewWithEndBlock(std::function<void()> endBlock)
{
    QLM_ASSERT(!isAnimating(), u"no animation should already be running"_s);
    QLM_ASSERT(!rightViewIsCollapsed(), u"right view should not already be collapsed"_s);
    const QList<int> from = sizes();
    m_originalRightViewWidth = from[2];
    // The middle pane takes the right pane's width; the divider's goes to it when the pane hides.
    const QList<int> to{from[0], from[1] + from[2], 0};
    m_animationEndBlock = std::move(endBlock);
    startAnimation(from, to);
}

void TVKInnerLibraryMainSplitView::expandRightViewToWidth(double width,
                                                          std::function<void()> endBlock)
{
    QLM_ASSERT(!isAnimating(), u"no animation should already be running"_s);
    QLM_ASSERT(rightViewIsCollapsed(), u"right view should already be collapsed"_s);
    QWidget *right = widget(2);
    QLM_ASSERT(right, u"right view expected"_s);
    const QList<int> collapsed = sizes();
    // The pane comes in from the right edge, 0 wide, its divider taken from the middle pane.
    right->setMinimumWidth(1);
    right->show();
    const QList<int> from{collapsed[0], std::max(0, collapsed[1] - handleWidth()), 0};
    setSizes(from);
    const int target = std::max(0, int(std::lround(width)));
    const QList<int> to{from[0], std::max(0, from[1] - target), target};
    m_animationEndBlock = std::move(endBlock);
    startAnimation(from, to);
}

void TVKInnerLibraryMainSplitView::startAnimation(const QList<int> &from, const QList<int> &to)
{
    // The panes' own minimum widths would make the animation jump; 1 keeps a 0 wide pane from
    // counting as collapsed by QSplitter while it animates.
    for (int index : {1, 2}) {
        if (QWidget *pane = widget(index)) {
            pane->setMinimumWidth(1);
        }
    }
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(kAnimationDurationMilliseconds);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, from, to](const QVariant &v) {
        const double progress = v.toDouble();
        QList<int> step;
        for (int index = 0; index < 3; ++index) {
            step.append(int(std::lround(from[index] + (to[index] - from[index]) * progress)));
        }
        setSizes(step);
        postDidResizeSubviews();
    });
    connect(animation, &QVariantAnimation::finished, this, [this, to] {
        setSizes(to);
        animationDidEnd();
    });
    m_collapseOrExpandAnimation = animation;
    post(this, kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void TVKInnerLibraryMainSplitView::animationDidEnd()
{
    for (int index : {1, 2}) {
        if (QWidget *pane = widget(index)) {
            pane->setMinimumWidth(0);
        }
    }
    if (QWidget *right = widget(2); right && sizes().value(2) <= 1) {
        // A collapse: the pane hides, and QSplitter keeps its last width for the next show.
        right->hide();
    }
    m_collapseOrExpandAnimation = nullptr;
    rememberExpandedRightViewWidth();
    postDidResizeSubviews();
    if (std::function<void()> endBlock = std::exchange(m_animationEndBlock, {})) {
        endBlock();
    }
    post(this, kTVKInnerLibraryMainSplitViewAnimationDidEndNotification);
}

void TVKInnerLibraryMainSplitView::postDidResizeSubviews()
{
    post(this, kTVKSplitViewDidResizeSubviewsNotification);
}
