#pragma once

#include "views/list/TVKListNotificationObserver.h"

#include <QPointer>
#include <QString>

#include <memory>

class QObject;
class TVKListTableView;

// The item list's relay: it turns the table's own news (column moves and resizes, hidden or
// shown columns, double clicks, the list's action requests, selection changes) into the list
// controller's notifications, posted with the controller as object. Layout changes are passed
// on only while the table's layout flag is clear, i.e. only the user's. Before an action request
// goes on, the items helper's pending list work reads what it still has to read of the items.
// Made for a controller that has its table; main thread only.
class TVKListTableViewNotificationObserver final : public TVKListNotificationObserver
{
public:
    explicit TVKListTableViewNotificationObserver(
        TVKListViewControllerInterface *listViewController);
    ~TVKListTableViewNotificationObserver() override;

private:
    void repost(const QString &name);
    void repostLayoutChange();
    void finishReadingItems();

    QPointer<TVKListTableView> m_tableView;
    // The receiver of the table's Qt signals: its connections end with this observer.
    std::unique_ptr<QObject> m_signalContext;
};
