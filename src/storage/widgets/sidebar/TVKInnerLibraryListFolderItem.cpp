/*
 * Implements a sidebar folder whose contents are whatever its children show, merged without
 * repeats. Filtering asks each child in turn, and a folder inside this one does the same for its
 * own children. Reading splits the stored array into usable children and entries kept unread, and
 * writing joins the two again, so the unread entries must stay with the item for as long as it
 * lives. The deletion check looks at both.
 */
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "platform/Log.h"
#include "storage/items/TVKItem.h"

#include <vector>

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

std::optional<TVKGeneralSidebarItemProtocol::Rows>
TVKInnerLibraryListFolderItem::filterAllItems(const TVKItemsStore &allItems,
                                              TVKInnerLibraryControllerInterface *controller)
{
    const ChildrenPointer list = children();
    // No children gives nullopt, while children that match nothing give an empty list of rows. A
    // parent folder skips the first and merges the second, so an empty subfolder adds nothing.
    if (!list || list->empty()) {
        return std::nullopt;
    }
    Rows result;
    // A bit per row of the library for the items taken already.
    std::vector<bool> taken(allItems.rowCount(), false);
    for (const TVKSidebarItem &child : *list) {
        if (!child) {
            continue;
        }
        const std::optional<Rows> childRows = child->filterAllItems(allItems, controller);
        if (!childRows) {
            continue;
        }
        for (const TVKItemsStore::Row row : *childRows) {
            // The first child to name a row fixes its place: children giving 4, 1 and then 1, 7
            // yield 4, 1, 7. The bound check comes first because a row past the end has no bit to
            // read.
            if (row < taken.size() && !taken[row]) {
                taken[row] = true;
                result.push_back(row);
            }
        }
    }
    return result;
}

bool TVKInnerLibraryListFolderItem::canDeleteWithoutWarning() const
{
    const ChildrenPointer list = children();
    return (!list || list->empty()) && m_unreadChildren.isEmpty()
        && !hasUnreadRawValue(kChildrenKey);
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

QVariantMap TVKInnerLibraryListFolderItem::rawPropertyListRepresentation() const
{
    QVariantMap raw = rawTitleAndIdentifier();
    if (const ChildrenPointer list = children()) {
        // Replaces any value that raw already holds under this key. Without a child list nothing
        // is inserted, and such a value stays as it is.
        raw.insert(kChildrenKey, m_unreadChildren.elementsWithItems(*list));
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
    // A missing key reads as an invalid QVariant, so it takes the else branch just as a value of
    // the wrong type does.
    if (children.typeId() == QMetaType::QVariantList) {
        // Called on the new item's own m_unreadChildren, which is where
        // rawPropertyListRepresentation() later looks for the entries left out here. Even an empty
        // array gives the folder a child list.
        item->setChildren(std::make_shared<Children>(item->m_unreadChildren.takeElements(
            children.toList(),
            u"An element of a list folder's children is no list, smart list or list folder. "
            u"Keeping it as it stands."_s)));
    } else {
        item->keepUnreadRawValue(kChildrenKey, children);
    }
    // The children key is listed as known because both branches above have already dealt with it.
    item->keepUnknownRawValues(raw, {kTitleKey, kIdentifierKey, kChildrenKey});
    return item;
}
