/*
 * Runs the drags that start in the sidebar and judges those that come from outside. writeItems
 * stores the one dragged item and its measured height, validateDrop answers while the drag hovers,
 * and acceptDrop carries out the landing. Both of the latter branch on whether the drag's source
 * is the outline itself: a move then goes through TVKSidebarMoves and draggedItemFitsInside, which
 * use what writeItems stored, while another drop goes to the target row's own methods. After a
 * move, acceptMove reloads the sidebar and puts the selection back.
 */
#include "views/sidebar/TVKSidebarDataSource.h"

#include "platform/Log.h"
#include "platform/widgets/Sheet.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QApplication>
#include <QMimeData>

using namespace Qt::StringLiterals;

TVKSidebarDataSource::~TVKSidebarDataSource() = default;

void TVKSidebarDataSource::setSidebarViewController(TVKSidebarViewController *controller)
{
    m_sidebarViewController = controller;
}

bool TVKSidebarDataSource::writeItems(TVKSidebarOutlineView *outlineView,
                                      const QList<TVKSidebarItem> &items, QMimeData *pasteboard)
{
    QLM_ASSERT(outlineView, u"invalid class"_s);
    // The order of the tests matters: the size is checked before first(), which must not be called
    // on an empty list, and the item is checked for null before isDraggable().
    if (items.size() != 1 || !items.first() || !items.first()->isDraggable() || !pasteboard
        || !m_sidebarViewController
        || !m_sidebarViewController->listsGroupItemIsAncestorOfItem(items.first())) {
        return false;
    }
    m_draggedItem = items.first();
    m_draggedItemCookedHeight
        = TVKInnerLibraryStoredSidebarItemsHelper::cookedHeightOfItem(m_draggedItem);
    // Clearing first leaves the move's own type as the sole format, so a row that looks for
    // another type finds none.
    pasteboard->clear();
    pasteboard->setData(kSidebarDataSourceDraggingPasteboardType, QByteArray());
    return true;
}

TVKSidebarDropDecision
TVKSidebarDataSource::validateDrop(TVKSidebarOutlineView *outlineView, const TVKDraggingInfo &info,
                                   const TVKSidebarMoves::DropProposal &proposal)
{
    // An empty decision carries Qt::IgnoreAction, so each early return here refuses the drop.
    if (!outlineView || platform::widgets::Sheet::hasAttachedSheet(outlineView->window())) {
        return {};
    }
    if (info.draggingSource != outlineView) {
        return validateOutsideDrop(outlineView, info, proposal);
    }
    if (!m_draggedItem || !m_sidebarViewController || !treeStructure()) {
        return {};
    }
    const std::optional<TVKSidebarMoves::DropProposal> move = TVKSidebarMoves::validateMove(
        *treeStructure(), m_sidebarViewController->listsGroupItem(), m_draggedItem, proposal);
    // The depth is tested against the item that validateMove answered, since that can differ from
    // the proposed one.
    if (!move || !draggedItemFitsInside(move->item)) {
        return {};
    }
    return {Qt::MoveAction, *move};
}

bool TVKSidebarDataSource::draggedItemFitsInside(const TVKSidebarItem &target) const
{
    if (!m_sidebarViewController || !treeStructure() || !target) {
        return false;
    }
    // The ancestors of a folder end with "LISTS": as many folders hold an item moved into it.
    const int folders = target == m_sidebarViewController->listsGroupItem()
        ? 0
        : int(TVKSidebarMoves::ancestorsInTree(*treeStructure(), target.get()).size());
    return TVKInnerLibraryStoredSidebarItemsHelper::fitsInsideFolders(m_draggedItemCookedHeight,
                                                                      folders);
}

TVKSidebarDropDecision
TVKSidebarDataSource::validateOutsideDrop(TVKSidebarOutlineView *outlineView,
                                          const TVKDraggingInfo &info,
                                          const TVKSidebarMoves::DropProposal &proposal)
{
    const TVKSidebarItem &item = proposal.item;
    auto *viewItem = dynamic_cast<TVKGeneralSidebarItemViewProtocol *>(item.get());
    if (!viewItem || !info.draggingPasteboard) {
        return {};
    }
    const std::optional<QStringList> types = item->acceptedDropTypes();
    QString dropType;
    // The row's order of types decides, not the pasteboard's: the first type that the drag also
    // holds is used. A row without accepted types leaves dropType null and is refused below.
    for (const QString &type : types.value_or(QStringList())) {
        if (info.draggingPasteboard->hasFormat(type)) {
            dropType = type;
            break;
        }
    }
    const int row = outlineView->rowForItem(item.get());
    if (dropType.isNull() || row < 0) {
        return {};
    }
    // The extra question about the type is put to the selected row alone; other rows go straight
    // to their own validateDrop.
    if (row == outlineView->selectedRow() && !item->acceptsDropIfSelfIsSelectedForType(dropType)) {
        return {};
    }
    return {viewItem->validateDrop(info, proposal.childIndex), proposal};
}

bool TVKSidebarDataSource::acceptDrop(TVKSidebarOutlineView *outlineView,
                                      const TVKDraggingInfo &info, const TVKSidebarItem &item,
                                      int childIndex)
{
    if (!outlineView) {
        return false;
    }
    // The window comes forward before the drop is judged, so a refused drop raises it too.
    if (QWidget *window = outlineView->window()) {
        window->raise();
        window->activateWindow();
    }
    if (info.draggingSource != outlineView) {
        // validateOutsideDrop does not look for an attached sheet (validateDrop does that before
        // calling it), so the condition below has to test for one itself.
        auto *viewItem = dynamic_cast<TVKGeneralSidebarItemViewProtocol *>(item.get());
        // The data may come from any process: what validation would refuse is refused here too
        // (a sheet up, a type the row does not take, a row that takes nothing while selected).
        if (!viewItem
            || validateOutsideDrop(outlineView, info, {item, childIndex}).operation
                == Qt::IgnoreAction
            || platform::widgets::Sheet::hasAttachedSheet(outlineView->window())) {
            return false;
        }
        return viewItem->acceptDrop(info, childIndex);
    }
    return acceptMove(outlineView, item, childIndex);
}

bool TVKSidebarDataSource::acceptMove(TVKSidebarOutlineView *outlineView,
                                      const TVKSidebarItem &target, int childIndex)
{
    if (!m_draggedItem || !target || !target->isExpandable() || !m_sidebarViewController
        || !treeStructure() || !draggedItemFitsInside(target)) {
        return false;
    }
    const TVKSidebarItem dragged = m_draggedItem;
    const TVKSidebarItem oldParent = outlineView->parentForItem(dragged.get());
    const auto &tree = *treeStructure();
    // Builds the chain from the old parent upwards, with the parent itself put in front: for an
    // item taken out of a folder A under "LISTS" it is [A, LISTS]. The target gets the same kind
    // of chain after the move.
    QList<TVKSidebarItem> oldParentAndAbove
        = TVKSidebarMoves::ancestorsInTree(tree, oldParent.get());
    oldParentAndAbove.prepend(oldParent);
    // A failed move returns before the reload, leaving the rows and the selection alone.
    if (!TVKSidebarMoves::performMove(dragged, oldParent, target, childIndex)) {
        return false;
    }
    QList<TVKSidebarItem> targetAndAbove = TVKSidebarMoves::ancestorsInTree(tree, target.get());
    targetAndAbove.prepend(target);

    TVKSidebarViewController *sidebar = m_sidebarViewController;
    const TVKSidebarItem selected = sidebar->selectedItem();
    // The reload has to come before rowForItem below, which is asked where the selected item
    // stands after the move.
    sidebar->reloadSidebar();
    if (selected && outlineView->rowForItem(selected.get()) < 0) {
        // The selection went into a collapsed folder (itself, or inside the moved folder): the
        // folders open, outermost first, so that it keeps its row. Without a selected row the
        // item list would go on showing its items while sorting and layout changes had no list
        // to be saved for.
        const QList<TVKSidebarItem> folders
            = TVKSidebarMoves::ancestorsInTree(tree, selected.get());
        // The ancestors run from the innermost outwards, so they are walked backwards: for an item
        // in B inside A the list is [B, A, LISTS], and LISTS, A and B are expanded in that order.
        for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
            sidebar->expandItem(*folder);
        }
    }
    if (selected) {
        // Both chains go into the decision because a move can alter what a selected folder above
        // the old or the new place contains. When the content stays the same, the row is selected
        // again without a notification.
        if (TVKSidebarMoves::selectionChangesContent(selected, oldParent, target, oldParentAndAbove,
                                                     targetAndAbove)) {
            sidebar->selectItem(selected);
        } else {
            sidebar->selectItemWithoutPostingNotification(selected);
        }
    }
    return true;
}
