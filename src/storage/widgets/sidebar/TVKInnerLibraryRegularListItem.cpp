#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"

#include "platform/KeyedArchive.h"
#include "platform/Log.h"
#include "storage/TVKInnerLibraryControllerInterface.h"
#include "storage/items/TVKItem.h"

#include <QMainWindow>
#include <QMimeData>
#include <QWidget>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The drag started in a widget inside the content view of the receiving window.
bool comesFromReceivingWindow(const TVKDraggingInfo &info)
{
    const auto *source = qobject_cast<const QWidget *>(info.draggingSource.data());
    const QWidget *window = info.draggingDestinationWindow.data();
    if (!source || !window || source->window() != window) {
        return false;
    }
    const auto *mainWindow = qobject_cast<const QMainWindow *>(window);
    const QWidget *contentView = mainWindow ? mainWindow->centralWidget() : window;
    return contentView && (contentView == source || contentView->isAncestorOf(source));
}

} // namespace

TVKInnerLibraryRegularListItem::TVKInnerLibraryRegularListItem(
    const std::optional<QSet<quint64>> &itemIds)
    : TVKInnerLibraryStoredSidebarItem(u"New List"_s), m_itemIds(itemIds.value_or(QSet<quint64>()))
{
}

TVKInnerLibraryRegularListItem::~TVKInnerLibraryRegularListItem() = default;

std::optional<QStringList> TVKInnerLibraryRegularListItem::acceptedDropTypes() const
{
    return QStringList{kMainTableViewDraggingPasteboardType};
}

std::optional<TVKGeneralSidebarItemProtocol::Items>
TVKInnerLibraryRegularListItem::filterAllItems(const Items &allItems,
                                               const ItemsDictionary &allItemsDictionary,
                                               TVKInnerLibraryControllerInterface *controller)
{
    const bool pruneStaleIds = controller && controller->itemsAreACompleteLoad();
    Items result;
    result.reserve(size_t(m_itemIds.size()));
    // A list that holds a good share of the library (a quarter or more) is filled by walking the
    // library's items in their order and testing each id against the set: the items are read one
    // after the other instead of in the set's order, and no lookup has to find its place. For a
    // list of all 100,000 items of a library that takes a third of the lookups' time or less. The
    // walk gives what the lookups give only while every item has an id of its own (the dictionary
    // finds the later of two items with one id), which the caller's equal counts promise;
    // otherwise the ids are looked up.
    if (!allItems.empty() && size_t(m_itemIds.size()) * 4 >= allItems.size()
        && size_t(allItemsDictionary.size()) == allItems.size()) {
        for (const std::shared_ptr<TVKItem> &item : allItems) {
            if (item && m_itemIds.contains(item->itemId())) {
                result.push_back(item);
            }
        }
        if (pruneStaleIds && result.size() < size_t(m_itemIds.size())) {
            m_itemIds.removeIf(
                [&](quint64 itemId) { return !allItemsDictionary.contains(itemId); });
        }
        return result;
    }
    std::vector<quint64> stale;
    for (const quint64 itemId : std::as_const(m_itemIds)) {
        if (const std::shared_ptr<TVKItem> *found = allItemsDictionary.find(itemId)) {
            result.push_back(*found);
        } else {
            stale.push_back(itemId);
        }
    }
    if (pruneStaleIds) {
        for (const quint64 itemId : stale) {
            m_itemIds.remove(itemId);
        }
    }
    return result;
}

void TVKInnerLibraryRegularListItem::deleteInternallyItemsWithIds(const QList<quint64> &itemIds)
{
    for (const quint64 itemId : itemIds) {
        m_itemIds.remove(itemId);
    }
}

QString TVKInnerLibraryRegularListItem::internalItemDeletionMessageTitlePlural(bool plural) const
{
    return plural ? u"Delete items from list?"_s : u"Delete item from list?"_s;
}

QString TVKInnerLibraryRegularListItem::internalItemDeletionMessagePlural(bool plural) const
{
    return plural ? u"The items will remain in the Library."_s
                  : u"The item will remain in the Library."_s;
}

Qt::DropAction TVKInnerLibraryRegularListItem::validateDrop(const TVKDraggingInfo &info, int)
{
    return comesFromReceivingWindow(info) ? Qt::CopyAction : Qt::IgnoreAction;
}

bool TVKInnerLibraryRegularListItem::acceptDrop(const TVKDraggingInfo &info, int childIndex)
{
    // The sidebar validated the drop when it was offered, but the data of a drag can come from
    // any process: the source is checked again before anything changes.
    if (validateDrop(info, childIndex) != Qt::CopyAction) {
        return false;
    }
    const QMimeData *pasteboard = info.draggingPasteboard;
    if (!pasteboard || !pasteboard->hasFormat(kMainTableViewDraggingPasteboardType)) {
        return false;
    }
    const std::optional<platform::KeyedArchive::UnsignedIntegers> decoded
        = platform::KeyedArchive::unarchivedUnsignedIntegers(
            pasteboard->data(kMainTableViewDraggingPasteboardType));
    if (!decoded || platform::KeyedArchive::isSet(decoded->collection)) {
        return false;
    }
    for (const quint64 itemId : decoded->values) {
        m_itemIds.insert(itemId);
    }
    return true;
}

bool TVKInnerLibraryRegularListItem::canDeleteWithoutWarning() const
{
    return m_itemIds.isEmpty() && !hasUnreadRawValue(kItemIdsKey);
}

QString TVKInnerLibraryRegularListItem::deletionWarningTitle() const
{
    return u"Delete this list?"_s;
}

QString TVKInnerLibraryRegularListItem::deletionWarningMessage() const
{
    return u"The contents of the list will remain in the Library. This operation cannot be "
           u"undone."_s;
}

std::vector<quint64> TVKInnerLibraryRegularListItem::sortedItemIds() const
{
    std::vector<quint64> ids(m_itemIds.cbegin(), m_itemIds.cend());
    std::sort(ids.begin(), ids.end());
    return ids;
}

QVariantMap TVKInnerLibraryRegularListItem::rawPropertyListRepresentation() const
{
    QVariantMap raw = rawTitleAndIdentifier();
    if (m_itemIds.isEmpty() && hasUnreadRawValue(kItemIdsKey)) {
        return raw;
    }
    const QByteArray data = platform::KeyedArchive::archivedDataWithUnsignedIntegers(
        sortedItemIds(), platform::KeyedArchive::Collection::MutableSet);
    if (data.isEmpty()) {
        QLM_WARNING(u"Unable to archive set to data. Should never happen."_s);
    } else {
        raw.insert(kItemIdsKey, data);
    }
    return raw;
}

QString TVKInnerLibraryRegularListItem::cookedClassName() const
{
    return classNameInCookedPropertyListRepresentation();
}

QString TVKInnerLibraryRegularListItem::classNameInCookedPropertyListRepresentation()
{
    return u"RegularList"_s;
}

std::shared_ptr<TVKInnerLibraryRegularListItem>
TVKInnerLibraryRegularListItem::initWithRawPropertyListRepresentation(const QVariantMap &raw)
{
    auto item = std::make_shared<TVKInnerLibraryRegularListItem>();
    item->takeTitleAndIdentifier(
        raw, u"List (read error)"_s,
        u"Unable to obtain regular list item title. Using 'List (read error)' title."_s,
        u"Unable to obtain regular list item identifier. Creating new identifier for the item."_s);
    const QVariant data = raw.value(kItemIdsKey);
    std::optional<platform::KeyedArchive::UnsignedIntegers> decoded;
    if (data.typeId() == QMetaType::QByteArray) {
        decoded = platform::KeyedArchive::unarchivedUnsignedIntegers(data.toByteArray());
    }
    // Sets archived as immutable sets are as good as mutable ones, and so is an array of ids
    // that another writer chose: its order and repetitions mean nothing to a list.
    if (decoded) {
        item->m_itemIds.reserve(qsizetype(decoded->values.size()));
        for (const quint64 itemId : decoded->values) {
            item->m_itemIds.insert(itemId);
        }
    } else {
        item->keepUnreadRawValue(kItemIdsKey, data);
        QLM_WARNING(
            u"Unable to obtain regular list item item IDs. Using a new empty mutable set."_s);
    }
    item->keepUnknownRawValues(raw, {kTitleKey, kIdentifierKey, kItemIdsKey});
    return item;
}
