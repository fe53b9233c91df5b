#pragma once

#include "views/sidebar/TVKSidebarViewControllerInterface.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TVKSidebarGroupItem;
class TVKSidebarLibraryItem;

// A library window's sidebar in its plain form: a tree of "LIBRARY" with the Library row and,
// while there are stored lists, "LISTS" on the stored sidebar items' top-level array. Rows show
// their titles and images as their cells give them; expansion is kept in each row's isExpanded,
// so a reload shows every folder as it was; a stored row's menuItems are its context menu (empty
// while the window shows a sheet); Delete on a stored row asks for its deletion. Titles are not
// edited in place.
//
// The tree is rebuilt from the rows at every reloadSidebar; between reloads it shows what it
// showed. Main thread only.
class TVKSidebarViewController final : public TVKSidebarViewControllerInterface
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarViewController)

public:
    using StoredSidebarItemsSource
        = std::function<TVKGeneralSidebarItemProtocol::ChildrenPointer()>;

    // initWithInnerLibraryViewController: — the stored array comes from the controller's stored
    // sidebar items helper (`innerLibraryViewController` is a TVKInnerLibraryViewController, held
    // weakly).
    explicit TVKSidebarViewController(QObject *innerLibraryViewController);
    // The stored array comes from `storedSidebarItems` (tests, which need no controller).
    explicit TVKSidebarViewController(StoredSidebarItemsSource storedSidebarItems);
    ~TVKSidebarViewController() override;

    QWidget *view() const override;
    QTreeView *outlineView() const override;

    void refreshListsGroupVisibility() override;
    void reloadSidebar() override;
    void expandGroupItems() override;
    void expandItem(const TVKSidebarItem &item) override;

    void selectLibraryItem() override;
    TVKSidebarItem selectedItem() const override;
    void selectItem(const TVKSidebarItem &item) override;
    void selectItemWithoutPostingNotification(const TVKSidebarItem &item) override;
    void
    selectItemAndMakeFirstResponderEditableTextFieldIfExist(const TVKSidebarItem &item) override;

    int rowForItem(const TVKGeneralSidebarItemProtocol *item) const override;
    TVKSidebarItem itemWithRowForObject(const void *object) const override;
    TVKSidebarItem parentOfItem(const TVKSidebarItem &item) const override;
    QList<TVKSidebarItem> ancestorsOfItem(const TVKSidebarItem &item) const override;
    bool listsGroupItemIsParentOfItem(const TVKSidebarItem &item) const override;
    bool listsGroupItemIsAncestorOfItem(const TVKSidebarItem &item) const override;

    TVKSidebarItem libraryGroupItem() const;
    TVKSidebarItem libraryItem() const;
    // Null while there is no "LISTS" group.
    TVKSidebarItem listsGroupItem() const;

    // The context menu of `item`'s row: its menuItems, none while the window shows a sheet or for
    // a row without a menu (null then). Owned by the caller.
    std::unique_ptr<QMenu> contextMenuForItem(const TVKSidebarItem &item) const;
    // The Delete key on the selected row.
    void deleteKeyPressed();

private:
    void build();
    QTreeWidgetItem *addRow(const TVKSidebarItem &item, QTreeWidgetItem *parent);
    QTreeWidgetItem *rowWidgetItem(const TVKGeneralSidebarItemProtocol *item) const;
    TVKSidebarItem itemOfRow(const QTreeWidgetItem *row) const;
    bool isShown(const QTreeWidgetItem *row) const;
    void select(const TVKSidebarItem &item, bool announce);
    void postSelectionChanged();
    TVKGeneralSidebarItemProtocol::ChildrenPointer storedSidebarItems() const;

    QPointer<QObject> m_innerLibraryViewController;
    StoredSidebarItemsSource m_storedSidebarItems;
    QPointer<QTreeWidget> m_tree;
    std::shared_ptr<TVKSidebarGroupItem> m_libraryGroupItem;
    std::shared_ptr<TVKSidebarLibraryItem> m_libraryItem;
    std::shared_ptr<TVKSidebarGroupItem> m_listsGroupItem;
    // The rows of the tree as last built: row -> item, and item identity -> row.
    QHash<const QTreeWidgetItem *, TVKSidebarItem> m_items;
    QHash<const TVKGeneralSidebarItemProtocol *, QTreeWidgetItem *> m_rows;
    // Set while the program changes the tree itself: no selection notification, no expansion
    // bookkeeping.
    bool m_quiet = false;
};
