#pragma once

#include <QString>

// The installation's two identities, each a UUID string made once and kept in the app-level
// folder: "preferences-uuid" keys this installation's inner dictionary in every library's
// preferences.plist, "bookmarks-uuid" its rows in every library's bookmarks.sqlite3. Several
// installations sharing a library so keep their own window state and bookmarks.
//
// Both are read (or created) once per run; the strings never change afterwards and may be read
// from any thread.
class TVKAppLevelUuidHelper final
{
public:
    // The shared instance, or null for the rest of the run when making it failed.
    static TVKAppLevelUuidHelper *sharedInstance();

    QString appLevelPreferencesUuid() const;
    QString appLevelBookmarksUuid() const;

    // The identity kept in the file at `path`; when the file does not exist, a new identity is
    // written to it atomically. Null on failure (logged). The content is taken unchanged; it is
    // invalid when 2 characters or shorter.
    static QString uuidFromFile(const QString &path);

    // Makes the helper of the app-level folder `appLevelFolder` (tests); null on failure.
    static TVKAppLevelUuidHelper *makeForAppLevelFolder(const QString &appLevelFolder);

private:
    TVKAppLevelUuidHelper(QString preferencesUuid, QString bookmarksUuid);

    const QString m_preferencesUuid;
    const QString m_bookmarksUuid;
};
