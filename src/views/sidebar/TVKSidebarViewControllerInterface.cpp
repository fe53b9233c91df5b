/*
 * Carries sidebar items through notifications: one method puts them into the user info as
 * variants, the other takes them out by key.
 */
#include "storage/widgets/sidebar/TVKSidebarViewControllerInterface.h"

#include "platform/Log.h"
#include "platform/NotificationCenter.h"

using namespace Qt::StringLiterals;

TVKSidebarViewControllerInterface::~TVKSidebarViewControllerInterface() = default;

void TVKSidebarViewControllerInterface::postRequestingSidebarItemDeletionNotificationWithItem(
    const TVKSidebarItem &item, const TVKSidebarItem &parent)
{
    // Only the item is required; a null parent is passed on as it is.
    QLM_ASSERT(item, u"item expected"_s);
    platform::NotificationCenter::defaultCenter()->post(
        kTVKSidebarViewControllerRequestingItemDeletionNotification, this,
        {{kItemKey, QVariant::fromValue(item)}, {kParentKey, QVariant::fromValue(parent)}});
}

TVKSidebarItem TVKSidebarViewControllerInterface::itemFromUserInfo(const QVariantMap &userInfo,
                                                                   const QString &key)
{
    const QVariant value = userInfo.value(key);
    // The type has to match exactly, not just be convertible. A missing key or a value of another
    // type gives a null item.
    return value.canConvert<TVKSidebarItem>()
            && value.metaType() == QMetaType::fromType<TVKSidebarItem>()
        ? value.value<TVKSidebarItem>()
        : TVKSidebarItem();
}
