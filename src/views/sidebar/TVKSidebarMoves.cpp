/*
 * Turns a pointer position over a row into a drop place, checks and adjusts that place, and
 * carries the move out on the items' child arrays. The steps build on each other:
 * indicatorPosition feeds proposedDrop, whose proposal validateMove refuses or retargets before
 * performMove takes it. No state is kept between calls. performMove does not look for a target
 * inside the dragged folder, so validateMove has to run first.
 */
#include "views/sidebar/TVKSidebarMoves.h"

#include "platform/Log.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace TVKSidebarMoves {

IndicatorPosition indicatorPosition(int y, int top, int height, bool rowTakesDropsOnItself)
{
    // A 24 pixel row gives 24 / 5.5 = 4.36, cut to a margin of 4: offsets 0 to 3 are the top edge
    // and 20 to 23 the bottom one.
    const int margin = std::clamp(int(height / 5.5), 2, 12);
    if (y - top < margin) {
        return IndicatorPosition::AboveItem;
    }
    if (top + height - y <= margin) {
        return IndicatorPosition::BelowItem;
    }
    if (rowTakesDropsOnItself) {
        return IndicatorPosition::OnItem;
    }
    return y < top + height / 2 ? IndicatorPosition::AboveItem : IndicatorPosition::BelowItem;
}

DropProposal proposedDrop(const TVKSidebarItem &item, const TVKSidebarItem &parent, int row,
                          IndicatorPosition position, bool itemShowsChildren)
{
    switch (position) {
    case IndicatorPosition::OnItem:
        return {item, -1};
    case IndicatorPosition::AboveItem:
        return {parent, row};
    case IndicatorPosition::BelowItem:
        // The line under an open row is drawn above its first child, so the drop goes there and
        // not after the whole subtree.
        if (itemShowsChildren) {
            return {item, 0};
        }
        return {parent, row + 1};
    case IndicatorPosition::OnViewport:
        break;
    }
    return {nullptr, -1};
}

QList<TVKSidebarItem> ancestorsInTree(const Children &tree,
                                      const TVKGeneralSidebarItemProtocol *item)
{
    Children path;
    if (!item || !TVKGeneralSidebarItemProtocol::pathToItem(tree, item, path)) {
        return {};
    }
    // The path runs from the top-level row down; callers rely on the reverse, with the parent
    // first.
    return QList<TVKSidebarItem>(path.rbegin(), path.rend());
}

TVKSidebarItem parentInTree(const Children &tree, const TVKGeneralSidebarItemProtocol *item)
{
    const QList<TVKSidebarItem> ancestors = ancestorsInTree(tree, item);
    return ancestors.isEmpty() ? nullptr : ancestors.first();
}

std::optional<DropProposal> validateMove(const Children &tree, const TVKSidebarItem &listsGroup,
                                         const TVKSidebarItem &dragged,
                                         const DropProposal &proposal)
{
    const TVKSidebarItem &target = proposal.item;
    if (!dragged || !target || !listsGroup) {
        return std::nullopt;
    }
    const QList<TVKSidebarItem> ancestors = ancestorsInTree(tree, target.get());
    const bool insideLists
        = target == listsGroup || (!ancestors.isEmpty() && ancestors.last() == listsGroup);
    // A folder dropped into itself or its own descendant would cut its subtree off from the tree.
    if (!insideLists || target == dragged || ancestors.contains(dragged)
        || !target->isExpandable()) {
        return std::nullopt;
    }
    DropProposal move = proposal;
    if (target != listsGroup && !target->showsDisclosureTriangle() && proposal.childIndex == 0) {
        move.childIndex = -1;
    } else if ((target->showsDisclosureTriangle() || target == listsGroup)
               && proposal.childIndex == -1) {
        move.childIndex = 0;
    }
    return move;
}

bool performMove(const TVKSidebarItem &dragged, const TVKSidebarItem &oldParent,
                 const TVKSidebarItem &target, int childIndex)
{
    if (!dragged || !target || !target->isExpandable() || !oldParent) {
        return false;
    }
    const TVKGeneralSidebarItemProtocol::ChildrenPointer oldSiblings = oldParent->children();
    if (!oldSiblings
        || std::find(oldSiblings->begin(), oldSiblings->end(), dragged) == oldSiblings->end()) {
        return false;
    }
    TVKGeneralSidebarItemProtocol::ChildrenPointer children = target->children();
    if (children) {
        if (childIndex < -1 || childIndex > int(children->size())) {
            QLM_ERROR(u"Bad childIndex (2)"_s);
            return false;
        }
    } else {
        if (childIndex != 0 && childIndex != -1) {
            QLM_ERROR(u"Bad childIndex"_s);
            return false;
        }
        children = std::make_shared<Children>();
        target->setChildren(children);
    }
    // The index counts the children before the move, so the item is inserted first and its old
    // entry removed afterwards. Moving A to 2 in [A, B, C] gives [A, B, A, C], then [B, A, C].
    const int at = childIndex == -1 ? 0 : childIndex;
    children->insert(children->begin() + at, dragged);
    if (target == oldParent) {
        // Going backwards keeps the positions still to be visited valid after an erase; the entry
        // just inserted at `at` is skipped.
        for (int i = int(children->size()) - 1; i >= 0; --i) {
            if (i != at && (*children)[std::size_t(i)] == dragged) {
                children->erase(children->begin() + i);
            }
        }
    } else {
        oldSiblings->erase(std::find(oldSiblings->begin(), oldSiblings->end(), dragged));
    }
    return true;
}

bool selectionChangesContent(const TVKSidebarItem &selected, const TVKSidebarItem &oldParent,
                             const TVKSidebarItem &target,
                             const QList<TVKSidebarItem> &oldParentAndAbove,
                             const QList<TVKSidebarItem> &targetAndAbove)
{
    if (!selected || !selected->isExpandable() || oldParent == target) {
        return false;
    }
    // With folder F selected, a list moved from F to LISTS gives true and false, a change; a move
    // between two subfolders of F gives true twice, none.
    return oldParentAndAbove.contains(selected) != targetAndAbove.contains(selected);
}

} // namespace TVKSidebarMoves
