#pragma once

#include "platform/NotificationCenter.h"

#include <QColor>
#include <QPointer>
#include <QRect>
#include <QSplitter>

#include <functional>
#include <vector>

class QVariantAnimation;

// The right pane: two views stacked vertically, the attributes inspector on top (index 0) and the
// file-system inspector below (index 1), 150 points high. The divider cannot be moved; only the
// bottom view collapses (it is hidden then, and its divider with it), by a 0.2 s animation that
// the bottom bar's arrow button starts. Every change of the pane's height goes to the top view.
//
// Posts, with the view as object and no user info: "NSSplitViewDidResizeSubviewsNotification"
// after every change of the views' heights, the divider-dragged notification for those that
// happen while the user's mouse is down on the divider, the divider-finished notification when
// that mouse goes up after one, and the will-begin and did-end notifications around each
// animation.
//
// Main thread only.
class TVKRightPaneSplitView final : public QSplitter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKRightPaneSplitView)

public:
    static constexpr int kBottomViewHeight = 150;
    static constexpr int kAnimationDurationMilliseconds = 200;
    static constexpr int kDividerThickness = 1;

    explicit TVKRightPaneSplitView(QWidget *parent = nullptr);
    ~TVKRightPaneSplitView() override;

    // Calibrated white 181/255.
    static QColor dividerColor();

    // The one position of divider 0 (the top view's height) in a view `height` high: the bottom
    // view is 150 high when shown. A divider index other than 0 is a broken invariant.
    static double constrainMinCoordinate(double height, double thickness, int dividerIndex);
    static double constrainMaxCoordinate(double height, double thickness, int dividerIndex);
    static bool canCollapseSubview(int subviewIndex);
    // The heights after the view's height changed by `heightDifference`: all to the top view.
    static QList<int> resizedSubviewHeights(const QList<int> &oldHeights, int heightDifference);

    bool bottomViewIsCollapsed() const;
    // Collapses the bottom view at once, without an animation (a library that opens collapsed).
    void setBottomViewCollapsedWithoutAnimation();
    // Both animate the bottom view; a running animation or a bottom view already in the asked
    // state is a broken invariant. `endBlock` runs when the animation has ended, before did-end
    // is posted.
    void collapseBottomViewWithEndBlock(std::function<void()> endBlock);
    void expandBottomViewWithEndBlock(std::function<void()> endBlock);

    // The running animation, or null; tests step its clock.
    QVariantAnimation *collapseOrExpandAnimation() const;
    bool selfInMouseDownLoop() const { return m_selfInMouseDownLoop; }

protected:
    QSplitterHandle *createHandle() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class TVKRightPaneSplitViewHandle;
    void mouseDownBegan();
    void mouseDownEnded();
    void startAnimation(int fromBottom, int toBottom);
    void animationDidEnd();
    void setBottomHeight(int bottomHeight);
    void postDidResizeSubviews();

    std::vector<platform::NotificationToken> m_observers;
    bool m_selfDidResizeSubviews = false;
    bool m_selfInMouseDownLoop = false;
    bool m_collapsing = false;
    QPointer<QVariantAnimation> m_collapseOrExpandAnimation;
    std::function<void()> m_animationEndBlock;
};

inline const QString kTVKRightPaneSplitViewDividerDraggedWithMouseNotification
    = QStringLiteral("kTVKRightPaneSplitViewDividerDraggedWithMouseNotification");
inline const QString kTVKRightPaneSplitViewDividerFinishedMovingNotification
    = QStringLiteral("kTVKRightPaneSplitViewDividerFinishedMovingNotification");
inline const QString kTVKRightPaneSplitViewAnimationWillBeginNotification
    = QStringLiteral("kTVKRightPaneSplitViewAnimationWillBeginNotification");
inline const QString kTVKRightPaneSplitViewAnimationDidEndNotification
    = QStringLiteral("kTVKRightPaneSplitViewAnimationDidEndNotification");
