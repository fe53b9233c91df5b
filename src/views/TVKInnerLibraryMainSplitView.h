#pragma once

#include <QList>
#include <QPointer>
#include <QSplitter>

#include <functional>

#include <QVariantAnimation>

// The top view of a library's content: three panes side by side, the sidebar (index 0), the item
// list (1) and the right pane (2). While the user drags, both side panes stay 150 to 350 wide;
// every change of the window's width goes to the middle pane; only the right pane collapses (it
// is hidden then, and its divider with it). The bottom bar's tools button collapses and expands
// the right pane with a 0.2 s animation (TVKInnerLibraryToolsButtonNotificationObserver).
//
// Posts, with the view as object and no user info: the divider-finished notification when the
// mouse goes up after a drag that moved a divider (a click alone posts nothing), the
// did-resize-subviews notification after every change of the panes' widths, and the will-begin
// and did-end notifications around each animation (the item list draws cheaply meanwhile).
//
// Main thread only.
class TVKInnerLibraryMainSplitView final : public QSplitter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryMainSplitView)

public:
    static constexpr double kSideViewMinimumWidth = 150;
    static constexpr double kSideViewMaximumWidth = 350;
    static constexpr int kAnimationDurationMilliseconds = 200;

    explicit TVKInnerLibraryMainSplitView(QWidget *parent = nullptr);
    ~TVKInnerLibraryMainSplitView() override;

    // The range of divider `dividerIndex`'s position (the x of its left edge) in a view `width`
    // wide with dividers `thickness` wide; any index but 0 and 1 is a broken invariant.
    static double constrainMinCoordinate(int dividerIndex, double width, double thickness);
    static double constrainMaxCoordinate(int dividerIndex, double width, double thickness);
    // Where a drag of divider `dividerIndex` to `proposed` puts it: within the range, except that
    // divider 1 dragged past the right pane's half minimum width collapses the pane (the view's
    // width less the divider).
    static int constrainedDividerPosition(int dividerIndex, int proposed, int width, int thickness);
    // The pane widths after the view's width changed by `widthDifference`: the middle pane takes
    // the whole change (never below 0).
    static QList<int> resizedSubviewWidths(const QList<int> &oldWidths, int widthDifference);

    bool rightViewIsCollapsed() const;
    // The right pane's width: the one it has while expanded; while collapsed, the one it had
    // when it last collapsed, was dragged shut or was given collapsed (setPaneWidths), so that
    // what is saved and the next expansion keep the user's width.
    int rightViewWidth() const;
    bool isAnimating() const { return m_collapseOrExpandAnimation != nullptr; }

    // Both animate the right pane; a running animation or a pane already in the asked state is a
    // broken invariant. `endBlock` runs when the animation has ended, before did-end is posted.
    void collapseRightViewWithEndBlock(std::function<void()> endBlock);
    void expandRightViewToWidth(double width, std::function<void()> endBlock);

    // Sets the three widths at once and, when `rightCollapsed`, hides the right pane.
    void setPaneWidths(int left, int right, bool rightCollapsed);

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TVKInnerLibraryMainSplitViewHandle;
    void dividerMousePressed();
    void dividerMouseReleased();
    void moveDivider(int position, int dividerIndex);
    void startAnimation(const QList<int> &from, const QList<int> &to);
    void animationDidEnd();
    void postDidResizeSubviews();

    // Records the right pane's width while it is expanded.
    void rememberExpandedRightViewWidth();

    bool m_selfDidResizeSubviews = false;
    // The right pane's width when the last collapse began (its frame's width in the original).
    int m_originalRightViewWidth = int(kSideViewMinimumWidth);
    QPointer<QVariantAnimation> m_collapseOrExpandAnimation;
    std::function<void()> m_animationEndBlock;
};

inline const QString kTVKInnerLibraryMainSplitViewDividerFinishedMovingNotification
    = QStringLiteral("kTVKInnerLibraryMainSplitViewDividerFinishedMovingNotification");
inline const QString kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification
    = QStringLiteral("kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification");
inline const QString kTVKInnerLibraryMainSplitViewAnimationDidEndNotification
    = QStringLiteral("kTVKInnerLibraryMainSplitViewAnimationDidEndNotification");
// After every change of the panes' widths (a drag, a resize, an animation step).
inline const QString kTVKSplitViewDidResizeSubviewsNotification
    = QStringLiteral("NSSplitViewDidResizeSubviewsNotification");
