/*
 * Supplies the look, size and title editor of the sidebar's rows, using widgets as templates that
 * items fill in turn. viewForItem gets a widget from reusableView and lets the item populate it;
 * cellContent then copies the values out, because the next item with the same identifier
 * overwrites them. paint takes such content from the data source's cache and hands it to the row
 * painter. A tree has to be set first, as the item queries answer null, false or nothing without
 * one. A finished edit leaves as a notification, not through the model.
 */
#include "views/sidebar/TVKGeneralSidebarDelegate.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/ControlTextNotifications.h"
#include "platform/widgets/TableCellView.h"
#include "storage/widgets/sidebar/TVKGeneralSidebarItemViewProtocol.h"
#include "views/sidebar/TVKSidebarGroupItemCellView.h"
#include "views/sidebar/TVKSidebarRegularItemCellViewTextField.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

using namespace Qt::StringLiterals;

namespace {

// Casts across from the item protocol to the view protocol. Callers use the result unchecked, so
// an item given to this delegate has to implement both.
TVKGeneralSidebarItemViewProtocol *viewProtocol(const TVKSidebarItem &item)
{
    auto *view = dynamic_cast<TVKGeneralSidebarItemViewProtocol *>(item.get());
    QLM_ASSERT(view, u"protocol conformity expected"_s);
    return view;
}

} // namespace

TVKGeneralSidebarDelegate::TVKGeneralSidebarDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
}

TVKGeneralSidebarDelegate::~TVKGeneralSidebarDelegate() = default;

void TVKGeneralSidebarDelegate::setupWithTreeStructure(
    TVKGeneralSidebarItemProtocol::ChildrenPointer tree)
{
    // The array is only tested for null in this class; the items themselves arrive as arguments.
    m_tree = std::move(tree);
}

void TVKGeneralSidebarDelegate::registerView(const QString &identifier, const ViewFactory &factory)
{
    m_factories.insert(identifier, factory);
    // Makes the new factory take effect on the next request. The cached widget is deleted with its
    // entry, so pointers to it obtained earlier must not be used afterwards.
    m_views.remove(identifier);
}

// Tries the cached widget, then the registered factory, then the item itself. Cell and row views
// share one map, so the two kinds must not use the same identifier.
QWidget *TVKGeneralSidebarDelegate::reusableView(const QString &identifier,
                                                 const TVKSidebarItem &item, bool rowView)
{
    if (const auto found = m_views.constFind(identifier); found != m_views.constEnd()) {
        return found->get();
    }
    QWidget *made = nullptr;
    if (const auto factory = m_factories.constFind(identifier); factory != m_factories.constEnd()) {
        made = (*factory)();
    }
    // Reached with null both when no factory is registered and when the factory returned nothing.
    if (!made) {
        made = rowView ? viewProtocol(item)->newRowView() : viewProtocol(item)->newCellView();
    }
    if (!made) {
        platform::Log::write((rowView ? u"Error: No row view. "_s : u"Error: No cell view. "_s)
                             + identifier);
        QLM_ASSERT(false, rowView ? u"row view expected"_s : u"cell view expected"_s);
    }
    // The map takes ownership, so neither a factory nor an item may hand over a widget that a
    // parent or another owner will delete.
    m_views.insert(identifier, std::shared_ptr<QWidget>(made));
    return made;
}

QWidget *TVKGeneralSidebarDelegate::viewForItem(const TVKSidebarItem &item)
{
    if (!m_tree || !item) {
        return nullptr;
    }
    TVKGeneralSidebarItemViewProtocol *view = viewProtocol(item);
    QWidget *cell = reusableView(view->cellViewIdentifier(), item, false);
    // Needed on every call, since the shared widget still shows the item it was last filled for.
    view->populateExistingCellView(cell);
    return cell;
}

QWidget *TVKGeneralSidebarDelegate::rowViewForItem(const TVKSidebarItem &item)
{
    if (!m_tree || !item) {
        return nullptr;
    }
    TVKGeneralSidebarItemViewProtocol *view = viewProtocol(item);
    const QString identifier = view->rowViewIdentifier();
    // Tested before reusableView, which would treat a missing row view as an error.
    if (identifier.isNull()) {
        return nullptr;
    }
    QWidget *row = reusableView(identifier, item, true);
    view->populateExistingRowView(row);
    return row;
}

// This and the next three queries ask the live item, not the data source's snapshot.
bool TVKGeneralSidebarDelegate::isGroupItem(const TVKSidebarItem &item) const
{
    return m_tree && item && item->isGroupItem();
}

bool TVKGeneralSidebarDelegate::shouldSelectItem(const TVKSidebarItem &item) const
{
    return m_tree && item && item->isSelectable();
}

std::optional<double> TVKGeneralSidebarDelegate::heightOfRowByItem(const TVKSidebarItem &item) const
{
    return m_tree && item ? item->height() : std::nullopt;
}

bool TVKGeneralSidebarDelegate::shouldShowOutlineCellForItem(const TVKSidebarItem &item) const
{
    return m_tree && item && item->showsDisclosureTriangle();
}

TVKSidebarCellContent TVKGeneralSidebarDelegate::cellContent(const TVKSidebarItem &item)
{
    TVKSidebarCellContent content;
    // Without a tree or an item there is no view, and the content stays at its defaults.
    QWidget *view = viewForItem(item);
    if (view) {
        content.toolTip = view->toolTip();
    }
    if (auto *cell = qobject_cast<platform::widgets::TableCellView *>(view)) {
        content.title = cell->textField()->text();
        content.image = cell->imageView()->pixmap();
    } else if (auto *group = qobject_cast<TVKSidebarGroupItemCellView *>(view)) {
        content.title = group->textField()->text();
        content.textShift = group->textShift();
    } else if (view) {
        // Any other widget contributes its title through a child label with this object name, and
        // no image.
        if (auto *label = view->findChild<QLabel *>(u"textField"_s)) {
            content.title = label->text();
        }
    }
    return content;
}

void TVKGeneralSidebarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const auto *source = qobject_cast<const TVKGeneralSidebarDataSource *>(index.model());
    // The pointer leads into the data source's cache, so its values are copied into the look
    // before anything else can change that cache.
    const TVKSidebarCellContent *content = source ? source->cellContentOfIndex(index) : nullptr;
    if (!content || option.direction == Qt::RightToLeft) {
        // Rows of another model, and mirrored layouts, as the style's item views draw them.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    TVKSidebarRowLook look;
    // The item's address identifies the row to the painter, and the reset handler below tests that
    // same address.
    look.row = index.internalPointer();
    look.title = content->title;
    look.image = content->image;
    look.textShift = content->textShift;
    look.isCaption = content->isGroupItem;
    // A caption keeps its own bold weight and reduced size and takes the rest, such as the family,
    // from the view's font.
    look.font = look.isCaption ? TVKGeneralSidebarDataSource::groupItemFont().resolve(option.font)
                               : option.font;
    // Connects once per source instead of on each paint. If the former source was destroyed, the
    // guarded pointer is null and its connections are already gone.
    if (source != m_paintedSource) {
        // Titles of rows that a reset removed are forgotten with it.
        if (m_paintedSource) {
            disconnect(m_paintedSource, &QAbstractItemModel::modelReset, this, nullptr);
        }
        m_paintedSource = source;
        // The signal comes after the new rows are in place, so indexForItem keeps what was laid
        // out for items that are still shown. Capturing the bare source pointer is enough because
        // only that source triggers the call.
        connect(source, &QAbstractItemModel::modelReset, this, [this, source] {
            m_rowPainter.forgetRowsOtherThan([source](const void *row) {
                return source->indexForItem(static_cast<const TVKGeneralSidebarItemProtocol *>(row))
                    .isValid();
            });
        });
    }
    m_rowPainter.paint(painter, option, look);
}

QSize TVKGeneralSidebarDelegate::sizeHint(const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const QVariant hint = index.data(Qt::SizeHintRole);
    // An item's height wins even when it is smaller than the style's: 16 gives 16. Without a
    // positive height at least 22 is used, so a style height of 18 becomes 22 and 26 stays.
    if (hint.isValid() && hint.toSize().height() > 0) {
        size.setHeight(hint.toSize().height());
    } else {
        size.setHeight(std::max(size.height(), 22));
    }
    return size;
}

QWidget *TVKGeneralSidebarDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                                 const QModelIndex &) const
{
    auto *field = new TVKSidebarRegularItemCellViewTextField(parent);
    field->setFrame(false);
    return field;
}

void TVKGeneralSidebarDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *field = qobject_cast<QLineEdit *>(editor)) {
        // EditRole delivers the same cached title that the row displays.
        field->setText(index.data(Qt::EditRole).toString());
    }
}

// Called by Qt when the editor commits. The editor travels as the notification's object, which
// lets an observer read the typed text from it. The row goes on showing its cached title until
// itemChanged or a reset drops it.
void TVKGeneralSidebarDelegate::setModelData(QWidget *editor, QAbstractItemModel *,
                                             const QModelIndex &) const
{
    // The model is not written through: the sidebar's text observer sets the item's title.
    platform::NotificationCenter::defaultCenter()->post(
        platform::widgets::kControlTextDidEndEditingNotification, static_cast<QObject *>(editor));
}
