/*
 * Turns a filter tree into a test over the library's items, and carries that tree between memory
 * and its raw dictionary without dropping what could not be read. Loading either takes the parsed
 * tree or keeps the raw value beside an empty root. keepsUnreadFilter() tells these two states
 * apart, and the item test, the tooltip, the deletion check and saving depend on it. Assigning a
 * filter ends the unread state.
 */
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/TVKCompoundItemFilter.h"
#include "platform/Log.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKItem.h"
#include "storage/types/CompoundItemFilterTVKTypeItemFilter.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Whether the tree holds a condition that could be read: a comparison anywhere in it.
bool holdsReadCondition(const TVKItemFilter &filter)
{
    // A compound counts only through its subfilters, so an empty one, or one with nothing but null
    // entries, gives false.
    if (const auto *compound = dynamic_cast<const TVKCompoundItemFilter *>(&filter)) {
        return std::any_of(compound->subfilters().cbegin(), compound->subfilters().cend(),
                           [](const std::shared_ptr<TVKItemFilter> &subfilter) {
                               return subfilter && holdsReadCondition(*subfilter);
                           });
    }
    return !filter.holdsUnreadCondition();
}

} // namespace

TVKInnerLibrarySmartListItem::TVKInnerLibrarySmartListItem(
    std::shared_ptr<TVKCompoundItemFilter> compoundItemFilter)
    : TVKInnerLibraryStoredSidebarItem(u"New Smart List"_s)
{
    setCompoundItemFilter(std::move(compoundItemFilter));
}

TVKInnerLibrarySmartListItem::~TVKInnerLibrarySmartListItem() = default;

void TVKInnerLibrarySmartListItem::setCompoundItemFilter(
    std::shared_ptr<TVKCompoundItemFilter> compoundItemFilter)
{
    m_compoundItemFilter = compoundItemFilter ? std::move(compoundItemFilter)
                                              : std::make_shared<TVKCompoundItemFilter>();
    // Needed even when the new filter is empty: with the old raw value still there,
    // keepsUnreadFilter() would stay true, and the list would go on showing nothing and saving the
    // old value.
    forgetUnreadRawValue(kFilterKey);
}

bool TVKInnerLibrarySmartListItem::keepsUnreadFilter() const
{
    // The tree can also be edited in place through compoundItemFilter(), which leaves the raw
    // value where it is. The first subfilter added that way makes the list's own tree count; if
    // the root is emptied again, the unread state returns.
    return hasUnreadRawValue(kFilterKey) && m_compoundItemFilter->subfilters().empty();
}

bool TVKInnerLibrarySmartListItem::holdsUnreadConditions() const
{
    return keepsUnreadFilter() || m_compoundItemFilter->holdsUnreadCondition();
}

QString TVKInnerLibrarySmartListItem::unreadConditionsToolTip()
{
    return u"Some conditions of this smart list could not be read."_s;
}

QString TVKInnerLibrarySmartListItem::unreadFilterToolTip()
{
    return u"The conditions of this smart list could not be read."_s;
}

QString TVKInnerLibrarySmartListItem::toolTip() const
{
    // With two comparisons of which one is unread, holdsReadCondition() finds the other and the
    // text says "Some conditions"; with a single, unread comparison it says "The conditions".
    if (!holdsUnreadConditions()) {
        return {};
    }
    // "Some" only where some could be read.
    return keepsUnreadFilter() || !holdsReadCondition(*m_compoundItemFilter)
        ? unreadFilterToolTip()
        : unreadConditionsToolTip();
}

TVKGeneralSidebarItemProtocol::ItemTest
TVKInnerLibrarySmartListItem::itemTest(TVKInnerLibraryControllerInterface *controller)
{
    QLM_ASSERT(controller, u"inner library view controller expected"_s);
    TVKInnerLibraryTypesHelper *types = controller->innerLibraryTypesHelper();
    QLM_ASSERT(types, u"types helper expected"_s);
    // The empty filter in place of one that could not be read would list every item.
    if (!m_compoundItemFilter || keepsUnreadFilter()) {
        return [](const TVKItem &) { return false; };
    }
    // Has to come before predicate() is called: since the predicate copies its values, type groups
    // handed over later would not reach it.
    CompoundItemFilterTVKTypeItemFilter::
        provideAllTypeItemFiltersWithGroupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(
            *m_compoundItemFilter,
            types->groupUuidStringsToLowercaseAndDecomposedExtensionsArraysDictionary(),
            types->allLowercaseAndDecomposedTypeGroupExtensions());
    // The predicate copies what it compares with: later edits of the tree do not reach it.
    return [accepts = m_compoundItemFilter->predicate(QLMKeyResolver::forType<TVKItem>())](
               const TVKItem &item) { return accepts(item); };
}

std::optional<TVKGeneralSidebarItemProtocol::Items>
TVKInnerLibrarySmartListItem::filterAllItems(const Items &allItems, const ItemsDictionary &,
                                             TVKInnerLibraryControllerInterface *controller)
{
    // The test is built once for the whole pass. Passing items keep the order of the library, null
    // entries are skipped, and no match gives an empty list rather than nullopt.
    const ItemTest test = itemTest(controller);
    Items passing;
    for (const std::shared_ptr<TVKItem> &item : allItems) {
        if (item && test(*item)) {
            passing.push_back(item);
        }
    }
    return passing;
}

bool TVKInnerLibrarySmartListItem::canDeleteWithoutWarning() const
{
    // An empty root alone is not enough, since it may stand in for a stored filter that deletion
    // would lose.
    return m_compoundItemFilter->subfilters().empty() && !holdsUnreadConditions();
}

QString TVKInnerLibrarySmartListItem::deletionWarningTitle() const
{
    return u"Delete this smart list?"_s;
}

QString TVKInnerLibrarySmartListItem::deletionWarningMessage() const
{
    return u"The contents of the list will remain in the Library. This operation cannot be "
           u"undone."_s;
}

void TVKInnerLibrarySmartListItem::editSmartList()
{
    // Posts the same request as the menu's "Edit Smart List…" entry, which the base class builds.
    post(kTVKInnerLibrarySmartListItemRequestingEditSmartListNotification);
}

QVariantMap TVKInnerLibrarySmartListItem::rawPropertyListRepresentation() const
{
    QVariantMap raw = rawTitleAndIdentifier();
    // The dictionary starts with the values kept unread, so a kept filter is already in it and
    // must not be overwritten with the empty root. Otherwise the insert replaces whatever was
    // stored under the key.
    if (!keepsUnreadFilter()) {
        raw.insert(kFilterKey,
                   QLMPropertyListRepresentationChef::variantFromObject(m_compoundItemFilter));
    }
    return raw;
}

QString TVKInnerLibrarySmartListItem::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKInnerLibrarySmartListItem::classNameInCookedPropertyListRepresentation()
{
    return u"SmartList"_s;
}

std::shared_ptr<TVKInnerLibrarySmartListItem>
TVKInnerLibrarySmartListItem::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    // The new item already has a fresh identifier and an empty root, so each value that fails to
    // load below leaves something usable.
    auto item = std::make_shared<TVKInnerLibrarySmartListItem>();
    item->takeTitleAndIdentifier(
        raw, u"Smart List (read error)"_s,
        u"Unable to obtain smart list item title. Using 'Smart List (read error)' title."_s,
        u"Unable to obtain smart list item identifier. Creating new identifier for the item."_s);
    std::shared_ptr<TVKCompoundItemFilter> filter
        = QLMPropertyListRepresentationChef::objectFromVariant<TVKCompoundItemFilter>(
            raw.value(kFilterKey));
    if (filter) {
        item->m_compoundItemFilter = std::move(filter);
    } else {
        // When the key is absent the value is invalid and is not kept: the list then has an
        // ordinary empty filter, which the next save writes.
        item->keepUnreadRawValue(kFilterKey, raw.value(kFilterKey));
        QLM_WARNING(u"Unable to obtain smart list item filter. Using an empty 'All' filter."_s);
    }
    // The filter key must be among the known ones: otherwise a filter that was read would be kept
    // as unread too, and one with an empty root would match nothing.
    item->keepUnknownRawValues(raw, {kTitleKey, kIdentifierKey, kFilterKey});
    return item;
}
