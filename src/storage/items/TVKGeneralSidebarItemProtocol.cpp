/*
 * Supplies the defaults of a plain row, the search for the folders around a row, and the text key
 * made from a row's identifier. The search goes depth first and shares one path vector between its
 * levels, so each level must leave the vector as it found it unless the item was found.
 */
#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include "companion/QLMUuid.h"
#include "platform/PropertyList.h"

#include <QUuid>

namespace {

using Children = TVKGeneralSidebarItemProtocol::Children;

bool pathToItemBelow(const Children &list, const TVKGeneralSidebarItemProtocol *item,
                     Children &path, int depth)
{
    // The top list has depth 0, so a list at MaximumDepth is still searched and the one below it
    // is not.
    if (depth > platform::PropertyList::MaximumDepth) {
        return false;
    }
    for (const std::shared_ptr<TVKGeneralSidebarItemProtocol> &element : list) {
        // Since null elements are skipped, a null item matches nothing and the result is false.
        if (!element) {
            continue;
        }
        // The path now holds the enclosing folders, not the item: for A holding B holding the item
        // it is A, B.
        if (element.get() == item) {
            return true;
        }
        if (const auto children = element->children(); children && !children->empty()) {
            path.push_back(element);
            if (pathToItemBelow(*children, item, path, depth + 1)) {
                return true;
            }
            // Takes back the folder of a failed branch, so that its next sibling starts from the
            // same path.
            path.pop_back();
        }
    }
    return false;
}

} // namespace

bool TVKGeneralSidebarItemProtocol::pathToItem(const Children &list,
                                               const TVKGeneralSidebarItemProtocol *item,
                                               Children &path)
{
    return pathToItemBelow(list, item, path, 0);
}

QString TVKGeneralSidebarItemProtocol::sidebarItemKey(const TVKGeneralSidebarItemProtocol *item)
{
    if (!item) {
        return {};
    }
    // The variant's own type is tested, because QVariant would also convert a QUuid to a string,
    // bypassing the canonical form.
    const QVariant identifier = item->identifier();
    if (identifier.typeId() == QMetaType::QString) {
        return identifier.toString();
    }
    if (identifier.typeId() == QMetaType::QUuid) {
        return QLMUuid::canonicalString(identifier.toUuid());
    }
    return {};
}

bool TVKGeneralSidebarItemProtocol::acceptsDropIfSelfIsSelectedForType(const QString &) const
{
    return false;
}

TVKGeneralSidebarItemProtocol::ItemTest
TVKGeneralSidebarItemProtocol::itemTest(TVKInnerLibraryControllerInterface *)
{
    return nullptr;
}

void TVKGeneralSidebarItemProtocol::deleteInternallyItemsWithIds(const QList<quint64> &) { }

QString TVKGeneralSidebarItemProtocol::internalItemDeletionMessageTitlePlural(bool) const
{
    return {};
}

QString TVKGeneralSidebarItemProtocol::internalItemDeletionMessagePlural(bool) const
{
    return {};
}
