/*
 * Builds, hashes and prints the two-part key; qHash and std::hash both go through the member hash,
 * so Qt and standard containers share one formula.
 */
#include "storage/items/TVKAppLevelBookmarksUuidAndItemIdPair.h"

#include "platform/Log.h"

TVKAppLevelBookmarksUuidAndItemIdPair::TVKAppLevelBookmarksUuidAndItemIdPair(
    const QString &appLevelBookmarksUuid, quint64 itemId)
    : m_appLevelBookmarksUuid(appLevelBookmarksUuid), m_itemId(itemId)
{
    QLM_ASSERT(!appLevelBookmarksUuid.isNull() && appLevelBookmarksUuid.size() > 3,
               QStringLiteral("fail"));
}

size_t TVKAppLevelBookmarksUuidAndItemIdPair::hash(size_t seed) const
{
    // Equal pairs hash alike for the same seed; where size_t has 32 bits, the cast drops the id's
    // upper half.
    return qHash(m_appLevelBookmarksUuid, seed) ^ static_cast<size_t>(m_itemId);
}

QString TVKAppLevelBookmarksUuidAndItemIdPair::description() const
{
    return u"TVKAppLevelBookmarksUuidAndItemIdPair(" + m_appLevelBookmarksUuid + u","
        + QString::number(m_itemId) + u")";
}

size_t qHash(const TVKAppLevelBookmarksUuidAndItemIdPair &pair, size_t seed) noexcept
{
    return pair.hash(seed);
}
