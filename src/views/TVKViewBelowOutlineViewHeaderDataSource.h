#pragma once

#include <QAbstractItemModel>
#include <QPointer>

class QAbstractItemView;
class TVKViewBelowOutlineViewHeaderViewController;

// The rows of a header-and-view outline: two top-level rows without children, "rootItem" (the
// header) and "viewItem" (the inner view). The outline-view questions answer only for the
// controller's own outline view (0, a null string, NO for any other); the model's rows are those
// answers for the controller's outline view. Nothing is selectable or editable.
//
// Main thread only.
class TVKViewBelowOutlineViewHeaderDataSource final : public QAbstractItemModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKViewBelowOutlineViewHeaderDataSource)

public:
    static inline const QString kRootItem = QStringLiteral("rootItem");
    static inline const QString kViewItem = QStringLiteral("viewItem");
    // The item of a row: one of the two strings above.
    static constexpr int kItemRole = Qt::UserRole + 1;

    explicit TVKViewBelowOutlineViewHeaderDataSource(
        TVKViewBelowOutlineViewHeaderViewController *viewController, QObject *parent = nullptr);
    ~TVKViewBelowOutlineViewHeaderDataSource() override;

    // outlineView:numberOfChildrenOfItem: — a null `item` is the top level.
    int outlineViewNumberOfChildrenOfItem(const QAbstractItemView *outlineView,
                                          const QString &item) const;
    // outlineView:child:ofItem: — a null string for any other index.
    QString outlineViewChildOfItem(const QAbstractItemView *outlineView, int child,
                                   const QString &item) const;
    // outlineView:isItemExpandable:
    bool outlineViewIsItemExpandable(const QAbstractItemView *outlineView,
                                     const QString &item) const;

    // Reloads the rows, heights and cell views.
    void reload();

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    const QAbstractItemView *ownOutlineView() const;

    QPointer<TVKViewBelowOutlineViewHeaderViewController> m_viewController;
};
