#pragma once

#include "storage/items/TVKItemsStore.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TVKInnerLibraryControllerInterface;
class TVKItem;

// What the sidebar and the in-memory items ask of a sidebar row, as far as it needs no widgets:
// whether it has children and may be expanded, dragged, dropped on or selected, which of the
// library's items it stands for, whether items may be deleted while it is selected and how, its
// identity and its children. Every object shown as a sidebar row implements it: the Library row
// and the group rows of the sidebar, and the stored regular lists, smart lists and list folders.
// Their widget facets (cells, drops, menus) are TVKGeneralSidebarItemViewProtocol, with the
// sidebar; this part stays free of widgets so that storage can filter for a row and keep the
// stored tree.
//
// Sidebar items are model objects held as std::shared_ptr; they are compared by identity, never
// by title or identifier. Main thread only.
class TVKGeneralSidebarItemProtocol
{
public:
    // Rows of the library's items (TVKItemsStore), each item once.
    using Rows = TVKItemsStore::Rows;
    // A row's children in display order. Shared, so that a group row shows the very array that
    // the stored sidebar items change in place.
    using Children = std::vector<std::shared_ptr<TVKGeneralSidebarItemProtocol>>;
    using ChildrenPointer = std::shared_ptr<Children>;

    TVKGeneralSidebarItemProtocol() = default;
    virtual ~TVKGeneralSidebarItemProtocol() = default;
    TVKGeneralSidebarItemProtocol(const TVKGeneralSidebarItemProtocol &) = delete;
    TVKGeneralSidebarItemProtocol &operator=(const TVKGeneralSidebarItemProtocol &) = delete;

    // The answers below, but for filterAllItems, are those of a plain selectable row without
    // children, drops or item deletion; the rows override what differs. Children and the
    // expansion flag are kept here for every row.

    // The row can have children and receive moved lists.
    virtual bool isExpandable() const { return false; }
    // The row may be dragged to move it within "LISTS".
    virtual bool isDraggable() const { return false; }
    // The pasteboard types of outside drags that the row accepts; nothing for none.
    virtual std::optional<QStringList> acceptedDropTypes() const { return std::nullopt; }
    // acceptsDropIfSelfIsSelectedForType: — a drop of `type` is allowed while this row is the
    // selected one.
    virtual bool acceptsDropIfSelfIsSelectedForType(const QString &type) const;

    virtual bool isGroupItem() const { return false; }
    virtual bool isSelectable() const { return true; }
    virtual bool showsDisclosureTriangle() const { return false; }
    // Row height in points; nothing for the outline view's row height.
    virtual std::optional<double> height() const { return std::nullopt; }

    // filterAllItems:allItemsDictionary:innerLibraryViewController: — the rows of the items that
    // this row shows, each at most once, rows of `allItems`, the library's items, which also
    // finds them by id (a regular list looks its ids up; a smart list runs its filter over every
    // item; a folder unites its children's results; the Library row answers every row in order;
    // a group row answers nothing). Nothing, or an empty result, shows an empty list. The order
    // of the result is the list's order when no sort order is given.
    //
    // Called only while at least one item is loaded and no two items share an id.
    // `innerLibraryViewController` is the library's controller, or null when it is gone.
    virtual std::optional<Rows>
    filterAllItems(const TVKItemsStore &allItems,
                   TVKInnerLibraryControllerInterface *innerLibraryViewController)
        = 0;

    // A test of one item. It only reads, so it may be called from several threads at once, as
    // long as no item changes meanwhile.
    using ItemTest = std::function<bool(const TVKItem &item)>;
    // For a row whose items are those of the library that pass a test, in row order (the
    // Library row, a smart list): that test for the row as it is now, made on the main thread,
    // under the same conditions as filterAllItems, which it must agree with. The list then tests
    // a large library's items on several threads, a slice at a time. Null (the default): the
    // row's items come from filterAllItems alone.
    virtual ItemTest itemTest(TVKInnerLibraryControllerInterface *innerLibraryViewController);

    // Items of the list table may be deleted while this row is selected.
    virtual bool allowsItemDeletion() const { return false; }
    // Deleting removes items from this row only, not from the library.
    virtual bool usesInternalItemDeletion() const { return false; }
    // deleteInternallyItemsWithIds: — removes those items from this row.
    virtual void deleteInternallyItemsWithIds(const QList<quint64> &itemIds);
    // The confirmation's message and informative text; a null QString for rows that do not
    // delete internally.
    virtual QString internalItemDeletionMessageTitlePlural(bool plural) const;
    virtual QString internalItemDeletionMessagePlural(bool plural) const;

    // The row's identity: a QUuid for stored items, a QString for the sidebar's own rows.
    virtual QVariant identifier() const { return {}; }

    // The children in display order, or nothing (null).
    virtual ChildrenPointer children() const { return m_children; }
    virtual void setChildren(ChildrenPointer children) { m_children = std::move(children); }

    // Run-time expansion flag, set by the sidebar when the row expands or collapses.
    virtual bool isExpanded() const { return m_isExpanded; }
    virtual void setIsExpanded(bool isExpanded) { m_isExpanded = isExpanded; }

    // The key under which the library's preferences keep this row's table layout and sort
    // order: a string identifier as it is, a UUID in canonical text; a null QString otherwise.
    static QString sidebarItemKey(const TVKGeneralSidebarItemProtocol *item);

    // The folders that hold `item` in the tree `list`, outermost first, appended to `path`; false
    // when the tree does not hold it (`path` is then as it was). The walk goes no deeper than a
    // stored tree can (MaximumDepth of property lists), so that a damaged tree that holds a
    // folder inside itself still ends.
    static bool pathToItem(const Children &list, const TVKGeneralSidebarItemProtocol *item,
                           Children &path);

private:
    ChildrenPointer m_children;
    bool m_isExpanded = false;
};

using TVKSidebarItem = std::shared_ptr<TVKGeneralSidebarItemProtocol>;

Q_DECLARE_METATYPE(TVKSidebarItem)
