#pragma once

#include "storage/items/TVKSortDescriptor.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <utility>
#include <vector>

class QTableView;
class QWidget;
class TVKInnerLibraryViewControllerInterface;

// The item list's requests, each posted by the list controller with itself as object and no
// user info; the library's list observer turns them into work.
inline const QString kTVKListTableColumnLayoutChangedByUserNotification
    = QStringLiteral("kTVKListTableColumnLayoutChangedByUserNotification");
inline const QString kTVKListTableViewSortDescriptorsChangedByUserNotification
    = QStringLiteral("kTVKListTableViewSortDescriptorsChangedByUserNotification");
inline const QString kTVKListViewControllerTableViewRowDoubleClickedNotification
    = QStringLiteral("kTVKListViewControllerTableViewRowDoubleClickedNotification");
inline const QString kTVKListViewControllerTableViewRequestingOpenNotification
    = QStringLiteral("kTVKListViewControllerTableViewRequestingOpenNotification");
inline const QString kTVKListViewControllerTableViewRequestingShowInFinderNotification
    = QStringLiteral("kTVKListViewControllerTableViewRequestingShowInFinderNotification");
inline const QString
    kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification
    = QStringLiteral(
        "kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification");
inline const QString kTVKListViewControllerTableViewRequestingSyncNameToFileNameNotification
    = QStringLiteral("kTVKListViewControllerTableViewRequestingSyncNameToFileNameNotification");
inline const QString kTVKListViewControllerTableViewRequestingSyncFileNameToNameNotification
    = QStringLiteral("kTVKListViewControllerTableViewRequestingSyncFileNameToNameNotification");
inline const QString kTVKListViewControllerTableViewRequestingRelocateFileNotification
    = QStringLiteral("kTVKListViewControllerTableViewRequestingRelocateFileNotification");
inline const QString
    kTVKListViewControllerTableViewRequestingRelocateBasedOnLastKnownFileNameNotification
    = QStringLiteral(
        "kTVKListViewControllerTableViewRequestingRelocateBasedOnLastKnownFileNameNotification");
inline const QString kTVKListViewControllerRequestingItemDeletionNotification
    = QStringLiteral("kTVKListViewControllerRequestingItemDeletionNotification");
inline const QString kTVKListViewControllerTableViewSelectionDidChangeNotification
    = QStringLiteral("kTVKListViewControllerTableViewSelectionDidChangeNotification");

// What the inner library controller and its observers ask of a library window's item list: its
// table, rows and selection, the column layout and sort order that a sidebar row keeps, and
// reloads. Column identifiers are item keys (TVKItemKeys, or an attribute's UUID string).
//
// Layout representation: an array of {"identifier": string, "hidden": bool, "width": number};
// sort representation: an array of {"key": string, "ascending": bool}. Main thread only.
class TVKListViewControllerInterface : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TVKListViewControllerInterface() override;

    // The view that goes into the inner library controller's middle box.
    virtual QWidget *view() const = 0;
    // The list's table, a TVKListTableView in the real list.
    virtual QTableView *tableView() const = 0;
    // The inner library controller that owns this list; held weakly, null once it is gone.
    virtual TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const = 0;

    virtual quint64 numberOfRowsInTableView() const = 0;
    // Ascending.
    virtual QList<quint64> selectedTableViewRowIndexes() const = 0;
    // How many rows are selected, without listing them (a million when all are).
    virtual quint64 numberOfSelectedTableViewRows() const
    {
        return quint64(selectedTableViewRowIndexes().size());
    }
    // The same rows as runs, first and last row of each, ascending and apart (all rows are one
    // run): what a large selection is read through.
    virtual std::vector<std::pair<quint64, quint64>> selectedTableViewRowRanges() const
    {
        return runsOfRows(selectedTableViewRowIndexes());
    }
    // The runs of `rows` (ascending, each once).
    static std::vector<std::pair<quint64, quint64>> runsOfRows(const QList<quint64> &rows);
    virtual void selectTableViewRowIndexes(const QList<quint64> &rowIndexes) = 0;
    // Selects the runs of rows (first and last row of each, ascending and apart) in place of the
    // selection: a million rows as one run.
    virtual void selectTableViewRowRanges(const std::vector<std::pair<quint64, quint64>> &ranges);
    virtual QList<TVKSortDescriptor> sortDescriptors() const = 0;

    // Applies a layout: the listed visible columns first, in order, with their widths, all
    // others hidden; anything but an array of dictionaries is the single "name" column, as wide
    // as defaultWidthOfTableColumn. A change made by the program: nothing is posted.
    virtual void setTableColumnLayoutWithPropertyListRepresentation(const QVariant &layout) = 0;
    // Rebuilds the sort order; malformed entries and keys of no column are skipped, and anything
    // but an array of dictionaries gives no sort order. Nothing is posted.
    virtual void setSortDescriptorsWithPropertyListRepresentation(const QVariant &sortOrder) = 0;
    virtual QVariant propertyListRepresentationOfTableColumnLayout() const = 0;
    virtual QVariant propertyListRepresentationOfSortDescriptors() const = 0;
    // The width of the column `identifier` in a layout that the library makes up (a sidebar row
    // that stored none): as wide as the column's usual text needs in the list's font
    // (TVKListTableView::defaultWidthOfColumn), or `fallback` without a list table.
    int defaultWidthOfTableColumn(const QString &identifier, int fallback) const;

    virtual void reloadTableView() = 0;
    // Every row and column again in place, the selected row indexes untouched; the number and
    // order of rows are not read again.
    virtual void reloadTableViewPreservingSelection() = 0;
    // Brings the attribute columns in line with the library's attributes file.
    virtual void refreshTableColumnsWithRespectToCustomAttributes() = 0;
    // Posts kTVKListViewControllerRequestingItemDeletionNotification (object: this controller).
    virtual void postRequestingItemDeletionNotification() = 0;
    virtual void scrollTableViewToTop() = 0;
    // The "lastResolvedExistenceStatus" column, first when shown.
    virtual void showIfHiddenExistenceStatusColumn() = 0;
    virtual void hideIfShownExistenceStatusColumn() = 0;
};
