/*
 * Edits one shared top-level array that the sidebar's views read. createTreeStructure has to run
 * first, because until then the array is null and a refresh adds nothing. refreshListsGroupItem
 * then compares the stored array with the group now shown and either removes the group, adds it,
 * or points it at a replaced array.
 */
#include "views/sidebar/TVKSidebarTreeStructureHelper.h"

#include "views/sidebar/TVKSidebarGroupItem.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <algorithm>

using namespace Qt::StringLiterals;

TVKSidebarTreeStructureHelper::~TVKSidebarTreeStructureHelper() = default;

void TVKSidebarTreeStructureHelper::createTreeStructure()
{
    auto library = std::make_shared<TVKSidebarGroupItem>(u"LIBRARY"_s, kLibraryGroupHeight,
                                                         kLibraryGroupTextShift);
    library->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{std::make_shared<TVKSidebarLibraryItem>()}));
    if (!m_tree) {
        m_tree = std::make_shared<TVKGeneralSidebarItemProtocol::Children>();
    }
    m_tree->assign({library});
    // The new tree no longer holds the group. Kept, this pointer would make the next refresh
    // believe that "LISTS" is still shown and not add it.
    m_listsGroupItem.reset();
}

void TVKSidebarTreeStructureHelper::refreshListsGroupItem()
{
    TVKSidebarViewController *sidebar = sidebarViewController();
    const TVKGeneralSidebarItemProtocol::ChildrenPointer stored
        = sidebar ? sidebar->storedSidebarItems() : nullptr;
    const bool hasItems = stored && !stored->empty();
    if (m_listsGroupItem && !hasItems) {
        // Found by pointer, so the erase has to come before the reset.
        std::erase(*m_tree, TVKSidebarItem(m_listsGroupItem));
        m_listsGroupItem.reset();
    } else if (!m_listsGroupItem && hasItems && m_tree) {
        m_listsGroupItem = std::make_shared<TVKSidebarGroupItem>(u"LISTS"_s, kListsGroupHeight,
                                                                 kListsGroupTextShift);
        m_listsGroupItem->setChildren(stored);
        m_tree->push_back(m_listsGroupItem);
    } else if (m_listsGroupItem && m_listsGroupItem->children() != stored) {
        // The stored items replaced their array (a reload from disk): show the new one.
        m_listsGroupItem->setChildren(stored);
    }
}
