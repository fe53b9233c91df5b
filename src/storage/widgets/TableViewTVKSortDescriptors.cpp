/*
 * Keeps a table's sort descriptors as a dynamic property on the view and reads the columns'
 * prototypes from the model's header data. The two are joined only by their keys: one lookup drops
 * the descriptors that no column backs, another finds the prototype for a key. Nothing is cached,
 * so each call sees the model and the header as they are at that moment.
 */
#include "storage/widgets/TableViewTVKSortDescriptors.h"

#include <QHeaderView>
#include <QSet>
#include <QTableView>
#include <QVariant>

namespace TableViewTVKSortDescriptors {

namespace {

// The view's dynamic property that holds its sort descriptors.
constexpr char kSortDescriptorsProperty[] = "tvkSortDescriptors";

// Logical column indexes in column order.
QList<int> columnsInColumnOrder(const QTableView *tableView)
{
    const QHeaderView *header = tableView->horizontalHeader();
    QList<int> columns;
    columns.reserve(header->count());
    for (int visual = 0; visual < header->count(); ++visual) {
        columns.append(header->logicalIndex(visual));
    }
    return columns;
}

} // namespace

QList<TVKSortDescriptor> sortDescriptors(const QTableView *tableView)
{
    // A property that was never set reads as an invalid QVariant, which value() turns into an
    // empty list.
    return tableView->property(kSortDescriptorsProperty).value<QList<TVKSortDescriptor>>();
}

void setSortDescriptors(QTableView *tableView, const QList<TVKSortDescriptor> &sortDescriptors)
{
    // This only stores the list; it does not sort the model.
    tableView->setProperty(kSortDescriptorsProperty, QVariant::fromValue(sortDescriptors));
}

std::optional<TVKSortDescriptor> sortDescriptorPrototype(const QTableView *tableView, int column)
{
    const QAbstractItemModel *model = tableView->model();
    if (!model) {
        return std::nullopt;
    }
    const QVariant prototype
        = model->headerData(column, Qt::Horizontal, kSortDescriptorPrototypeRole);
    // The exact type is tested because value() would turn a missing or foreign answer into a
    // default-constructed descriptor, which would pass for a real prototype.
    if (prototype.metaType() != QMetaType::fromType<TVKSortDescriptor>()) {
        return std::nullopt;
    }
    return prototype.value<TVKSortDescriptor>();
}

QList<TVKSortDescriptor> cleanSortDescriptors(const QTableView *tableView,
                                              const QList<TVKSortDescriptor> &sortDescriptors)
{
    QSet<QString> keys;
    for (int column : columnsInColumnOrder(tableView)) {
        if (const std::optional<TVKSortDescriptor> prototype
            = sortDescriptorPrototype(tableView, column)) {
            keys.insert(prototype->key);
        }
    }
    QList<TVKSortDescriptor> cleaned;
    // The order of the input is kept, since the first descriptor decides first: with column keys
    // title and date, the descriptors date, size, title become date, title. Without a model there
    // are no keys and the result is empty.
    for (const TVKSortDescriptor &descriptor : sortDescriptors) {
        if (keys.contains(descriptor.key)) {
            cleaned.append(descriptor);
        }
    }
    return cleaned;
}

std::optional<TVKSortDescriptor> sortDescriptorPrototypeWithKey(const QTableView *tableView,
                                                                const QString &key)
{
    // When several columns share the key, the leftmost visual position wins, even if that column
    // is hidden.
    for (int column : columnsInColumnOrder(tableView)) {
        const std::optional<TVKSortDescriptor> prototype
            = sortDescriptorPrototype(tableView, column);
        if (prototype && prototype->key == key) {
            return prototype;
        }
    }
    return std::nullopt;
}

} // namespace TableViewTVKSortDescriptors
