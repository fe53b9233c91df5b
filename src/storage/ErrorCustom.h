#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariantMap>

// The program's own error domain. Callers test the codes to tell an expected condition from a
// real failure. Errors of SQLite steps carry the system's errno value, where SQLite has one, under
// platform::kPosixCodeKey, and DatabaseDamaged the name of the damaged file under
// kDamagedFileNameKey.
namespace ErrorCustom {

inline const QString kSpecificErrorDomain = QStringLiteral("com.quillmarsh.error.specific");
inline const QString kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey
    = QStringLiteral("kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey");
inline const QString kDamagedFileNameKey = QStringLiteral("damagedFileName");

// The codes of the specific domain. The numbers are the ones the program has always used: 0 stands
// for three conditions, which never meet on one road (each comes only from its own operation), so
// a caller tests the name of the one its operation can give.
enum class SpecificCode : qint64 {
    // Bookmark data that can no longer be resolved (user info: the platform's error under
    // kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey).
    BookmarkNotResolved = 0,
    // An enumeration of files stopped by its validation.
    EnumerationStopped = 0,
    // An SQLite step that ended with an I/O error (10).
    DatabaseInputOutput = 0,
    // An SQLite step that ended with "read-only database" (8).
    DatabaseReadOnly = 1,
    // An SQLite step that ended with "database or disk is full" (13).
    DatabaseFull = 2,
    // An SQLite step that found the file damaged (11) or no database at all (26).
    DatabaseDamaged = 3,
};

platform::Error specificErrorWithCode(SpecificCode code);
platform::Error specificErrorWithCode(SpecificCode code, const QVariantMap &userInfo);

// True exactly when `error` exists, its domain is the specific domain and its code is `code`.
bool isSpecificWithCode(const platform::Error *error, SpecificCode code);
inline bool isSpecificWithCode(const platform::Error &error, SpecificCode code)
{
    return isSpecificWithCode(&error, code);
}

// What the user was doing with the thing that failed, which decides how a refused permission reads.
enum class Access { Read, Write };

// The cause of a failure that lies outside the program, as a sentence a user can act on, with
// `subject` naming what failed in lower case ("library", "file", "folder"): "The disk is full.",
// "The library cannot be written.", "The file is on a disk that cannot be written.", "The file is
// damaged, or is not a file Tamsel can read." (a property list that does not parse or has another
// shape, a damaged or foreign database; "The file “items.sqlite3” of the library is damaged, …"
// when the error names the file), and the system's own reason for other conditions of
// the system. Empty when `error` is empty or names
// no such cause; a caller then says what failed without a cause.
QString causeSentence(const platform::Error &error, const QString &subject, Access access);

// A property-list file error that carries no system code (the codec says only that the file
// could not be opened, read or written) gets the condition that `path` is in now, as the system
// sees it: a folder in its place (EISDIR), nothing there or no folder to hold it (ENOENT), no
// permission, a read-only disk. Any other error, or a path the system finds usable, comes back
// as it was.
platform::Error withConditionOfPath(const platform::Error &error, const QString &path,
                                    Access access);

// True when the file itself cannot be read: a property list that does not parse or has another
// shape than the library's, or a database that SQLite finds damaged or foreign. Only such a file
// is one the user may be advised to replace or remove.
bool isDamagedOrForeign(const platform::Error &error);

// True when `error` names a cause outside the program (a full or read-only disk, a refused
// permission, a missing, damaged or foreign file, a refused name, an input/output error): the user
// can act on it, so it is told as what it is and never as "This should never happen".
bool isCauseOutsideProgram(const platform::Error &error);
// True when a write failed because the disk, or the user's quota on it, is full: freeing space
// is what lets it succeed.
bool isDiskFull(const platform::Error &error);
// True when a write failed because of the disk or the permissions (full, over quota, too large,
// read-only, refused), not because of the program.
bool isWriteRefusedByTheDisk(const platform::Error &error);

} // namespace ErrorCustom
