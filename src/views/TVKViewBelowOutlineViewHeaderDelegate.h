#pragma once

#include "views/TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol.h"

#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;
class TVKViewBelowOutlineViewHeaderViewController;

// The delegate of a header-and-view outline: the header row is a group row (a cell view with the
// header's name, no background), the inner view's row is as high as the inner view, nothing can
// be selected, and the inner view's cell starts 6 − innerViewXOffset points further left and is
// as much wider than the tree would make it (14 points with the panes' offset −8). Every answer
// is for the controller's own outline view only; any other gets NO, 0, null and the frame it
// gave.
//
// Main thread only.
class TVKViewBelowOutlineViewHeaderDelegate final
    : public QStyledItemDelegate
    , public TVKViewBelowOutlineViewHeaderOutlineViewDelegateProtocol
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKViewBelowOutlineViewHeaderDelegate)

public:
    // The header row is innerViewYOffset + this high.
    static constexpr double kHeaderRowBaseHeight = 20;
    // The header's text sits this far right of and below headerXOffset and headerYOffset.
    static constexpr int kHeaderTextLeft = 2;
    static constexpr int kHeaderTextTop = 4;

    explicit TVKViewBelowOutlineViewHeaderDelegate(
        TVKViewBelowOutlineViewHeaderViewController *viewController, QObject *parent = nullptr);
    ~TVKViewBelowOutlineViewHeaderDelegate() override;

    bool outlineViewIsGroupItem(const QAbstractItemView *outlineView, const QString &item) const;
    bool outlineViewShouldSelectItem(const QAbstractItemView *outlineView,
                                     const QString &item) const;
    double outlineViewHeightOfRowByItem(const QAbstractItemView *outlineView,
                                        const QString &item) const;
    // outlineView:viewForTableColumn:item: — a new header cell view (objectName "textField" for
    // its label) for "rootItem", owned by the caller; for "viewItem" the row widget that holds the
    // inner view (`innerViewRow`).
    QWidget *outlineViewViewForTableColumn(const QAbstractItemView *outlineView, int column,
                                           const QString &item, QWidget *innerViewRow) const;
    QRect outlineView(const TVKViewBelowOutlineViewHeaderOutlineView *outlineView,
                      const QRect &frameInsteadOfDefaultFrame, int forColumn,
                      int andRow) const override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    bool isOwnOutlineView(const QAbstractItemView *outlineView) const;

    QPointer<TVKViewBelowOutlineViewHeaderViewController> m_viewController;
};
