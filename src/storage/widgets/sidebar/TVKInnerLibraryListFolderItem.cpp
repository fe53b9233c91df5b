#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"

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
    if (children.typeId() == QMetaType::QVariantList) {
        item->setChildren(std::make_shared<Children>(item->m_unreadChildren.takeElements(
            children.toList(),
            u"An element of a list folder's children is no list, smart list or list folder. "
            u"Keeping it as it stands."_s)));
    } else {
        item->keepUnreadRawValue(kChildrenKey, children);
    }
    item->keepUnknownRawValues(raw, {kTitleKey, kIdentifierKey, kChildrenKey});
    return item;
}
