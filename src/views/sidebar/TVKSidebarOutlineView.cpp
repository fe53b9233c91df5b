/*
 * Shows the data source's items as a tree and turns keys, clicks, drags and programmatic calls
 * into expansions, notifications and drops. Items and model indexes are converted through the data
 * source, and row numbers come from walking the visible rows. Expansion by the user runs through
 * expandItem and collapseItem, which change the tree and post to the notification center, while
 * restoreExpandedItems works silently. For drags, proposedDropAt computes a place with
 * TVKSidebarMoves, and the data source validates it on each move and again at the drop. The
 * selected item is cached and dropped whenever the selection or the rows change.
 */
#include "views/sidebar/TVKSidebarOutlineView.h"

#include "platform/NotificationCenter.h"
#include "platform/widgets/Modifiers.h"
#include "storage/widgets/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "views/sidebar/TVKSidebarDataSource.h"
#include "views/sidebar/TVKSidebarDelegate.h"
#include "views/sidebar/TVKSidebarGroupItem.h"
#include "views/sidebar/TVKSidebarGroupItemRowView.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QItemSelection>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>

using namespace Qt::StringLiterals;

TVKSidebarOutlineView::TVKSidebarOutlineView(QWidget *parent) : QTreeView(parent)
{
    setObjectName(u"outlineView"_s);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(14);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Expansion goes through expandItem/collapseItem only, so that every change is reported.
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(120);
    setTextFieldAllowsFirstResponderForAndOnlyForSelectedRows();
}

TVKSidebarOutlineView::~TVKSidebarOutlineView() = default;

void TVKSidebarOutlineView::setSidebarDataSource(TVKSidebarDataSource *dataSource,
                                                 TVKSidebarDelegate *delegate)
{
    m_dataSource = dataSource;
    m_delegate = delegate;
    // Forgotten before the model changes, since the cached item belongs to the old data source.
    m_selectedItem.reset();
    setItemDelegate(delegate);
    setModel(dataSource);
    if (dataSource) {
        // The kept selected item is forgotten whenever the selected row may hold another item;
        // a reset clears the selection without a signal.
        const auto forgetSelectedItem = [this] { m_selectedItem.reset(); };
        connect(dataSource, &QAbstractItemModel::modelAboutToBeReset, this, forgetSelectedItem);
        connect(dataSource, &QAbstractItemModel::modelReset, this, forgetSelectedItem);
        connect(dataSource, &QAbstractItemModel::layoutChanged, this, forgetSelectedItem);
        connect(dataSource, &QAbstractItemModel::rowsRemoved, this, forgetSelectedItem);
        connect(dataSource, &QAbstractItemModel::rowsMoved, this, forgetSelectedItem);
        // Types registered before there was a data source are handed over here;
        // registerForDraggedTypes passes on later ones, so the two calls may come in either order.
        dataSource->setAcceptedMimeTypes(m_draggedTypes);
        // Connected only after setModel, because that call gives the view a new selection model; a
        // connection made earlier would stay with the old one.
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            platform::NotificationCenter::defaultCenter()->post(
                kOutlineViewSelectionDidChangeNotification, static_cast<QObject *>(this));
        });
    }
}

void TVKSidebarOutlineView::registerForDraggedTypes(const QStringList &types)
{
    m_draggedTypes = types;
    if (m_dataSource) {
        m_dataSource->setAcceptedMimeTypes(types);
    }
}

TVKSidebarItem TVKSidebarOutlineView::itemForIndex(const QModelIndex &index) const
{
    return m_dataSource ? m_dataSource->itemForIndex(index) : nullptr;
}

QModelIndex TVKSidebarOutlineView::indexForItem(const TVKGeneralSidebarItemProtocol *item) const
{
    return m_dataSource ? m_dataSource->indexForItem(item) : QModelIndex();
}

// An index can be valid while its row is hidden, so each ancestor must be expanded as well. A list
// in a closed folder has an index but no row.
bool TVKSidebarOutlineView::hasRow(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return false;
    }
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        if (!isExpanded(parent)) {
            return false;
        }
    }
    return true;
}

int TVKSidebarOutlineView::numberOfRows() const
{
    int rows = 0;
    if (m_dataSource) {
        // indexBelow steps through the rows as shown and skips the children of collapsed ones. The
        // count therefore changes with every expansion, and each call costs a walk over the whole
        // visible tree.
        for (QModelIndex index = m_dataSource->index(0, 0); index.isValid();
             index = indexBelow(index)) {
            ++rows;
        }
    }
    return rows;
}

TVKSidebarItem TVKSidebarOutlineView::itemAtRow(int row) const
{
    if (!m_dataSource || row < 0) {
        return nullptr;
    }
    QModelIndex index = m_dataSource->index(0, 0);
    // Stops early when the row number lies past the last visible row, leaving an invalid index to
    // look up.
    for (int i = 0; i < row && index.isValid(); ++i) {
        index = indexBelow(index);
    }
    return itemForIndex(index);
}

int TVKSidebarOutlineView::rowForItem(const TVKGeneralSidebarItemProtocol *item) const
{
    const QModelIndex target = indexForItem(item);
    // Spares the walk for hidden items. It also covers a missing data source: the target is then
    // invalid, so the loop below can use the pointer unchecked.
    if (!hasRow(target)) {
        return -1;
    }
    int row = 0;
    for (QModelIndex index = m_dataSource->index(0, 0); index.isValid();
         index = indexBelow(index), ++row) {
        if (index == target) {
            return row;
        }
    }
    return -1;
}

int TVKSidebarOutlineView::selectedRow() const
{
    const QModelIndexList rows
        = selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
    // A selected item that lies inside a collapsed folder also gives -1, as rowForItem counts only
    // visible rows.
    return rows.isEmpty() ? -1 : rowForItem(itemForIndex(rows.first()).get());
}

const TVKSidebarItem &TVKSidebarOutlineView::selectedItem() const
{
    // The optional has two empty states: without a value the selection has not been looked up yet,
    // while a held null item means that nothing is selected. That way an empty selection is cached
    // too.
    if (m_selectedItem) {
        return *m_selectedItem;
    }
    // One row at most is selected: the first selected range's top row, without listing the rows
    // the ranges hold.
    TVKSidebarItem selected;
    if (selectionModel()) {
        const QItemSelection selection = selectionModel()->selection();
        for (const QItemSelectionRange &range : selection) {
            if (range.isValid()) {
                selected = itemForIndex(QModelIndex(range.topLeft()).siblingAtColumn(0));
                break;
            }
        }
    }
    m_selectedItem = std::move(selected);
    return *m_selectedItem;
}

void TVKSidebarOutlineView::selectionChanged(const QItemSelection &selected,
                                             const QItemSelection &deselected)
{
    // Reset before the base class runs, so that whatever asks for the selected item from here on
    // looks it up in the new selection.
    m_selectedItem.reset();
    QTreeView::selectionChanged(selected, deselected);
}

TVKSidebarItem TVKSidebarOutlineView::parentForItem(const TVKGeneralSidebarItemProtocol *item) const
{
    const QModelIndex index = indexForItem(item);
    return hasRow(index) ? itemForIndex(index.parent()) : nullptr;
}

QList<TVKSidebarItem>
TVKSidebarOutlineView::ancestorsOfItem(const TVKGeneralSidebarItemProtocol *item) const
{
    QList<TVKSidebarItem> ancestors;
    const QModelIndex index = indexForItem(item);
    if (!hasRow(index)) {
        return ancestors;
    }
    // For a list in a folder under LISTS this gives the folder, then LISTS. The order matches
    // TVKSidebarMoves::ancestorsInTree, but an item hidden in a collapsed folder gives an empty
    // list here.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        ancestors.append(itemForIndex(parent));
    }
    return ancestors;
}

bool TVKSidebarOutlineView::isItemExpanded(const TVKGeneralSidebarItemProtocol *item) const
{
    const QModelIndex index = indexForItem(item);
    return index.isValid() && isExpanded(index);
}

void TVKSidebarOutlineView::expandGroupItems()
{
    if (!m_dataSource) {
        return;
    }
    const int count = m_dataSource->rowCount();
    for (int i = 0; i < count; ++i) {
        const TVKSidebarItem item = itemForIndex(m_dataSource->index(i, 0));
        if (dynamic_cast<TVKSidebarGroupItem *>(item.get())) {
            // Goes through expandItem, so each group that was closed posts its did-expand
            // notification; one already open is left alone.
            expandItem(item, false);
        }
    }
}

void TVKSidebarOutlineView::setTextFieldAllowsFirstResponderForAndOnlyForSelectedRows()
{
    // A click on an unselected row selects it; only a click on the selected row (or the edit key)
    // starts editing its title.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

// Works from the deepest rows up and posts nothing itself: the caller reports the whole change
// once, with the flag that the children were included. Rows without children are skipped, as they
// have no state to set.
void TVKSidebarOutlineView::setExpandedRecursively(const QModelIndex &index, bool expanded)
{
    const int count = model() ? model()->rowCount(index) : 0;
    for (int i = 0; i < count; ++i) {
        setExpandedRecursively(model()->index(i, 0, index), expanded);
    }
    if (model() && model()->hasChildren(index)) {
        setExpanded(index, expanded);
    }
}

void TVKSidebarOutlineView::collapseItem(const TVKSidebarItem &item, bool collapseChildren)
{
    const QModelIndex index = indexForItem(item.get());
    // Group rows stay open: they have no triangle, and "LISTS" closed would hide every list.
    if (!index.isValid() || item->isGroupItem()) {
        return;
    }
    // A closed row still goes on when the children are to be collapsed, because folders inside it
    // may be marked expanded and would show open the next time it opens.
    if (!isExpanded(index) && !collapseChildren) {
        return;
    }
    auto *center = platform::NotificationCenter::defaultCenter();
    // Posted while the rows are still there, so that a receiver can look at what is about to be
    // hidden, for example whether the selection lies in it.
    if (!m_restoring) {
        center->post(kTVKSidebarOutlineViewItemWillCollapseNotification,
                     static_cast<QObject *>(this), {{kItemKey, QVariant::fromValue(item)}});
    }
    if (collapseChildren) {
        setExpandedRecursively(index, false);
    }
    collapse(index);
    if (!m_restoring) {
        center->post(
            kTVKSidebarOutlineViewItemDidCollapseNotification, static_cast<QObject *>(this),
            {{kItemKey, QVariant::fromValue(item)}, {kChildrenCollapsedTooKey, collapseChildren}});
    }
}

void TVKSidebarOutlineView::expandItem(const TVKSidebarItem &item, bool expandChildren)
{
    const QModelIndex index = indexForItem(item.get());
    if (!index.isValid() || !item->isExpandable()) {
        return;
    }
    // A row that is already open counts as unchanged only when its children are not included;
    // otherwise closed folders below it may remain to be opened.
    if (isExpanded(index) && !expandChildren) {
        return;
    }
    if (expandChildren) {
        setExpandedRecursively(index, true);
    }
    // Needed when only this row is to open; after the recursive call it finds a row with children
    // already open and changes nothing.
    expand(index);
    if (!m_restoring) {
        platform::NotificationCenter::defaultCenter()->post(
            kTVKSidebarOutlineViewItemDidExpandNotification, static_cast<QObject *>(this),
            {{kItemKey, QVariant::fromValue(item)}, {kChildrenExpandedTooKey, expandChildren}});
    }
}

void TVKSidebarOutlineView::restoreExpandedItems()
{
    if (!m_dataSource) {
        return;
    }
    // The walk calls expand directly, which posts nothing here. The flag silences expandItem and
    // collapseItem too, should something call them before the walk ends.
    m_restoring = true;
    const std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        const int count = m_dataSource->rowCount(parent);
        for (int i = 0; i < count; ++i) {
            const QModelIndex index = m_dataSource->index(i, 0, parent);
            const TVKSidebarItem item = itemForIndex(index);
            if (item && item->isExpandable() && item->isExpanded()) {
                expand(index);
            }
            // Descends whether or not the row was expanded, so a folder marked open inside a
            // closed one gets its state back and shows open once its parent is opened.
            walk(index);
        }
    };
    walk(QModelIndex());
    m_restoring = false;
}

TVKSidebarMoves::DropProposal TVKSidebarOutlineView::proposedDropAt(const QPoint &position) const
{
    const QModelIndex index = indexAt(position);
    const TVKSidebarItem item = itemForIndex(index);
    // Over empty space there is no row to measure, so the proposal is the root with index -1,
    // which validateMove refuses for its null item.
    if (!item) {
        return TVKSidebarMoves::proposedDrop(nullptr, nullptr, -1,
                                             TVKSidebarMoves::IndicatorPosition::OnViewport, false);
    }
    const QRect rect = visualRect(index);
    // Folders and the group rows take drops on themselves (a drop on "LISTS" goes first in it),
    // and so do the rows that take drops from outside.
    const std::optional<QStringList> types = item->acceptedDropTypes();
    const bool takesDropsOnItself = item->isExpandable() || (types && !types->isEmpty());
    const TVKSidebarMoves::IndicatorPosition at = TVKSidebarMoves::indicatorPosition(
        position.y(), rect.top(), rect.height(), takesDropsOnItself);
    // An open folder without children does not count as showing them: a drop at its lower edge
    // goes after it in its parent, at row + 1, and not to its index 0.
    return TVKSidebarMoves::proposedDrop(item, itemForIndex(index.parent()), index.row(), at,
                                         isExpanded(index) && m_dataSource->hasChildren(index));
}

bool TVKSidebarOutlineView::respondsToAction(const QString &action) const
{
    return action == kDeleteAction;
}

void TVKSidebarOutlineView::performAction(const QString &action)
{
    if (action == kDeleteAction) {
        postBackspaceOrDelete();
    }
}

bool TVKSidebarOutlineView::validateAction(const QString &action, QAction *) const
{
    // The Library row alone cannot be deleted.
    if (action == kDeleteAction) {
        // Row 1 is the Library row as long as LIBRARY stands open above it. Without a selection
        // the row is -1 and the action stays enabled.
        return !(numberOfRows() > 1 && selectedRow() == 1);
    }
    return true;
}

// The shared end of the two keys and the delete action. The view removes nothing itself; it only
// announces the request to the observers of this notification.
void TVKSidebarOutlineView::postBackspaceOrDelete()
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarOutlineViewBackspaceOrDeleteKeyNotification, static_cast<QObject *>(this));
}

void TVKSidebarOutlineView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // Shift is left out on purpose of the test below: Shift with Backspace or Delete still posts,
    // while Ctrl, Alt or Meta sends the key on.
    const bool commandKeys = modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int key = event->key();
    if (!commandKeys && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        postBackspaceOrDelete();
        event->accept();
        return;
    }
    const QModelIndex current = currentIndex();
    const TVKSidebarItem item = itemForIndex(current);
    const bool alt = modifiers & Qt::AltModifier;
    // During a title edit the keys belong to the editor, and with Ctrl held they go to the base
    // class. An item found here also proves that there is a data source, which the next lines use
    // unchecked.
    if (item && state() != EditingState && !(modifiers & Qt::ControlModifier)) {
        const bool open = isExpanded(current);
        const bool canOpen = item->isExpandable() && m_dataSource->hasChildren(current);
        if ((key == Qt::Key_Right || key == Qt::Key_Plus) && canOpen && !open) {
            expandItem(item, alt);
            event->accept();
            return;
        }
        // On a row that is already closed, Left is not taken here and goes to the base class as
        // ordinary navigation.
        if ((key == Qt::Key_Left || key == Qt::Key_Minus) && open && !item->isGroupItem()) {
            collapseItem(item, alt);
            event->accept();
            return;
        }
        // Not limited to closed rows: on an open folder it still opens the closed folders further
        // down.
        if (key == Qt::Key_Asterisk && canOpen) {
            expandItem(item, true);
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
}

void TVKSidebarOutlineView::mousePressEvent(QMouseEvent *event)
{
    // A secondary click only opens the contextual menu (the context-menu event that follows the
    // press); the menu acts on the clicked row, and the selection and the listed items stay.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    const QPoint position = event->position().toPoint();
    const QModelIndex index = indexAt(position);
    const TVKSidebarItem item = itemForIndex(index);
    if (item && event->button() == Qt::LeftButton && item->showsDisclosureTriangle()
        && m_dataSource->hasChildren(index)) {
        // The triangle sits in the indentation just left of the row's cell.
        const QRect cell = visualRect(index);
        // With a cell starting at 28 and an indentation of 14, the triangle takes x from 14 to 27.
        // A press there is kept from the base class, so opening or closing a folder does not
        // select it.
        if (position.x() < cell.left() && position.x() >= cell.left() - indentation()) {
            const bool alt = event->modifiers() & Qt::AltModifier;
            if (isExpanded(index)) {
                collapseItem(item, alt);
            } else {
                expandItem(item, alt);
            }
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void TVKSidebarOutlineView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt's item views take a second secondary click for a double click (a rename here).
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TVKSidebarOutlineView::drawBranches(QPainter *painter, const QRect &rect,
                                         const QModelIndex &index) const
{
    const TVKSidebarItem item = itemForIndex(index);
    // The base class is not called for rows without a triangle, so it paints no branch for them.
    if (!item || !item->showsDisclosureTriangle()) {
        return;
    }
    // Lowered with the row's text: the group rows' text shift less one, one point for folders.
    int shift = 0;
    if (auto *group = dynamic_cast<const TVKSidebarGroupItem *>(item.get())) {
        // A text shift of 3 moves the branch down by 2; the conversion to int drops a fraction.
        shift = int(group->textShift() - 1);
    } else if (item->isExpandable()) {
        shift = 1;
    }
    QTreeView::drawBranches(painter, rect.translated(0, shift), index);
}

void TVKSidebarOutlineView::startDrag(Qt::DropActions)
{
    const TVKSidebarItem item = itemForIndex(currentIndex());
    if (!item || !m_dataSource) {
        return;
    }
    auto *pasteboard = new QMimeData;
    // The data source decides whether the item may be dragged. Until the drag object takes the
    // data over, it belongs to this method and must be deleted when the answer is no.
    if (!m_dataSource->writeItems(this, {item}, pasteboard)) {
        delete pasteboard;
        return;
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(pasteboard);
    const QRect rect = visualRect(currentIndex());
    drag->setPixmap(viewport()->grab(rect));
    // The pointer's place within the row, so that the image stays under it as it was grabbed: a
    // pointer at (40, 50) over a row at (14, 42) gives (26, 8).
    drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rect.topLeft());
    // The result is not used, and the base class's startDrag is not called, since that one removes
    // the dragged rows from the model after a move.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

void TVKSidebarOutlineView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint position = event->position().toPoint();
    const TVKSidebarMoves::DropProposal proposal = proposedDropAt(position);
    const TVKDraggingInfo info{event->mimeData(), event->source(), window()};
    const TVKSidebarDropDecision decision = m_dataSource
        ? m_dataSource->validateDrop(this, info, proposal)
        : TVKSidebarDropDecision();
    // Group rows draw no drop feedback.
    const TVKSidebarItem under = itemForIndex(indexAt(position));
    const auto *rowView = qobject_cast<TVKSidebarGroupItemRowView *>(
        m_delegate && under ? m_delegate->rowViewForItem(under) : nullptr);
    // Set before the base class handles the event, as that is where the indicator's place is
    // worked out and its painting requested.
    setDropIndicatorShown(
        !rowView
        || rowView->draggingDestinationFeedbackStyle()
            != TVKSidebarGroupItemRowView::DraggingDestinationFeedbackStyle::None);
    QTreeView::dragMoveEvent(event);
    // The base class has already accepted or ignored the event by its own rules, so the data
    // source's decision is applied last and overrides it.
    if (decision.operation == Qt::IgnoreAction) {
        event->ignore();
    } else {
        event->setDropAction(decision.operation);
        event->accept();
    }
}

void TVKSidebarOutlineView::dropEvent(QDropEvent *event)
{
    const TVKSidebarMoves::DropProposal proposal = proposedDropAt(event->position().toPoint());
    const TVKDraggingInfo info{event->mimeData(), event->source(), window()};
    bool taken = false;
    Qt::DropAction operation = Qt::IgnoreAction;
    if (m_dataSource) {
        // Validated afresh, because nothing is kept from the last drag move. The item and index
        // passed on are those of the decision, which may differ from the pointer's proposal.
        const TVKSidebarDropDecision decision = m_dataSource->validateDrop(this, info, proposal);
        operation = decision.operation;
        taken = operation != Qt::IgnoreAction
            && m_dataSource->acceptDrop(this, info, decision.proposal.item,
                                        decision.proposal.childIndex);
    }
    // The base class is not called, as it would drop the data into the model itself. Its clean-up
    // is therefore done here for refused drops too: scrolling stops, the dragging state ends and
    // the indicator is painted over.
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (taken) {
        event->setDropAction(operation);
        event->accept();
    } else {
        event->ignore();
    }
}
