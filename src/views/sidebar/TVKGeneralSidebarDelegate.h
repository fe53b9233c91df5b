#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "views/sidebar/TVKGeneralSidebarDataSource.h"
#include "views/sidebar/TVKSidebarRowPainter.h"

#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <memory>
#include <optional>

// The outline's delegate: asks each row's item for its cell and row views, whether it is a
// group row, may be selected, shows a disclosure triangle and how high it is, and paints the row
// from what the item put in its cell view (kept by the data source) through a
// TVKSidebarRowPainter. Group rows are drawn as small bold captions shifted down by their text
// shift; the other rows as image and title. The title editor is a
// TVKSidebarRegularItemCellViewTextField; committing it posts the control's end-of-editing
// notification, which the sidebar's text observer turns into the new title.
//
// Cell and row views are made once per identifier (the views that the sidebar registers, else
// the item's newCellView/newRowView) and reused for every row. Without a tree array, or for a
// null item, every answer is the neutral one. Main thread only.
class TVKGeneralSidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using ViewFactory = std::function<QWidget *()>;

    explicit TVKGeneralSidebarDelegate(QObject *parent = nullptr);
    ~TVKGeneralSidebarDelegate() override;

    // setupWithTreeStructure:
    void setupWithTreeStructure(TVKGeneralSidebarItemProtocol::ChildrenPointer tree);
    // What the sidebar's interface provides under `identifier`.
    void registerView(const QString &identifier, const ViewFactory &factory);

    // outlineView:viewForTableColumn:item: — the reusable view filled by the item; null
    // without a tree. An item without a view is a broken invariant ("cell view expected").
    QWidget *viewForItem(const TVKSidebarItem &item);
    // outlineView:rowViewForItem: — null for the standard row view.
    QWidget *rowViewForItem(const TVKSidebarItem &item);
    bool isGroupItem(const TVKSidebarItem &item) const;
    bool shouldSelectItem(const TVKSidebarItem &item) const;
    // Nothing for the outline's standard row height.
    std::optional<double> heightOfRowByItem(const TVKSidebarItem &item) const;
    bool shouldShowOutlineCellForItem(const TVKSidebarItem &item) const;

    // The title, image and text shift of the item's cell view.
    TVKSidebarCellContent cellContent(const TVKSidebarItem &item);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;

private:
    QWidget *reusableView(const QString &identifier, const TVKSidebarItem &item, bool rowView);

    TVKGeneralSidebarItemProtocol::ChildrenPointer m_tree;
    QHash<QString, ViewFactory> m_factories;
    QHash<QString, std::shared_ptr<QWidget>> m_views;
    // Painting keeps what it laid out; const because Qt paints through a const delegate.
    mutable TVKSidebarRowPainter m_rowPainter;
    mutable QPointer<const TVKGeneralSidebarDataSource> m_paintedSource;
};
