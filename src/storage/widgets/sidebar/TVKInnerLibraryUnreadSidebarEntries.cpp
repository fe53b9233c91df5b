/*
 * Splits a stored array into the items that can be rebuilt and the elements that cannot, and
 * merges the two again for writing. Reading replaces both member vectors together, because each
 * kept element refers to the items by a count into the other vector. Writing changes neither, so
 * it can be repeated with different item arrays after one read. The items are held weakly here:
 * the caller's array decides which of them live on.
 */
#include "storage/widgets/sidebar/TVKInnerLibraryUnreadSidebarEntries.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "platform/Log.h"
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItem.h"

#include <unordered_map>
#include <unordered_set>

TVKInnerLibraryUnreadSidebarEntries::TVKInnerLibraryUnreadSidebarEntries() = default;

TVKInnerLibraryUnreadSidebarEntries::~TVKInnerLibraryUnreadSidebarEntries() = default;

TVKInnerLibraryUnreadSidebarEntries::Children
TVKInnerLibraryUnreadSidebarEntries::takeElements(const QVariantList &elements,
                                                  const QString &warning)
{
    using Chef = QLMPropertyListRepresentationChef;
    Children items;
    items.reserve(size_t(elements.size()));
    m_itemsRead.clear();
    m_entries.clear();
    for (const QVariant &element : elements) {
        std::shared_ptr<TVKInnerLibraryStoredSidebarItem> item
            = Chef::objectFromVariant<TVKInnerLibraryStoredSidebarItem>(element);
        if (item) {
            // Must come before the move below, which leaves `item` null.
            m_itemsRead.push_back(item);
            items.push_back(std::move(item));
            continue;
        }
        if (!Chef::holdsUnreadValue(element)) {
            QLM_WARNING(warning);
        }
        // The count so far is the element's position: for A, x, B, y the entry x gets 1 and y gets
        // 2.
        m_entries.push_back({element, m_itemsRead.size()});
    }
    return items;
}

QVariantList TVKInnerLibraryUnreadSidebarEntries::elementsWithItems(const Children &items) const
{
    using Chef = QLMPropertyListRepresentationChef;
    QVariantList elements;
    elements.reserve(qsizetype(items.size()) + qsizetype(m_entries.size()));
    // Each kept element goes after its anchor: the nearest item read before it that is still
    // in the array.
    std::unordered_map<const TVKGeneralSidebarItemProtocol *, std::vector<const Entry *>> after;
    std::vector<const Entry *> first;
    if (!m_entries.empty()) {
        std::unordered_set<const TVKGeneralSidebarItemProtocol *> present;
        for (const TVKSidebarItem &item : items) {
            present.insert(item.get());
        }
        // Entries are visited in file order, so those that share an anchor keep their order.
        for (const Entry &entry : m_entries) {
            const TVKGeneralSidebarItemProtocol *anchor = nullptr;
            // `i` is a count, hence the index `i - 1`; an entry with 0 goes straight to `first`.
            // Read as A, B, x with B since removed, x tries B, then A, and is written after A.
            for (size_t i = entry.itemsBefore; i > 0 && !anchor; --i) {
                // An expired item locks to null, so a new object at a reused address is not taken
                // for it. The anchor's bare pointer stays valid because `items` holds that object.
                const TVKSidebarItem candidate = m_itemsRead[i - 1].lock();
                if (candidate && present.count(candidate.get())) {
                    anchor = candidate.get();
                }
            }
            (anchor ? after[anchor] : first).push_back(&entry);
        }
    }
    for (const Entry *entry : first) {
        elements.append(entry->element);
    }
    for (const TVKSidebarItem &item : items) {
        elements.append(Chef::variantFromObject(
            std::dynamic_pointer_cast<QLMPropertyListRepresentationProtocol>(item)));
        if (const auto found = after.find(item.get()); found != after.end()) {
            for (const Entry *entry : found->second) {
                elements.append(entry->element);
            }
            // Once, should the item be there twice.
            after.erase(found);
        }
    }
    return elements;
}
