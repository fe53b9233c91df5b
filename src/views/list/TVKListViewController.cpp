#include "views/list/TVKListViewController.h"

#include "companion/TVKItemKeys.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/NotificationCenter.h"
#include "storage/items/TVKItem.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

using namespace Qt::StringLiterals;

namespace {

const QString kIdentifierKey = u"identifier"_s;
const QString kHiddenKey = u"hidden"_s;
const QString kWidthKey = u"width"_s;
const QString kKeyKey = u"key"_s;
const QString kAscendingKey = u"ascending"_s;

bool isArrayOfDictionaries(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList) {
        return false;
    }
    const QVariantList array = value.toList();
    return std::all_of(array.begin(), array.end(), [](const QVariant &entry) {
        return entry.typeId() == QMetaType::QVariantMap;
    });
}

// The columns of the list: the built-in keys that the table shows (not the item id).
bool isColumnKey(const QString &key)
{
    return key != TVKItemKeys::itemId && TVKItem::builtInKeys().contains(key);
}

// Texts that people read sort as the file manager orders names; the others by value.
TVKSortComparison comparisonForKey(const QString &key)
{
    static const QStringList localized{TVKItemKeys::name, TVKItemKeys::lastResolvedFileExtension,
                                       TVKItemKeys::lastResolvedFileName,
                                       TVKItemKeys::lastResolvedFilePath};
    return localized.contains(key) ? TVKSortComparison::LocalizedStandard
                                   : TVKSortComparison::Plain;
}

} // namespace

TVKListViewController::TVKListViewController(QObject *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
{
    auto *table = new QTableView;
    table->setObjectName(u"mainTableView"_s);
    m_model = new QStandardItemModel(0, 0, table);
    table->setModel(m_model);
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView = table;
    setTableColumnLayoutWithPropertyListRepresentation({});
}

TVKListViewController::~TVKListViewController()
{
    delete m_tableView.data();
}

QWidget *TVKListViewController::view() const
{
    return m_tableView.data();
}

QTableView *TVKListViewController::tableView() const
{
    return m_tableView.data();
}

TVKInnerLibraryViewController *TVKListViewController::innerLibraryViewController() const
{
    return qobject_cast<TVKInnerLibraryViewController *>(m_innerLibraryViewController.data());
}

void TVKListViewController::postRequestingItemDeletionNotification()
{
    platform::NotificationCenter::defaultCenter()->post(
        kTVKListViewControllerRequestingItemDeletionNotification, this);
}

QVariantList TVKListViewController::defaultLayout()
{
    return {QVariantMap{
        {kIdentifierKey, TVKItemKeys::name}, {kHiddenKey, false}, {kWidthKey, qint64(250)}}};
}

void TVKListViewController::setTableColumnLayoutWithPropertyListRepresentation(
    const QVariant &layout)
{
    m_layout = isArrayOfDictionaries(layout) ? layout.toList() : defaultLayout();
    QStringList titles;
    QList<int> widths;
    for (const QVariant &entry : std::as_const(m_layout)) {
        const QVariantMap column = entry.toMap();
        const QString identifier = column.value(kIdentifierKey).toString();
        if (identifier.isEmpty() || column.value(kHiddenKey).toBool()) {
            continue;
        }
        titles.append(identifier);
        widths.append(column.value(kWidthKey).toInt());
    }
    m_model->setColumnCount(int(titles.size()));
    m_model->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i) {
        if (widths[i] > 0) {
            m_tableView->setColumnWidth(i, widths[i]);
        }
    }
}

void TVKListViewController::setSortDescriptorsWithPropertyListRepresentation(
    const QVariant &sortOrder)
{
    m_sortDescriptors.clear();
    if (!isArrayOfDictionaries(sortOrder)) {
        return;
    }
    for (const QVariant &entry : sortOrder.toList()) {
        const QVariantMap descriptor = entry.toMap();
        const QVariant key = descriptor.value(kKeyKey);
        const QVariant ascending = descriptor.value(kAscendingKey);
        if (key.typeId() != QMetaType::QString || ascending.typeId() != QMetaType::Bool
            || !isColumnKey(key.toString())) {
            continue;
        }
        m_sortDescriptors.append(
            {key.toString(), ascending.toBool(), comparisonForKey(key.toString())});
    }
}

QVariant TVKListViewController::propertyListRepresentationOfSortDescriptors() const
{
    QVariantList representation;
    for (const TVKSortDescriptor &descriptor : m_sortDescriptors) {
        representation.append(
            QVariantMap{{kKeyKey, descriptor.key}, {kAscendingKey, descriptor.ascending}});
    }
    return representation;
}
