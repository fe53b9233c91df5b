#pragma once

// An item list's table over a few items without a library, and a list controller over such a
// table, for the tests of the list's menus and observers.

#include "companion/TVKItemKeys.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/NotificationCenter.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

namespace listtest {

inline std::shared_ptr<TVKItem> makeItem(quint64 itemId)
{
    const QString name = QStringLiteral("Item ") + QString::number(itemId);
    const TVKFileSystemAttributes file(QDateTime(), QDateTime(), QStringLiteral("pdf"),
                                       name + QStringLiteral(".pdf"), QStringLiteral("/tmp"),
                                       qint64(itemId) * 100);
    return std::make_shared<TVKItem>(itemId, name, QDateTime::fromSecsSinceEpoch(qint64(itemId)),
                                     true, file, QVariantMap());
}

// The list's built-in columns with their titles, in the list's order (the existence column
// first).
inline const std::vector<std::pair<QString, QString>> &builtInColumns()
{
    static const std::vector<std::pair<QString, QString>> columns{
        {TVKItemKeys::lastResolvedExistenceStatus, QString()},
        {TVKItemKeys::name, QStringLiteral("Name")},
        {TVKItemKeys::dateAdded, QStringLiteral("Date Added")},
        {TVKItemKeys::lastResolvedFileContentModificationDate, QStringLiteral("Date Modified")},
        {TVKItemKeys::lastResolvedFileCreationDate, QStringLiteral("Date Created")},
        {TVKItemKeys::lastResolvedFileExtension, QStringLiteral("Type")},
        {TVKItemKeys::lastResolvedFileName, QStringLiteral("File Name")},
        {TVKItemKeys::lastResolvedFilePath, QStringLiteral("Path")},
        {TVKItemKeys::lastResolvedFileSize, QStringLiteral("Size")},
    };
    return columns;
}

// A list table of `rows` items with the columns named (identifier and title), in that order,
// all shown, 90 points wide (the existence column 24).
struct ListTable
{
    ListTable(int rows, const std::vector<std::pair<QString, QString>> &columnsToAdd)
    {
        for (int i = 0; i < rows; ++i) {
            items.push_back(makeItem(quint64(100 + i)));
        }
        columns = view.columns();
        dataSource = new TVKListDataSource(
            columns, [this] { return &items; }, &view);
        view.setModel(dataSource);
        for (const auto &[identifier, title] : columnsToAdd) {
            const bool existence = identifier == TVKItemKeys::lastResolvedExistenceStatus;
            columns->appendColumn({.identifier = identifier,
                                   .title = title,
                                   .width = existence ? 24 : 90,
                                   .sortDescriptorPrototype = TVKSortDescriptor{
                                       identifier, true, TVKSortComparison::Plain}});
        }
    }

    int column(const QString &identifier) const { return columns->indexOfIdentifier(identifier); }

    // The identifiers of the shown columns in table order.
    QStringList shownInTableOrder() const
    {
        QStringList shown;
        for (int logical : columns->tableOrder()) {
            if (!columns->isHidden(logical)) {
                shown.append(columns->identifier(logical));
            }
        }
        return shown;
    }

    void selectRows(const QList<int> &rows)
    {
        view.clearSelection();
        for (int row : rows) {
            view.selectionModel()->select(dataSource->index(row, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // A point in the middle of the header of `identifier`, in the header viewport's
    // coordinates.
    QPoint headerPoint(const QString &identifier) const
    {
        QHeaderView *header = view.horizontalHeader();
        const int logical = column(identifier);
        return {header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2,
                header->height() / 2};
    }

    TVKListDataSource::Items items;
    TVKListTableView view;
    TVKListTableColumnSet *columns = nullptr;
    TVKListDataSource *dataSource = nullptr;
};

// A list controller over a table: its rows and selection are the table's, its inner library
// controller the one it is given; it counts its deletion requests.
class FakeListViewController final : public TVKListViewControllerInterface
{
public:
    FakeListViewController(TVKListTableView *table, TVKInnerLibraryViewController *inner)
        : m_table(table), m_inner(inner)
    {
    }

    QWidget *view() const override { return m_table; }
    QTableView *tableView() const override { return m_table; }
    TVKInnerLibraryViewController *innerLibraryViewController() const override
    {
        return m_inner.data();
    }
    quint64 numberOfRowsInTableView() const override
    {
        return m_table && m_table->model() ? quint64(m_table->model()->rowCount()) : 0;
    }
    QList<quint64> selectedTableViewRowIndexes() const override
    {
        QList<quint64> rows;
        if (m_table) {
            for (int row : m_table->selectedRows()) {
                rows.append(quint64(row));
            }
        }
        return rows;
    }
    void selectTableViewRowIndexes(const QList<quint64> &) override { }
    QList<TVKSortDescriptor> sortDescriptors() const override { return {}; }
    void setTableColumnLayoutWithPropertyListRepresentation(const QVariant &) override { }
    void setSortDescriptorsWithPropertyListRepresentation(const QVariant &) override { }
    QVariant propertyListRepresentationOfTableColumnLayout() const override { return {}; }
    QVariant propertyListRepresentationOfSortDescriptors() const override { return {}; }
    void reloadTableView() override { }
    void reloadTableViewPreservingSelection() override { }
    void refreshTableColumnsWithRespectToCustomAttributes() override { }
    void postRequestingItemDeletionNotification() override { ++deletionRequests; }
    void scrollTableViewToTop() override { }
    void showIfHiddenExistenceStatusColumn() override { }
    void hideIfShownExistenceStatusColumn() override { }

    int deletionRequests = 0;

private:
    QPointer<TVKListTableView> m_table;
    QPointer<TVKInnerLibraryViewController> m_inner;
};

} // namespace listtest
