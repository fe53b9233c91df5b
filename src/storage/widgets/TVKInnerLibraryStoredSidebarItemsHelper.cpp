/*
 * Loads, edits and saves the tree of lists, smart lists and list folders that the sidebar shows.
 * Loading first reads the file without touching the tree, then puts the result into the shared
 * array; saving cooks that array together with the elements kept unread. Adding and deleting
 * change the tree first, then reload the sidebar and set the selection, and leave saving to a
 * separate call. The other methods flatten the tree to query or prune the smart lists' conditions,
 * partly against the UUIDs of type groups and attributes.
 */
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"

#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "platform/Alert.h"
#include "platform/BoundedRead.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "storage/AlertCustom.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/types/CompoundItemFilterTVKTypeItemFilter.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/types/TVKTypeItemFilter.h"
#include "storage/types/TVKTypesSheetInfo.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"

#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Children = TVKInnerLibraryStoredSidebarItemsHelper::Children;

// The position of `item` in `list`, by identity.
Children::iterator find(Children &list, const TVKGeneralSidebarItemProtocol *item)
{
    // Gives end() when the item is not there, so a caller must rule that out before it
    // dereferences or erases.
    return std::find_if(list.begin(), list.end(),
                        [item](const TVKSidebarItem &element) { return element.get() == item; });
}

// Adds each item ahead of its children, the order of a fully expanded outline: a folder F holding
// A, followed by B, gives F, A, B. Null entries are skipped, and what `result` already holds is
// kept.
void appendFlattened(const Children &list, Children &result, int depth)
{
    // The tree comes from a file that the chef reads at most MaximumDepth levels deep, and the
    // sidebar moves lists only into folders that are not inside the moved one, so it holds no
    // cycle; the bound only keeps a broken tree from recursing without end.
    if (depth > QLMPropertyListRepresentationChef::MaximumDepth) {
        return;
    }
    for (const TVKSidebarItem &item : list) {
        if (!item) {
            continue;
        }
        result.push_back(item);
        if (const auto children = item->children(); children && !children->empty()) {
            appendFlattened(*children, result, depth + 1);
        }
    }
}

bool contains(const Children &list, const TVKGeneralSidebarItemProtocol *item)
{
    return std::any_of(list.begin(), list.end(),
                       [item](const TVKSidebarItem &element) { return element.get() == item; });
}

} // namespace

TVKInnerLibraryStoredSidebarItemsHelper::TVKInnerLibraryStoredSidebarItemsHelper(
    QObject *innerLibraryViewController)
    : TVKInnerLibraryHelper(innerLibraryViewController)
{
}

TVKInnerLibraryStoredSidebarItemsHelper::~TVKInnerLibraryStoredSidebarItemsHelper() = default;

// The set handed to the chef when the file is uncooked. The item filter classes belong in it
// beside the three kinds of sidebar item, because a smart list is stored with its tree of filters.
QLMPropertyListRepresentationChef::Classes
TVKInnerLibraryStoredSidebarItemsHelper::storedSidebarItemClasses()
{
    QLMPropertyListRepresentationChef::Classes classes
        = TVKTypeItemFilter::itemFilterClassesIncludingTypeItemFilter();
    QLMPropertyListRepresentationChef::addClass<TVKInnerLibraryRegularListItem>(classes);
    QLMPropertyListRepresentationChef::addClass<TVKInnerLibrarySmartListItem>(classes);
    QLMPropertyListRepresentationChef::addClass<TVKInnerLibraryListFolderItem>(classes);
    return classes;
}

// Null when there is no controller. Callers then still change the tree but leave out the steps
// that concern the view.
TVKSidebarViewControllerInterface *TVKInnerLibraryStoredSidebarItemsHelper::sidebar() const
{
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    return controller ? controller->sidebarViewController() : nullptr;
}

// Failure shows in the empty path, not in the error: without a window controller the error has
// just been cleared and stays blank.
QString
TVKInnerLibraryStoredSidebarItemsHelper::sidebarItemsFileUrlWithError(platform::Error *error) const
{
    platform::setError(error, {});
    TVKLibraryWindowControllerInterface *windowController = libraryWindowController();
    return windowController ? windowController->urlForFile(kSidebarItemsFileName, error)
                            : QString();
}

// The tree is replaced only after the whole read has succeeded, so a failed load leaves the
// present items in place.
bool TVKInnerLibraryStoredSidebarItemsHelper::loadStoredSidebarItemsFromDiskWithError(
    platform::Error *error)
{
    std::optional<ReadStoredSidebarItems> read = readStoredSidebarItemsFromDiskWithError(error);
    if (!read) {
        return false;
    }
    putReadStoredSidebarItemsInPlace(std::move(*read));
    return true;
}

std::optional<TVKInnerLibraryStoredSidebarItemsHelper::ReadStoredSidebarItems>
TVKInnerLibraryStoredSidebarItemsHelper::readStoredSidebarItemsFromDiskWithError(
    platform::Error *error) const
{
    platform::setError(error, {});
    const QString path = sidebarItemsFileUrlWithError(error);
    if (path.isEmpty()) {
        QLM_ERROR(u"Unable to obtain URL for sidebar-items file."_s);
        return std::nullopt;
    }
    const QFileInfo info(path);
    // Both stay empty when there is no file, so such a library loads as an empty tree and not as a
    // failure.
    Children loaded;
    TVKInnerLibraryUnreadSidebarEntries unread;
    // QFileInfo::exists follows links, so a link whose target is gone counts as not existing. The
    // second test sends it to the failure branch below instead of letting it pass for a library
    // without lists.
    if (!info.exists() && !info.isSymLink()) {
        // A library whose lists were never saved.
    } else if (info.isDir()) {
        QLM_ERROR(u"sidebar-items is a folder: "_s + path);
        return std::nullopt;
    } else if (info.isSymLink() || !info.isFile()) {
        // A link reads another file, and a pipe would wait for a writer for ever.
        platform::setError(
            error,
            platform::Error{
                platform::ErrorDomain::Platform, 0, u"The file is not a regular file."_s, {}});
        QLM_ERROR(u"sidebar-items is not a regular file: "_s + path);
        return std::nullopt;
    } else {
        QFile file(path);
        QByteArray data;
        bool read = file.open(QIODevice::ReadOnly);
        if (read) {
            data = platform::readAtMost(file, platform::PropertyList::MaximumFileSize);
            // Data longer than the limit counts as a failed read. The file itself then has no
            // error, which is how the message below tells a file that is too large from one that
            // could not be read.
            read = file.error() == QFileDevice::NoError
                && data.size() <= platform::PropertyList::MaximumFileSize;
        }
        if (!read) {
            const QString why = file.error() == QFileDevice::NoError ? u"The file is too large."_s
                                                                     : file.errorString();
            platform::setError(error, platform::Error{platform::ErrorDomain::Platform, 0, why, {}});
            QLM_ERROR(u"Unable to read data of sidebar items from file: "_s + path);
            return std::nullopt;
        }
        const QVariant cooked = platform::PropertyList::read(data, error);
        if (!cooked.isValid()) {
            QLM_ERROR(u"Unable to get cooked sidebar items from file: "_s + path);
            return std::nullopt;
        }
        const QVariant uncooked
            = QLMPropertyListRepresentationChef::objectFromCookedPropertyListRepresentation(
                cooked, storedSidebarItemClasses());
        // Anything but an array fails the load. Taken as an empty tree, it would let the next save
        // replace the file's contents.
        if (uncooked.typeId() != QMetaType::QVariantList) {
            QLM_ERROR(u"Uncooked sidebar items are either nil or not array: "_s + path);
            return std::nullopt;
        }
        // The sidebar calls each element as a row: what is no list item (another writer's
        // layout, a damaged entry) is kept aside, unread, and written back in its place.
        loaded = unread.takeElements(
            uncooked.toList(),
            u"An element of the stored sidebar items is no list, smart list or list folder. "
            u"Keeping it as it stands."_s);
    }
    return ReadStoredSidebarItems{std::move(loaded), unread};
}

void TVKInnerLibraryStoredSidebarItemsHelper::putReadStoredSidebarItemsInPlace(
    ReadStoredSidebarItems read)
{
    m_unreadEntries = read.unread;
    // The total covers the top level and the folders: 2 unread elements here and a folder that
    // kept 1 give 3.
    m_unreadEntryCountAtLoad = m_unreadEntries.count();
    Children all;
    // Flattening has to come before the items are moved away below. It reaches folders inside
    // folders, so their unread children are counted as well.
    appendFlattened(read.items, all, 0);
    for (const TVKSidebarItem &item : all) {
        if (const auto *folder = dynamic_cast<const TVKInnerLibraryListFolderItem *>(item.get())) {
            m_unreadEntryCountAtLoad += folder->unreadChildCount();
        }
    }
    // The sidebar's "LISTS" group may already show the array: it is filled in place.
    if (m_storedSidebarItems) {
        *m_storedSidebarItems = std::move(read.items);
    } else {
        m_storedSidebarItems = std::make_shared<Children>(std::move(read.items));
    }
}

bool TVKInnerLibraryStoredSidebarItemsHelper::saveStoredSidebarItemsToDiskWithError(
    platform::Error *error)
{
    platform::setError(error, {});
    // Saving before anything was loaded or added works on an empty array, which the cooking step
    // below dereferences.
    if (!m_storedSidebarItems) {
        m_storedSidebarItems = std::make_shared<Children>();
    }
    const QString path = sidebarItemsFileUrlWithError(error);
    if (path.isEmpty()) {
        QLM_ERROR(u"Unable to obtain URL for sidebar-items file."_s);
        return false;
    }
    const QVariant cooked
        = QLMPropertyListRepresentationChef::cookedPropertyListRepresentationFromObject(
            m_unreadEntries.elementsWithItems(*m_storedSidebarItems));
    if (!cooked.isValid()) {
        QLM_ERROR(u"Unable to cook."_s);
        return false;
    }
    const QByteArray data = platform::PropertyList::writeXml(cooked, error);
    if (data.isEmpty()) {
        QLM_ERROR(u"Unable to plistify cooked sidebar items."_s);
        return false;
    }
    // Cooking and serialising are finished in memory before the path is touched, so a failure in
    // either leaves the earlier file as it was.
    if (!platform::PropertyList::writeDataAtomically(path, data, error)) {
        QLM_ERROR(u"Unable to write sidebar items to file: "_s + path);
        return false;
    }
    return true;
}

// The list is new but its pointers are shared: reordering it does not affect the tree, while
// changing an item through it does.
Children TVKInnerLibraryStoredSidebarItemsHelper::allStoredSidebarItems() const
{
    Children result;
    if (m_storedSidebarItems) {
        appendFlattened(*m_storedSidebarItems, result, 0);
    }
    return result;
}

// A null base does not mean the top level. storedBase then tries the sidebar's selected item, and
// the new item goes to the top only when that is no stored item either.
void TVKInnerLibraryStoredSidebarItemsHelper::addNewRegularListItem()
{
    addNewRegularListItemWithBaseItem(nullptr);
}

void TVKInnerLibraryStoredSidebarItemsHelper::addNewSmartListItem()
{
    addNewSmartListItemWithBaseItem(nullptr);
}

void TVKInnerLibraryStoredSidebarItemsHelper::addNewListFolderItem()
{
    addNewListFolderItemWithBaseItem(nullptr);
}

void TVKInnerLibraryStoredSidebarItemsHelper::addNewRegularListItemWithBaseItem(
    const TVKSidebarItem &baseItem)
{
    addItem(std::make_shared<TVKInnerLibraryRegularListItem>(), baseItem);
}

void TVKInnerLibraryStoredSidebarItemsHelper::addNewListFolderItemWithBaseItem(
    const TVKSidebarItem &baseItem)
{
    addItem(std::make_shared<TVKInnerLibraryListFolderItem>(), baseItem);
}

// Unlike the other two kinds, a smart list is added only after its editor has delivered a filter,
// so this returns before the tree has changed. A null filter adds nothing.
void TVKInnerLibraryStoredSidebarItemsHelper::addNewSmartListItemWithBaseItem(
    const TVKSidebarItem &baseItem)
{
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    if (!controller) {
        return;
    }
    // Where not even an empty smart list would fit, the editor is not worth opening.
    if (!fitsInsideFolders(cookedHeightOfItem(std::make_shared<TVKInnerLibrarySmartListItem>()),
                           foldersAroundNewItemAt(storedBase(baseItem)))) {
        platform::Alerts::beep();
        return;
    }
    // The sheet ends later: the library may have closed, or the base may be gone, by then.
    const std::weak_ptr<int> life = m_lifeToken;
    // Held weakly, so that an open sheet does not keep a deleted item alive.
    const std::weak_ptr<TVKGeneralSidebarItemProtocol> base = baseItem;
    // Tells a base that has gone from one that was never given, since both lock to null. Only the
    // first cancels the addition; the second falls back to the selection as it is when the sheet
    // ends.
    const bool hadBase = baseItem != nullptr;
    // The editor refuses a tree too deep to be stored where the new list goes.
    controller->showSmartListSheetWithCompoundItemFilterInsideListFolders(
        nullptr, foldersAroundNewItemAt(storedBase(baseItem)),
        [this, life, base, hadBase](std::shared_ptr<TVKCompoundItemFilter> filter) {
            const TVKSidebarItem baseNow = base.lock();
            // Up to this test the closure uses only its own copies. The helper may be gone, so
            // `this` must not be used before the life token has been checked.
            if (!filter || life.expired() || (hadBase && !baseNow)) {
                return;
            }
            // addItem works out the depth again with the finished filter, as the tree or the
            // selection may have changed while the sheet was open.
            addItem(std::make_shared<TVKInnerLibrarySmartListItem>(std::move(filter)), baseNow);
        });
}

// Settles which stored item a new one is placed by. Null tells the callers to use the top level;
// it comes back without a sidebar, without a selection to fall back on, or for an item outside the
// lists group.
TVKSidebarItem
TVKInnerLibraryStoredSidebarItemsHelper::storedBase(const TVKSidebarItem &forBaseItem) const
{
    TVKSidebarViewControllerInterface *sidebarController = sidebar();
    if (!sidebarController) {
        return nullptr;
    }
    // The selection is a substitute for a null base only. A given base that lies outside the lists
    // group yields null, and the selection is not tried.
    const TVKSidebarItem base = forBaseItem ? forBaseItem : sidebarController->selectedItem();
    return base && sidebarController->listsGroupItemIsAncestorOfItem(base) ? base : nullptr;
}

// Counts the folders that would enclose the new item. With one top-level folder, a base that is
// the folder gives 0 + 1, and a base that is a list inside it gives 1 + 0, so both places have the
// same depth limit.
int TVKInnerLibraryStoredSidebarItemsHelper::foldersAroundNewItemAt(
    const TVKSidebarItem &base) const
{
    if (!base) {
        return 0;
    }
    // A folder takes the new item in; any other base has it beside itself.
    return listFoldersAroundStoredItem(base) + (base->isExpandable() ? 1 : 0);
}

int TVKInnerLibraryStoredSidebarItemsHelper::listFoldersAroundStoredItem(
    const TVKSidebarItem &item) const
{
    Children path;
    if (item && m_storedSidebarItems) {
        TVKGeneralSidebarItemProtocol::pathToItem(*m_storedSidebarItems, item.get(), path);
    }
    return int(path.size());
}

// An item starts one level below the root array, and each folder around it adds
// kCookedLevelsPerFolder. Inside two folders it starts at 1 + 2 * kCookedLevelsPerFolder; with its
// own height added, the sum may equal MaximumDepth but not exceed it.
bool TVKInnerLibraryStoredSidebarItemsHelper::fitsInsideFolders(int cookedHeight, int folders)
{
    const int depth = 1 + kCookedLevelsPerFolder * folders;
    return depth + cookedHeight <= QLMPropertyListRepresentationChef::MaximumDepth;
}

// Measures the item in the form it takes in the file, so a smart list grows with the nesting of
// its filters. The cast crosses from the sidebar's interface to the one the chef cooks.
int TVKInnerLibraryStoredSidebarItemsHelper::cookedHeightOfItem(const TVKSidebarItem &item)
{
    return QLMPropertyListRepresentationChef::cookedHeight(
        QLMPropertyListRepresentationChef::variantFromObject(
            std::dynamic_pointer_cast<QLMPropertyListRepresentationProtocol>(item)));
}

// Places the item by its base: first inside a folder, directly after a list, or first at the top
// level when there is no base. Without a sidebar it goes to the top level and no view is updated.
void TVKInnerLibraryStoredSidebarItemsHelper::addItem(const TVKSidebarItem &item,
                                                      const TVKSidebarItem &forBaseItem)
{
    if (!item) {
        return;
    }
    if (!m_storedSidebarItems) {
        m_storedSidebarItems = std::make_shared<Children>();
    }
    TVKSidebarViewControllerInterface *sidebarController = sidebar();
    if (sidebarController && sidebarController->view()) {
        // A title being edited ends before the sidebar reloads under it.
        QWidget *focus = sidebarController->view()->window()->focusWidget();
        // The focus widget can be null; qobject_cast then gives null as well and nothing is
        // cleared.
        if (qobject_cast<QLineEdit *>(focus) || qobject_cast<QTextEdit *>(focus)
            || qobject_cast<QPlainTextEdit *>(focus)) {
            focus->clearFocus();
        }
    }
    const TVKSidebarItem base = storedBase(forBaseItem);
    // Checked before the tree changes, because an item stored deeper than this would be beyond
    // what the chef reads back.
    if (!fitsInsideFolders(cookedHeightOfItem(item), foldersAroundNewItemAt(base))) {
        platform::Alerts::beep();
        return;
    }
    if (base) {
        if (base->isExpandable()) {
            TVKGeneralSidebarItemProtocol::ChildrenPointer children = base->children();
            // A folder may have no array yet. The insertion below goes through the pointer handed
            // over here, so the folder has to hold that same array for the new item to appear in
            // it.
            if (!children) {
                children = std::make_shared<Children>();
                base->setChildren(children);
            }
            children->insert(children->begin(), item);
        } else {
            Children *siblings = nullptr;
            // A base implies a sidebar, since storedBase returns null without one. The top level
            // is asked for separately because its array belongs to this helper and not to a parent
            // item.
            if (sidebarController->listsGroupItemIsParentOfItem(base)) {
                siblings = m_storedSidebarItems.get();
            } else if (const TVKSidebarItem parent = sidebarController->parentOfItem(base)) {
                siblings = parent->children().get();
            }
            // The default iterator only fills the gap when there are no siblings. The next test
            // looks at the pointer first, so it is not compared.
            const auto at = siblings ? find(*siblings, base.get()) : Children::iterator();
            if (!siblings || at == siblings->end()) {
                QLM_ERROR(u"WARNING: Strange parent item."_s);
                return;
            }
            // With A as base, [A, B] becomes [A, new, B]. For the last sibling, at + 1 is end()
            // and the item is appended.
            siblings->insert(at + 1, item);
        }
    } else {
        m_storedSidebarItems->insert(m_storedSidebarItems->begin(), item);
    }
    if (!sidebarController) {
        return;
    }
    // The order matters: the sidebar has to reload before it knows the new item, and the folder
    // has to be open before the item in it has a row to select and edit.
    sidebarController->refreshListsGroupVisibility();
    sidebarController->reloadSidebar();
    sidebarController->expandGroupItems();
    if (base && base->isExpandable()) {
        sidebarController->expandItem(base);
    }
    sidebarController->selectItemAndMakeFirstResponderEditableTextFieldIfExist(item);
}

// `withParent` is the folder that directly holds the item, or null for the top level. A pair that
// does not match the tree is logged and nothing is removed. The next selection is chosen before
// the removal and applied after the reload.
void TVKInnerLibraryStoredSidebarItemsHelper::deleteItem(const TVKSidebarItem &item,
                                                         const TVKSidebarItem &withParent)
{
    QLM_ASSERT(item, u"item expected"_s);
    Children *siblings = nullptr;
    if (withParent) {
        siblings = withParent->children().get();
        // Besides catching a wrong parent, this guarantees that the later searches for the item
        // succeed, so their results are used without a comparison with end().
        if (!siblings || !contains(*siblings, item.get())) {
            QLM_ERROR(u"WARNING: Incorrect parent-child relationship."_s);
            return;
        }
    } else {
        siblings = m_storedSidebarItems.get();
        if (!siblings || !contains(*siblings, item.get())) {
            QLM_ERROR(u"WARNING: Item not in top level."_s);
            return;
        }
    }

    // The selection that follows, decided on the tree before the removal. The folders that hold
    // an item are found in the stored tree, not in the outline: a list inside a collapsed folder
    // has no row, but its folder still shows its items.
    enum class Next { None, Announced, Library, Silent };
    // None stays when there was no selection or no sidebar, and the selection is then left alone.
    Next next = Next::None;
    TVKSidebarItem nextItem;
    TVKSidebarViewControllerInterface *sidebarController = sidebar();
    const TVKSidebarItem selected = sidebarController ? sidebarController->selectedItem() : nullptr;
    if (selected) {
        Children selectedPath;
        Children itemPath;
        if (m_storedSidebarItems) {
            TVKGeneralSidebarItemProtocol::pathToItem(*m_storedSidebarItems, selected.get(),
                                                      selectedPath);
            TVKGeneralSidebarItemProtocol::pathToItem(*m_storedSidebarItems, item.get(), itemPath);
        }
        // The selection goes away with the item, either as the item itself or as something inside
        // the deleted folder, so a replacement is needed.
        if (selected == item || contains(selectedPath, item.get())) {
            const auto at = find(*siblings, item.get());
            if (siblings->size() > 1) {
                // The next sibling is preferred: in [A, B, C], deleting B selects C, and deleting
                // C selects B. With more than one sibling, at - 1 exists whenever the item is the
                // last.
                nextItem = (at + 1 != siblings->end()) ? *(at + 1) : *(at - 1);
                next = Next::Announced;
            } else if (withParent) {
                // The folder has just lost its only child, so the folder itself takes the
                // selection.
                nextItem = withParent;
                next = Next::Announced;
            } else {
                next = Next::Library;
            }
        } else if (contains(itemPath, selected.get())) {
            // The selection is a folder around the deleted item. It stays selected, but what it
            // shows has changed, so the selection is announced again.
            nextItem = selected;
            next = Next::Announced;
        } else {
            // The deleted item neither holds the selection nor lies inside it, so the same item is
            // selected again after the reload without a notification.
            nextItem = selected;
            next = Next::Silent;
        }
    }

    // `item` is a reference and may be the very element erased here, so nothing after this line
    // uses it. nextItem holds its own reference to whatever is selected next.
    siblings->erase(find(*siblings, item.get()));
    if (!sidebarController) {
        return;
    }
    sidebarController->refreshListsGroupVisibility();
    sidebarController->reloadSidebar();
    switch (next) {
    case Next::None:
        break;
    case Next::Announced:
        sidebarController->selectItem(nextItem);
        break;
    case Next::Library:
        sidebarController->selectLibraryItem();
        break;
    case Next::Silent:
        sidebarController->selectItemWithoutPostingNotification(nextItem);
        break;
    }
}

namespace {

// What became of the smart lists when their conditions could not be checked.
QString keptConditions()
{
    return u"The smart lists keep all their conditions until the file can be read."_s;
}

// The root filters of every smart list in `items`.
std::vector<std::shared_ptr<TVKCompoundItemFilter>> rootFilters(const Children &items)
{
    // Smart lists without a filter are left out, so callers can dereference each entry. The
    // pointers are shared, and the remove methods edit the filters through them.
    std::vector<std::shared_ptr<TVKCompoundItemFilter>> filters;
    for (const TVKSidebarItem &item : items) {
        if (const auto smartList = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(item)) {
            if (smartList->compoundItemFilter()) {
                filters.push_back(smartList->compoundItemFilter());
            }
        }
    }
    return filters;
}

} // namespace

// False when there are no smart lists; otherwise the search ends at the first filter tree that
// matches.
bool TVKInnerLibraryStoredSidebarItemsHelper::otherTypeGroupIsReferredToInAtLeastOneSmartList()
    const
{
    const auto filters = rootFilters(allStoredSidebarItems());
    return std::any_of(filters.begin(), filters.end(), [](const auto &filter) {
        return CompoundItemFilterTVKTypeItemFilter::
            hasAtLeastOneTypeItemFilterThatRefersToTheOtherTypeGroup(*filter);
    });
}

// The result mixes the UUIDs of type groups and attributes, as well as those that belong to
// neither any more. The two methods below pick out one kind by intersection.
QSet<QString>
TVKInnerLibraryStoredSidebarItemsHelper::associatedUuidStringsOfItemFiltersInSmartLists() const
{
    QSet<QString> result;
    for (const auto &filter : rootFilters(allStoredSidebarItems())) {
        result.unite(filter->recursivelyAggregatedAssociatedUuidStrings());
    }
    return result;
}

// nullopt means that the groups could not be read, while an empty set means that no smart list
// refers to one. If the filters mention G1 and A1 and the groups are G1 and G2, the result is G1.
std::optional<QSet<QString>> TVKInnerLibraryStoredSidebarItemsHelper::
    associatedUuidStringsOfItemFiltersInSmartListsThatAreTypeGroupUuidStringsWithError(
        platform::Error *error)
{
    const std::optional<QSet<QString>> groups = typeGroupUuidStringsWithError(error);
    if (!groups) {
        QLM_ERROR(u"Unable to get type group UUID strings."_s);
        return std::nullopt;
    }
    return associatedUuidStringsOfItemFiltersInSmartLists().intersect(*groups);
}

// The counterpart for attributes. A UUID that a condition still mentions but that is no longer
// among the attributes is left out.
std::optional<QSet<QString>> TVKInnerLibraryStoredSidebarItemsHelper::
    associatedUuidStringsOfItemFiltersInSmartListsThatAreAttributeUuidStringsWithError(
        platform::Error *error)
{
    const std::optional<QSet<QString>> attributes = attributeUuidStringsWithError(error);
    if (!attributes) {
        QLM_ERROR(u"Unable to get attribute UUID strings."_s);
        return std::nullopt;
    }
    return associatedUuidStringsOfItemFiltersInSmartLists().intersect(*attributes);
}

// One shared UUID is enough for a list to be named. Titles follow the order of the tree, and two
// lists with the same title both appear.
QStringList
TVKInnerLibraryStoredSidebarItemsHelper::titlesOfSmartListsWithConditionsAssociatedWithAnyOf(
    const QSet<QString> &uuidStrings) const
{
    QStringList titles;
    for (const TVKSidebarItem &item : allStoredSidebarItems()) {
        const auto smartList = std::dynamic_pointer_cast<TVKInnerLibrarySmartListItem>(item);
        if (smartList && smartList->compoundItemFilter()
            && smartList->compoundItemFilter()
                   ->recursivelyAggregatedAssociatedUuidStrings()
                   .intersects(uuidStrings)) {
            titles.append(smartList->title());
        }
    }
    return titles;
}

// Only conditions are removed, and only in memory: the smart lists stay in the tree, and the file
// follows when the items are saved.
void TVKInnerLibraryStoredSidebarItemsHelper::
    removeTypeItemFiltersFromSmartListsThatReferToTheOtherTypeGroup()
{
    for (const auto &filter : rootFilters(allStoredSidebarItems())) {
        CompoundItemFilterTVKTypeItemFilter::removeTypeItemFiltersThatReferToTheOtherTypeGroup(
            *filter);
    }
}

void TVKInnerLibraryStoredSidebarItemsHelper::
    removeTypeItemFiltersFromSmartListsThatReferToTypeGroupButHaveInvalidSetup()
{
    for (const auto &filter : rootFilters(allStoredSidebarItems())) {
        CompoundItemFilterTVKTypeItemFilter::
            removeTypeItemFiltersThatReferToTypeGroupButHaveInvalidSetup(*filter);
    }
}

// Both sets have to be read before a condition is removed. With one of them missing, conditions on
// existing groups or attributes would look unknown and be dropped, so a failed read ends the
// method with the filters unchanged.
void TVKInnerLibraryStoredSidebarItemsHelper::
    removeTypeItemFiltersFromSmartListsThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings()
{
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    platform::Error error;
    const std::optional<QSet<QString>> groups = typeGroupUuidStringsWithError(&error);
    if (!groups) {
        QLM_ERROR(u"Unable to get type group UUID strings. Error: "_s + error.description());
        if (controller) {
            AlertCustom::failureModalAlert(AlertCustom::typesFileFailure(
                libraryNameForAlerts(), error, ErrorCustom::Access::Read, keptConditions()));
        }
        return;
    }
    const std::optional<QSet<QString>> attributes = attributeUuidStringsWithError(&error);
    if (!attributes) {
        QLM_ERROR(u"Unable to get attribute UUID strings. Error: "_s + error.description());
        if (controller) {
            AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
                libraryNameForAlerts(), error, ErrorCustom::Access::Read, keptConditions()));
        }
        return;
    }
    // The union decides what is known. With G1 and A1 in it, a filter associated with G1 and X is
    // removed, because a single unknown UUID is enough.
    QSet<QString> gamut = *groups;
    gamut.unite(*attributes);
    // as_const keeps the loop from detaching the implicitly shared set, which would copy it.
    for (const QString &member : std::as_const(gamut)) {
        QLM_ASSERT(QLMUuid::isUuidString(member), u"uuid string expected"_s);
    }
    for (const auto &filter : rootFilters(allStoredSidebarItems())) {
        filter
            ->removeItemFiltersThatHaveAtLeastOneAssociatedUuidStringThatIsNotInTheWholeGamutOfUuidStrings(
                gamut);
    }
}

// Needs a controller and its types helper, which are asserted and then used. nullopt is kept for a
// failed load.
std::optional<QSet<QString>>
TVKInnerLibraryStoredSidebarItemsHelper::typeGroupUuidStringsWithError(platform::Error *error)
{
    platform::setError(error, {});
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    QLM_ASSERT(controller, u"ilvc expected"_s);
    TVKInnerLibraryTypesHelper *types = controller->innerLibraryTypesHelper();
    QLM_ASSERT(types, u"th expected"_s);
    TVKTypesSheetInfo info;
    if (!types->loadAndCacheTypesSheetInfo(&info, error)) {
        QLM_ERROR(u"Unable to load and cache types sheet info"_s);
        return std::nullopt;
    }
    QSet<QString> result;
    // An empty set counts as success here, so pruning goes on with a gamut that contains no type
    // group.
    if (info.extensionsMode) {
        return result;
    }
    if (info.groupUuids.isEmpty()) {
        QLM_WARNING(u"No uuids. Should never happen."_s);
        return result;
    }
    for (const QUuid &uuid : std::as_const(info.groupUuids)) {
        // The sets are compared with the filters' UUIDs as strings, so both sides need the same
        // canonical spelling to match.
        result.insert(QLMUuid::canonicalString(uuid));
    }
    return result;
}

// A library without attributes gives an empty set without a warning, while nullopt tells callers
// that the UUIDs could not be obtained and nothing may be concluded from them.
std::optional<QSet<QString>>
TVKInnerLibraryStoredSidebarItemsHelper::attributeUuidStringsWithError(platform::Error *error)
{
    platform::setError(error, {});
    QLM_ASSERT(innerLibraryViewController(), u"ilvc expected"_s);
    const TVKInnerLibraryAttributesFileWeakHelper attributesFile(
        m_innerLibraryViewController.data());
    QList<QUuid> uuids;
    if (!attributesFile.attributeUuids(&uuids, nullptr, nullptr, error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids."_s);
        return std::nullopt;
    }
    QSet<QString> result;
    for (const QUuid &uuid : std::as_const(uuids)) {
        result.insert(QLMUuid::canonicalString(uuid));
    }
    return result;
}
