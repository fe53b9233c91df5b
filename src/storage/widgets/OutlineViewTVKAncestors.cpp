#include "storage/widgets/OutlineViewTVKAncestors.h"

#include <QModelIndex>
#include <QTreeView>

namespace OutlineViewTVKAncestors {

QModelIndexList ancestorsOfItem(const QTreeView *outlineView, const QModelIndex &item)
{
    // The view's root index is where its top level hangs; its own parents are not shown.
    const QModelIndex root = outlineView->rootIndex();
    QModelIndexList ancestors;
    for (QModelIndex parent = item.parent(); parent.isValid() && parent != root;
         parent = parent.parent()) {
        ancestors.append(parent);
    }
    return ancestors;
}

} // namespace OutlineViewTVKAncestors
