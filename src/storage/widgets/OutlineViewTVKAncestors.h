#pragma once

#include <QModelIndexList>

class QModelIndex;
class QTreeView;

namespace OutlineViewTVKAncestors {

// The parents of `item` in the outline view's model, nearest first, up to a top-level item;
// empty for a top-level item (or an invalid index). Stored sidebar items find the list folders
// that hold them this way.
QModelIndexList ancestorsOfItem(const QTreeView *outlineView, const QModelIndex &item);

} // namespace OutlineViewTVKAncestors
