#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <vector>

// The elements of a stored array, the top level of "sidebar-items.plist" or a list folder's
// children, that are no list, smart list or list folder: what another writer stored in a layout
// of its own, an object of a class this program does not know, a value of another kind. They
// have no row, and they are written back as they were read, each right after the item that came
// before it in the file, or, when that item is no longer in the array, after the nearest earlier
// one that still is (first when none is). So a file is never written smaller for them. Main
// thread only.
class TVKInnerLibraryUnreadSidebarEntries final
{
public:
    using Children = TVKGeneralSidebarItemProtocol::Children;

    TVKInnerLibraryUnreadSidebarEntries();
    ~TVKInnerLibraryUnreadSidebarEntries();

    // The stored items among `elements` (what the chef rebuilt from the file), in order; every
    // other element is kept here, in place of what was kept before. `warning` is logged once for
    // each kept element that the chef has not reported already.
    Children takeElements(const QVariantList &elements, const QString &warning);
    // `items` as the chef cooks them, with the kept elements in their places among them.
    QVariantList elementsWithItems(const Children &items) const;

    bool isEmpty() const { return m_entries.empty(); }
    std::size_t count() const { return m_entries.size(); }

private:
    struct Entry
    {
        QVariant element;
        // How many of the items read came before it.
        size_t itemsBefore = 0;
    };

    std::vector<std::weak_ptr<TVKGeneralSidebarItemProtocol>> m_itemsRead;
    std::vector<Entry> m_entries;
};
