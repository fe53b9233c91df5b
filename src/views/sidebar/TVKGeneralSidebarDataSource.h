#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QStringList>

#include <functional>
#include <vector>

// What a row shows, as its item filled its cell view.
struct TVKSidebarCellContent
{
    QString title;
    QPixmap image;
    double textShift = 0;
    QString toolTip;
    // Whether the row is a group row, as the data source read it.
    bool isGroupItem = false;
};

// The outline's model: the sidebar tree as rows of one column, whose internal pointers are the
// items (TVKGeneralSidebarItemProtocol *). Any object that answers the protocol can be shown.
//
// The tree's arrays are changed in place by their owners (the stored sidebar items, moves)
// before the sidebar reloads, so the model reads them only at a reset (reloadData) and keeps
// what it read, with a strong reference to every item it hands out, until the next reset: the
// view never sees rows change under it, and an index never outlives its item. An item that
// shows up a second time in the tree (a damaged file, a folder inside itself) is shown once.
// What a row's cell shows is asked of its item once per reset (and again after itemChanged).
class TVKGeneralSidebarDataSource : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        ItemRole = Qt::UserRole + 1, // the TVKSidebarItem
        IsGroupItemRole,
        TextShiftRole,
        ShowsDisclosureTriangleRole,
    };
    using Tree = TVKGeneralSidebarItemProtocol::ChildrenPointer;
    using CellContentProvider = std::function<TVKSidebarCellContent(const TVKSidebarItem &)>;

    explicit TVKGeneralSidebarDataSource(QObject *parent = nullptr);
    ~TVKGeneralSidebarDataSource() override;

    // setupWithTreeStructure: — the array itself, kept; shown from the next reloadData.
    void setupWithTreeStructure(Tree tree);
    Tree treeStructure() const { return m_tree; }
    // Where titles and images come from (the sidebar's delegate).
    void setCellContentProvider(CellContentProvider provider);

    // The outline data-source operations, on the live tree: root (null) children are the tree's.
    int numberOfChildrenOfItem(const TVKSidebarItem &item) const;
    bool isItemExpandable(const TVKSidebarItem &item) const;
    TVKSidebarItem childOfItem(int index, const TVKSidebarItem &item) const;

    // Reads the tree again (a model reset).
    void reloadData();
    // Announces that `item`'s row shows something else (its title).
    void itemChanged(const TVKGeneralSidebarItemProtocol *item);

    TVKSidebarItem itemForIndex(const QModelIndex &index) const;
    // The index of `item` as last read; invalid when it is not there.
    QModelIndex indexForItem(const TVKGeneralSidebarItemProtocol *item) const;
    // The parent row as last read; null at the top level or for an unknown item.
    TVKSidebarItem parentItemOf(const TVKGeneralSidebarItemProtocol *item) const;
    // `item` from an identity (a notification's object) when it was read at the last reset.
    TVKSidebarItem itemForObject(const void *object) const;
    // What the row of `index` shows (kept as for the roles); null for an index of no row.
    const TVKSidebarCellContent *cellContentOfIndex(const QModelIndex &index) const;
    // The font of the group rows (Qt::FontRole), before it is resolved against the view's.
    static QFont groupItemFont();

    // The pasteboard types that the outline takes (registered by the sidebar controller).
    void setAcceptedMimeTypes(const QStringList &types) { m_mimeTypes = types; }

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override { return m_mimeTypes; }
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    // Only lets the view draw its indicator: every drop is decided by the outline view.
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &) override
    {
        return false;
    }

private:
    struct Node
    {
        TVKSidebarItem item;
        const TVKGeneralSidebarItemProtocol *parent = nullptr;
        int row = 0;
        std::vector<TVKSidebarItem> children;
    };
    using Nodes = QHash<const TVKGeneralSidebarItemProtocol *, Node>;

    void read(const TVKSidebarItem &parent, Nodes &nodes, std::vector<TVKSidebarItem> &into) const;
    const std::vector<TVKSidebarItem> *childrenOfIndex(const QModelIndex &parent) const;
    const TVKSidebarCellContent &cellContent(const TVKSidebarItem &item) const;

    Tree m_tree;
    CellContentProvider m_cellContent;
    QStringList m_mimeTypes;
    std::vector<TVKSidebarItem> m_topLevel;
    Nodes m_nodes;
    // What each row's cell showed when it was last filled, for the pixel ratio it was filled at:
    // the view asks for several roles of every row it paints, and filling the shared cell view
    // each time costs more than painting. Emptied at a reset, and for a row by itemChanged.
    mutable QHash<const TVKGeneralSidebarItemProtocol *, TVKSidebarCellContent> m_cellContents;
    mutable qreal m_cellContentsRatio = 0;
};
