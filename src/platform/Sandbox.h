#pragma once

#include <QString>

namespace platform {

// The application sandbox, as far as Linux has one. Linux confines no desktop application to the
// files the user picked, so for users the sandbox is not enforced: every "does the application
// hold access to this path" question also answers YES when the file system lets this user reach
// the path, besides the folders the user granted. Tests switch enforcement on to exercise the
// grant logic exactly as written. Thread-safe.
class Sandbox
{
public:
    // False unless a test switched enforcement on.
    static bool enforced();
    static void setEnforcedForTesting(bool enforced);

    // Whether this user may read the item at `path` (standardized first), and search it when it
    // is a folder, as access(2) answers now.
    static bool fileSystemLetsUserReach(const QString &path);

    // What an access question adds to the granted folders: YES when the sandbox is not enforced
    // and the file system lets this user reach `path`.
    static bool accessWithoutGrant(const QString &path);
};

} // namespace platform
