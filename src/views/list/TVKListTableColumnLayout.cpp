/*
 * Turns a table's columns and sort order into lists of plain dictionaries and applies such lists
 * back to a table. Writing follows the table order and skips what could not be found again by
 * name. Reading takes loosely typed values and drops single entries it cannot use; a layout that
 * is not a list of dictionaries at all is replaced by the default one. Applying a layout hides all
 * columns, then sets widths and visibility from the entries, then the order, and cleans the sort
 * descriptors last.
 */
#include "views/list/TVKListTableColumnLayout.h"

#include "companion/TVKItemKeys.h"
#include "platform/Log.h"
#include "storage/widgets/TableViewTVKSortDescriptors.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

using namespace Qt::StringLiterals;

namespace TVKListTableColumnLayout {

namespace {

// These texts are the stored format: after changing one, entries saved earlier would lack the key
// and be skipped.
const QString kIdentifierKey = u"identifier"_s;
const QString kHiddenKey = u"hidden"_s;
const QString kWidthKey = u"width"_s;
const QString kKeyKey = u"key"_s;
const QString kAscendingKey = u"ascending"_s;

// The name column's width in the default layout of a table that is no list table.
constexpr qint64 kDefaultNameColumnWidth = 250;

bool isArrayOfDictionaries(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList) {
        return false;
    }
    const QVariantList array = value.toList();
    // An empty list passes this test, so an empty layout is applied as it is and leaves all
    // columns hidden instead of bringing in the default.
    return std::all_of(array.begin(), array.end(), [](const QVariant &entry) {
        return entry.typeId() == QMetaType::QVariantMap;
    });
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    // Booleans count as numbers, which lets a flag be stored as true or as 1.
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A stored flag: any number (a boolean is one) or a text, read as boolValue reads them.
std::optional<bool> boolValue(const QVariant &value)
{
    if (isNumber(value)) {
        return value.toDouble() != 0;
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // "yes", " T" and "2" are true; "no", "0", an empty text and "1.5" are false, as toInt()
        // gives 0 for a text that is not a whole number.
        return text.startsWith(u'Y', Qt::CaseInsensitive)
            || text.startsWith(u'T', Qt::CaseInsensitive) || text.toInt() != 0;
    }
    return std::nullopt;
}

std::optional<double> doubleValue(const QVariant &value)
{
    if (isNumber(value)) {
        return value.toDouble();
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        // A text that is no number counts as 0, not as missing, so its entry is still used. Only a
        // missing value or one of another type gives nullopt.
        return ok ? number : 0.0;
    }
    return std::nullopt;
}

// A key or identifier that is a text with more than white space in it.
std::optional<QString> nonBlankString(const QVariant &value)
{
    // Trimming is only for the test: the text is returned as stored, so surrounding spaces take
    // part in the later lookup.
    if (value.typeId() != QMetaType::QString || value.toString().trimmed().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

} // namespace

QVariantList defaultLayout(const TVKListTableColumnSet &columns)
{
    const auto *table = qobject_cast<const TVKListTableView *>(columns.tableView());
    return {QVariantMap{{kIdentifierKey, TVKItemKeys::name},
                        {kHiddenKey, false},
                        {kWidthKey,
                         table ? qint64(table->defaultWidthOfColumn(TVKItemKeys::name))
                               : kDefaultNameColumnWidth}}};
}

QVariantList propertyListRepresentationOfTableColumnLayout(const TVKListTableColumnSet &columns)
{
    QVariantList layout;
    for (int column : columns.tableOrder()) {
        const QString identifier = columns.identifier(column);
        if (identifier.trimmed().isEmpty()) {
            QLM_ERROR(u"Warning: Skipping column; invalid identifier: '%1'"_s.arg(identifier));
            continue;
        }
        // The existence column is not written, so applying a stored layout treats it like any
        // other column the entries do not name.
        if (identifier == TVKItemKeys::lastResolvedExistenceStatus) {
            continue;
        }
        layout.append(QVariantMap{{kIdentifierKey, identifier},
                                  {kHiddenKey, columns.isHidden(column)},
                                  {kWidthKey, double(columns.width(column))}});
    }
    return layout;
}

void setTableColumnLayoutWithPropertyListRepresentation(TVKListTableColumnSet &columns,
                                                        const QVariant &layout)
{
    const QVariantList entries
        = isArrayOfDictionaries(layout) ? layout.toList() : defaultLayout(columns);
    // Hiding everything first means that columns without a usable entry end up hidden, whatever
    // they were before.
    for (int column = 0; column < columns.count(); ++column) {
        columns.setHidden(column, true);
    }

    // Two different things: the identifiers already met (an identifier named twice counts at its
    // first entry, shown or hidden), and the columns the layout shows, which alone take its
    // order. A hidden entry's column is thus met but not placed: it stays among the remaining
    // columns in its previous place instead of leaving the table.
    QSet<QString> seen;
    QList<int> placed;
    for (const QVariant &value : entries) {
        const QVariantMap entry = value.toMap();
        const std::optional<QString> identifier = nonBlankString(entry.value(kIdentifierKey));
        const std::optional<bool> hidden = boolValue(entry.value(kHiddenKey));
        const std::optional<double> width = doubleValue(entry.value(kWidthKey));
        // One missing or unusable value drops the whole entry. Its identifier is not marked as
        // seen, so a later complete entry for the same column still counts.
        if (!identifier || !hidden || !width) {
            continue;
        }
        const int column = columns.indexOfIdentifier(*identifier);
        if (column < 0 || seen.contains(*identifier)) {
            continue;
        }
        seen.insert(*identifier);
        // Stored widths may have fractions and are rounded to whole pixels: 99.6 becomes 100.
        columns.setWidth(column, int(std::lround(*width)));
        columns.setHidden(column, *hidden);
        if (!*hidden) {
            placed.append(column);
        }
    }

    // The shown columns lead in the layout's order and the rest follow in their present order.
    // With table order 0, 1, 2, 3 and a layout that shows 2, hides 1 and shows 0, the result is 2,
    // 0, 1, 3.
    QList<int> order = placed;
    for (int column : columns.tableOrder()) {
        if (!placed.contains(column)) {
            order.append(column);
        }
    }
    columns.setTableOrder(order);
    columns.setSortDescriptors(TableViewTVKSortDescriptors::cleanSortDescriptors(
        columns.tableView(), columns.sortDescriptors()));
}

QVariantList
propertyListRepresentationOfSortDescriptors(const QList<TVKSortDescriptor> &sortDescriptors)
{
    QVariantList sortOrder;
    for (const TVKSortDescriptor &descriptor : sortDescriptors) {
        if (descriptor.key.trimmed().isEmpty()) {
            QLM_ERROR(
                u"Warning: Skipping sort descriptor; invalid key: '%1'"_s.arg(descriptor.key));
            continue;
        }
        // The comparison is not stored; reading takes it from the table's prototype for the key.
        sortOrder.append(
            QVariantMap{{kKeyKey, descriptor.key}, {kAscendingKey, descriptor.ascending}});
    }
    return sortOrder;
}

QList<TVKSortDescriptor>
sortDescriptorsWithPropertyListRepresentation(const TVKListTableColumnSet &columns,
                                              const QVariant &sortOrder)
{
    // Unlike a layout, an unusable sort order has no default and gives an empty list.
    if (!isArrayOfDictionaries(sortOrder)) {
        return {};
    }
    QList<TVKSortDescriptor> sortDescriptors;
    for (const QVariant &value : sortOrder.toList()) {
        const QVariantMap entry = value.toMap();
        const std::optional<QString> key = nonBlankString(entry.value(kKeyKey));
        const std::optional<bool> ascending = boolValue(entry.value(kAscendingKey));
        if (!key || !ascending) {
            continue;
        }
        const std::optional<TVKSortDescriptor> prototype
            = TableViewTVKSortDescriptors::sortDescriptorPrototypeWithKey(columns.tableView(),
                                                                          *key);
        // Without a prototype there is no comparison to sort by, so the key is dropped and the
        // remaining descriptors keep their order of precedence.
        if (!prototype) {
            continue;
        }
        // The stored direction is used, not the prototype's, which supplies only the comparison.
        sortDescriptors.append({*key, *ascending, prototype->comparison});
    }
    return TableViewTVKSortDescriptors::cleanSortDescriptors(columns.tableView(), sortDescriptors);
}

} // namespace TVKListTableColumnLayout
