#pragma once

#include "storage/widgets/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "views/sidebar/TVKGeneralSidebarDataSource.h"
#include "views/sidebar/TVKSidebarMoves.h"

#include <QPointer>

class QMimeData;
class TVKSidebarOutlineView;
class TVKSidebarViewController;

// What the outline does with a drag over it: the operation, and where the drop really goes.
struct TVKSidebarDropDecision
{
    Qt::DropAction operation = Qt::IgnoreAction;
    TVKSidebarMoves::DropProposal proposal;
};

// The sidebar's data source with its drags and drops. It moves stored lists, smart lists and
// list folders within "LISTS" itself, and hands every other drop (files on the Library row, rows
// of the item list on a regular list) to the target row.
//
// A move carries only the type kSidebarDataSourceDraggingPasteboardType with empty data; the
// moved item stays here (draggedItem), so the type means nothing to any other receiver, and a
// move is only taken while the drag's source is this sidebar's own outline view. A drop from
// elsewhere can come from any process with any data: it is decided again by the validation rules
// when it lands, and refused when validation would refuse it. A move is offered only where the
// stored items' file can hold the moved item with all it contains (measured once, when the move
// starts). Main thread only.
class TVKSidebarDataSource final : public TVKGeneralSidebarDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKSidebarDataSource)

public:
    static inline const QString kSidebarDataSourceDraggingPasteboardType
        = QStringLiteral("com.quillmarsh.Tamsel.SidebarDataSourceDraggingPasteboardType");

    using TVKGeneralSidebarDataSource::TVKGeneralSidebarDataSource;
    ~TVKSidebarDataSource() override;

    void setSidebarViewController(TVKSidebarViewController *controller);
    TVKSidebarItem draggedItem() const { return m_draggedItem; }

    // outlineView:writeItems:toPasteboard: — whether a move of `items` starts.
    bool writeItems(TVKSidebarOutlineView *outlineView, const QList<TVKSidebarItem> &items,
                    QMimeData *pasteboard);
    // outlineView:validateDrop:proposedItem:proposedChildIndex:
    TVKSidebarDropDecision validateDrop(TVKSidebarOutlineView *outlineView,
                                        const TVKDraggingInfo &info,
                                        const TVKSidebarMoves::DropProposal &proposal);
    // outlineView:acceptDrop:item:childIndex: — whether the drop was taken.
    bool acceptDrop(TVKSidebarOutlineView *outlineView, const TVKDraggingInfo &info,
                    const TVKSidebarItem &item, int childIndex);

private:
    TVKSidebarDropDecision validateOutsideDrop(TVKSidebarOutlineView *outlineView,
                                               const TVKDraggingInfo &info,
                                               const TVKSidebarMoves::DropProposal &proposal);
    bool acceptMove(TVKSidebarOutlineView *outlineView, const TVKSidebarItem &target,
                    int childIndex);
    // Whether the dragged item may go inside `target` (the "LISTS" group or a folder) for the
    // depth of the stored items' file.
    bool draggedItemFitsInside(const TVKSidebarItem &target) const;

    TVKSidebarItem m_draggedItem;
    int m_draggedItemCookedHeight = 0;
    QPointer<TVKSidebarViewController> m_sidebarViewController;
};
