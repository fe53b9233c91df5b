#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "platform/Log.h"
#include "storage/items/TVKItem.h"

#include <algorithm>
#include <bit>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// The items that a folder has taken already: a table of pointers with open addressing, sized
// once for all its children's items, so that nothing is allocated per item as a node-based set
// would.
class SeenItems
{
public:
    explicit SeenItems(size_t count)
        : m_slots(std::bit_ceil(std::max<size_t>(count * 2, 16)), nullptr)
        , m_mask(m_slots.size() - 1)
        , m_shift(64 - std::countr_zero(m_slots.size()))
    {
    }

    // Whether `item` is new (and now taken).
    bool insert(const TVKItem *item)
    {
        // Fibonacci hashing: the high bits of the product mix all bits of the address.
        size_t slot = size_t((quint64(quintptr(item)) * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[slot]) {
            if (m_slots[slot] == item) {
                return false;
            }
            slot = (slot + 1) & m_mask;
        }
        m_slots[slot] = item;
        return true;
    }

private:
    std::vector<const TVKItem *> m_slots;
    size_t m_mask;
    int m_shift;
};

} // namespace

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
    // The children's results first, so that the table of the items seen is sized once for all
    // of them.
    std::vector<Items> childResults;
    childResults.reserve(list->size());
    size_t total = 0;
    for (const TVKSidebarItem &child : *list) {
        if (!child) {
            continue;
        }
        std::optional<Items> childItems
            = child->filterAllItems(allItems, allItemsDictionary, controller);
        if (childItems && !childItems->empty()) {
            total += childItems->size();
            childResults.push_back(std::move(*childItems));
        }
    }
    Items result;
    result.reserve(total);
    SeenItems seen(total);
    for (Items &childItems : childResults) {
        for (std::shared_ptr<TVKItem> &item : childItems) {
            if (item && seen.insert(item.get())) {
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
