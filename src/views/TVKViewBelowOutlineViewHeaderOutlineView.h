#pragma once

#include <QTreeView>

class TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol;

// The tree view of a header-and-view outline: two rows, the header and the inner view, over a
// background of its own. It draws no background colour, so that the view behind it shows
// through; with `drawTopShadow` it draws a gray gradient along its top edge, alpha 0.05 at the
// edge and 0 at 40 points, as a shadow under the bar above the pane. Every cell's frame goes
// through `tvkDelegate` when there is one (the inner view's row is wider than the tree would make
// it).
//
// `useStandardBehaviorForValidateProposedFirstResponder` is kept for the attributes inspector,
// whose fields must take the focus on the first click; Qt's item views give the focus of an index
// widget's child on the first click anyway, so it changes nothing here.
//
// Main thread only.
class TVKViewBelowOutlineViewHeaderOutlineView final : public QTreeView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKViewBelowOutlineViewHeaderOutlineView)

public:
    static constexpr int kTopShadowHeight = 40;
    static constexpr double kTopShadowStartAlpha = 0.05;

    explicit TVKViewBelowOutlineViewHeaderOutlineView(QWidget *parent = nullptr);
    ~TVKViewBelowOutlineViewHeaderOutlineView() override;

    // Held, not owned: the delegate object of the same controller.
    TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol *tvkDelegate() const
    {
        return m_tvkDelegate;
    }
    void setTvkDelegate(TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol *tvkDelegate)
    {
        m_tvkDelegate = tvkDelegate;
    }

    bool useStandardBehaviorForValidateProposedFirstResponder() const
    {
        return m_useStandardBehaviorForValidateProposedFirstResponder;
    }
    void setUseStandardBehaviorForValidateProposedFirstResponder(bool useStandardBehavior)
    {
        m_useStandardBehaviorForValidateProposedFirstResponder = useStandardBehavior;
    }

    bool drawTopShadow() const { return m_drawTopShadow; }
    void setDrawTopShadow(bool drawTopShadow);

    // frameOfCellAtColumn:row: — the tree's frame of the cell, replaced by the delegate's.
    QRect frameOfCellAtColumn(int column, int row) const;
    QRect visualRect(const QModelIndex &index) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;

private:
    TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol *m_tvkDelegate = nullptr;
    bool m_useStandardBehaviorForValidateProposedFirstResponder = false;
    bool m_drawTopShadow = false;
};
