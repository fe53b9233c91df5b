#include "actions/list/TVKInnerLibraryListNotificationObserver.h"

#include "actions/list/TVKListSyncAndRelocationActions.h"
#include "platform/Error.h"
#include "platform/widgets/Sheet.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "views/list/TVKListViewControllerInterface.h"
#include "views/sidebar/TVKSidebarViewControllerInterface.h"

#include <QSet>
#include <QWidget>

#include <algorithm>

#include <unordered_set>

using namespace Qt::StringLiterals;

TVKInnerLibraryListNotificationObserver::TVKInnerLibraryListNotificationObserver(
    TVKInnerLibraryViewController *innerLibraryViewController)
    : TVKInnerLibraryNotificationObserver(innerLibraryViewController)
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
    // The actions on the files behind the selected items.
    for (const QString &name : {
             kTVKListViewControllerTableViewRowDoubleClickedNotification,
             kTVKListViewControllerTableViewRequestingOpenNotification,
             kTVKListViewControllerTableViewRequestingShowInFinderNotification,
             kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification,
         }) {
        observe(name, [this](const platform::Notification &notification) {
            if (ownController(notification)) {
                qlm_log(u"Not available in this build: "_s + notification.name);
            }
        });
    }
    const auto syncOrRelocation = [this](const QString &name,
                                         void (TVKListSyncAndRelocationActions::*action)()) {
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
                    qlm_log(u"Not available in this build: "_s + notification.name);
                }
            });
    observe(
        kTVKListViewControllerTableViewSelectionDidChangeNotification,
        [this](const platform::Notification &notification) { selectionDidChange(notification); });
}

TVKInnerLibraryListNotificationObserver::~TVKInnerLibraryListNotificationObserver() = default;

std::vector<std::shared_ptr<TVKItem>>
TVKInnerLibraryListNotificationObserver::selectedListItems() const
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    return controller ? controller->selectedItems() : std::vector<std::shared_ptr<TVKItem>>();
}

void TVKInnerLibraryListNotificationObserver::refreshViewsAfterItemChanges()
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    if (!controller) {
        return;
    }
    if (TVKListViewControllerInterface *list = controller->listViewController()) {
        list->reloadTableViewPreservingSelection();
        TVKInnerLibraryItemsHelper *items = controller->innerLibraryItemsHelper();
        if (items && items->atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent()) {
            list->showIfHiddenExistenceStatusColumn();
        } else {
            list->hideIfShownExistenceStatusColumn();
        }
    }
    controller->refreshEverythingThatShowsTheListedItems();
}

void TVKInnerLibraryListNotificationObserver::refreshFileSystemAttributesOfSelectedItemsWithCompletion(
    std::function<void()> completion)
{
    // The file-system attributes are read anew by the item actions; until they come, the items
    // keep those of their last reading.
    if (completion) {
        completion();
    }
}

void TVKInnerLibraryListNotificationObserver::runBatchesOverItems(
    std::vector<std::shared_ptr<TVKItem>> items, TVKBatchOperation operation,
    std::size_t batchSize, std::size_t /*sheetThreshold*/, const QString & /*title*/,
    std::function<void()> completion)
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    QWidget *window = controller && controller->listViewController()
        ? controller->listViewController()->view()->window()
        : nullptr;
    if (!window || platform::widgets::Sheet::hasAttachedSheet(window)) {
        QLM_ERROR(u"WARNING: No window, or sheet on window. Should never happen."_s);
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    // Every slice runs here, on the main thread, each followed by its changes.
    const std::size_t size = std::max<std::size_t>(batchSize, 1);
    const std::span<const std::shared_ptr<TVKItem>> all(items);
    for (std::size_t start = 0; start < all.size(); start += size) {
        std::function<void()> apply;
        platform::Error error;
        const bool succeeded
            = operation(all.subspan(start, std::min(size, all.size() - start)), &apply, &error);
        if (apply) {
            apply();
        }
        if (!succeeded) {
            QLM_ERROR(u"Unable to run block. Error: "_s + error.description());
            AlertCustom::genericShouldNotHaveOccurredModalAlert();
            break;
        }
    }
    if (completion) {
        completion();
    }
}

TVKInnerLibraryViewController *TVKInnerLibraryListNotificationObserver::ownController(
    const platform::Notification &notification) const
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    return controller && controller->listViewController()
            && notification.object == static_cast<QObject *>(controller->listViewController())
        ? controller
        : nullptr;
}

QString TVKInnerLibraryListNotificationObserver::selectedSidebarItemKey(
    TVKInnerLibraryViewController *controller)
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
void storeRepresentation(TVKInnerLibraryPreferencesHelper *preferences, Read read, Write write,
                         const QString &key, const QVariant &representation,
                         const QString &readFailure, const QString &writeFailure)
{
    if (!preferences) {
        return;
    }
    platform::Error error;
    std::optional<QVariantMap> dictionary;
    if (!(preferences->*read)(&dictionary, &error)) {
        QLM_ERROR(readFailure + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    QVariantMap updated = dictionary.value_or(QVariantMap());
    updated.insert(key, representation);
    if (!(preferences->*write)(updated, &error)) {
        QLM_ERROR(writeFailure + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
    }
}

} // namespace

void TVKInnerLibraryListNotificationObserver::tableColumnLayoutChangedByUser(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewController *controller = ownController(notification);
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
    if (!layout.isValid()) {
        return;
    }
    storeRepresentation(controller->innerLibraryPreferencesHelper(),
                        &TVKInnerLibraryPreferencesHelper::mainTableViewLayouts,
                        &TVKInnerLibraryPreferencesHelper::setMainTableViewLayouts, key, layout,
                        u"Unable to get main table view layouts from preferences. Error: "_s,
                        u"Unable to save main table view layouts into preferences. Error: "_s);
}

void TVKInnerLibraryListNotificationObserver::sortDescriptorsChangedByUser(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewController *controller = ownController(notification);
    if (!controller) {
        return;
    }
    TVKListViewControllerInterface *list = controller->listViewController();
    const QString key = selectedSidebarItemKey(controller);
    const QVariant representation = list->propertyListRepresentationOfSortDescriptors();
    if (key.isNull() || !representation.isValid()) {
        return;
    }
    TVKInnerLibraryItemsHelper *items = controller->innerLibraryItemsHelper();
    if (items) {
        // The same items stay selected, at their new rows.
        std::unordered_set<const TVKItem *> selected;
        {
            const TVKInnerLibraryItemsHelper::Items &shown
                = items->filteredAndSortedItemsPossiblySearchFiltered();
            for (const quint64 row : list->selectedTableViewRowIndexes()) {
                if (row < shown.size()) {
                    selected.insert(shown[row].get());
                }
            }
        }
        items->sortExistingFilteredItems(list->sortDescriptors());
        list->reloadTableView();
        QList<quint64> rows;
        const TVKInnerLibraryItemsHelper::Items &shown
            = items->filteredAndSortedItemsPossiblySearchFiltered();
        for (std::size_t row = 0; row < shown.size(); ++row) {
            if (selected.count(shown[row].get())) {
                rows.append(row);
            }
        }
        list->selectTableViewRowIndexes(rows);
    }
    storeRepresentation(
        controller->innerLibraryPreferencesHelper(),
        &TVKInnerLibraryPreferencesHelper::mainTableViewSortDescriptorRepresentations,
        &TVKInnerLibraryPreferencesHelper::setMainTableViewSortDescriptorRepresentations, key,
        representation,
        u"Unable to get main table view sort descriptor representations from preferences. Error: "_s,
        u"Unable to save main table view sort descriptor representations into preferences. "
        u"Error: "_s);
}

void TVKInnerLibraryListNotificationObserver::selectionDidChange(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewController *controller = ownController(notification);
    if (!controller) {
        return;
    }
    controller->refreshEverythingThatShowsTheListedItems();
}
