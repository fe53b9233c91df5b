/*
 * Turns what the user does in one library's list, arriving as notifications, into actions on the
 * selected items, stored table settings and refreshed views. A notification counts only when its
 * sender is the list of this object's own controller. File, sync, relocation and deletion requests
 * then go to three action objects built with a reference to this one, while column, sort and
 * selection changes are handled here. Column layouts and sort orders are stored per sidebar item
 * in the library's preferences. A sort also restores the selection, looked up by item address once
 * the new order is in place.
 */
#include "actions/list/TVKInnerLibraryListNotificationObserver.h"

#include "actions/list/TVKInnerLibraryMiscItemWeakHelper.h"
#include "actions/list/TVKListActionBatchRunner.h"
#include "actions/list/TVKListDeletionActions.h"
#include "actions/list/TVKListFileActions.h"
#include "actions/list/TVKListSyncAndRelocationActions.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/widgets/Sheet.h"

#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/TVKInnerLibraryViewControllerInterface.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <future>

using namespace Qt::StringLiterals;

namespace {

using ItemAddresses = std::vector<const TVKItem *>;

// The addresses of the items at `rows`, in order.
ItemAddresses orderedAddresses(const TVKSelectedRows &rows)
{
    ItemAddresses addresses;
    const TVKSelectedRows::Items items = rows.items();
    addresses.reserve(items.size());
    for (const std::shared_ptr<TVKItem> &item : items) {
        addresses.push_back(item.get());
    }
    // The order is what the binary search in rowsOfAddresses depends on. The pointers own nothing
    // and are only compared there, so the list serves as a set of identities, not as access to the
    // items.
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

// The runs of rows of `shown` whose items are among `addresses` (in order), looked up on every
// thread.
std::vector<std::pair<quint64, quint64>>
rowsOfAddresses(const TVKInnerLibraryItemsHelper::Items &shown, const ItemAddresses &addresses)
{
    // The piece count is rounded up, so the last piece may be short: 40000 rows give (40000 +
    // 16383) / 16384 = 3 pieces, the third covering rows 32768 to 39999. No rows give no pieces.
    constexpr std::size_t kPiece = 16384;
    // One char per row, not std::vector<bool>: that type packs neighbouring flags into shared
    // words, so pieces writing at the same time would disturb each other at their borders. With
    // separate bytes no lock is needed.
    std::vector<char> found(shown.size(), 0);
    platform::Dispatch::apply((shown.size() + kPiece - 1) / kPiece, [&](std::size_t piece) {
        const std::size_t end = std::min(shown.size(), (piece + 1) * kPiece);
        for (std::size_t row = piece * kPiece; row < end; ++row) {
            found[row]
                = char(std::binary_search(addresses.begin(), addresses.end(), shown[row].get()));
        }
    });
    // Gathered in one pass after the pieces are done, so the row numbers come out ascending
    // whichever piece finished first.
    QList<quint64> rows;
    for (std::size_t row = 0; row < found.size(); ++row) {
        if (found[row]) {
            rows.append(row);
        }
    }
    return TVKListViewControllerInterface::runsOfRows(rows);
}

} // namespace

// The action objects exist before the first handler is registered, so a handler always finds the
// one it calls. They receive a reference to an object still under construction, and must not call
// back into it from their own constructors in a way that needs it complete.
TVKInnerLibraryListNotificationObserver::TVKInnerLibraryListNotificationObserver(
    TVKInnerLibraryViewControllerInterface *innerLibraryViewController)
    : m_innerLibraryViewController(innerLibraryViewController)
    , m_fileActions(std::make_unique<TVKListFileActions>(*this))
    , m_deletionActions(std::make_unique<TVKListDeletionActions>(*this))
    , m_syncAndRelocationActions(std::make_unique<TVKListSyncAndRelocationActions>(*this))
{
    observe(kTVKListTableColumnLayoutChangedByUserNotification,
            [this](const platform::Notification &notification) {
                tableColumnLayoutChangedByUser(notification);
            });
    observe(kTVKListTableViewSortDescriptorsChangedByUserNotification,
            [this](const platform::Notification &notification) {
                sortDescriptorsChangedByUser(notification);
            });
    // The member pointer is copied into the handler, because this helper lambda and its arguments
    // are gone when the notification arrives. The sender is checked here, so the actions
    // themselves take no notification.
    const auto fileAction = [this](const QString &name, void (TVKListFileActions::*action)()) {
        observe(name, [this, action](const platform::Notification &notification) {
            if (ownController(notification)) {
                (m_fileActions.get()->*action)();
            }
        });
    };
    fileAction(kTVKListViewControllerTableViewRowDoubleClickedNotification,
               &TVKListFileActions::rowDoubleClicked);
    fileAction(kTVKListViewControllerTableViewRequestingOpenNotification,
               &TVKListFileActions::requestOpen);
    fileAction(kTVKListViewControllerTableViewRequestingShowInFinderNotification,
               &TVKListFileActions::requestShowInFinder);
    fileAction(kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification,
               &TVKListFileActions::requestRefreshFileSystemAttributes);
    // A second helper with the same shape as fileAction: a pointer to a member of another class is
    // another type, so one plain lambda signature cannot take both.
    const auto syncOrRelocation
        = [this](const QString &name, void (TVKListSyncAndRelocationActions::*action)()) {
              observe(name, [this, action](const platform::Notification &notification) {
                  if (ownController(notification)) {
                      (m_syncAndRelocationActions.get()->*action)();
                  }
              });
          };
    syncOrRelocation(kTVKListViewControllerTableViewRequestingSyncNameToFileNameNotification,
                     &TVKListSyncAndRelocationActions::syncNameToFileName);
    syncOrRelocation(kTVKListViewControllerTableViewRequestingSyncFileNameToNameNotification,
                     &TVKListSyncAndRelocationActions::syncFileNameToName);
    syncOrRelocation(kTVKListViewControllerTableViewRequestingRelocateFileNotification,
                     &TVKListSyncAndRelocationActions::relocateFile);
    syncOrRelocation(
        kTVKListViewControllerTableViewRequestingRelocateBasedOnLastKnownFileNameNotification,
        &TVKListSyncAndRelocationActions::relocateBasedOnLastKnownFileName);
    observe(kTVKListViewControllerRequestingItemDeletionNotification,
            [this](const platform::Notification &notification) {
                if (ownController(notification)) {
                    m_deletionActions->requestDeletion();
                }
            });
    // Like the column and sort handlers, this one passes the notification on unchecked; the method
    // it calls makes the ownController test itself.
    observe(
        kTVKListViewControllerTableViewSelectionDidChangeNotification,
        [this](const platform::Notification &notification) { selectionDidChange(notification); });
}

// Defined here, where the action classes are included, because destroying the unique_ptr members
// needs their complete types.
TVKInnerLibraryListNotificationObserver::~TVKInnerLibraryListNotificationObserver() = default;

std::vector<std::shared_ptr<TVKItem>>
TVKInnerLibraryListNotificationObserver::selectedListItems() const
{
    TVKInnerLibraryViewControllerInterface *controller = innerLibraryViewController();
    return controller ? controller->selectedItems() : std::vector<std::shared_ptr<TVKItem>>();
}

TVKSelectedRows TVKInnerLibraryListNotificationObserver::selectedListRows() const
{
    TVKInnerLibraryViewControllerInterface *controller = innerLibraryViewController();
    return controller ? controller->selectedRows() : TVKSelectedRows();
}

std::size_t TVKInnerLibraryListNotificationObserver::selectedListItemCount() const
{
    // The selected rows that show an item: every one of them while the list is what it shows.
    TVKInnerLibraryViewControllerInterface *controller = innerLibraryViewController();
    TVKListViewControllerInterface *list = controller ? controller->listViewController() : nullptr;
    TVKInnerLibraryItemsHelper *items
        = controller ? controller->innerLibraryItemsHelper() : nullptr;
    // A missing controller ends here too, since both pointers are then null.
    if (!list || !items) {
        return 0;
    }
    // The table and the item list can disagree for a while: with 10 rows selected in the table but
    // only 7 items left to show, the answer is 7.
    return std::size_t(
        std::min<quint64>(list->numberOfSelectedTableViewRows(),
                          items->filteredAndSortedItemsPossiblySearchFiltered().size()));
}

// Reloads the table first, then fits the existence column to the items now shown, then refreshes
// the rest. The last step needs only the controller, so it runs even when there is no list.
void TVKInnerLibraryListNotificationObserver::refreshViewsAfterItemChanges()
{
    TVKInnerLibraryViewControllerInterface *controller = innerLibraryViewController();
    if (!controller) {
        return;
    }
    if (TVKListViewControllerInterface *list = controller->listViewController()) {
        list->reloadTableViewPreservingSelection();
        TVKInnerLibraryItemsHelper *items = controller->innerLibraryItemsHelper();
        // The column appears as soon as one shown item is marked as non-existent and goes when
        // none is; without an items helper it is hidden as well.
        if (items && items->atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent()) {
            list->showIfHiddenExistenceStatusColumn();
        } else {
            list->hideIfShownExistenceStatusColumn();
        }
    }
    controller->refreshEverythingThatShowsTheListedItems();
}

void TVKInnerLibraryListNotificationObserver::
    refreshFileSystemAttributesOfSelectedItemsWithCompletion(std::function<void()> completion)
{
    // Above the threshold the slices run on the runner's thread, which the helper allows: it
    // reads there and hands the item changes back in `apply`.
    QPointer<QObject> controller(innerLibraryViewController());
    // The selection is taken once, here, so later changes to it do not alter which items this run
    // covers. The operation holds the controller through a QPointer because it may outlive this
    // call.
    runBatchesOverItems(
        selectedListItems(),
        [controller](std::span<const std::shared_ptr<TVKItem>> slice, std::function<void()> *apply,
                     platform::Error *error) {
            // A fresh helper for each slice, so no helper state carries over from one slice to the
            // next.
            TVKInnerLibraryMiscItemWeakHelper helper(controller.data());
            if (!helper.refreshFileSystemAttributesOfItems(slice, apply, error)) {
                QLM_ERROR(u"Unable to refresh file system attributes of items"_s);
                return false;
            }
            return true;
        },
        kRefreshBatchSize, kRefreshSheetThreshold, u"Refreshing file system attributes…"_s,
        std::move(completion));
}

void TVKInnerLibraryListNotificationObserver::runBatchesOverItems(
    std::vector<std::shared_ptr<TVKItem>> items, TVKBatchOperation operation, std::size_t batchSize,
    std::size_t sheetThreshold, const QString &title, std::function<void()> completion)
{
    TVKInnerLibraryViewControllerInterface *controller = innerLibraryViewController();
    // The window stays null without a controller or a list. The runner is called all the same and
    // is handed the completion, so a caller's follow-up is not dropped here.
    QWidget *window = controller && controller->listViewController()
        ? controller->listViewController()->view()->window()
        : nullptr;
    TVKListActionBatchRunner::runBatchesOverItems(window, std::move(items), std::move(operation),
                                                  batchSize, sheetThreshold, title,
                                                  std::move(completion));
}

TVKInnerLibraryViewControllerInterface *
TVKInnerLibraryListNotificationObserver::innerLibraryViewController() const
{
    return m_innerLibraryViewController.data();
}

// Returns the controller only when the notification came from its list, otherwise null. A non-null
// answer therefore also proves that the list exists, which lets the column and sort handlers use
// listViewController() without testing it. The cast compares both sides as QObject pointers, since
// an interface pointer may hold a different address for the same object.
TVKInnerLibraryViewControllerInterface *TVKInnerLibraryListNotificationObserver::ownController(
    const platform::Notification &notification) const
{
    TVKInnerLibraryViewControllerInterface *controller = innerLibraryViewController();
    return controller && controller->listViewController()
            && notification.object == static_cast<QObject *>(controller->listViewController())
        ? controller
        : nullptr;
}

// Needs a non-null controller. Without a sidebar the key is a null string, which the callers take
// as having no place to store a setting.
QString TVKInnerLibraryListNotificationObserver::selectedSidebarItemKey(
    TVKInnerLibraryViewControllerInterface *controller)
{
    TVKSidebarViewControllerInterface *sidebar = controller->sidebarViewController();
    return sidebar ? TVKGeneralSidebarItemProtocol::sidebarItemKey(sidebar->selectedItem().get())
                   : QString();
}

namespace {

using Read = bool (TVKInnerLibraryPreferencesHelper::*)(std::optional<QVariantMap> *,
                                                        platform::Error *) const;
using Write
    = bool (TVKInnerLibraryPreferencesHelper::*)(const QVariantMap &, platform::Error *) const;

// Sets `representation` under `key` in the dictionary preference that `read` and `write` keep.
void storeRepresentation(TVKInnerLibraryViewControllerInterface *controller, Read read, Write write,
                         const QString &key, const QVariant &representation,
                         const QString &readFailure, const QString &writeFailure)
{
    TVKInnerLibraryPreferencesHelper *preferences = controller->innerLibraryPreferencesHelper();
    if (!preferences) {
        return;
    }
    platform::Error error;
    std::optional<QVariantMap> dictionary;
    // A failed read must end here: going on with an empty dictionary would replace the entries
    // stored for the other sidebar items with this single one.
    if (!(preferences->*read)(&dictionary, &error)) {
        QLM_ERROR(readFailure + error.description());
        AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
            controller->libraryName(), error, ErrorCustom::Access::Read));
        return;
    }
    // The preference is written as a whole, so the new entry is merged into a copy of what is
    // stored. A preference never set counts as empty, and an existing entry under the same key is
    // replaced.
    QVariantMap updated = dictionary.value_or(QVariantMap());
    updated.insert(key, representation);
    // A change the file refuses stays with the preferences, unsaved, and is written when the
    // library closes; it is told once, not at every move of a column while the disk refuses. A
    // refusal met on the settings thread is told by the library window, as once.
    const bool toldAlready = preferences->hasUnsavedPreferences();
    // The unsaved state has to be asked for before this call, because a refused write itself
    // leaves unsaved preferences; asked afterwards, the first failure would look as if it had been
    // told. The log gets each failure, the alert only the first.
    if (!(preferences->*write)(updated, &error)) {
        QLM_ERROR(writeFailure + error.description());
        if (!toldAlready) {
            AlertCustom::failureModalAlert(
                AlertCustom::unsavedSettingsFailure(controller->libraryName(), error));
        }
    }
}

} // namespace

void TVKInnerLibraryListNotificationObserver::tableColumnLayoutChangedByUser(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewControllerInterface *controller = ownController(notification);
    if (!controller) {
        return;
    }
    // Qt's focus chain follows the columns by itself: nothing to recalculate.
    const QString key = selectedSidebarItemKey(controller);
    if (key.isNull()) {
        return;
    }
    const QVariant layout
        = controller->listViewController()->propertyListRepresentationOfTableColumnLayout();
    // An invalid value would otherwise overwrite the layout stored for this sidebar item.
    if (!layout.isValid()) {
        return;
    }
    storeRepresentation(controller, &TVKInnerLibraryPreferencesHelper::mainTableViewLayouts,
                        &TVKInnerLibraryPreferencesHelper::setMainTableViewLayouts, key, layout,
                        u"Unable to get main table view layouts from preferences. Error: "_s,
                        u"Unable to save main table view layouts into preferences. Error: "_s);
}

void TVKInnerLibraryListNotificationObserver::sortDescriptorsChangedByUser(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewControllerInterface *controller = ownController(notification);
    if (!controller) {
        return;
    }
    TVKListViewControllerInterface *list = controller->listViewController();
    const QString key = selectedSidebarItemKey(controller);
    const QVariant representation = list->propertyListRepresentationOfSortDescriptors();
    // Leaves before the sort as well as before the storing: without a key or a valid
    // representation the shown order stays as it is.
    if (key.isNull() || !representation.isValid()) {
        return;
    }
    TVKInnerLibraryItemsHelper *items = controller->innerLibraryItemsHelper();
    if (items) {
        // The same items stay selected, at their new rows, once the sort is shown (a large list
        // sorts in the background meanwhile, showing its old order). Every row stays every row;
        // other selected items are found among the sorted ones by their addresses, which a
        // worker puts in order while the sort runs.
        const TVKSelectedRows selectedRows = controller->selectedRows();
        const std::size_t shownBefore
            = items->filteredAndSortedItemsPossiblySearchFiltered().size();
        // Equal counts alone do not prove that all is selected: with 5 items shown, rows 1 to 5
        // are also five rows, yet row 0 is missing and row 5 is past the end. An empty list is
        // excluded, which keeps the size - 1 below from wrapping around.
        const bool everyRow = shownBefore > 0 && selectedRows.rowCount() == shownBefore
            && !selectedRows.hasRowsPastTheEnd();
        // The promise is shared because it can only be moved, while a callable stored in a
        // std::function must be copyable. The shared_future can be copied into the completion and
        // read there through a const call.
        auto promise = std::make_shared<std::promise<ItemAddresses>>();
        std::shared_future<ItemAddresses> selected = promise->get_future().share();
        if (everyRow) {
            // No addresses are needed when every row is selected, so the future is made ready at
            // once with an empty list, which the completion does not read in this case.
            promise->set_value({});
        } else {
            platform::Dispatch::globalAsync(
                [promise, selectedRows] { promise->set_value(orderedAddresses(selectedRows)); });
        }
        // The completion may run after the controller is gone, hence the guard. It works with the
        // selection captured before the sort, because row numbers from the old order mean nothing
        // in the new one.
        items->sortExistingFilteredItemsWithCompletion(
            list->sortDescriptors(),
            [guard = QPointer<TVKInnerLibraryViewControllerInterface>(controller), selectedRows,
             everyRow, shownBefore, selected] {
                TVKListViewControllerInterface *sorted
                    = guard ? guard->listViewController() : nullptr;
                TVKInnerLibraryItemsHelper *helper
                    = guard ? guard->innerLibraryItemsHelper() : nullptr;
                if (!sorted || !helper) {
                    return;
                }
                // The table must take up the new order before rows are selected, as the ranges
                // below count rows in that order.
                sorted->reloadTableView();
                const TVKInnerLibraryItemsHelper::Items &shown
                    = helper->filteredAndSortedItemsPossiblySearchFiltered();
                // The shown list may have changed while the sort ran. If 100 rows were selected
                // and 98 are shown now, the shortcut is skipped and the selection is rebuilt from
                // addresses.
                if (everyRow && shown.size() == shownBefore) {
                    // A range names its first and last row, both included: 5 rows give 0 to 4.
                    sorted->selectTableViewRowRanges({{0, shown.size() - 1}});
                    return;
                }
                // Waits for the worker if the sort finished first. In the every-row case the
                // future holds only the empty list, so the addresses are worked out here instead.
                // Items no longer shown drop out of the selection, and newly shown ones stay
                // unselected.
                sorted->selectTableViewRowRanges(rowsOfAddresses(
                    shown, everyRow ? orderedAddresses(selectedRows) : selected.get()));
            });
    }
    // Stored without waiting for the sort's completion, and also when there is no items helper to
    // sort with. The representation was read from the list before the sort began.
    storeRepresentation(
        controller, &TVKInnerLibraryPreferencesHelper::mainTableViewSortDescriptorRepresentations,
        &TVKInnerLibraryPreferencesHelper::setMainTableViewSortDescriptorRepresentations, key,
        representation,
        u"Unable to get main table view sort descriptor representations from preferences. Error: "_s,
        u"Unable to save main table view sort descriptor representations into preferences. "
        u"Error: "_s);
}

void TVKInnerLibraryListNotificationObserver::selectionDidChange(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewControllerInterface *controller = ownController(notification);
    if (!controller) {
        return;
    }
    // Only views that depend on the selection need this; the table is not reloaded and the
    // existence column is left alone, unlike in refreshViewsAfterItemChanges.
    controller->refreshEverythingThatShowsTheListedItems();
}
