/*
 * Decides whether a path lies in a refused location. Each query brings the path to its
 * standardized form, then tests it against a list of locations that carry their own matching rule.
 * The full table joins the system prefixes and the virtual file systems, while the narrower
 * virtual file system query walks just the second list.
 */
#include "platform/RefusedLocations.h"

#include "platform/Paths.h"

namespace platform {

namespace {

bool matches(const QString &path, const RefusedLocations::Location &location)
{
    switch (location.match) {
    case RefusedLocations::Match::StringPrefix:
        return path.startsWith(location.path);
    case RefusedLocations::Match::WholeComponents:
        // The added slash makes the match stop at a component boundary: for "/proc", "/proc/1"
        // matches and "/process" does not. The equality test covers the folder itself.
        return path == location.path || path.startsWith(location.path + u'/');
    }
    return false;
}

const QList<RefusedLocations::Location> &virtualFileSystems()
{
    using Match = RefusedLocations::Match;
    static const QList<RefusedLocations::Location> locations{
        {QStringLiteral("/proc"), Match::WholeComponents},
        {QStringLiteral("/sys"), Match::WholeComponents},
        {QStringLiteral("/dev"), Match::WholeComponents},
    };
    return locations;
}

} // namespace

QList<RefusedLocations::Location> RefusedLocations::table()
{
    QList<Location> locations;
    for (const QString &prefix : systemPrefixes()) {
        locations.append({prefix, Match::StringPrefix});
    }
    locations.append(virtualFileSystems());
    return locations;
}

QStringList RefusedLocations::systemPrefixes()
{
    return {QStringLiteral("/System"), QStringLiteral("/Applications"), QStringLiteral("/Library"),
            Paths::standardizedPath(Paths::realHomeFolder() + u"/Library")};
}

bool RefusedLocations::isRefused(const QString &path)
{
    return locationRefusing(path).has_value();
}

std::optional<RefusedLocations::Location> RefusedLocations::locationRefusing(const QString &path)
{
    const QString standardized = Paths::standardizedPath(path);
    // The table is built anew for each query, so the home folder is asked for each time. System
    // prefixes come first and win if two locations match.
    for (const Location &location : table()) {
        if (matches(standardized, location)) {
            return location;
        }
    }
    return std::nullopt;
}

bool RefusedLocations::isVirtualFileSystemPath(const QString &path)
{
    const QString standardized = Paths::standardizedPath(path);
    for (const Location &location : virtualFileSystems()) {
        if (matches(standardized, location)) {
            return true;
        }
    }
    return false;
}

} // namespace platform
