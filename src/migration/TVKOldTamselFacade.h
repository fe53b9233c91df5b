#pragma once

#include <QString>

// Where the previous major version kept its data, and whether that data is there: the folder
// "Tamsel" inside "Application Support" inside "Library" of the user's real home folder, and one
// whole migration of it into a new library (TVKOldTamselMigrator).
class TVKOldTamselFacade
{
public:
    TVKOldTamselFacade() = delete;

    // "<real home>/Library/Application Support/Tamsel", never this version's own folder.
    static QString oldTamselAppSupportFolderUrl();
    // YES when something exists at that path and it is a folder (a link to a folder counts);
    // NO for a missing path and for a plain file there. No side effect.
    static bool thereIsOldData();

    // Runs one migration: reads "Model" and "Data" of the old folder and writes the new library
    // into "Libraries". True on success; a failure is logged ("Obtain all old data error: %@" or
    // "Perform migration error: %@"). Keeps no state; callable from a background queue.
    static bool migrateOldData();

    // Looks for the old data at `folder` instead (tests, which must not touch the real home
    // folder); an empty string restores the real place.
    static void setOldTamselAppSupportFolderUrlForTesting(const QString &folder);
};
