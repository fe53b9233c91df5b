#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "views/sidebar/TVKSidebarHelper.h"

#include <memory>

class TVKSidebarGroupItem;

// Builds and keeps the sidebar's tree: "LIBRARY" with the Library row, then "LISTS" while the
// library has stored sidebar items. The children of "LISTS" are not a copy but the stored items'
// very top-level array, so that whatever the stored items helper (or a move) does to it shows
// at the next reload. The tree array itself is handed once to the data source and the delegate;
// adding or removing "LISTS" changes it in place.
class TVKSidebarTreeStructureHelper final : public TVKSidebarHelper
{
public:
    static constexpr double kLibraryGroupHeight = 27;
    static constexpr double kLibraryGroupTextShift = 2;
    static constexpr double kListsGroupHeight = 25;
    static constexpr double kListsGroupTextShift = 3;

    using TVKSidebarHelper::TVKSidebarHelper;
    ~TVKSidebarTreeStructureHelper() override;

    // A new tree of "LIBRARY" and its new Library row alone.
    void createTreeStructure();
    // Adds "LISTS" on the stored array when it has elements, removes it when it has none (or is
    // missing); does not reload.
    void refreshListsGroupItem();

    TVKGeneralSidebarItemProtocol::ChildrenPointer treeStructure() const { return m_tree; }
    std::shared_ptr<TVKSidebarGroupItem> listsGroupItem() const { return m_listsGroupItem; }

private:
    TVKGeneralSidebarItemProtocol::ChildrenPointer m_tree;
    std::shared_ptr<TVKSidebarGroupItem> m_listsGroupItem;
};
