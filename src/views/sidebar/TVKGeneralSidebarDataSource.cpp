/*
 * Serves the sidebar tree to Qt's views as a one-column model, working from a snapshot of the
 * tree. setupWithTreeStructure only stores the array; reloadData walks it through read and swaps
 * the result into m_nodes and m_topLevel, so a new tree has no rows before that call. Indexes
 * carry the item's address, which index, parent, rowCount, data and flags look up in that
 * snapshot. Titles and images come from the provider on first request and stay cached until a
 * reset, itemChanged, a new provider or another pixel ratio.
 */
#include "views/sidebar/TVKGeneralSidebarDataSource.h"

#include "platform/Log.h"
#include "storage/widgets/sidebar/TVKInnerLibraryStoredSidebarItemProtocol.h"

#include <QFont>
#include <QGuiApplication>
#include <QMimeData>
#include <QSize>

using namespace Qt::StringLiterals;

TVKGeneralSidebarDataSource::TVKGeneralSidebarDataSource(QObject *parent)
    : QAbstractItemModel(parent)
{
}

TVKGeneralSidebarDataSource::~TVKGeneralSidebarDataSource() = default;

void TVKGeneralSidebarDataSource::setupWithTreeStructure(Tree tree)
{
    // Rows already read are served until reloadData, while the live queries below see the new
    // array at once.
    m_tree = std::move(tree);
}

void TVKGeneralSidebarDataSource::setCellContentProvider(CellContentProvider provider)
{
    m_cellContent = std::move(provider);
    // What the former provider returned would otherwise be served until the next reset.
    m_cellContents.clear();
}

// Counts on the live tree, so the result can differ from rowCount until the next reset. An item
// whose children array is null counts as having none.
int TVKGeneralSidebarDataSource::numberOfChildrenOfItem(const TVKSidebarItem &item) const
{
    if (!m_tree) {
        return 0;
    }
    if (!item) {
        return int(m_tree->size());
    }
    const auto children = item->children();
    return children ? int(children->size()) : 0;
}

bool TVKGeneralSidebarDataSource::isItemExpandable(const TVKSidebarItem &item) const
{
    if (!m_tree) {
        return false;
    }
    return !item || item->isExpandable();
}

TVKSidebarItem TVKGeneralSidebarDataSource::childOfItem(int index, const TVKSidebarItem &item) const
{
    // Passing this check with an item also proves that its children array is not null, which the
    // dereference below relies on. With three children, index 3 gives null.
    if (!m_tree || index < 0 || index >= numberOfChildrenOfItem(item)) {
        return nullptr;
    }
    return item ? (*item->children())[std::size_t(index)] : (*m_tree)[std::size_t(index)];
}

// Walks the tree depth first. `nodes` is shared by the whole walk and so tells which items were
// already met; `into` receives the rows of one level only.
void TVKGeneralSidebarDataSource::read(const TVKSidebarItem &parent, Nodes &nodes,
                                       std::vector<TVKSidebarItem> &into) const
{
    const int count = numberOfChildrenOfItem(parent);
    for (int i = 0; i < count; ++i) {
        const TVKSidebarItem child = childOfItem(i, parent);
        if (!child) {
            continue;
        }
        // This also ends the recursion for a folder inside itself, because an item is entered in
        // `nodes` before its children are read.
        if (nodes.contains(child.get())) {
            QLM_UNLIKELY_CONTINUE(u"sidebar item shown once"_s);
            continue;
        }
        Node &node = nodes[child.get()];
        node.item = child;
        node.parent = parent.get();
        // The row counts accepted siblings, not positions in the array, so skipped entries leave
        // no gap: in A, null, B the item B gets row 1.
        node.row = int(into.size());
        into.push_back(child);
        if (isItemExpandable(child)) {
            std::vector<TVKSidebarItem> grandchildren;
            read(child, nodes, grandchildren);
            // Looked up again because the recursion inserts into the hash, which may move its
            // entries and leave `node` dangling.
            nodes[child.get()].children = std::move(grandchildren);
        }
    }
}

void TVKGeneralSidebarDataSource::reloadData()
{
    Nodes nodes;
    std::vector<TVKSidebarItem> topLevel;
    read(nullptr, nodes, topLevel);
    // The walk is finished before the reset starts, so items are questioned while the old rows are
    // still in place, and listeners to the about-to-be-reset signal still find those rows.
    beginResetModel();
    // The rows read before stay alive until the view has let go of them.
    std::swap(nodes, m_nodes);
    std::swap(topLevel, m_topLevel);
    // The keys are bare addresses, and a new item may reuse the address of a released one.
    // Clearing has to come before endResetModel, during which views may already ask for data.
    m_cellContents.clear();
    endResetModel();
}

void TVKGeneralSidebarDataSource::itemChanged(const TVKGeneralSidebarItemProtocol *item)
{
    // Dropped before the signal, since a listener that reads the row during dataChanged would
    // otherwise get the old content. The item's children and position are not read again here.
    m_cellContents.remove(item);
    const QModelIndex index = indexForItem(item);
    if (index.isValid()) {
        Q_EMIT dataChanged(index, index);
    }
}

// The reference points into m_cellContents and may become invalid when another row's content is
// inserted or the cache is cleared, so callers use or copy it at once. The item must not be null.
const TVKSidebarCellContent &
TVKGeneralSidebarDataSource::cellContent(const TVKSidebarItem &item) const
{
    // Images are made at the screens' highest pixel ratio, which changes with the screens.
    const qreal ratio = qApp->devicePixelRatio();
    // The stored ratio starts at 0, so the first call takes this branch too. Moving from ratio 1
    // to 2 drops all contents, and each row is filled again when next asked for.
    if (ratio != m_cellContentsRatio) {
        m_cellContents.clear();
        m_cellContentsRatio = ratio;
    }
    auto found = m_cellContents.find(item.get());
    if (found == m_cellContents.end()) {
        found = m_cellContents.insert(
            item.get(), m_cellContent ? m_cellContent(item) : TVKSidebarCellContent());
        // The group flag is taken from the item itself and replaces whatever the provider put
        // there.
        found->isGroupItem = item->isGroupItem();
    }
    return *found;
}

const TVKSidebarCellContent *
TVKGeneralSidebarDataSource::cellContentOfIndex(const QModelIndex &index) const
{
    const TVKSidebarItem item = itemForIndex(index);
    return item ? &cellContent(item) : nullptr;
}

QFont TVKGeneralSidebarDataSource::groupItemFont()
{
    QFont font;
    font.setBold(true);
    // A 12-point application font gives 10.2 points. Only weight and size are set here, so
    // resolving against the view's font takes the family and other attributes from the view.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    return font;
}

TVKSidebarItem TVKGeneralSidebarDataSource::itemForIndex(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this) {
        return nullptr;
    }
    // The pointer is a key and is not dereferenced, so an index whose item has no row any more
    // yields null.
    const auto found = m_nodes.constFind(
        static_cast<const TVKGeneralSidebarItemProtocol *>(index.internalPointer()));
    return found == m_nodes.constEnd() ? nullptr : found->item;
}

QModelIndex
TVKGeneralSidebarDataSource::indexForItem(const TVKGeneralSidebarItemProtocol *item) const
{
    const auto found = m_nodes.constFind(item);
    if (!item || found == m_nodes.constEnd()) {
        return {};
    }
    // The cast only satisfies createIndex; the lookups read the pointer back as const.
    return createIndex(found->row, 0, const_cast<TVKGeneralSidebarItemProtocol *>(item));
}

TVKSidebarItem
TVKGeneralSidebarDataSource::parentItemOf(const TVKGeneralSidebarItemProtocol *item) const
{
    const auto found = m_nodes.constFind(item);
    if (found == m_nodes.constEnd() || !found->parent) {
        return nullptr;
    }
    // A recorded parent is itself in m_nodes, because read enters an item before descending into
    // its children.
    return m_nodes.value(found->parent).item;
}

TVKSidebarItem TVKGeneralSidebarDataSource::itemForObject(const void *object) const
{
    // The address must be that of the item's TVKGeneralSidebarItemProtocol part: a cast from void
    // adjusts nothing, so the address of another base class would not match. An unknown address
    // gives an empty node and thus null.
    return m_nodes.value(static_cast<const TVKGeneralSidebarItemProtocol *>(object)).item;
}

// Null means that there is no such row, whereas a known row without children gives an empty
// vector.
const std::vector<TVKSidebarItem> *
TVKGeneralSidebarDataSource::childrenOfIndex(const QModelIndex &parent) const
{
    if (!parent.isValid()) {
        return &m_topLevel;
    }
    if (parent.column() != 0) {
        return nullptr;
    }
    const auto found = m_nodes.constFind(
        static_cast<const TVKGeneralSidebarItemProtocol *>(parent.internalPointer()));
    return found == m_nodes.constEnd() ? nullptr : &found->children;
}

QModelIndex TVKGeneralSidebarDataSource::index(int row, int column, const QModelIndex &parent) const
{
    const std::vector<TVKSidebarItem> *children = childrenOfIndex(parent);
    if (!children || column != 0 || row < 0 || row >= int(children->size())) {
        return {};
    }
    // The snapshot holds a strong reference to this item, so the stored address stays valid until
    // the next reset.
    return createIndex(row, 0, (*children)[std::size_t(row)].get());
}

QModelIndex TVKGeneralSidebarDataSource::parent(const QModelIndex &child) const
{
    if (!child.isValid()) {
        return {};
    }
    const auto found = m_nodes.constFind(
        static_cast<const TVKGeneralSidebarItemProtocol *>(child.internalPointer()));
    if (found == m_nodes.constEnd() || !found->parent) {
        return {};
    }
    return indexForItem(found->parent);
}

int TVKGeneralSidebarDataSource::rowCount(const QModelIndex &parent) const
{
    const std::vector<TVKSidebarItem> *children = childrenOfIndex(parent);
    return children ? int(children->size()) : 0;
}

int TVKGeneralSidebarDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() && parent.column() != 0 ? 0 : 1;
}

bool TVKGeneralSidebarDataSource::hasChildren(const QModelIndex &parent) const
{
    // An expandable folder without rows answers false here.
    return rowCount(parent) > 0;
}

QVariant TVKGeneralSidebarDataSource::data(const QModelIndex &index, int role) const
{
    const TVKSidebarItem item = itemForIndex(index);
    if (!item) {
        return {};
    }
    // Title, image, tooltip and text shift come from the cache and need itemChanged to be renewed;
    // the other roles ask the item each time.
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellContent(item).title;
    case Qt::DecorationRole: {
        const QPixmap &image = cellContent(item).image;
        // An invalid variant tells Qt that there is no decoration, unlike a variant holding an
        // empty pixmap.
        return image.isNull() ? QVariant() : QVariant(image);
    }
    case Qt::ToolTipRole: {
        const QString &toolTip = cellContent(item).toolTip;
        return toolTip.isEmpty() ? QVariant() : QVariant(toolTip);
    }
    case Qt::SizeHintRole:
        if (const std::optional<double> height = item->height()) {
            // Only the height is meant, so the width stays invalid. Fractions are cut off: 24.7
            // becomes 24.
            return QSize(-1, int(*height));
        }
        return {};
    case Qt::FontRole:
        if (item->isGroupItem()) {
            return groupItemFont();
        }
        return {};
    case ItemRole:
        return QVariant::fromValue(item);
    case IsGroupItemRole:
        return item->isGroupItem();
    case TextShiftRole:
        return cellContent(item).textShift;
    case ShowsDisclosureTriangleRole:
        return item->showsDisclosureTriangle();
    default:
        return {};
    }
}

Qt::ItemFlags TVKGeneralSidebarDataSource::flags(const QModelIndex &index) const
{
    const TVKSidebarItem item = itemForIndex(index);
    if (!item) {
        // The invalid index stands for the root, so drops outside the rows stay possible.
        return Qt::ItemIsDropEnabled;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled;
    if (item->isSelectable()) {
        flags |= Qt::ItemIsSelectable;
    }
    // Only items that are stored in the library can have their title edited.
    if (dynamic_cast<const TVKInnerLibraryStoredSidebarItemProtocol *>(item.get())) {
        flags |= Qt::ItemIsEditable;
    }
    if (item->isDraggable()) {
        flags |= Qt::ItemIsDragEnabled;
    }
    const std::optional<QStringList> types = item->acceptedDropTypes();
    // An expandable item that is no group row takes drops whatever its types are; a group row or a
    // leaf needs at least one accepted type.
    if ((item->isExpandable() && !item->isGroupItem()) || (types && !types->isEmpty())) {
        flags |= Qt::ItemIsDropEnabled;
    }
    return flags;
}

Qt::DropActions TVKGeneralSidebarDataSource::supportedDropActions() const
{
    return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions TVKGeneralSidebarDataSource::supportedDragActions() const
{
    return Qt::MoveAction;
}

bool TVKGeneralSidebarDataSource::canDropMimeData(const QMimeData *data, Qt::DropAction, int, int,
                                                  const QModelIndex &) const
{
    if (!data) {
        return false;
    }
    // One matching format is enough, and position and action play no part. With no registered
    // types the answer is false.
    for (const QString &type : m_mimeTypes) {
        if (data->hasFormat(type)) {
            return true;
        }
    }
    return false;
}
