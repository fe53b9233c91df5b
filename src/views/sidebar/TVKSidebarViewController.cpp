/*
 * Wires an outline view to a data source, a delegate, a menu and observers, and then answers
 * questions about its rows and changes its selection. Changes of selection go through one private
 * method, which silences the selection observer while Qt's selection model changes and then
 * announces the result itself if asked to. The outline is held weakly because a parent widget may
 * delete it first; queries then answer null, -1 or an empty list, and commands do nothing.
 */
#include "views/sidebar/TVKSidebarViewController.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ActionRouter.h"
#include "platform/widgets/TableCellView.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/sidebar/TVKSidebarDataSource.h"
#include "views/sidebar/TVKSidebarDelegate.h"
#include "views/sidebar/TVKSidebarFileDropNotificationObserver.h"
#include "views/sidebar/TVKSidebarGroupItem.h"
#include "views/sidebar/TVKSidebarGroupItemCellView.h"
#include "views/sidebar/TVKSidebarKeyboardNotificationObserver.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"
#include "views/sidebar/TVKSidebarMenuDelegate.h"
#include "views/sidebar/TVKSidebarOutlineView.h"
#include "views/sidebar/TVKSidebarOutlineViewNotificationObserver.h"
#include "views/sidebar/TVKSidebarSelectionNotificationObserver.h"
#include "views/sidebar/TVKSidebarTextNotificationObserver.h"
#include "views/sidebar/TVKSidebarTreeStructureHelper.h"

#include <QMenu>

using namespace Qt::StringLiterals;

TVKSidebarViewController::TVKSidebarViewController(QObject *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    build();
}

// Sets only the function; the weak controller pointer stays null. storedSidebarItems tries the
// function first, so the two constructors never compete for the source.
TVKSidebarViewController::TVKSidebarViewController(StoredSidebarItemsSource storedSidebarItems)
    : m_storedSidebarItems(std::move(storedSidebarItems))
{
    build();
}

TVKSidebarViewController::~TVKSidebarViewController()
{
    // The outline never calls back into a data source or delegate that is going.
    if (m_outlineView) {
        m_outlineView->setSidebarDataSource(nullptr, nullptr);
    }
    // The view has no parent from this class, so it is deleted here. If a parent widget has
    // deleted it already, the QPointer is null and the delete does nothing.
    delete m_outlineView.data();
    // The menu is a child of the outline and normally goes with it, which leaves this pointer
    // null.
    delete m_menu.data();
}

void TVKSidebarViewController::build()
{
    // What the sidebar's interface holds: the outline with one column, its data source and
    // delegate wired to this controller, the contextual menu and the two cell views.
    auto *outline = new TVKSidebarOutlineView;
    m_outlineView = outline;
    m_dataSource = new TVKSidebarDataSource(this);
    m_dataSource->setSidebarViewController(this);
    m_delegate = new TVKSidebarDelegate(this);
    m_delegate->registerView(TVKGeneralSidebarItemViewProtocol::kRegularItemCellViewIdentifier, [] {
        return new platform::widgets::TableCellView(
            TVKGeneralSidebarItemViewProtocol::kRegularItemCellViewIdentifier);
    });
    m_delegate->registerView(TVKSidebarGroupItemCellView::kIdentifier,
                             [] { return new TVKSidebarGroupItemCellView; });
    // The delegate is captured weakly, so a call made after it has gone gives empty content and
    // not a dangling pointer.
    m_dataSource->setCellContentProvider(
        [delegate = QPointer<TVKSidebarDelegate>(m_delegate)](const TVKSidebarItem &item) {
            return delegate ? delegate->cellContent(item) : TVKSidebarCellContent();
        });
    m_menuDelegate = new TVKSidebarMenuDelegate(this, this);
    m_menu = new QMenu(outline);
    m_menu->setObjectName(u"sidebarContextualMenu"_s);
    platform::widgets::ActionRouter::validateItemsOnShow(m_menu);

    outline->registerForDraggedTypes(
        {TVKSidebarLibraryItem::kFileNamesPasteboardType,
         TVKInnerLibraryRegularListItem::kMainTableViewDraggingPasteboardType,
         TVKSidebarDataSource::kSidebarDataSourceDraggingPasteboardType});
    outline->setSidebarDataSource(m_dataSource, m_delegate);
    connect(outline, &QAbstractItemView::doubleClicked, this,
            &TVKSidebarViewController::doubleClicked);
    connect(outline, &QWidget::customContextMenuRequested, this,
            &TVKSidebarViewController::showContextualMenuAt);

    // Made before the first load, since reloadSidebar and select use the selection observer
    // without a null check.
    m_treeStructureHelper = std::make_unique<TVKSidebarTreeStructureHelper>(this);
    m_selectionObserver = std::make_unique<TVKSidebarSelectionNotificationObserver>(this);
    m_keyboardObserver = std::make_unique<TVKSidebarKeyboardNotificationObserver>(this);
    m_textObserver = std::make_unique<TVKSidebarTextNotificationObserver>(this);
    m_outlineViewObserver = std::make_unique<TVKSidebarOutlineViewNotificationObserver>(this);
    m_fileDropObserver = std::make_unique<TVKSidebarFileDropNotificationObserver>(this);

    // The tree helper has no array to hand out before this call. Stored lists are not looked at
    // here, so "LISTS" joins the tree only with a later refreshListsGroupVisibility.
    m_treeStructureHelper->createTreeStructure();
    m_dataSource->setupWithTreeStructure(m_treeStructureHelper->treeStructure());
    m_delegate->setupWithTreeStructure(m_treeStructureHelper->treeStructure());
    m_dataSource->reloadData();
}

QWidget *TVKSidebarViewController::view() const
{
    return m_outlineView.data();
}

QTreeView *TVKSidebarViewController::outlineView() const
{
    return m_outlineView.data();
}

// Asked afresh on each call, so that an array replaced by a reload from disk is noticed. If the
// controller has been destroyed, the weak pointer is null, the cast gives null and so does this
// method, which the tree helper takes to mean that there are no lists.
TVKGeneralSidebarItemProtocol::ChildrenPointer TVKSidebarViewController::storedSidebarItems() const
{
    if (m_storedSidebarItems) {
        return m_storedSidebarItems();
    }
    auto *controller
        = qobject_cast<TVKInnerLibraryViewControllerInterface *>(m_innerLibraryViewController);
    return controller ? controller->storedSidebarItemsArray() : nullptr;
}

// Changes the tree array only; the outline needs a reloadSidebar afterwards to take the change in.
void TVKSidebarViewController::refreshListsGroupVisibility()
{
    m_treeStructureHelper->refreshListsGroupItem();
}

// The selected item is copied into a shared pointer before the reset. selectedItem returns a
// reference, and what it refers to may change once the reset clears the selection.
void TVKSidebarViewController::reloadSidebar()
{
    if (!m_outlineView) {
        return;
    }
    // A reset collapses every row and clears the selection; both come back as they were, and
    // nothing is announced.
    const TVKSidebarItem selected = selectedItem();
    m_selectionObserver->setDoNotSendOutNotificationOnSelectionDidChange(true);
    m_dataSource->reloadData();
    // Expansion comes back first, so that the row test below sees the outline as the user had it.
    m_outlineView->restoreExpandedItems();
    // An item that has no row after the reload is not selected again, and the selection stays
    // cleared.
    if (selected && m_outlineView->rowForItem(selected.get()) >= 0) {
        m_outlineView->selectionModel()->setCurrentIndex(m_dataSource->indexForItem(selected.get()),
                                                         QItemSelectionModel::ClearAndSelect
                                                             | QItemSelectionModel::Rows);
    }
    // Set to false and not to its earlier value: a caller that had silenced the observer itself
    // finds it active again after this call.
    m_selectionObserver->setDoNotSendOutNotificationOnSelectionDidChange(false);
}

void TVKSidebarViewController::expandGroupItems()
{
    if (m_outlineView) {
        m_outlineView->expandGroupItems();
    }
}

void TVKSidebarViewController::expandItem(const TVKSidebarItem &item)
{
    if (m_outlineView && item) {
        m_outlineView->expandItem(item, false);
    }
}

void TVKSidebarViewController::selectLibraryItem()
{
    // Row 0 is the "LIBRARY" group, so row 1 is the Library row while that group is expanded. With
    // one row or none, nothing is selected.
    if (m_outlineView && m_outlineView->numberOfRows() > 1) {
        select(m_outlineView->itemAtRow(1), true);
    }
}

const TVKSidebarItem &TVKSidebarViewController::selectedItem() const
{
    // The method returns a reference, so "no selection" needs a null item that outlives the call.
    static const TVKSidebarItem none;
    if (!m_outlineView || !m_outlineView->selectionModel()) {
        return none;
    }
    return m_outlineView->selectedItem();
}

// An item without a row, or one that the delegate refuses, leaves the selection as it is and posts
// nothing. The observer is silenced while the selection model changes; otherwise a change would be
// announced once through the model's signal and once more by the explicit call at the end.
void TVKSidebarViewController::select(const TVKSidebarItem &item, bool announce)
{
    if (!m_outlineView || !item || m_outlineView->rowForItem(item.get()) < 0
        || !m_delegate->shouldSelectItem(item)) {
        return;
    }
    m_selectionObserver->setDoNotSendOutNotificationOnSelectionDidChange(true);
    m_outlineView->selectionModel()->setCurrentIndex(m_dataSource->indexForItem(item.get()),
                                                     QItemSelectionModel::ClearAndSelect
                                                         | QItemSelectionModel::Rows);
    m_selectionObserver->setDoNotSendOutNotificationOnSelectionDidChange(false);
    // Announced even when the row was selected already: a move may have changed what it shows.
    if (announce) {
        m_selectionObserver->selectionDidChange();
    }
}

void TVKSidebarViewController::selectItem(const TVKSidebarItem &item)
{
    select(item, true);
}

void TVKSidebarViewController::selectItemWithoutPostingNotification(const TVKSidebarItem &item)
{
    select(item, false);
}

void TVKSidebarViewController::selectItemAndMakeFirstResponderEditableTextFieldIfExist(
    const TVKSidebarItem &item)
{
    if (!m_outlineView || !item) {
        return;
    }
    const int row = m_outlineView->rowForItem(item.get());
    // The same tests as in select, repeated because select does not report whether it did
    // anything, and an editor must not open on a row that was refused.
    if (row < 0 || !m_delegate->shouldSelectItem(item)) {
        return;
    }
    // Announced only if the selection moves. With row 3 selected, an item in row 3 goes straight
    // to editing without a notification, while an item in row 5 is announced once.
    select(item, row != m_outlineView->selectedRow());
    // Looked up after select, not before: the announcement runs other code, and a QModelIndex must
    // not be kept across a model reset.
    const QModelIndex index = m_dataSource->indexForItem(item.get());
    if (m_dataSource->flags(index) & Qt::ItemIsEditable) {
        m_outlineView->scrollTo(index);
        m_outlineView->edit(index);
    }
}

void TVKSidebarViewController::doubleClicked(const QModelIndex &index)
{
    // Qt logs a warning when it is told to edit an index that cannot be edited, so the flags are
    // asked first.
    if (m_outlineView && index.isValid() && (m_dataSource->flags(index) & Qt::ItemIsEditable)) {
        m_outlineView->edit(index);
    }
}

int TVKSidebarViewController::rowForItem(const TVKGeneralSidebarItemProtocol *item) const
{
    return m_outlineView ? m_outlineView->rowForItem(item) : -1;
}

// The data source may know an item that the outline has no row for; such an item is answered as
// null, so a caller can rely on a row being there.
TVKSidebarItem TVKSidebarViewController::itemWithRowForObject(const void *object) const
{
    const TVKSidebarItem item = m_dataSource->itemForObject(object);
    return item && rowForItem(item.get()) >= 0 ? item : nullptr;
}

TVKSidebarItem TVKSidebarViewController::parentOfItem(const TVKSidebarItem &item) const
{
    return m_outlineView && item ? m_outlineView->parentForItem(item.get()) : nullptr;
}

QList<TVKSidebarItem> TVKSidebarViewController::ancestorsOfItem(const TVKSidebarItem &item) const
{
    return m_outlineView && item ? m_outlineView->ancestorsOfItem(item.get())
                                 : QList<TVKSidebarItem>();
}

bool TVKSidebarViewController::listsGroupItemIsParentOfItem(const TVKSidebarItem &item) const
{
    const TVKSidebarItem lists = listsGroupItem();
    // The test on lists matters: parentOfItem can answer null, and without a "LISTS" group null
    // would equal null and count as a match.
    return lists && item && parentOfItem(item) == lists;
}

bool TVKSidebarViewController::listsGroupItemIsAncestorOfItem(const TVKSidebarItem &item) const
{
    const TVKSidebarItem lists = listsGroupItem();
    const QList<TVKSidebarItem> ancestors = ancestorsOfItem(item);
    // The list runs from the nearest ancestor outwards, and "LISTS" is a top-level group, so only
    // the last entry can be it. For a list inside a folder under "LISTS" the ancestors are the
    // folder and then "LISTS": this answers true, while listsGroupItemIsParentOfItem answers
    // false.
    return lists && !ancestors.isEmpty() && ancestors.last() == lists;
}

TVKSidebarItem TVKSidebarViewController::selectedItemWithRow() const
{
    if (!m_outlineView || m_outlineView->selectedRow() < 0) {
        return nullptr;
    }
    const TVKSidebarItem item = selectedItem();
    // Having no selection was dealt with above, so a selected row without an item is a broken
    // invariant.
    QLM_ASSERT(item, u"item expected"_s);
    return item;
}

bool TVKSidebarViewController::listsGroupItemIsAncestorOfCurrentlySelectedItem() const
{
    const TVKSidebarItem item = selectedItemWithRow();
    return item && listsGroupItemIsAncestorOfItem(item);
}

bool TVKSidebarViewController::listsGroupItemIsParentOfCurrentlySelectedItem() const
{
    const TVKSidebarItem item = selectedItemWithRow();
    return item && listsGroupItemIsParentOfItem(item);
}

void TVKSidebarViewController::postSidebarSelectionChangedNotificationWithItem(
    const TVKSidebarItem &item)
{
    QLM_ASSERT(item, u"item expected"_s);
    // The variant holds the shared pointer itself, which keeps the item alive as long as the user
    // info. itemFromUserInfo, in the base class, takes it out again.
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarViewControllerSidebarSelectionChangedNotification, this,
        {{kItemKey, QVariant::fromValue(item)}});
}

TVKSidebarItem TVKSidebarViewController::libraryGroupItem() const
{
    // createTreeStructure puts "LIBRARY" first and refreshListsGroupItem appends "LISTS" behind
    // it, so the front element is the "LIBRARY" group.
    const auto tree = m_treeStructureHelper->treeStructure();
    return tree && !tree->empty() ? tree->front() : nullptr;
}

TVKSidebarItem TVKSidebarViewController::libraryItem() const
{
    const TVKSidebarItem group = libraryGroupItem();
    const auto children = group ? group->children() : nullptr;
    return children && !children->empty() ? children->front() : nullptr;
}

TVKSidebarItem TVKSidebarViewController::listsGroupItem() const
{
    return m_treeStructureHelper->listsGroupItem();
}

void TVKSidebarViewController::showContextualMenuAt(const QPoint &position)
{
    if (!m_outlineView || !m_menu) {
        return;
    }
    const TVKSidebarItem item = m_dataSource->itemForIndex(m_outlineView->indexAt(position));
    // Has to be set before the menu is updated, because the menu is built for the clicked row.
    // Empty space counts as -1, which also clears the row of an earlier click.
    m_outlineView->setClickedRow(item ? m_outlineView->rowForItem(item.get()) : -1);
    m_menuDelegate->menuNeedsUpdate(m_menu);
    if (!m_menu->isEmpty()) {
        m_menu->popup(m_outlineView->viewport()->mapToGlobal(position));
    }
}

void TVKSidebarViewController::setFileImporter(FileImporter importer)
{
    m_fileImporter = std::move(importer);
    // An empty function converts to false and so turns the drops off. Without a Library row the
    // cast gives null, and the importer is merely stored.
    if (auto *library = dynamic_cast<TVKSidebarLibraryItem *>(libraryItem().get())) {
        library->setOffersFileDrop(bool(m_fileImporter));
    }
}
