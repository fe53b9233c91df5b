#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QList>
#include <QObject>
#include <QString>

class QTreeView;
class QWidget;

// Posted by the sidebar controller (object: itself) whenever its selection changes, unless the
// change was made without announcement; user info "item": the selected row (a TVKSidebarItem),
// absent when nothing is selected.
inline const QString kTVKSidebarViewControllerSidebarSelectionChangedNotification
    = QStringLiteral("kTVKSidebarViewControllerSidebarSelectionChangedNotification");
// Posted by postRequestingSidebarItemDeletionNotificationWithItem (object: the sidebar
// controller); user info "item" and "parent" (a null TVKSidebarItem for a top-level item).
inline const QString kTVKSidebarViewControllerRequestingItemDeletionNotification
    = QStringLiteral("kTVKSidebarViewControllerRequestingItemDeletionNotification");

// What the inner library controller, the stored sidebar items and the sidebar observers ask of a
// library window's sidebar: the tree of "LIBRARY" (with the Library row) and "LISTS" (the stored
// lists, smart lists and list folders), its selection and expansion, and where a row sits.
//
// Rows are TVKSidebarItem objects compared by identity. An item "has a row" while it is in the
// tree and every folder above it is expanded. Main thread only.
class TVKSidebarViewControllerInterface : public QObject
{
    Q_OBJECT

public:
    static inline const QString kItemKey = QStringLiteral("item");
    static inline const QString kParentKey = QStringLiteral("parent");

    using QObject::QObject;
    ~TVKSidebarViewControllerInterface() override;

    // The view that goes into the inner library controller's left box; owned by the controller.
    virtual QWidget *view() const = 0;
    virtual QTreeView *outlineView() const = 0;

    // The "LISTS" group exists exactly while the stored top-level array is not empty; it shows
    // that very array. Does not reload.
    virtual void refreshListsGroupVisibility() = 0;
    virtual void reloadSidebar() = 0;
    // Expands the top-level group rows.
    virtual void expandGroupItems() = 0;
    // Expands the item's row; its children keep their own state.
    virtual void expandItem(const TVKSidebarItem &item) = 0;

    // Selects the Library row (row 1) when there is more than one row; announced.
    virtual void selectLibraryItem() = 0;
    // Null without a selection. The reference lasts until the selection or the rows change: copy
    // it to keep the item.
    virtual const TVKSidebarItem &selectedItem() const = 0;
    // Selects the item's row alone when it has one and is selectable; announced.
    virtual void selectItem(const TVKSidebarItem &item) = 0;
    virtual void selectItemWithoutPostingNotification(const TVKSidebarItem &item) = 0;
    // Selects the item (announced only when its row was not selected already) and starts editing
    // its title where the row's text can be edited.
    virtual void selectItemAndMakeFirstResponderEditableTextFieldIfExist(const TVKSidebarItem &item)
        = 0;

    // The item's row, -1 for an item without one.
    virtual int rowForItem(const TVKGeneralSidebarItemProtocol *item) const = 0;
    // The item of this sidebar whose identity is `object` (a notification's object), when it has
    // a row; null otherwise.
    virtual TVKSidebarItem itemWithRowForObject(const void *object) const = 0;
    // The item's parent row; null for a group row or an item without a row.
    virtual TVKSidebarItem parentOfItem(const TVKSidebarItem &item) const = 0;
    // The parent, grandparent... up to the top-level group; empty without a row.
    virtual QList<TVKSidebarItem> ancestorsOfItem(const TVKSidebarItem &item) const = 0;
    // The "LISTS" group exists and is the item's parent (a top-level stored item), or its
    // outermost ancestor (a stored item at any depth).
    virtual bool listsGroupItemIsParentOfItem(const TVKSidebarItem &item) const = 0;
    virtual bool listsGroupItemIsAncestorOfItem(const TVKSidebarItem &item) const = 0;

    // Posts kTVKSidebarViewControllerRequestingItemDeletionNotification; a null item is a broken
    // invariant ("item expected").
    void postRequestingSidebarItemDeletionNotificationWithItem(const TVKSidebarItem &item,
                                                               const TVKSidebarItem &parent);

    // The row under `key` of a notification's user info; null when absent or of another kind.
    static TVKSidebarItem itemFromUserInfo(const QVariantMap &userInfo, const QString &key);
};
