/*
 * Turns the selected row's filter result into a sorted list and lays the search over it. Changing
 * the row, the sort order or the search string starts with finishListWork, stores what changed,
 * and ends in the refresh that rebuilds the search result from the filtered rows. The filtered and
 * searched arrays are shared and constant, so show() replaces them instead of editing them, and
 * m_shown tells the accessors which one the list presents.
 */
#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsSearch.h"
#include "storage/items/TVKItemsSortKeys.h"
#include "storage/items/TVKItemsStore.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"

#include <QUuid>

#include <algorithm>
#include <optional>

// The shown list: the filtered items of the selected sidebar row and the search over them.
// Loading and saving, the work in the background and the undoable changes have files of their
// own; sorting and the search are TVKItemsSortKeys and TVKItemsSearch.

using namespace Qt::StringLiterals;
using TVKInnerLibraryItemsHelperInternals::Attributes;
using TVKInnerLibraryItemsHelperInternals::errorText;
using TVKInnerLibraryItemsHelperInternals::readAttributes;

// Types, and names when asked for, are parallel to uuidStrings: index i means the same attribute
// in each. The strings are appended, so the caller passes an empty Attributes; on failure
// uuidStrings is left as it was.
bool TVKInnerLibraryItemsHelperInternals::readAttributes(QObject *controller,
                                                         Attributes *attributes, bool withNames,
                                                         platform::Error *error)
{
    QList<QUuid> uuids;
    const TVKInnerLibraryAttributesFileWeakHelper file(controller);
    if (!file.attributeUuids(&uuids, &attributes->types, withNames ? &attributes->names : nullptr,
                             error)) {
        return false;
    }
    attributes->uuidStrings.reserve(uuids.size());
    for (const QUuid &uuid : uuids) {
        attributes->uuidStrings.append(QLMUuid::canonicalString(uuid));
    }
    return true;
}

QString TVKInnerLibraryItemsHelperInternals::errorText(const platform::Error &error)
{
    return error.isNull() ? u"(null)"_s : error.description();
}

void TVKInnerLibraryItemsHelper::sortItems(const TVKItemsStore &items, Rows *rows,
                                           const QList<TVKSortDescriptor> &sortDescriptors)
{
    TVKItemsSortKeys::sortItems(items, rows, sortDescriptors);
}

bool TVKInnerLibraryItemsHelper::sidebarRowsMayFilter() const
{
    // A load never keeps items that share an id (it fails instead), and an added item replaces
    // the one with its id.
    return !m_allItems->empty();
}

TVKInnerLibraryItemsHelper::Rows
TVKInnerLibraryItemsHelper::itemsOfSidebarItem(TVKGeneralSidebarItemProtocol *item)
{
    // Without loaded items the row is not asked at all, which keeps the precondition of
    // filterAllItems.
    if (!item || !sidebarRowsMayFilter()) {
        return {};
    }
    std::optional<Rows> found = item->filterAllItems(*m_allItems, innerLibraryViewController());
    if (!found) {
        return {};
    }
    // A row that breaks its contract with a row that holds no item must not bring the list down.
    std::erase_if(*found, [this](TVKItemsStore::Row row) { return !m_allItems->contains(row); });
    return std::move(*found);
}

// Null means no row, no loaded items, or a row that offers no test; itemsOfSidebarItem answers in
// each of these cases.
TVKInnerLibraryItemsHelper::ItemTest
TVKInnerLibraryItemsHelper::itemTestOfSidebarItem(TVKGeneralSidebarItemProtocol *item)
{
    if (!item || !sidebarRowsMayFilter()) {
        return nullptr;
    }
    return item->itemTest(innerLibraryViewController());
}

void TVKInnerLibraryItemsHelper::filterAndSortForItem(
    TVKGeneralSidebarItemProtocol *item, const QList<TVKSortDescriptor> &sortDescriptors)
{
    finishListWork();
    Rows filtered = itemsOfSidebarItem(item);
    sortItems(*m_allItems, &filtered, sortDescriptors);
    // Must come before the refresh, which takes m_filteredAndSortedItems as the base of the
    // search.
    show(std::make_shared<const Rows>(std::move(filtered)), Shown::Filtered, nullptr);
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

// Reorders the rows already filtered without asking the sidebar row again, so the set of items
// stays the same even if some would now pass or fail its filter.
void TVKInnerLibraryItemsHelper::sortExistingFilteredItems(
    const QList<TVKSortDescriptor> &sortDescriptors)
{
    finishListWork();
    // A copy: the shown array is shared (with the views and list work), never changed in place.
    Rows sorted = *m_filteredAndSortedItems;
    sortItems(*m_allItems, &sorted, sortDescriptors);
    show(std::make_shared<const Rows>(std::move(sorted)), Shown::Filtered, nullptr);
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::applySearchFilterString(const QString &searchFilterString)
{
    finishListWork();
    // Kept even if the search cannot be built, so a later refresh tries it again. The filtered
    // rows are untouched, and clearing the string brings them back without filtering or sorting.
    m_searchFilterString = searchFilterString;
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

// Reads the attributes anew for each search, so it covers the text attributes the file holds at
// that moment. Null means the read failed and the user has already been alerted.
std::unique_ptr<TVKItemsSearch>
TVKInnerLibraryItemsHelper::makeSearch(const QString &searchFilterString)
{
    QLM_ASSERT(innerLibraryViewController(), u"ilvc expected"_s);
    Attributes attributes;
    platform::Error error;
    if (!readAttributes(m_innerLibraryViewController.data(), &attributes, false, &error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and types. Error: "_s + errorText(error));
        AlertCustom::failureModalAlert(AlertCustom::attributesFileFailure(
            libraryNameForAlerts(), error, ErrorCustom::Access::Read,
            u"Nothing is shown for the search until the file can be read; clear the search to "
            u"see the list again."_s));
        return nullptr;
    }
    std::vector<QLMResolvedKey> textAttributes;
    for (qsizetype i = 0; i < attributes.uuidStrings.size(); ++i) {
        // Picks the UUID at the same index as each text type: with the types text, other, text,
        // the keys of UUIDs 0 and 2 are taken. Resolving them here does it once per search, not
        // once per item.
        if (attributes.types.at(i) == kTextTypeIdentifier) {
            textAttributes.push_back(TVKItem::resolveKey(attributes.uuidStrings.at(i)));
        }
    }
    return std::make_unique<TVKItemsSearch>(searchFilterString, std::move(textAttributes));
}

void TVKInnerLibraryItemsHelper::
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString()
{
    finishListWork();
    // An empty search string shows the filtered rows directly, without reading the attributes
    // file.
    if (m_searchFilterString.isEmpty()) {
        show(m_filteredAndSortedItems, Shown::Filtered, nullptr);
        return;
    }
    const std::unique_ptr<TVKItemsSearch> search = makeSearch(m_searchFilterString);
    if (!search) {
        // The filtered rows are kept although an empty list is shown, since a later refresh needs
        // them.
        show(m_filteredAndSortedItems, Shown::Nothing, nullptr);
        return;
    }
    Rows searched;
    // Walking the filtered rows in order keeps their sorting: from rows 7, 2, 9, with 2 not
    // admitted, the result is 7, 9.
    for (const TVKItemsStore::Row row : *m_filteredAndSortedItems) {
        if (search->admits(m_allItems->item(row))) {
            searched.push_back(row);
        }
    }
    show(m_filteredAndSortedItems, Shown::Searched,
         std::make_shared<const Rows>(std::move(searched)));
}

// Sets both arrays and the state together so that they agree. The filtered array comes by value,
// so callers may pass m_filteredAndSortedItems itself.
void TVKInnerLibraryItemsHelper::show(std::shared_ptr<const Rows> filtered, Shown shown,
                                      std::shared_ptr<const Rows> searched)
{
    m_filteredAndSortedItems = std::move(filtered);
    // Never left null, so the accessors can dereference it; the empty array also drops the result
    // of an earlier search.
    m_searchedItems = searched ? std::move(searched) : std::make_shared<const Rows>();
    m_shown = shown;
}

const TVKInnerLibraryItemsHelper::Rows &
TVKInnerLibraryItemsHelper::filteredAndSortedItemsPossiblySearchFiltered() const
{
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const Rows none;
    switch (m_shown) {
    case Shown::Filtered:
        return *m_filteredAndSortedItems;
    case Shown::Searched:
        return *m_searchedItems;
    case Shown::NotBuilt:
    case Shown::Nothing:
        break;
    }
    return none;
}

// The result is a position in the shown list, not a row of the store: with rows 7, 2, 9 shown, an
// item in row 2 gives 1. An unknown id and an item hidden by the filter or search both give
// nothing.
std::optional<std::size_t> TVKInnerLibraryItemsHelper::shownIndexOfItemId(quint64 itemId) const
{
    const std::optional<TVKItemsStore::Row> row = m_allItems->rowOfItemId(itemId);
    if (!row) {
        return std::nullopt;
    }
    const Rows &shown = filteredAndSortedItemsPossiblySearchFiltered();
    // A linear search, because the shown rows follow the sort order rather than their row numbers.
    const auto found = std::find(shown.cbegin(), shown.cend(), *row);
    return found == shown.cend() ? std::nullopt
                                 : std::optional(std::size_t(found - shown.cbegin()));
}

// Makes the same choice as the reference accessor but shares ownership, so a caller's array stays
// alive and unchanged when show() puts another in its place.
std::shared_ptr<const TVKInnerLibraryItemsHelper::Rows>
TVKInnerLibraryItemsHelper::sharedFilteredAndSortedItemsPossiblySearchFiltered() const
{
    switch (m_shown) {
    case Shown::Filtered:
        return m_filteredAndSortedItems;
    case Shown::Searched:
        return m_searchedItems;
    case Shown::NotBuilt:
    case Shown::Nothing:
        break;
    }
    return std::make_shared<const Rows>();
}

// Looks at the filtered rows even during a search, so an item that the search hides still counts.
// An empty list gives false.
bool TVKInnerLibraryItemsHelper::atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent() const
{
    return std::any_of(m_filteredAndSortedItems->cbegin(), m_filteredAndSortedItems->cend(),
                       [this](TVKItemsStore::Row row) {
                           return !m_allItems->item(row).lastResolvedExistenceStatus();
                       });
}
