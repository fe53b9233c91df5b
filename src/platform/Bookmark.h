#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Security-scoped bookmark data, Linux style. The data is an opaque record of our own that names
// a file or folder by its standardized path and by its identity on disk (device, inode, birth
// time where the file system keeps one), authenticated with HMAC-SHA256 under a random key of
// this installation. Only data that this installation made resolves: a library copied from
// another machine shows its items as missing, and forged or damaged data never leads anywhere.
//
// Record, all integers big-endian:
//   0   4  magic "TqBm"
//   4   1  version (1)
//   5   1  flags: 1 folder, 2 birth time known
//   6   2  length L of the path in UTF-8 bytes (1..4096)
//   8   8  device number
//  16   8  inode number
//  24   8  size in bytes
//  32   8  modification time, nanoseconds since 1970
//  40   8  birth time, nanoseconds since 1970 (0 when unknown)
//  48   L  standardized path
//  48+L 32 HMAC-SHA256 of bytes 0 .. 48+L-1
//
// The key is 32 bytes from the kernel's random source, kept in keyFilePath() (mode 0600 in a
// folder of mode 0700), made on first use and never written anywhere else, logged or shown.
//
// Access: Linux has no sandbox extensions, so starting security-scoped access always succeeds;
// starts and stops are counted per standardized path so that tests can check that they pair up.
//
// All functions are thread-safe.
class Bookmark
{
public:
    // Codes of the errors (domain ErrorDomain::Platform) these functions report. Creation may also
    // report the POSIX error of reading the item.
    enum ErrorCode : qint64 {
        NotBookmarkDataError = 40, // not data of our format (another program's, damaged)
        AuthenticationError = 41, // our format, but not made with this installation's key
        ItemNotFoundError = 42, // the item is neither at its path nor found by its identity
        KeyError = 43, // the installation's key cannot be read or made
        InvalidPathError = 44, // creation: not an absolute path, or too long
    };

    // Folders examined by the search for a moved item, counted in entries read, all folders
    // together. The old parent folder comes first, so an item renamed in place in a folder of up
    // to this many entries is always found.
    static constexpr int MaximumSearchedEntries = 4096;
    static constexpr int MaximumPathBytes = 4096;

    struct Resolution
    {
        QString path; // standardized
        bool isStale = false; // the data should be made again from `path`
    };

    // Bookmark data for the item at `path` (standardized first; symbolic links are followed, the
    // path is kept as given). A null QByteArray, with the error, when the item cannot be read.
    static QByteArray create(const QString &path, Error *error = nullptr);

    // Resolves data made by create():
    // - the item at the recorded path is the recorded one: resolved;
    // - a candidate path (the caller's own knowledge, such as a file presenter's current path)
    //   holds the recorded item: resolved and stale;
    // - something else now lies at the recorded path (the item was replaced, as by an atomic
    //   save): resolved and stale;
    // - the recorded path is gone: a bounded search for the recorded identity in the old parent
    //   folder, the folders beside it, then the user's desktop, documents and downloads folders
    //   and their subfolders (MaximumSearchedEntries at most, never leaving the recorded
    //   device): resolved and stale when found.
    // Otherwise, and for data that fails authentication or is not ours, nothing, with the error.
    // No path read from data that failed authentication ever appears in a result or an error.
    static std::optional<Resolution> resolve(const QByteArray &data, Error *error = nullptr,
                                             const QStringList &candidatePaths = {});

    // Always true here; counted.
    static bool startAccessingSecurityScopedResource(const QString &path);
    static void stopAccessingSecurityScopedResource(const QString &path);

    struct AccessCount
    {
        qint64 starts = 0;
        qint64 stops = 0;
        bool isBalanced() const { return starts == stops; }
    };
    // The starts and stops counted for `path` (standardized) since the process started.
    static AccessCount accessCount(const QString &path);

    // $XDG_CONFIG_HOME/Tamsel/bookmark-key
    static QString keyFilePath();

    // Tilde expansion, "." and ".." removed, no trailing slash; symbolic links are kept.
    static QString standardizedPath(const QString &path);

    // Tests: read the key file again at its current location on next use; make every create()
    // fail (as when the item cannot be read) while `refused` is set.
    static void forgetKeyForTesting();
    static void setCreationRefusedForTesting(bool refused);
};

} // namespace platform
