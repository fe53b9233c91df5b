#include "views/sidebar/TVKSidebarViewController.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/Sheet.h"
#include "platform/widgets/TableCellView.h"
#include "views/sidebar/TVKSidebarGroupItem.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kLibraryGroupTitle = u"LIBRARY"_s;
const QString kListsGroupTitle = u"LISTS"_s;

// Sends the Delete and Backspace keys of the outline to the controller.
class DeleteKeyFilter final : public QObject
{
public:
    DeleteKeyFilter(TVKSidebarViewController *controller, QObject *parent)
        : QObject(parent), m_controller(controller)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && m_controller) {
                m_controller->deleteKeyPressed();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<TVKSidebarViewController> m_controller;
};

} // namespace

TVKSidebarViewController::TVKSidebarViewController(QObject *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    build();
}

TVKSidebarViewController::TVKSidebarViewController(StoredSidebarItemsSource storedSidebarItems)
    : m_storedSidebarItems(std::move(storedSidebarItems))
{
    build();
}

TVKSidebarViewController::~TVKSidebarViewController()
{
    delete m_tree.data();
}

void TVKSidebarViewController::build()
{
    auto *tree = new QTreeWidget;
    tree->setObjectName(u"sidebarOutlineView"_s);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    tree->setMinimumWidth(120);
    tree->installEventFilter(new DeleteKeyFilter(this, tree));
    m_tree = tree;

    m_libraryGroupItem = std::make_shared<TVKSidebarGroupItem>(kLibraryGroupTitle);
    m_libraryItem = std::make_shared<TVKSidebarLibraryItem>();
    m_libraryGroupItem->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
        TVKGeneralSidebarItemProtocol::Children{m_libraryItem}));

    connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!m_quiet) {
            postSelectionChanged();
        }
    });
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *row) {
        if (const TVKSidebarItem item = itemOfRow(row); item && !m_quiet) {
            item->setIsExpanded(true);
        }
    });
    connect(tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *row) {
        if (const TVKSidebarItem item = itemOfRow(row); item && !m_quiet) {
            item->setIsExpanded(false);
        }
    });
    connect(tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &position) {
        const TVKSidebarItem item = itemOfRow(m_tree->itemAt(position));
        if (std::unique_ptr<QMenu> menu = contextMenuForItem(item)) {
            menu->exec(m_tree->viewport()->mapToGlobal(position));
        }
    });
    reloadSidebar();
}

QWidget *TVKSidebarViewController::view() const
{
    return m_tree.data();
}

QTreeView *TVKSidebarViewController::outlineView() const
{
    return m_tree.data();
}

TVKGeneralSidebarItemProtocol::ChildrenPointer TVKSidebarViewController::storedSidebarItems() const
{
    if (m_storedSidebarItems) {
        return m_storedSidebarItems();
    }
    auto *controller = qobject_cast<TVKInnerLibraryViewController *>(m_innerLibraryViewController);
    return controller ? controller->storedSidebarItemsArray() : nullptr;
}

void TVKSidebarViewController::refreshListsGroupVisibility()
{
    const TVKGeneralSidebarItemProtocol::ChildrenPointer stored = storedSidebarItems();
    const bool hasItems = stored && !stored->empty();
    if (hasItems && !m_listsGroupItem) {
        m_listsGroupItem = std::make_shared<TVKSidebarGroupItem>(kListsGroupTitle);
        m_listsGroupItem->setChildren(stored);
    } else if (!hasItems && m_listsGroupItem) {
        m_listsGroupItem.reset();
    }
}

QTreeWidgetItem *TVKSidebarViewController::addRow(const TVKSidebarItem &item,
                                                  QTreeWidgetItem *parent)
{
    auto *row = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
    m_items.insert(row, item);
    m_rows.insert(item.get(), row);
    // The row's cell as the row fills it: its title and image.
    if (auto *cellItem = dynamic_cast<TVKGeneralSidebarItemViewProtocol *>(item.get())) {
        // The cell views that the sidebar registers first; a row's own only for other
        // identifiers.
        const QString identifier = cellItem->cellViewIdentifier();
        const bool registered
            = identifier == TVKGeneralSidebarItemViewProtocol::kRegularItemCellViewIdentifier
            || identifier == TVKSidebarGroupItem::kHeaderCellViewIdentifier;
        std::unique_ptr<QWidget> made(registered ? new platform::widgets::TableCellView(identifier)
                                                 : cellItem->newCellView());
        QLM_ASSERT(made, u"cell view expected"_s);
        cellItem->populateExistingCellView(made.get());
        if (auto *tableCell = qobject_cast<platform::widgets::TableCellView *>(made.get())) {
            row->setText(0, tableCell->textField()->text());
            const QPixmap image = tableCell->imageView()->pixmap();
            if (!image.isNull()) {
                row->setIcon(0, QIcon(image));
            }
        }
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (item->isSelectable()) {
        flags |= Qt::ItemIsSelectable;
    }
    row->setFlags(flags);
    if (item->isGroupItem()) {
        QFont font = row->font(0);
        font.setBold(true);
        row->setFont(0, font);
    }
    if (item->isExpandable()) {
        row->setChildIndicatorPolicy(item->showsDisclosureTriangle()
                                         ? QTreeWidgetItem::ShowIndicator
                                         : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    if (const TVKGeneralSidebarItemProtocol::ChildrenPointer children = item->children()) {
        for (const TVKSidebarItem &child : *children) {
            if (child) {
                addRow(child, row);
            }
        }
    }
    row->setExpanded(item->isExpandable() && item->isExpanded());
    return row;
}

void TVKSidebarViewController::reloadSidebar()
{
    const TVKSidebarItem selected = selectedItem();
    m_quiet = true;
    m_tree->clear();
    m_items.clear();
    m_rows.clear();
    addRow(m_libraryGroupItem, nullptr);
    if (m_listsGroupItem) {
        addRow(m_listsGroupItem, nullptr);
    }
    // The selection stays on its item while that item still has a row; the outline does not
    // announce what a reload keeps.
    if (QTreeWidgetItem *row = selected ? rowWidgetItem(selected.get()) : nullptr;
        row && isShown(row)) {
        m_tree->setCurrentItem(row);
        row->setSelected(true);
    }
    m_quiet = false;
}

void TVKSidebarViewController::expandGroupItems()
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        m_tree->topLevelItem(i)->setExpanded(true);
    }
}

void TVKSidebarViewController::expandItem(const TVKSidebarItem &item)
{
    if (QTreeWidgetItem *row = item ? rowWidgetItem(item.get()) : nullptr) {
        row->setExpanded(true);
    }
}

bool TVKSidebarViewController::isShown(const QTreeWidgetItem *row) const
{
    for (const QTreeWidgetItem *parent = row->parent(); parent; parent = parent->parent()) {
        if (!parent->isExpanded()) {
            return false;
        }
    }
    return true;
}

QTreeWidgetItem *
TVKSidebarViewController::rowWidgetItem(const TVKGeneralSidebarItemProtocol *item) const
{
    return m_rows.value(item);
}

TVKSidebarItem TVKSidebarViewController::itemOfRow(const QTreeWidgetItem *row) const
{
    return row ? m_items.value(row) : TVKSidebarItem();
}

void TVKSidebarViewController::postSelectionChanged()
{
    QVariantMap userInfo;
    if (const TVKSidebarItem item = selectedItem()) {
        userInfo.insert(kItemKey, QVariant::fromValue(item));
    }
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarViewControllerSidebarSelectionChangedNotification, this, userInfo);
}

void TVKSidebarViewController::selectLibraryItem()
{
    // Row 1 when the outline has more than one row: the Library row under "LIBRARY".
    if (m_libraryGroupItem->isExpanded()) {
        select(m_libraryItem, true);
    }
}

TVKSidebarItem TVKSidebarViewController::selectedItem() const
{
    const QList<QTreeWidgetItem *> rows = m_tree->selectedItems();
    return rows.isEmpty() ? TVKSidebarItem() : itemOfRow(rows.first());
}

void TVKSidebarViewController::select(const TVKSidebarItem &item, bool announce)
{
    QTreeWidgetItem *row = item ? rowWidgetItem(item.get()) : nullptr;
    if (!row || !isShown(row) || !item->isSelectable()) {
        return;
    }
    m_quiet = true;
    m_tree->clearSelection();
    m_tree->setCurrentItem(row);
    row->setSelected(true);
    m_quiet = false;
    if (announce) {
        postSelectionChanged();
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
    // Titles are not edited in place here, so selecting is all.
    select(item, selectedItem() != item);
}

int TVKSidebarViewController::rowForItem(const TVKGeneralSidebarItemProtocol *item) const
{
    const QTreeWidgetItem *target = rowWidgetItem(item);
    if (!target || !isShown(target)) {
        return -1;
    }
    int row = 0;
    std::function<bool(const QTreeWidgetItem *)> walk = [&](const QTreeWidgetItem *node) {
        if (node == target) {
            return true;
        }
        ++row;
        if (node->isExpanded()) {
            for (int i = 0; i < node->childCount(); ++i) {
                if (walk(node->child(i))) {
                    return true;
                }
            }
        }
        return false;
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        if (walk(m_tree->topLevelItem(i))) {
            return row;
        }
    }
    return -1;
}

TVKSidebarItem TVKSidebarViewController::itemWithRowForObject(const void *object) const
{
    const auto *item = static_cast<const TVKGeneralSidebarItemProtocol *>(object);
    const QTreeWidgetItem *row = rowWidgetItem(item);
    return row && isShown(row) ? itemOfRow(row) : TVKSidebarItem();
}

TVKSidebarItem TVKSidebarViewController::parentOfItem(const TVKSidebarItem &item) const
{
    const QTreeWidgetItem *row = item ? rowWidgetItem(item.get()) : nullptr;
    if (!row || !isShown(row)) {
        return {};
    }
    return itemOfRow(row->parent());
}

QList<TVKSidebarItem> TVKSidebarViewController::ancestorsOfItem(const TVKSidebarItem &item) const
{
    QList<TVKSidebarItem> ancestors;
    const QTreeWidgetItem *row = item ? rowWidgetItem(item.get()) : nullptr;
    if (!row || !isShown(row)) {
        return ancestors;
    }
    for (const QTreeWidgetItem *parent = row->parent(); parent; parent = parent->parent()) {
        ancestors.append(itemOfRow(parent));
    }
    return ancestors;
}

bool TVKSidebarViewController::listsGroupItemIsParentOfItem(const TVKSidebarItem &item) const
{
    return m_listsGroupItem && parentOfItem(item) == m_listsGroupItem;
}

bool TVKSidebarViewController::listsGroupItemIsAncestorOfItem(const TVKSidebarItem &item) const
{
    const QList<TVKSidebarItem> ancestors = ancestorsOfItem(item);
    return m_listsGroupItem && !ancestors.isEmpty() && ancestors.last() == m_listsGroupItem;
}

TVKSidebarItem TVKSidebarViewController::libraryGroupItem() const
{
    return m_libraryGroupItem;
}

TVKSidebarItem TVKSidebarViewController::libraryItem() const
{
    return m_libraryItem;
}

TVKSidebarItem TVKSidebarViewController::listsGroupItem() const
{
    return m_listsGroupItem;
}

std::unique_ptr<QMenu>
TVKSidebarViewController::contextMenuForItem(const TVKSidebarItem &item) const
{
    auto *viewItem = dynamic_cast<TVKGeneralSidebarItemViewProtocol *>(item.get());
    if (!viewItem || platform::widgets::Sheet::hasAttachedSheet(m_tree->window())) {
        return nullptr;
    }
    auto menu = std::make_unique<QMenu>(m_tree);
    const QList<QAction *> actions = viewItem->menuItems(menu.get());
    if (actions.isEmpty()) {
        return nullptr;
    }
    menu->addActions(actions);
    return menu;
}

void TVKSidebarViewController::deleteKeyPressed()
{
    const TVKSidebarItem item = selectedItem();
    if (!item || !listsGroupItemIsAncestorOfItem(item)) {
        return;
    }
    postRequestingSidebarItemDeletionNotificationWithItem(
        item, listsGroupItemIsParentOfItem(item) ? TVKSidebarItem() : parentOfItem(item));
}
