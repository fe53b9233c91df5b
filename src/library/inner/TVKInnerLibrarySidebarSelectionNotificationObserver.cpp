/*
 * Gives the item list the look that belongs to a newly selected sidebar row and then lists that
 * row's items. sidebarSelectionChanged looks up the row's key in two dictionaries of the
 * preferences, one of column layouts and one of sort descriptors, and takes the static defaults
 * for a key without an entry. Both values reach the list before the refresh, because the refresh
 * sorts by the descriptors that the list holds at that moment.
 */
#include "library/inner/TVKInnerLibrarySidebarSelectionNotificationObserver.h"

#include "companion/TVKItemKeys.h"
#include "library/inner/TVKInnerLibraryViewController.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/settings/TVKInnerLibraryPreferencesHelper.h"
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"
#include "views/list/TVKListViewControllerInterface.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"

using namespace Qt::StringLiterals;

namespace {

// Builds one entry of the property list that describes the table's columns. Default columns start
// out visible, and the width travels as a 64-bit integer.
QVariantMap column(const QString &identifier, qint64 width)
{
    return {{u"identifier"_s, identifier}, {u"hidden"_s, false}, {u"width"_s, width}};
}

QVariantMap sortDescriptor(const QString &key, bool ascending)
{
    return {{u"key"_s, key}, {u"ascending"_s, ascending}};
}

} // namespace

TVKInnerLibrarySidebarSelectionNotificationObserver::
    TVKInnerLibrarySidebarSelectionNotificationObserver(
        TVKInnerLibraryViewController *innerLibraryViewController)
    : TVKInnerLibraryNotificationObserver(innerLibraryViewController)
{
    observe(kTVKSidebarViewControllerSidebarSelectionChangedNotification,
            [this](const platform::Notification &notification) {
                sidebarSelectionChanged(notification);
            });
}

TVKInnerLibrarySidebarSelectionNotificationObserver::
    ~TVKInnerLibrarySidebarSelectionNotificationObserver()
    = default;

QVariantList TVKInnerLibrarySidebarSelectionNotificationObserver::defaultTableColumnLayout(
    const QString &key, const TVKListViewControllerInterface *list)
{
    // Each column as wide as its usual text in the list's font: a date is written whole.
    const auto width = [list](const QString &identifier, int fallback) {
        return qint64(list ? list->defaultWidthOfTableColumn(identifier, fallback) : fallback);
    };
    // The Library row is the one row whose defaults differ, here and in
    // defaultSortDescriptorRepresentations. The two belong together: the default sort by dateAdded
    // has its column on show.
    if (key == TVKSidebarLibraryItem::kIdentifier) {
        return {column(TVKItemKeys::name, width(TVKItemKeys::name, 250)),
                column(TVKItemKeys::dateAdded, width(TVKItemKeys::dateAdded, 100))};
    }
    return {column(TVKItemKeys::name, width(TVKItemKeys::name, 250))};
}

QVariantList
TVKInnerLibrarySidebarSelectionNotificationObserver::defaultSortDescriptorRepresentations(
    const QString &key)
{
    if (key == TVKSidebarLibraryItem::kIdentifier) {
        return {sortDescriptor(TVKItemKeys::dateAdded, false)};
    }
    return {sortDescriptor(TVKItemKeys::name, true)};
}

void TVKInnerLibrarySidebarSelectionNotificationObserver::sidebarSelectionChanged(
    const platform::Notification &notification)
{
    TVKInnerLibraryViewController *controller = innerLibraryViewController();
    if (!controller || !controller->sidebarViewController()
        || notification.object != static_cast<QObject *>(controller->sidebarViewController())) {
        return;
    }
    TVKListViewControllerInterface *list = controller->listViewController();
    TVKInnerLibraryPreferencesHelper *preferences = controller->innerLibraryPreferencesHelper();
    const TVKSidebarItem item = TVKSidebarViewControllerInterface::itemFromUserInfo(
        notification.userInfo, TVKSidebarViewControllerInterface::kItemKey);
    // One key serves both dictionaries. The controller also saves the expanded rows under keys
    // from this function, so a change to the keys would orphan settings already stored.
    const QString key = TVKGeneralSidebarItemProtocol::sidebarItemKey(item.get());

    QVariant layout;
    QVariant sortOrder;
    // With a null key or without preferences nothing is looked up, and both variants stay invalid;
    // the defaults are not used then either.
    if (!key.isNull() && preferences) {
        platform::Error error;
        std::optional<QVariantMap> layouts;
        if (preferences->mainTableViewLayouts(&layouts, &error)) {
            // Success with an empty optional means that no layouts are stored at all. That is no
            // error: the row gets the default, as does a row that is missing from the dictionary.
            layout = layouts && layouts->contains(key)
                ? layouts->value(key)
                : QVariant(defaultTableColumnLayout(key, list));
        } else {
            QLM_ERROR(u"Unable to obtain main table view layouts from preferences. Error: "_s
                      + error.description());
            AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
                controller->libraryName(), error, ErrorCustom::Access::Read));
        }
        std::optional<QVariantMap> sortOrders;
        if (preferences->mainTableViewSortDescriptorRepresentations(&sortOrders, &error)) {
            // Decided apart from the layout, so a row can have a saved layout and still take the
            // default sort order, or the reverse.
            sortOrder = sortOrders && sortOrders->contains(key)
                ? sortOrders->value(key)
                : QVariant(defaultSortDescriptorRepresentations(key));
        } else {
            QLM_ERROR(u"Unable to obtain main table view sort descriptor representations from "
                      u"preferences. Error: "_s
                      + error.description());
            AlertCustom::failureModalAlert(AlertCustom::settingsFailure(
                controller->libraryName(), error, ErrorCustom::Access::Read));
        }
    }
    // The alerts above run a nested event loop, in which the library may have closed.
    controller = innerLibraryViewController();
    // The list is fetched again too, since the pointer taken at the top may belong to a list that
    // is gone. The assignment inside the condition also tests the new pointer for null.
    if (!controller || !(list = controller->listViewController())) {
        return;
    }
    list->setTableColumnLayoutWithPropertyListRepresentation(layout);
    list->setSortDescriptorsWithPropertyListRepresentation(sortOrder);
    // A large list is sorted in the background, so the reload, the scroll to the top and the
    // update of the other views can come after this method has returned.
    controller->refreshListForSidebarItem(item);
}
