#pragma once

#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include <QList>

#include <optional>

// The decisions of a move of a stored list, smart list or list folder inside "LISTS", as plain
// functions on the item tree, so that they hold without an outline view: where a drop lands,
// whether a move may go there (and where it really goes), the move itself, and whether the
// selected folder's content changed.
//
// A drop lands on an item (child index -1: the item itself) or between its children (the index
// of the child it goes before). The tree is the outline's top-level array; an item's parent is
// the row whose children hold it. Main thread only.
namespace TVKSidebarMoves {

using Children = TVKGeneralSidebarItemProtocol::Children;

struct DropProposal
{
    TVKSidebarItem item; // null: the outline's root
    int childIndex = -1;

    bool operator==(const DropProposal &other) const = default;
};

// Where the pointer is within the row under it, as the outline draws its drop indicator.
enum class IndicatorPosition { OnItem, AboveItem, BelowItem, OnViewport };

// The indicator for a pointer at `y` in a row from `top`, `height` high: near the top or bottom
// edge (a fifth of the row, 2 to 12 pixels) it goes between rows; in the middle it goes on the
// row when the row takes drops on itself, else to the nearer half.
IndicatorPosition indicatorPosition(int y, int top, int height, bool rowTakesDropsOnItself);

// The proposal for the indicator at the row of `item`, whose parent is `parent` (null at the
// top level) and which is child `row` of it: on the item (-1), or before or after it in its
// parent; below an item that shows its children, before its first child. Over empty space the
// root with -1.
DropProposal proposedDrop(const TVKSidebarItem &item, const TVKSidebarItem &parent, int row,
                          IndicatorPosition position, bool itemShowsChildren);

// The rows above `item`: its parent first, the top-level row last; empty for a top-level item
// or one that is not in the tree.
QList<TVKSidebarItem> ancestorsInTree(const Children &tree,
                                      const TVKGeneralSidebarItemProtocol *item);
// The parent of `item`; null at the top level or outside the tree.
TVKSidebarItem parentInTree(const Children &tree, const TVKGeneralSidebarItemProtocol *item);

// Whether `dragged` may be moved to `proposal`, and where it then goes: the target must be
// `listsGroup` or lie inside it, be expandable (the group or a folder), and be neither the dragged
// item nor inside it. The index is retargeted: 0 on an empty folder becomes the folder itself,
// the folder itself becomes 0 on a folder that shows its children, and "LISTS" itself becomes
// 0. Nothing when the move is refused.
std::optional<DropProposal> validateMove(const Children &tree, const TVKSidebarItem &listsGroup,
                                         const TVKSidebarItem &dragged,
                                         const DropProposal &proposal);

// Moves `dragged` from `oldParent`'s children to `target`'s at `childIndex` (-1: first). Refused
// (false, nothing changed) when the old parent does not hold the dragged item; a child index
// beyond the target's children is logged ("Bad childIndex (2)", or "Bad childIndex" for a target
// without children array, which takes only 0 and -1) and refused. Within one parent every other
// occurrence of the dragged item goes.
bool performMove(const TVKSidebarItem &dragged, const TVKSidebarItem &oldParent,
                 const TVKSidebarItem &target, int childIndex);

// Whether the selection must be announced again after `dragged` moved from `oldParent` to
// `target`: `selected` is a folder, the item changed parent, and it was inside the folder before
// (the folder is the old parent or above it) but not after, or the other way round.
// `oldParentAndAbove` and `targetAndAbove` start with the old parent and the target.
bool selectionChangesContent(const TVKSidebarItem &selected, const TVKSidebarItem &oldParent,
                             const TVKSidebarItem &target,
                             const QList<TVKSidebarItem> &oldParentAndAbove,
                             const QList<TVKSidebarItem> &targetAndAbove);

} // namespace TVKSidebarMoves
