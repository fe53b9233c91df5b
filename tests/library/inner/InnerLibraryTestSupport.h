#pragma once

// Ready libraries with their inner library controller at hand, for the inner controller's tests.

#include "LibraryTestSupport.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "views/list/TVKListViewController.h"
#include "views/rightpane/TVKRightPaneViewController.h"
#include "views/sidebar/TVKSidebarViewController.h"

#include <QFile>

namespace innerlibrarytest {

inline TVKInnerLibraryViewController *innerOf(const TVKLibraryWindowController *controller)
{
    return controller
        ? dynamic_cast<TVKInnerLibraryViewController *>(controller->innerLibraryViewController())
        : nullptr;
}

inline TVKSidebarViewController *sidebarOf(const TVKInnerLibraryViewController *inner)
{
    return inner ? dynamic_cast<TVKSidebarViewController *>(inner->sidebarViewController())
                 : nullptr;
}

inline TVKListViewController *listOf(const TVKInnerLibraryViewController *inner)
{
    return inner ? dynamic_cast<TVKListViewController *>(inner->listViewController()) : nullptr;
}

// The number of full reloads of the item list (its model's resets) since the first call for it.
inline int reloadCountOf(const TVKListViewController *list)
{
    TVKListDataSource *model = list->dataSource();
    static const char *const kCount = "reloadCountForTesting";
    if (!model->property(kCount).isValid()) {
        model->setProperty(kCount, 0);
        QObject::connect(model, &QAbstractItemModel::modelReset, model, [model] {
            model->setProperty(kCount, model->property(kCount).toInt() + 1);
        });
    }
    return model->property(kCount).toInt();
}

// The shown columns of the list's layout in table order, widths as whole numbers, as the
// library's default layouts write them.
inline QVariantList shownColumnsOf(const TVKListViewControllerInterface *list)
{
    QVariantList shown;
    for (const QVariant &value : list->propertyListRepresentationOfTableColumnLayout().toList()) {
        QVariantMap column = value.toMap();
        if (!column.value(QStringLiteral("hidden")).toBool()) {
            column.insert(QStringLiteral("width"),
                          qint64(column.value(QStringLiteral("width")).toDouble()));
            shown.append(column);
        }
    }
    return shown;
}

inline QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

inline bool writeContents(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(contents) == contents.size();
}

// The stored sidebar items of a library after the next reload of its sidebar.
inline void showStoredItems(TVKInnerLibraryViewController *inner)
{
    TVKSidebarViewControllerInterface *sidebar = inner->sidebarViewController();
    sidebar->refreshListsGroupVisibility();
    sidebar->reloadSidebar();
    sidebar->expandGroupItems();
}

// Adds items for `files` to the library's items file, loads every item again and shows the Library
// row; the new ids in `itemIds` (may be null). False when the file or the load fails.
inline bool addItemsAndShowLibraryItem(TVKInnerLibraryViewController *inner,
                                       const QList<TVKFileSystemAttributes> &files,
                                       QList<quint64> *itemIds = nullptr)
{
    platform::Error error;
    TVKInnerLibrarySQLiteItemsFileWeakHelper items(inner);
    QList<quint64> ids;
    if (!items.openForInsertingNewItemsWithError(&error)
        || !items.insertNewItemsWithFileSystemAttributesObjects(files, &ids, &error)
        || !items.closeAfterInsertingNewItems() || !inner->loadAllItemsFromDiskWithError(&error)) {
        return false;
    }
    if (itemIds) {
        *itemIds = ids;
    }
    inner->sidebarViewController()->selectLibraryItem();
    inner->refreshListForSidebarItem(inner->sidebarViewController()->selectedItem());
    return true;
}

} // namespace innerlibrarytest
