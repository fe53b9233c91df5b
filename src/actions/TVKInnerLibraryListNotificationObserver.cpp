/*
 * Turns what the user does in one library's item list into stored preferences and refreshed views.
 * The constructor registers the handlers, and each handler first asks ownController whether the
 * notification came from this library's list and does nothing otherwise. The two handlers that
 * save, for the column layout and for the sort order, take the selected sidebar row's key and meet
 * in storeRepresentation, which replaces one entry of a dictionary preference and writes the whole
 * dictionary back. A new sort order is applied to the items in memory before it is saved, while a
 * changed selection only triggers a refresh through the controller.
 */
#include "actions/TVKInnerLibraryListNotificationObserver.h"

#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "views/list/TVKListViewControllerInterface.h"
#include "views/sidebar/TVKSidebarViewControllerInterface.h"

#include <QSet>

#include <unordered_set>

using namespace Qt::StringLiterals;

TVKInnerLibraryListNotificationObserver::TVKInnerLibraryListNotificationObserver(
    TVKInnerLibraryViewController *innerLibraryViewController)
    : TVKInnerLibraryNotificationObserver(innerLibraryViewController)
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
             kTVKListViewControllerTableViewRequestingSyncNameToFileNameNotification,
             kTVKListViewControllerTableViewRequestingSyncFileNameToNameNotification,
             kTVKListViewControllerTableViewRequestingRelocateFileNotification,
             kTVKListViewControllerTableViewRequestingRelocateBasedOnLastKnownFileNameNotification,
             kTVKListViewControllerRequestingItemDeletionNotification,
         }) {
        // The lambda takes the name from the notification and not from the loop variable, so it
        // holds no reference to a string that is gone after the loop.
        observe(name, [this](const platform::Notification &notification) {
            // With several libraries open, every observer may hear the request; this test lets
            // only the one whose list sent it write the log line.
            if (ownController(notification)) {
                qlm_log(u"Not available in this build: "_s + notification.name);
            }
        });
    }
    observe(
        kTVKListViewControllerTableViewSelectionDidChangeNotification,
        [this](const platform::Notification &notification) { selectionDidChange(notification); });
}

TVKInnerLibraryListNotificationObserver::~TVKInnerLibraryListNotificationObserver() = default;

TVKInnerLibraryViewController *TVKInnerLibraryListNotificationObserver::ownController(
    const platform::Notification &notification) const
{
    // The sender is compared by identity, as a QObject. The list is tested for null first, because
    // a notification without a sender would otherwise equal a missing list and pass as the
    // library's own.
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    return controller && controller->listViewController()
            && notification.object == static_cast<QObject *>(controller->listViewController())
        ? controller
        : nullptr;
}

QString TVKInnerLibraryListNotificationObserver::selectedSidebarItemKey(
    TVKInnerLibraryViewController *controller)
{
    // A missing sidebar gives a null QString, the same answer as no selected row. Callers test
    // isNull and not isEmpty, so an empty but non-null key would still be used as a key.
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
    // Without a preferences helper nothing is saved and no alert appears.
    if (!preferences) {
        return;
    }
    platform::Error error;
    std::optional<QVariantMap> dictionary;
    // A failed read must end here: going on with an empty dictionary would write back this one key
    // and lose the entries of all other sidebar rows.
    if (!(preferences->*read)(&dictionary, &error)) {
        QLM_ERROR(readFailure + error.description());
        AlertCustom::genericShouldNotHaveOccurredModalAlert();
        return;
    }
    // A preference that holds no dictionary yet starts as an empty one. Otherwise the insert
    // replaces just the entry under the key: with entries for rows A and B, a new value for B
    // leaves A's as it was.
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
    // An invalid variant means that the list has no layout to give; the stored one is then kept
    // and not overwritten.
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
    // Checked before the sorting below, so without a selected sidebar row or a valid
    // representation the items are neither sorted again nor saved.
    if (key.isNull() || !representation.isValid()) {
        return;
    }
    TVKInnerLibraryItemsHelper *items = controller->innerLibraryItemsHelper();
    if (items) {
        // The same items stay selected, at their new rows.
        std::unordered_set<const TVKItem *> selected;
        {
            // Row numbers lose their meaning once the items are sorted, so the selection is first
            // turned into item pointers. They serve only for comparison and are not dereferenced.
            const TVKInnerLibraryItemsHelper::Items &shown
                = items->filteredAndSortedItemsPossiblySearchFiltered();
            for (const quint64 row : list->selectedTableViewRowIndexes()) {
                // A selected row beyond the end of the shown items is passed over instead of being
                // read out of range.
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
        // Looks up the new row of each remembered item. If A, B, C are shown with row 0 selected
        // and the new order is C, B, A, then A is found at row 2 and the list [2] is selected.
        for (std::size_t row = 0; row < shown.size(); ++row) {
            if (selected.count(shown[row].get())) {
                rows.append(row);
            }
        }
        // Must follow the reload, as the rows count in the new order.
        list->selectTableViewRowIndexes(rows);
    }
    // Reached also when there is no items helper. A failure to save raises the alert but leaves
    // the list in its new order.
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
    // The new selection is not passed along; the controller is only told to bring its views up to
    // date.
    controller->refreshEverythingThatShowsTheListedItems();
}
