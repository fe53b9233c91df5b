#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The one table of places the program refuses to import from, to grant access to or to keep
// library folders in, used by the open panels and by the walk for importable files.
//
// The system's four locations are tested as plain string prefixes of the standardized path,
// exactly as they have always been ("/Library2" is refused with "/Library"): "/System",
// "/Applications", "/Library" and the real home folder's "Library". Linux adds its virtual file
// systems /proc, /sys and /dev, tested by whole path components ("/devices" is not "/dev"):
// their files are views of the kernel that block when read or never end. /run, /media and /mnt
// are not refused: removable drives are mounted there (/run/media/<user>).
class RefusedLocations
{
public:
    enum class Match { StringPrefix, WholeComponents };
    struct Location
    {
        QString path;
        Match match;
    };

    // The whole table, the real home folder's "Library" resolved.
    static QList<Location> table();
    // The four system locations, as the walk's skip folders.
    static QStringList systemPrefixes();
    // `path` (standardized first) lies in a refused location.
    static bool isRefused(const QString &path);
    // The first location of the table that refuses `path` (standardized first), so that a
    // refusal can name it; nothing when none does.
    static std::optional<Location> locationRefusing(const QString &path);
    // `path` (standardized first) is /proc, /sys or /dev or lies inside one of them.
    static bool isVirtualFileSystemPath(const QString &path);
};

} // namespace platform
