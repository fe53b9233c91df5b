#include "storage/items/TVKGeneralSidebarItemProtocol.h"

#include "companion/QLMUuid.h"

#include <QUuid>

QString TVKGeneralSidebarItemProtocol::sidebarItemKey(const TVKGeneralSidebarItemProtocol *item)
{
    if (!item) {
        return {};
    }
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

void TVKGeneralSidebarItemProtocol::deleteInternallyItemsWithIds(const QList<quint64> &) { }

QString TVKGeneralSidebarItemProtocol::internalItemDeletionMessageTitlePlural(bool) const
{
    return {};
}

QString TVKGeneralSidebarItemProtocol::internalItemDeletionMessagePlural(bool) const
{
    return {};
}
