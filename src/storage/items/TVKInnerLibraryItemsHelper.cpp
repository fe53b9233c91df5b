#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "companion/QLMUuid.h"
#include "platform/Log.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKInnerLibraryItemsHelperInternals.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"

#include <QStringMatcher>
#include <QUuid>

#include <algorithm>
#include <optional>
#include <span>

// The shown list: the filtered items of the selected sidebar row and the search over them.
// Loading and saving, sorting and the undoable changes have files of their own.

using namespace Qt::StringLiterals;
using TVKInnerLibraryItemsHelperInternals::Attributes;
using TVKInnerLibraryItemsHelperInternals::errorText;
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

TVKInnerLibraryItemsHelper::~TVKInnerLibraryItemsHelper() = default;

const TVKInnerLibraryItemsHelper::Items &TVKInnerLibraryItemsHelper::allItemsSet() const
{
    static const Items none;
    return m_allItemsSet ? *m_allItemsSet : none;
}

void TVKInnerLibraryItemsHelper::filterAndSortForItem(
    TVKGeneralSidebarItemProtocol *item, const QList<TVKSortDescriptor> &sortDescriptors)
{
    m_filteredAndSortedItems.clear();
    if (item && !allItemsSet().empty()
        && qsizetype(allItemsSet().size()) == m_allItemsDictionary.size()) {
        std::optional<Items> filtered = item->filterAllItems(allItemsSet(), m_allItemsDictionary,
                                                             innerLibraryViewController());
        if (filtered && !filtered->empty()) {
            // A row that breaks its contract with a null entry must not bring the list down.
            std::erase(*filtered, nullptr);
            m_filteredAndSortedItems = std::move(*filtered);
            sortItems(&m_filteredAndSortedItems, sortDescriptors);
        }
    }
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::sortExistingFilteredItems(
    const QList<TVKSortDescriptor> &sortDescriptors)
{
    sortItems(&m_filteredAndSortedItems, sortDescriptors);
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::applySearchFilterString(const QString &searchFilterString)
{
    m_searchFilterString = searchFilterString;
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString();
}

void TVKInnerLibraryItemsHelper::
    refreshFilteredAndSortedItemsPossiblySearchFilteredArrayBasedOnFilteredAndSortedItemsAndCurrentSearchFilterString()
{
    m_searchedItems.clear();
    if (m_searchFilterString.isEmpty()) {
        m_shown = Shown::Filtered;
        return;
    }
    TVKInnerLibraryControllerInterface *controller = innerLibraryViewController();
    QLM_ASSERT(controller, u"ilvc expected"_s);
    Attributes attributes;
    platform::Error error;
    if (!readAttributes(m_innerLibraryViewController.data(), &attributes, false, &error)) {
        QLM_ERROR(u"Unable to obtain attribute uuids and types. Error: "_s + errorText(error));
        controller->genericShouldNotHaveOccurredModalAlert();
        m_shown = Shown::Nothing;
        return;
    }
    std::vector<QLMResolvedKey> textAttributes;
    for (qsizetype i = 0; i < attributes.uuidStrings.size(); ++i) {
        if (attributes.types.at(i) == kTextTypeIdentifier) {
            textAttributes.push_back(TVKItem::resolveKey(attributes.uuidStrings.at(i)));
        }
    }

    // Case-insensitive and nothing else: diacritics and character widths count.
    const QStringMatcher matcher(m_searchFilterString, Qt::CaseInsensitive);
    const auto contains
        = [&matcher](QStringView text) { return !text.isEmpty() && matcher.indexIn(text) >= 0; };
    // The items are searched in blocks: first the texts of the block's text attributes are
    // looked up, the key's number found once per attribute; then each item of the block.
    constexpr size_t kBlock = 1024;
    const size_t attributeCount = textAttributes.size();
    // Null views for the texts an item does not have.
    std::vector<QStringView> attributeTexts(kBlock * attributeCount);
    const std::span<const std::shared_ptr<TVKItem>> all(m_filteredAndSortedItems);
    for (size_t start = 0; start < all.size(); start += kBlock) {
        const std::span<const std::shared_ptr<TVKItem>> block
            = all.subspan(start, std::min(kBlock, all.size() - start));
        const size_t count = block.size();
        // Item i's text of attribute k at i * attributeCount + k; null when it has none.
        std::fill(attributeTexts.begin(), attributeTexts.end(), QStringView());
        for (size_t k = 0; k < attributeCount; ++k) {
            TVKItem::forEachStoredAttributeValue(
                block, textAttributes[k],
                [&attributeTexts, attributeCount, k](size_t i,
                                                     const TVKItem::StoredAttributeValue &value) {
                    // Only a text with characters can hold the pattern.
                    if (value.kind() == TVKItem::StoredAttributeValue::Kind::Text) {
                        attributeTexts[i * attributeCount + k] = value.text();
                    }
                });
        }
        for (size_t i = 0; i < count; ++i) {
            const TVKItem &item = *block[i];
            bool admitted = item.nameOrLastResolvedFileNameContains(matcher)
                || contains(item.lastResolvedFilePathView());
            for (size_t k = 0; !admitted && k < attributeCount; ++k) {
                admitted = contains(attributeTexts[i * attributeCount + k]);
            }
            if (admitted) {
                m_searchedItems.push_back(block[i]);
            }
        }
    }
    m_shown = Shown::Searched;
}

const TVKInnerLibraryItemsHelper::Items &
TVKInnerLibraryItemsHelper::filteredAndSortedItemsPossiblySearchFiltered() const
{
    static const Items none;
    switch (m_shown) {
    case Shown::Filtered:
        return m_filteredAndSortedItems;
    case Shown::Searched:
        return m_searchedItems;
    case Shown::NotBuilt:
    case Shown::Nothing:
        break;
    }
    return none;
}

bool TVKInnerLibraryItemsHelper::atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent() const
{
    return std::any_of(
        m_filteredAndSortedItems.cbegin(), m_filteredAndSortedItems.cend(),
        [](const std::shared_ptr<TVKItem> &item) { return !item->lastResolvedExistenceStatus(); });
}
