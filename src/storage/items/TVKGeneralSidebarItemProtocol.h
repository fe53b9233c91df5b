#pragma once

#include <QHash>

#include <memory>
#include <optional>
#include <vector>

class TVKInnerLibraryControllerInterface;
class TVKItem;

// What the in-memory items (TVKInnerLibraryItemsHelper) ask of the sidebar row that is selected:
// which of the library's items it stands for. Every object shown as a sidebar row implements it:
// the Library row and the group rows of the sidebar, and the stored regular lists, smart lists and
// list folders. Their widget facets (cells, drops, menus) live with the sidebar; this part stays
// free of widgets so that storage can filter for a row.
//
// Sidebar items are model objects held as std::shared_ptr; they are compared by identity.
class TVKGeneralSidebarItemProtocol
{
public:
    // Every item of a library, in load order; each item once, never null.
    using Items = std::vector<std::shared_ptr<TVKItem>>;
    // Item id -> the same item objects.
    using ItemsDictionary = QHash<quint64, std::shared_ptr<TVKItem>>;

    virtual ~TVKGeneralSidebarItemProtocol() = default;

    // filterAllItems:allItemsDictionary:innerLibraryViewController: — the items that this row
    // shows, each at most once, taken from `allItems` (a regular list looks its ids up in
    // `allItemsDictionary` and forgets the ids it does not find there; a smart list runs its
    // filter over `allItems`; a folder unites its children's results; the Library row answers
    // `allItems` unchanged; a group row answers nothing). Nothing, or an empty result, shows an
    // empty list. The order of the result is the list's order when no sort order is given.
    //
    // Called only while at least one item is loaded and `allItems` and `allItemsDictionary` hold
    // the same number of items. `innerLibraryViewController` is the library's controller, or null
    // when it is gone. Main thread.
    virtual std::optional<Items>
    filterAllItems(const Items &allItems, const ItemsDictionary &allItemsDictionary,
                   TVKInnerLibraryControllerInterface *innerLibraryViewController)
        = 0;
};
