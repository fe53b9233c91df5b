#pragma once

#include "platform/Error.h"

#include <QString>

#include <sys/types.h>

namespace platform {

// The folders the program keeps its data in, the user's real home folder and path
// standardization.
class Paths
{
public:
    // The per-user data folder ($XDG_DATA_HOME, else ~/.local/share), created owner-only when it
    // is missing; the program keeps its folder "Tamsel" in it. Empty on failure.
    static QString applicationSupportFolder(Error *error);
    // Its path, without making it: for naming a place in a text. Empty when there is none.
    static QString applicationSupportFolderPath();

    // The home folder of the user running the program, from the password database. A user
    // without an entry (a container started with an arbitrary uid) gets $HOME; that is logged
    // once per run.
    static QString realHomeFolder();
    // The password database's home folder of `uid`, else $HOME (logged once per run). Exposed
    // so that tests can ask for a user id that has no entry.
    static QString realHomeFolderOfUser(uid_t uid);

    // Where the previous major version kept its data, by its literal layout:
    // "<real home>/Library/Application Support/Tamsel". Never the folder of this version, even
    // though both end in "Tamsel". Not created.
    static QString previousVersionDataFolder();

    // The folder in which new libraries are made before they get their place: "Temporary" beside
    // the managed folder `librariesFolder` (so in the same folder "Tamsel", on the same file
    // system, and the final move is a rename), owner-only (0700). Created when missing; an
    // existing one is made owner-only again. Empty on failure.
    static QString temporaryFolderForNewLibraries(const QString &librariesFolder, Error *error);

    // $XDG_CACHE_HOME/Tamsel (else ~/.cache/Tamsel), owner-only, created when missing. Empty on
    // failure.
    static QString cachesFolder(Error *error);

    // A leading "~" or "~user" expanded, "." and ".." components and doubled slashes removed,
    // no trailing slash ("/" stays "/"). Symbolic links are not resolved: a library is known by
    // the path the user sees.
    static QString standardizedPath(const QString &path);
};

} // namespace platform
