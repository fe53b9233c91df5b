#include "views/list/TVKListTableViewNotificationObserver.h"

#include "platform/Log.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/widgets/TableViewTVKVerticalGridFix.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QItemSelectionModel>

#include <utility>

using namespace Qt::StringLiterals;

TVKListTableViewNotificationObserver::TVKListTableViewNotificationObserver(
    TVKListViewControllerInterface *listViewController)
    : TVKListNotificationObserver(listViewController), m_signalContext(std::make_unique<QObject>())
{
    m_tableView = listViewController
        ? qobject_cast<TVKListTableView *>(listViewController->tableView())
        : nullptr;
    QLM_ASSERT(m_tableView, u"table view expected"_s);
    const TVKListTableView *table = m_tableView.data();

    // Column moves and resizes come from the column set: a resize drag is one change, reported
    // when the mouse is released, not one per mouse move.
    QObject::connect(table->columns(), &TVKListTableColumnSet::columnDidMove, m_signalContext.get(),
                     [this] { repostLayoutChange(); });
    QObject::connect(table->columns(), &TVKListTableColumnSet::columnDidResize,
                     m_signalContext.get(), [this] { repostLayoutChange(); });
    observe(kTVKListTableViewTableColumnHiddenStatusChangedNotification,
            [this](const platform::Notification &notification) {
                if (notification.object == static_cast<const QObject *>(m_tableView.data())) {
                    repostLayoutChange();
                }
            });

    const std::pair<QString, QString> always[] = {
        {kTVKListTableViewRowDoubleClickedNotification,
         kTVKListViewControllerTableViewRowDoubleClickedNotification},
        {kTVKListTableViewRequestingOpenNotification,
         kTVKListViewControllerTableViewRequestingOpenNotification},
        {kTVKListTableViewRequestingShowInFinderNotification,
         kTVKListViewControllerTableViewRequestingShowInFinderNotification},
        {kTVKListTableViewRequestingRefreshFileSystemAttributesNotification,
         kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification},
        {kTVKListTableViewRequestingSyncNameToFileNameNotification,
         kTVKListViewControllerTableViewRequestingSyncNameToFileNameNotification},
        {kTVKListTableViewRequestingSyncFileNameToNameNotification,
         kTVKListViewControllerTableViewRequestingSyncFileNameToNameNotification},
        {kTVKListTableViewRequestingRelocateFileNotification,
         kTVKListViewControllerTableViewRequestingRelocateFileNotification},
        {kTVKListTableViewRequestingRelocateBasedOnLastKnownFileNameNotification,
         kTVKListViewControllerTableViewRequestingRelocateBasedOnLastKnownFileNameNotification},
    };
    for (const auto &[observed, reposted] : always) {
        // A copy named in the capture: clang before 16 cannot capture a structured binding.
        observe(observed, [this, reposted = reposted](const platform::Notification &notification) {
            if (notification.object == static_cast<const QObject *>(m_tableView.data())) {
                finishReadingItems();
                repost(reposted);
            }
        });
    }

    // The controller gives its table its model before it makes the relay, and the model stays:
    // the selection model is the one for the list's life.
    if (QItemSelectionModel *selection = table->selectionModel()) {
        QObject::connect(
            selection, &QItemSelectionModel::selectionChanged, m_signalContext.get(),
            [this] { repost(kTVKListViewControllerTableViewSelectionDidChangeNotification); });
    }
}

TVKListTableViewNotificationObserver::~TVKListTableViewNotificationObserver() = default;

void TVKListTableViewNotificationObserver::repost(const QString &name)
{
    if (TVKListViewControllerInterface *controller = listViewController()) {
        platform::NotificationCenter::defaultCenter()->post(name,
                                                            static_cast<QObject *>(controller));
    }
}

void TVKListTableViewNotificationObserver::finishReadingItems()
{
    // The actions change items behind the items helper's back (on the main thread, slice by
    // slice); the list's work in the background must have read them first, or its result would
    // mix values from before and after the action.
    TVKListViewControllerInterface *controller = listViewController();
    TVKInnerLibraryViewControllerInterface *inner
        = controller ? controller->innerLibraryViewController() : nullptr;
    if (TVKInnerLibraryItemsHelper *items = inner ? inner->innerLibraryItemsHelper() : nullptr) {
        items->finishReadingItems();
    }
}

void TVKListTableViewNotificationObserver::repostLayoutChange()
{
    TVKListTableView *table = m_tableView.data();
    if (!table || table->columnLayoutIsChangingNotBecauseOfUserAction()) {
        return;
    }
    TableViewTVKVerticalGridFix::fixVerticalGridGlitchInBottomElasticArea(table);
    repost(kTVKListTableColumnLayoutChangedByUserNotification);
}
