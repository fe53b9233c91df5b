#pragma once

#include <QHashFunctions>
#include <QString>

#include <cstddef>
#include <functional>

// The key of one stored bookmark: an installation's bookmarks UUID with an item id (the rows of
// bookmarks.sqlite3). Immutable and copyable.
class TVKAppLevelBookmarksUuidAndItemIdPair
{
public:
    // A UUID string of 3 characters or fewer (a null string included) is a broken invariant and
    // ends the program.
    TVKAppLevelBookmarksUuidAndItemIdPair(const QString &appLevelBookmarksUuid, quint64 itemId);

    const QString &appLevelBookmarksUuid() const { return m_appLevelBookmarksUuid; }
    quint64 itemId() const { return m_itemId; }

    // Equal UUID strings (compared as strings) and the same item id.
    bool operator==(const TVKAppLevelBookmarksUuidAndItemIdPair &other) const = default;

    // The UUID string's hash XOR the item id.
    size_t hash(size_t seed = 0) const;

    // "TVKAppLevelBookmarksUuidAndItemIdPair(<uuid>,<item id>)".
    QString description() const;

private:
    QString m_appLevelBookmarksUuid;
    quint64 m_itemId;
};

size_t qHash(const TVKAppLevelBookmarksUuidAndItemIdPair &pair, size_t seed = 0) noexcept;

template<>
struct std::hash<TVKAppLevelBookmarksUuidAndItemIdPair>
{
    size_t operator()(const TVKAppLevelBookmarksUuidAndItemIdPair &pair) const noexcept
    {
        return pair.hash();
    }
};
