#pragma once

// An item list's table over a few items without a library, and a list controller over such a
// table, for the tests of the list's menus and observers.

#include "ListItemsProvider.h"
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
#include <QImage>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPointer>

#include <cstdlib>
#include <ctime>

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
        dataSource = new TVKListDataSource(columns, providerOf(&items), &view);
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

    Items items;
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
        ++selectedRowIndexesCopies;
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
    // Each a copy of the whole selection.
    mutable int selectedRowIndexesCopies = 0;

private:
    QPointer<TVKListTableView> m_table;
    QPointer<TVKInnerLibraryViewController> m_inner;
};

// Whether the cell of `index` is drawn the same when its column is much wider: a text that does
// not fit in it is elided. The grid line at the column's right edge is left out. The view must be
// shown, with the cell's row in view.
inline bool cellIsDrawnWhole(TVKListTableView &view, const QModelIndex &index)
{
    QHeaderView *header = view.horizontalHeader();
    const int width = header->sectionSize(index.column());
    const auto drawn = [&view, &index, width] {
        QRect cell = view.visualRect(index);
        cell.setWidth(width - 1);
        return view.viewport()->grab(cell).toImage();
    };
    const QImage fitted = drawn();
    header->resizeSection(index.column(), width + 300);
    const QImage roomy = drawn();
    header->resizeSection(index.column(), width);
    return !fitted.isNull() && fitted == roomy;
}

// The default locale (and so the list delegates' locale) while it exists.
struct DefaultLocale
{
    explicit DefaultLocale(const QLocale &locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
    DefaultLocale(const DefaultLocale &) = delete;
    DefaultLocale &operator=(const DefaultLocale &) = delete;
};

// The local time zone (TZ) while it exists.
struct LocalTimeZone
{
    explicit LocalTimeZone(const char *zone)
        : m_previous(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone()
    {
        if (m_had) {
            qputenv("TZ", m_previous);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    LocalTimeZone(const LocalTimeZone &) = delete;
    LocalTimeZone &operator=(const LocalTimeZone &) = delete;

private:
    QByteArray m_previous;
    bool m_had;
};

} // namespace listtest
