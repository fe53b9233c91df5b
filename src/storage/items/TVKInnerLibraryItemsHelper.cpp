#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "storage/AlertCustom.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsSearch.h"
#include "storage/items/TVKItemsSortKeys.h"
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
using TVKInnerLibraryItemsHelperInternals::letGoOf;
using TVKInnerLibraryItemsHelperInternals::readAttributes;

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

void TVKInnerLibraryItemsHelperInternals::letGoOf(
    std::shared_ptr<const std::vector<std::shared_ptr<TVKItem>>> items, std::size_t large)
{
    if (items && items.use_count() == 1 && items->size() >= large) {
        platform::Dispatch::releaseAsync([items = std::move(items)]() mutable { items.reset(); });
    }
}

const TVKInnerLibraryItemsHelper::Items &TVKInnerLibraryItemsHelper::allItemsSet() const
{
    static const Items none;
    return m_allItemsSet ? *m_allItemsSet : none;
}

void TVKInnerLibraryItemsHelper::sortItems(Items *items,
                                           const QList<TVKSortDescriptor> &sortDescriptors)
{
    TVKItemsSortKeys::sortItems(items, sortDescriptors);
}

TVKInnerLibraryItemsHelper::Items
TVKInnerLibraryItemsHelper::itemsOfSidebarItem(TVKGeneralSidebarItemProtocol *item)
{
    if (!item || allItemsSet().empty()
        || qsizetype(allItemsSet().size()) != m_allItemsDictionary.size()) {
        return {};
    }
    std::optional<Items> found
        = item->filterAllItems(allItemsSet(), m_allItemsDictionary, innerLibraryViewController());
    if (!found) {
        return {};
    }
    // A row that breaks its contract with a null entry must not bring the list down.
    std::erase(*found, nullptr);
    return std::move(*found);
}

TVKInnerLibraryItemsHelper::ItemTest
TVKInnerLibraryItemsHelper::itemTestOfSidebarItem(TVKGeneralSidebarItemProtocol *item)
{
    if (!item || allItemsSet().empty()
        || qsizetype(allItemsSet().size()) != m_allItemsDictionary.size()) {
        return nullptr;
    }
    return item->itemTest(innerLibraryViewController());
}

void TVKInnerLibraryItemsHelper::filterAndSortForItem(
    TVKGeneralSidebarItemProtocol *item, const QList<TVKSortDescriptor> &sortDescriptors)
{
    finishListWork();
    Items filtered = itemsOfSidebarItem(item);
    sortItems(&filtered, sortDescriptors);
    show(std::make_shared<const Items>(std::move(filtered)), Shown::Filtered, nullptr);
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::sortExistingFilteredItems(
    const QList<TVKSortDescriptor> &sortDescriptors)
{
    finishListWork();
    // A copy: the shown array is shared (with the views and list work), never changed in place.
    Items sorted = *m_filteredAndSortedItems;
    sortItems(&sorted, sortDescriptors);
    show(std::make_shared<const Items>(std::move(sorted)), Shown::Filtered, nullptr);
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::applySearchFilterString(const QString &searchFilterString)
{
    finishListWork();
    m_searchFilterString = searchFilterString;
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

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
    if (m_searchFilterString.isEmpty()) {
        show(m_filteredAndSortedItems, Shown::Filtered, nullptr);
        return;
    }
    const std::unique_ptr<TVKItemsSearch> search = makeSearch(m_searchFilterString);
    if (!search) {
        show(m_filteredAndSortedItems, Shown::Nothing, nullptr);
        return;
    }
    Items searched;
    for (const std::shared_ptr<TVKItem> &item : *m_filteredAndSortedItems) {
        if (search->admits(*item)) {
            searched.push_back(item);
        }
    }
    show(m_filteredAndSortedItems, Shown::Searched,
         std::make_shared<const Items>(std::move(searched)));
}

void TVKInnerLibraryItemsHelper::show(std::shared_ptr<const Items> filtered, Shown shown,
                                      std::shared_ptr<const Items> searched)
{
    if (!searched) {
        searched = std::make_shared<const Items>();
    }
    std::shared_ptr<const Items> oldFiltered
        = std::exchange(m_filteredAndSortedItems, std::move(filtered));
    std::shared_ptr<const Items> oldSearched = std::exchange(m_searchedItems, std::move(searched));
    m_shown = shown;
    // The views no longer read these.
    letGoOf(std::move(oldFiltered), m_backgroundThreshold);
    letGoOf(std::move(oldSearched), m_backgroundThreshold);
}

const TVKInnerLibraryItemsHelper::Items &
TVKInnerLibraryItemsHelper::filteredAndSortedItemsPossiblySearchFiltered() const
{
    static const Items none;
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

std::shared_ptr<const TVKInnerLibraryItemsHelper::Items>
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
    return std::make_shared<const Items>();
}

bool TVKInnerLibraryItemsHelper::atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent() const
{
    return std::any_of(
        m_filteredAndSortedItems->cbegin(), m_filteredAndSortedItems->cend(),
        [](const std::shared_ptr<TVKItem> &item) { return !item->lastResolvedExistenceStatus(); });
}
