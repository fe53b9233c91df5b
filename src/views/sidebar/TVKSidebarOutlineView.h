#pragma once

#include "platform/widgets/ActionRouter.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "views/sidebar/TVKSidebarMoves.h"

#include <QTreeView>

#include <optional>

class TVKSidebarDataSource;
class TVKSidebarDelegate;

// Posted (object: the outline view) for the Backspace and Delete keys without Ctrl, Alt or Meta
// and for the delete: action.
inline const QString kTVKSidebarOutlineViewBackspaceOrDeleteKeyNotification
    = QStringLiteral("kTVKSidebarOutlineViewBackspaceOrDeleteKeyNotification");
// Posted around every collapse and after every expansion, by the user or by the program (object:
// the outline view; "item": the TVKSidebarItem; "childrenCollapsedToo"/"childrenExpandedToo": a
// bool).
inline const QString kTVKSidebarOutlineViewItemWillCollapseNotification
    = QStringLiteral("kTVKSidebarOutlineViewItemWillCollapseNotification");
inline const QString kTVKSidebarOutlineViewItemDidCollapseNotification
    = QStringLiteral("kTVKSidebarOutlineViewItemDidCollapseNotification");
inline const QString kTVKSidebarOutlineViewItemDidExpandNotification
    = QStringLiteral("kTVKSidebarOutlineViewItemDidExpandNotification");
// The platform's outline notification after each change of the selection (object: the view).
inline const QString kOutlineViewSelectionDidChangeNotification
    = QStringLiteral("NSOutlineViewSelectionDidChangeNotification");

// The sidebar's outline: a tree of one column over the sidebar's data source, drawn by its
// delegate. Differences from a plain QTreeView, so that it behaves as a source list:
// - every expansion and collapse goes through expandItem/collapseItem, which post the
//   notifications above (the will-collapse one before the rows go); a click on the disclosure
//   triangle with Alt held, and "*", take the children along; group rows never collapse and show
//   no triangle;
// - a double click renames the row instead of expanding it; a title is edited only on a
//   selected row; a secondary click selects nothing (the contextual menu acts on its row);
// - Backspace and Delete post instead of searching; the delete: action answers through the
//   action router;
// - drops are decided by the data source (moves within the sidebar, files, list rows), never by
//   Qt's internal move.
// Rows are counted as shown: row 0 is "LIBRARY", row 1 the Library row. Main thread only.
class TVKSidebarOutlineView final
    : public QTreeView
    , public platform::widgets::ActionResponder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarOutlineView)

public:
    static inline const QString kItemKey = QStringLiteral("item");
    static inline const QString kChildrenCollapsedTooKey = QStringLiteral("childrenCollapsedToo");
    static inline const QString kChildrenExpandedTooKey = QStringLiteral("childrenExpandedToo");
    static inline const QString kDeleteAction = QStringLiteral("delete");

    explicit TVKSidebarOutlineView(QWidget *parent = nullptr);
    ~TVKSidebarOutlineView() override;

    // The data source and the delegate (null clears both).
    void setSidebarDataSource(TVKSidebarDataSource *dataSource, TVKSidebarDelegate *delegate);
    TVKSidebarDataSource *sidebarDataSource() const { return m_dataSource; }
    TVKSidebarDelegate *sidebarDelegate() const { return m_delegate; }

    void registerForDraggedTypes(const QStringList &types);
    QStringList registeredDraggedTypes() const { return m_draggedTypes; }

    int numberOfRows() const;
    TVKSidebarItem itemAtRow(int row) const;
    // -1 when the item has no row (not in the tree, or inside a collapsed folder).
    int rowForItem(const TVKGeneralSidebarItemProtocol *item) const;
    // -1 without a selection.
    int selectedRow() const;
    // The selected row's item, null without a selection; kept until the selection or the rows
    // change, as the item list asks for it at each press of its Delete key (so is the reference:
    // copy it to keep the item).
    const TVKSidebarItem &selectedItem() const;
    // The row of the last secondary click, -1 on empty space.
    int clickedRow() const { return m_clickedRow; }
    void setClickedRow(int row) { m_clickedRow = row; }
    // The parent row of an item that has a row; null at the top level or without a row.
    TVKSidebarItem parentForItem(const TVKGeneralSidebarItemProtocol *item) const;
    // The parent first, the top-level row last; empty without a row.
    QList<TVKSidebarItem> ancestorsOfItem(const TVKGeneralSidebarItemProtocol *item) const;
    bool isItemExpanded(const TVKGeneralSidebarItemProtocol *item) const;

    // Expands every top-level group row.
    void expandGroupItems();
    // The rule that titles are edited only on the selected row: Qt's edit triggers.
    void setTextFieldAllowsFirstResponderForAndOnlyForSelectedRows();
    // collapseItem:collapseChildren: and expandItem:expandChildren:, with their notifications.
    void collapseItem(const TVKSidebarItem &item, bool collapseChildren);
    void expandItem(const TVKSidebarItem &item, bool expandChildren);
    // After a reset: expands again the rows whose isExpanded is set, without notifications.
    void restoreExpandedItems();

    // The drop that the pointer at `position` (viewport coordinates) proposes.
    TVKSidebarMoves::DropProposal proposedDropAt(const QPoint &position) const;

    bool respondsToAction(const QString &action) const override;
    void performAction(const QString &action) override;
    bool validateAction(const QString &action, QAction *menuItem) const override;

protected:
    // Called before any other receiver of the selection model's signal.
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void drawBranches(QPainter *painter, const QRect &rect,
                      const QModelIndex &index) const override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TVKSidebarItem itemForIndex(const QModelIndex &index) const;
    QModelIndex indexForItem(const TVKGeneralSidebarItemProtocol *item) const;
    bool hasRow(const QModelIndex &index) const;
    void postBackspaceOrDelete();
    void setExpandedRecursively(const QModelIndex &index, bool expanded);

    TVKSidebarDataSource *m_dataSource = nullptr;
    TVKSidebarDelegate *m_delegate = nullptr;
    QStringList m_draggedTypes;
    int m_clickedRow = -1;
    bool m_restoring = false;
    mutable std::optional<TVKSidebarItem> m_selectedItem;
};
