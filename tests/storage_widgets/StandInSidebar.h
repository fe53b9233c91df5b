/*
 * Keeps a small tree of sidebar items in memory and answers the sidebar interface's questions from
 * it. No list of rows is stored: each lookup walks the tree again from the group rows, so a change
 * of expansion shows at the next call. The selecting methods end in one private function that sets
 * the selection and appends to the record, and those that are given an item first check that it
 * has a row and can be selected. After the stored array becomes empty or stops being so,
 * refreshListsGroupVisibility() has to run before the second group appears or goes.
 */
#pragma once

// A sidebar for the tests of the stored sidebar items: the tree of "LIBRARY" (with the Library
// row) and "LISTS" (the stored array, while it is not empty), rows for the items whose folders
// are expanded, a selection, and a record of what was selected and whether it was announced.
// No widgets but an empty view.

#include "storage/items/TVKGeneralSidebarItemProtocol.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"

#include <QTreeView>
#include <QWidget>

#include <memory>
#include <vector>

namespace standinsidebar {

// The Library row and the two group rows.
class FixedRow final : public TVKGeneralSidebarItemProtocol
{
public:
    FixedRow(QString identifier, bool isGroup)
        : m_identifier(std::move(identifier)), m_group(isGroup)
    {
    }

    bool isGroupItem() const override { return m_group; }
    bool isSelectable() const override { return !m_group; }
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *) override
    {
        // A group row has no filter of its own and answers nullopt, which differs from an empty
        // result; the Library row lets every item through.
        return m_group ? std::nullopt : std::optional<Rows>(allItems.rows());
    }
    QVariant identifier() const override { return m_identifier; }

private:
    QString m_identifier;
    bool m_group;
};

class StandInSidebar final : public TVKSidebarViewControllerInterface
{
public:
    struct Selection
    {
        TVKSidebarItem item;
        bool announced;
    };

    StandInSidebar()
    {
        // The Library row is attached once, here, and stays for the life of the sidebar. The lists
        // group gets its children later, from refreshListsGroupVisibility().
        m_library->setChildren(std::make_shared<Children>(Children{m_libraryRow}));
        m_library->setIsExpanded(true);
        m_lists->setIsExpanded(true);
    }

    // The stored array that "LISTS" shows.
    void setStoredItems(TVKGeneralSidebarItemProtocol::ChildrenPointer items)
    {
        m_stored = std::move(items);
        refreshListsGroupVisibility();
    }

    QWidget *view() const override { return m_view.get(); }
    // There is no outline view, so code under test that asks for one has to cope with null.
    QTreeView *outlineView() const override { return nullptr; }

    void refreshListsGroupVisibility() override
    {
        // A null array and an empty one both hide the group. The selection is left as it is, so
        // the selected item may be without a row afterwards.
        m_listsShown = m_stored && !m_stored->empty();
        m_lists->setChildren(m_listsShown ? m_stored : nullptr);
    }
    // Counting is enough, since no rows are cached that would need rebuilding.
    void reloadSidebar() override { ++reloads; }
    void expandGroupItems() override { ++groupExpansions; }
    void expandItem(const TVKSidebarItem &item) override
    {
        // Ignores null and items that cannot expand. Collapsed ancestors stay collapsed, so the
        // item's children may still have no rows.
        if (item && item->isExpandable()) {
            item->setIsExpanded(true);
        }
    }

    void selectLibraryItem() override { select(m_libraryRow, true); }
    const TVKSidebarItem &selectedItem() const override { return m_selected; }
    void selectItem(const TVKSidebarItem &item) override
    {
        // A null item has no row and gives -1, so the second condition is not reached and nothing
        // is dereferenced. An item inside a collapsed folder is refused in the same way.
        if (rowForItem(item.get()) >= 0 && item->isSelectable()) {
            select(item, true);
        }
    }
    void selectItemWithoutPostingNotification(const TVKSidebarItem &item) override
    {
        if (rowForItem(item.get()) >= 0 && item->isSelectable()) {
            select(item, false);
        }
    }
    void
    selectItemAndMakeFirstResponderEditableTextFieldIfExist(const TVKSidebarItem &item) override
    {
        if (rowForItem(item.get()) >= 0 && item->isSelectable()) {
            // Announced only if the selection really changes; the comparison is made before
            // select() overwrites m_selected. Editing starts in either case.
            select(item, item != m_selected);
            editing = item;
        }
    }

    // Rows count from the top through both groups: "LIBRARY" is 0, the Library row 1, and "LISTS"
    // follows while it is shown. Items without a row give -1.
    int rowForItem(const TVKGeneralSidebarItemProtocol *item) const override
    {
        const std::vector<Row> all = rows();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i].item.get() == item) {
                return int(i);
            }
        }
        return -1;
    }
    // The pointer is compared by address and not dereferenced, so it may belong to an object that
    // is already gone.
    TVKSidebarItem itemWithRowForObject(const void *object) const override
    {
        for (const Row &row : rows()) {
            if (row.item.get() == object) {
                return row.item;
            }
        }
        return nullptr;
    }
    TVKSidebarItem parentOfItem(const TVKSidebarItem &item) const override
    {
        // The override comes before the real rows and takes effect only while wrongParent is not
        // null, so it cannot be used to answer "no parent".
        if (wrongParent && item == wrongParentFor) {
            return wrongParent;
        }
        for (const Row &row : rows()) {
            if (row.item == item) {
                return row.parent;
            }
        }
        // Null stands both for a group row, which has no parent, and for an item without a row.
        return nullptr;
    }
    QList<TVKSidebarItem> ancestorsOfItem(const TVKSidebarItem &item) const override
    {
        QList<TVKSidebarItem> ancestors;
        // Climbs from the nearest parent outward, so an item in a folder under "LISTS" gives the
        // folder, then the group. The override applies here too: wrongParent must be neither the
        // item itself nor one below it, or the climb would not end.
        for (TVKSidebarItem parent = parentOfItem(item); parent; parent = parentOfItem(parent)) {
            ancestors.append(parent);
        }
        return ancestors;
    }
    bool listsGroupItemIsParentOfItem(const TVKSidebarItem &item) const override
    {
        // True for direct children only; an item inside a folder is covered by the ancestor check
        // below.
        return m_listsShown && parentOfItem(item) == m_lists;
    }
    bool listsGroupItemIsAncestorOfItem(const TVKSidebarItem &item) const override
    {
        // The outermost ancestor comes last in the list. The check for an empty list has to come
        // first, as last() must not be called on one.
        return m_listsShown && !ancestorsOfItem(item).isEmpty()
            && ancestorsOfItem(item).last() == m_lists;
    }

    TVKSidebarItem libraryRow() const { return m_libraryRow; }
    bool listsGroupShown() const { return m_listsShown; }
    // Selects without recording, as the user's click before the operation under test.
    void clickOn(const TVKSidebarItem &item)
    {
        // Sets the selection without asking for a row, so a test can start from an item that is
        // not visible. The editing item and the counters keep their values.
        m_selected = item;
        selections.clear();
    }

    // An outline that has lost track of a row: parentOfItem(wrongParentFor) answers wrongParent.
    TVKSidebarItem wrongParentFor;
    TVKSidebarItem wrongParent;

    // In order of selection; selecting the same item again adds another entry.
    std::vector<Selection> selections;
    TVKSidebarItem editing;
    int reloads = 0;
    int groupExpansions = 0;

private:
    using Children = TVKGeneralSidebarItemProtocol::Children;

    struct Row
    {
        TVKSidebarItem item;
        TVKSidebarItem parent;
    };

    void select(const TVKSidebarItem &item, bool announced)
    {
        m_selected = item;
        selections.push_back({item, announced});
    }

    void appendRows(const TVKSidebarItem &item, const TVKSidebarItem &parent,
                    std::vector<Row> &all) const
    {
        all.push_back({item, parent});
        const auto children = item->children();
        // A group row shows its children even when collapsed, while other items must be expanded.
        // Each parent is added before its children, which gives the order from top to bottom.
        if (children && (item->isExpanded() || item->isGroupItem())) {
            for (const TVKSidebarItem &child : *children) {
                appendRows(child, item, all);
            }
        }
    }

    std::vector<Row> rows() const
    {
        std::vector<Row> all;
        appendRows(m_library, nullptr, all);
        // While the group is hidden, neither it nor the stored items have rows, so they can be
        // neither found nor selected.
        if (m_listsShown) {
            appendRows(m_lists, nullptr, all);
        }
        return all;
    }

    // A real widget, so a QApplication must exist before the sidebar is created.
    std::unique_ptr<QWidget> m_view = std::make_unique<QWidget>();
    TVKSidebarItem m_library = std::make_shared<FixedRow>(QStringLiteral("LIBRARY"), true);
    TVKSidebarItem m_libraryRow
        = std::make_shared<FixedRow>(QStringLiteral("librarySidebarItem"), false);
    TVKSidebarItem m_lists = std::make_shared<FixedRow>(QStringLiteral("LISTS"), true);
    // Kept apart from the children of m_lists, which are taken away while the group is hidden; the
    // next refresh attaches them again from here.
    TVKGeneralSidebarItemProtocol::ChildrenPointer m_stored;
    bool m_listsShown = false;
    TVKSidebarItem m_selected;
};

} // namespace standinsidebar
