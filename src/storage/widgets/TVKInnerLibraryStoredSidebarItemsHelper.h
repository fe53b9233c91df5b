#pragma once

#include "companion/QLMPropertyListRepresentationChef.h"
#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/widgets/sidebar/TVKInnerLibraryUnreadSidebarEntries.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class TVKSidebarViewControllerInterface;

// The stored sidebar items of one open library: the tree of regular lists, smart lists and list
// folders that the user made, read from the library's "sidebar-items.plist" in the loading phase
// and written back at the graceful close-down, and nowhere else. Between the two every change
// (new lists, renames, drops, pruned ids or filters, moves, deletions) lives in memory only.
//
// It drives the sidebar: a new item is placed next to the item it was asked for and selected for
// renaming; a deleted item goes with its subtree and the selection moves on. It also keeps the
// smart lists' filters in step with the library's type groups and attributes after the user
// edited them (the maintenance operations, which never save).
//
// The top-level array is made by the first load (or save) and then only changed in place: the
// sidebar's "LISTS" group shows that very array. Items are compared by identity. Main thread only.
class TVKInnerLibraryStoredSidebarItemsHelper final : public TVKInnerLibraryHelper
{
public:
    using Children = TVKGeneralSidebarItemProtocol::Children;
    using ChildrenPointer = TVKGeneralSidebarItemProtocol::ChildrenPointer;

    static inline const QString kSidebarItemsFileName = QStringLiteral("sidebar-items.plist");

    // initWithInnerLibraryViewController: — `innerLibraryViewController` implements
    // TVKInnerLibraryControllerInterface; it is held weakly.
    explicit TVKInnerLibraryStoredSidebarItemsHelper(QObject *innerLibraryViewController);
    ~TVKInnerLibraryStoredSidebarItemsHelper() override;

    // The ten classes that "sidebar-items.plist" may name: the three list kinds and the seven
    // item filters.
    static QLMPropertyListRepresentationChef::Classes storedSidebarItemClasses();

    // Reads the file into storedSidebarItems(): a missing file is a library without stored items;
    // a folder at its place, unreadable data, a damaged property list or a root that is no array
    // fails, and the array keeps its previous value (none on a first load). Elements that are no
    // list, smart list or folder have no row; they are kept, with a warning, and written back.
    bool loadStoredSidebarItemsFromDiskWithError(platform::Error *error);
    // The load's two halves, for a load whose reading runs on a worker thread: the reading, which
    // changes nothing and may run on any thread (the library's files are located through the
    // window controller), and the putting in place, on the main thread.
    struct ReadStoredSidebarItems
    {
        Children items;
        TVKInnerLibraryUnreadSidebarEntries unread;
    };
    std::optional<ReadStoredSidebarItems>
    readStoredSidebarItemsFromDiskWithError(platform::Error *error) const;
    void putReadStoredSidebarItemsInPlace(ReadStoredSidebarItems read);
    // Writes storedSidebarItems() (an empty array when there is none yet), with the elements
    // kept unread in their places, whole and atomically.
    bool saveStoredSidebarItemsToDiskWithError(platform::Error *error);

    // The top-level array; null until the first load or save.
    ChildrenPointer storedSidebarItems() const { return m_storedSidebarItems; }
    // Whether the file holds top-level entries of another writer's layout, kept unread: they
    // have no row, yet they are the library's content all the same.
    bool hasUnreadEntries() const { return !m_unreadEntries.isEmpty(); }
    // The entries kept unread at any depth (at the top and in folders), as the last load found
    // them: the lists that the library window tells the user it could not read.
    std::size_t unreadEntryCount() const { return m_unreadEntryCountAtLoad; }
    // Every stored item, depth first in pre-order (a folder before its children).
    Children allStoredSidebarItems() const;

    // The operations below with no base item.
    void addNewRegularListItem();
    void addNewSmartListItem();
    void addNewListFolderItem();

    // A new "New List" at `baseItem` (null: at the selection).
    void addNewRegularListItemWithBaseItem(const TVKSidebarItem &baseItem);
    // Runs the smart-list editor; when it ends with a filter, a new smart list with it at
    // `baseItem`, as it was when the editor opened. Cancel adds nothing.
    void addNewSmartListItemWithBaseItem(const TVKSidebarItem &baseItem);
    // A new "New List Folder" at `baseItem` (null: at the selection).
    void addNewListFolderItemWithBaseItem(const TVKSidebarItem &baseItem);

    // addItem:forBaseItem: — places `item`: first child of a folder base, right after any other
    // stored base, first at the top level without a stored base (none selected, the Library
    // row); then shows it and selects it with its title open for editing. A base whose parent
    // cannot be found logs "WARNING: Strange parent item." and changes nothing; a place too deep
    // for the file to hold the item (see fitsInsideFolders) beeps and changes nothing.
    void addItem(const TVKSidebarItem &item, const TVKSidebarItem &forBaseItem);

    // Whether a stored item whose cooked form takes `cookedHeight` levels (cookedHeightOfItem)
    // can be written inside `folders` nested list folders (0: at the top level) and read back
    // whole: the file holds at most QLMPropertyListRepresentationChef::MaximumDepth levels, the
    // top-level array takes the first and each folder three more (its object, its raw
    // dictionary, its "children" array). So lists go about 170 folders deep.
    static bool fitsInsideFolders(int cookedHeight, int folders);
    // The levels of `item`'s cooked form, with everything below it.
    static int cookedHeightOfItem(const TVKSidebarItem &item);
    static constexpr int kCookedLevelsPerFolder = 3;
    // How many list folders hold the stored item `item` (0 at the top level, or when it is not
    // a stored item).
    int listFoldersAroundStoredItem(const TVKSidebarItem &item) const;

    // deleteItem:withParent: — removes `item` (with its subtree) from `parent`'s children, or
    // from the top level when `parent` is null, and moves the selection on: to the next sibling
    // (the previous for the last one, the parent for an only child, the Library row for the only
    // top-level item) when the selection was the item or inside it, announced; to a folder that
    // held the item, announced again; elsewhere it stays, silently. An inconsistent parent logs
    // a warning and changes nothing; a null item is a broken invariant ("item expected").
    void deleteItem(const TVKSidebarItem &item, const TVKSidebarItem &withParent);

    // Maintenance after the types and attributes editors.
    bool otherTypeGroupIsReferredToInAtLeastOneSmartList() const;
    QSet<QString> associatedUuidStringsOfItemFiltersInSmartLists() const;
    std::optional<QSet<QString>>
    associatedUuidStringsOfItemFiltersInSmartListsThatAreTypeGroupUuidStringsWithError(
        platform::Error *error);
    std::optional<QSet<QString>>
    associatedUuidStringsOfItemFiltersInSmartListsThatAreAttributeUuidStringsWithError(
        platform::Error *error);
    // The titles of the smart lists with a condition that names one of `uuidStrings` (attribute
    // or type-group UUID strings), in the sidebar's order: the lists whose conditions go with
    // them, which a question about deleting them names.
    QStringList
    titlesOfSmartListsWithConditionsAssociatedWithAnyOf(const QSet<QString> &uuidStrings) const;
    void removeTypeItemFiltersFromSmartListsThatReferToTheOtherTypeGroup();
    void removeTypeItemFiltersFromSmartListsThatReferToTypeGroupButHaveInvalidSetup();
    // Drops the filters that name a type group or an attribute that no longer exists. When the
    // type groups or the attributes cannot be read it shows the generic error alert (a nested
    // event loop) and changes nothing.
    void
    removeTypeItemFiltersFromSmartListsThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings();

    // The path of "sidebar-items.plist"; a null QString, with the error, when the library cannot
    // be reached.
    QString sidebarItemsFileUrlWithError(platform::Error *error) const;
    // The current type-group UUID strings (types.plist read again; empty in extensions mode);
    // none, with the error, when types.plist cannot be read.
    std::optional<QSet<QString>> typeGroupUuidStringsWithError(platform::Error *error);
    // The current attribute UUID strings from attributes.plist; none, with the error, when it
    // cannot be read.
    std::optional<QSet<QString>> attributeUuidStringsWithError(platform::Error *error);

private:
    TVKSidebarViewControllerInterface *sidebar() const;
    // `forBaseItem`, or the selection without one, when it is a stored item; null otherwise.
    TVKSidebarItem storedBase(const TVKSidebarItem &forBaseItem) const;
    // How many list folders an item added at the stored base `base` (null: none) lies inside.
    int foldersAroundNewItemAt(const TVKSidebarItem &base) const;

    ChildrenPointer m_storedSidebarItems;
    TVKInnerLibraryUnreadSidebarEntries m_unreadEntries;
    std::size_t m_unreadEntryCountAtLoad = 0;
    // The smart-list editor's end block holds it weakly: a sheet that ends after this helper is
    // gone adds nothing.
    std::shared_ptr<int> m_lifeToken = std::make_shared<int>(0);
};
