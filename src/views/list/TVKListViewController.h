#pragma once

#include "platform/Error.h"
#include "platform/NotificationCenter.h"
#include "views/list/TVKListDataSource.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class TVKInnerLibraryItemsHelper;
class TVKListHeaderMenuDelegate;
class TVKListKeyboardNotificationObserver;
class TVKListMainSplitViewNotificationObserver;
class TVKListTableMenuDelegate;
class TVKListTableViewEditingNotificationObserver;
class TVKListTableViewNotificationObserver;
class TVKListUndoNotificationObserver;

// The controller of a library window's item list: the table of the items that the selected
// sidebar row shows, with one column per built-in item key and one per custom attribute. It
// applies and writes the column layout and sort order that the library keeps per sidebar row,
// shows or hides the existence column, and is the object of every notification with which the
// list talks to the rest of the window (its relay re-posts the table's own).
//
// Every change it makes to columns or sort order is made with the table's layout and sort flags
// set, so that only the user's changes are reported and stored. Main thread only.
class TVKListViewController final : public TVKListViewControllerInterface
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListViewController)

public:
    // initWithInnerLibraryViewController: — the rows are the shown items of the controller's
    // items helper; the controller is held weakly.
    explicit TVKListViewController(QObject *innerLibraryViewController);
    // The same over rows of the caller's own (a list without a whole library window); the inner
    // library controller (any TVKInnerLibraryControllerInterface, or null) still gives the
    // attributes file, the type names and the alerts.
    TVKListViewController(QObject *innerLibraryViewController,
                          TVKListDataSource::ItemsProvider items);
    ~TVKListViewController() override;

    // The rows of the shown items of the items helper that `helper` gives (none without one).
    static TVKListDataSource::ItemsProvider
    shownItemsOf(const std::function<const TVKInnerLibraryItemsHelper *()> &helper);

    QWidget *view() const override;
    QTableView *tableView() const override;
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController() const override;
    TVKListTableView *listTableView() const { return m_tableView.data(); }
    TVKListDataSource *dataSource() const { return m_dataSource.data(); }

    quint64 numberOfRowsInTableView() const override;
    QList<quint64> selectedTableViewRowIndexes() const override;
    quint64 numberOfSelectedTableViewRows() const override;
    std::vector<std::pair<quint64, quint64>> selectedTableViewRowRanges() const override;
    void selectTableViewRowIndexes(const QList<quint64> &rowIndexes) override;
    void selectTableViewRowRanges(const std::vector<std::pair<quint64, quint64>> &ranges) override;
    QList<TVKSortDescriptor> sortDescriptors() const override;

    void setTableColumnLayoutWithPropertyListRepresentation(const QVariant &layout) override;
    void setSortDescriptorsWithPropertyListRepresentation(const QVariant &sortOrder) override;
    QVariant propertyListRepresentationOfTableColumnLayout() const override;
    QVariant propertyListRepresentationOfSortDescriptors() const override;

    void reloadTableView() override;
    void reloadTableViewPreservingSelection() override;
    void refreshTableColumnsWithRespectToCustomAttributes() override;
    void postRequestingItemDeletionNotification() override;
    void scrollTableViewToTop() override;
    void showIfHiddenExistenceStatusColumn() override;
    void hideIfShownExistenceStatusColumn() override;

    // The built-in columns of `table` in their first table order, the existence column first.
    static std::vector<TVKListTableColumn> builtInColumns(const TVKListTableView &table);

private:
    void loadView(TVKListDataSource::ItemsProvider items);
    // attributes.plist could not be read: named, with the cause.
    void showAttributesReadFailure(const platform::Error &error);

    QPointer<QObject> m_innerLibraryViewController;
    QPointer<TVKListTableView> m_tableView;
    QPointer<TVKListDataSource> m_dataSource;
    QPointer<TVKListHeaderMenuDelegate> m_listHeaderMenuDelegate;
    QPointer<TVKListTableMenuDelegate> m_listTableMenuDelegate;
    std::unique_ptr<TVKListMainSplitViewNotificationObserver>
        m_listMainSplitViewNotificationObserver;
    std::unique_ptr<TVKListKeyboardNotificationObserver> m_listKeyboardNotificationObserver;
    std::unique_ptr<TVKListTableViewNotificationObserver> m_listTableViewNotificationObserver;
    std::unique_ptr<TVKListTableViewEditingNotificationObserver>
        m_listTableViewEditingNotificationObserver;
    std::unique_ptr<TVKListUndoNotificationObserver> m_listUndoNotificationObserver;
    // The items helper's work in the background: the header shows while it sorts.
    platform::NotificationToken m_listWorkObservation;
};
