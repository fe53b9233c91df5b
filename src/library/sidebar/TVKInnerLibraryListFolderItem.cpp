/*
 * Merges the items of a folder's children for display, and turns the folder into its raw map and
 * back. Writing runs from rawPropertyListRepresentation to objectsFromStoredItems; reading runs
 * from initWithRawPropertyListRepresentation to storedItemsFromObjects, which expects children
 * already rebuilt as objects. The child list may be a null pointer or an empty list: the filter
 * and the deletion check treat both alike, while the raw form keeps them apart.
 */
#include "library/sidebar/TVKInnerLibraryListFolderItem.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "platform/Log.h"
#include "storage/items/TVKItem.h"

#include <unordered_set>

using namespace Qt::StringLiterals;

TVKInnerLibraryListFolderItem::TVKInnerLibraryListFolderItem()
    : TVKInnerLibraryStoredSidebarItem(u"New List Folder"_s)
{
}

TVKInnerLibraryListFolderItem::~TVKInnerLibraryListFolderItem() = default;

bool TVKInnerLibraryListFolderItem::showsDisclosureTriangle() const
{
    const ChildrenPointer list = children();
    return list && !list->empty();
}

// A folder without children gives no result, but one whose children all give none gives an empty
// list. A child that is itself a folder merges its own subtree first, through the same virtual
// call. For children giving A B, nothing, and B C, the result is A B C.
std::optional<TVKGeneralSidebarItemProtocol::Items>
TVKInnerLibraryListFolderItem::filterAllItems(const Items &allItems,
                                              const ItemsDictionary &allItemsDictionary,
                                              TVKInnerLibraryControllerInterface *controller)
{
    const ChildrenPointer list = children();
    if (!list || list->empty()) {
        return std::nullopt;
    }
    Items result;
    std::unordered_set<const TVKItem *> seen;
    for (const TVKSidebarItem &child : *list) {
        if (!child) {
            continue;
        }
        std::optional<Items> childItems
            = child->filterAllItems(allItems, allItemsDictionary, controller);
        if (!childItems) {
            continue;
        }
        seen.reserve(seen.size() + childItems->size());
        for (std::shared_ptr<TVKItem> &item : *childItems) {
            // Duplicates are told by address, so two separate objects with equal contents both
            // stay. get() must run before the move, which empties the pointer.
            if (item && seen.insert(item.get()).second) {
                result.push_back(std::move(item));
            }
        }
    }
    return result;
}

bool TVKInnerLibraryListFolderItem::canDeleteWithoutWarning() const
{
    const ChildrenPointer list = children();
    return !list || list->empty();
}

QString TVKInnerLibraryListFolderItem::deletionWarningTitle() const
{
    return u"Delete this list folder?"_s;
}

QString TVKInnerLibraryListFolderItem::deletionWarningMessage() const
{
    return u"All lists, smart lists, and list folders within it will also be deleted. This "
           u"operation cannot be undone."_s;
}

// Gives one entry per child, so positions match. A child without the representation interface
// fails the cast and goes to the chef as a null pointer.
QVariantList TVKInnerLibraryListFolderItem::objectsFromStoredItems(const Children &children)
{
    QVariantList objects;
    objects.reserve(qsizetype(children.size()));
    for (const TVKSidebarItem &child : children) {
        objects.append(QLMPropertyListRepresentationChef::variantFromObject(
            std::dynamic_pointer_cast<QLMPropertyListRepresentationProtocol>(child)));
    }
    return objects;
}

TVKGeneralSidebarItemProtocol::Children
TVKInnerLibraryListFolderItem::storedItemsFromObjects(const QVariantList &elements,
                                                      const QString &dropWarning)
{
    Children items;
    items.reserve(size_t(elements.size()));
    for (const QVariant &element : elements) {
        std::shared_ptr<TVKInnerLibraryStoredSidebarItem> item
            = QLMPropertyListRepresentationChef::objectFromVariant<
                TVKInnerLibraryStoredSidebarItem>(element);
        if (item) {
            items.push_back(std::move(item));
        } else {
            QLM_WARNING(dropWarning);
        }
    }
    return items;
}

QVariantMap TVKInnerLibraryListFolderItem::rawPropertyListRepresentation() const
{
    QVariantMap raw = rawTitleAndIdentifier();
    // No list leaves the key out; an empty list writes an empty array.
    if (const ChildrenPointer list = children()) {
        raw.insert(kChildrenKey, objectsFromStoredItems(*list));
    }
    return raw;
}

QString TVKInnerLibraryListFolderItem::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKInnerLibraryListFolderItem::classNameInCookedPropertyListRepresentation()
{
    return u"ListFolder"_s;
}

std::shared_ptr<TVKInnerLibraryListFolderItem>
TVKInnerLibraryListFolderItem::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    auto item = std::make_shared<TVKInnerLibraryListFolderItem>();
    item->takeTitleAndIdentifier(
        raw, u"List Folder (read error)"_s,
        u"Unable to obtain list folder item title. Using 'List Folder (read error)' title."_s,
        u"Unable to obtain list folder item identifier. Creating new identifier."_s);
    const QVariant children = raw.value(kChildrenKey);
    // A missing key gives an invalid QVariant, which fails this test like a value of another type.
    // The item then keeps no child list, and nothing is logged for it, unlike for a single
    // unusable element.
    if (children.typeId() == QMetaType::QVariantList) {
        item->setChildren(std::make_shared<Children>(storedItemsFromObjects(
            children.toList(),
            u"An element of a list folder's children is no list, smart list or list folder. "
            u"Dropping it."_s)));
    }
    return item;
}
