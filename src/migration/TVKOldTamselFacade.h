#pragma once

#include <QString>

// Where the previous major version kept its data, and whether that data is there: the folder
// "Tamsel" inside "Application Support" inside "Library" of the user's real home folder. The
// migration run itself is not part of this build; the welcome window and the File menu only ask
// whether there is something to migrate.
class TVKOldTamselFacade
{
public:
    TVKOldTamselFacade() = delete;

    // "<real home>/Library/Application Support/Tamsel", never this version's own folder.
    static QString oldTamselAppSupportFolderUrl();
    // YES when something exists at that path and it is a folder (a link to a folder counts);
    // NO for a missing path and for a plain file there. No side effect.
    static bool thereIsOldData();

    // Looks for the old data at `folder` instead (tests, which must not touch the real home
    // folder); an empty string restores the real place.
    static void setOldTamselAppSupportFolderUrlForTesting(const QString &folder);
};
