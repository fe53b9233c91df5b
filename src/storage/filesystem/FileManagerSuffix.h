#pragma once

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "storage/ArrayString.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// The first free name for an item in a folder ("name 2.ext", "name 3.ext", ...), decided from a
// listing of the folder, and moving or copying an item under it. The import's moves and copies
// and moving a library use it.
//
// A name counts as taken when a listed name is the same after canonical decomposition under the
// localized case-insensitive comparison
// (ArrayString::containsStringDecomposingAndLocalizedIgnoringCase): "Report.pdf" and "report.pdf",
// or "café" written composed and decomposed, are one name. The move or copy never replaces what is
// at the chosen name: should something appear there between the listing and the move, the next free
// name is taken. An item moved into the folder that already holds it does not take its own name
// away: when it already has the name it would get, it stays where it is. A copy leaves its
// original in place and is not synced to the disk file by file (FileSystem::Durability).
namespace FileManagerSuffix {

// The names in one folder, listed once, for a run of moves or copies into it: each free-name
// choice then costs a few lookups instead of a listing of the whole folder, which made a run of N
// files cost N listings of up to N names. The run's own arrivals and departures keep it current;
// what another program puts there meanwhile is met by the no-replace move or copy, which then
// takes the next free name.
class FolderNames
{
public:
    // Null (with the error, logged) when the folder cannot be listed.
    static std::unique_ptr<FolderNames> listing(const QString &directory, platform::Error *error);

    const QString &directory() const { return m_directory; }
    // The first free name for `filename`; the names in `alsoTaken` count as taken, and
    // `ownName` (an item of this folder that is being moved, or null) does not take its name.
    QString firstFreeName(const QString &filename, const QStringList &alsoTaken = {},
                          const QString &ownName = {});
    void add(const QString &name);
    void remove(const QString &name);

private:
    explicit FolderNames(const QString &directory) : m_directory(directory) { }

    QString m_directory;
    QSet<QString> m_names;
    ArrayString::DecomposedLocalizedCaseInsensitiveCounts m_counts;
    // Per wanted name, the number of the last suffixed name chosen for it: the names before it
    // were taken, and stay taken while names are only added, so the next search starts there
    // (a thousand "IMG_0001.JPG" from as many folders cost a thousand lookups, not half a
    // million). Cleared when a name is removed.
    QHash<QString, qint64> m_lastNumbers;
};

// The first free name in `directory` for `basedOnFilename`; null (with the error) when the
// folder cannot be listed.
QString filenameBySuffixingIfNeededAtDirectory(const QString &directory,
                                               const QString &basedOnFilename,
                                               platform::Error *error);

// Moves (`shouldMove`) or copies `fileBySuffixingIfNeededAtUrl` into the folder of `toUrl` under
// the first free name based on `toUrl`'s last component; the final path, or null with the error.
QString shouldMove(bool shouldMove, const QString &fileBySuffixingIfNeededAtUrl,
                   const QString &toUrl, platform::Error *error);
// `between`: whether a move to another file system copies (platform::FileSystem::moveItem) or
// fails with EXDEV.
QString moveFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                         platform::Error *error,
                                         platform::FileSystem::BetweenFileSystems between
                                         = platform::FileSystem::BetweenFileSystems::Copy);
QString copyFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                         platform::Error *error);
// shouldMove for one of a run of moves or copies into the folder of `names`, which must be
// `toUrl`'s folder: the name is chosen from it, and what arrived and what left is recorded
// there. Null `names`: the folder is listed for this call alone.
QString shouldMove(bool shouldMove, const QString &fileBySuffixingIfNeededAtUrl,
                   const QString &toUrl, FolderNames *names, platform::Error *error,
                   platform::FileSystem::BetweenFileSystems between
                   = platform::FileSystem::BetweenFileSystems::Copy);

// The candidate with `number` (2, 3, ...): the name without its extension, " %ld", and the
// extension again when there is one ("archive.tar.gz" -> "archive.tar 2.gz").
QString suffixedFilename(const QString &filename, qint64 number);

// Test seam: called with the chosen destination right before each move or copy, so that a test
// can create the item that "appears meanwhile". Both variants call it. Not thread-safe.
void setBeforeMoveOrCopyHookForTesting(std::function<void(const QString &destination)> hook);

namespace detail {

// `name` in `folder`, without a second slash after "/".
QString joined(const QString &folder, const QString &name);

// The folder of a standardized path: "." for a bare name, "/" for an item at the root.
QString parentOf(const QString &standardizedPath);

// Chooses a name in the folder, treating `alsoTaken` as taken and `ownName` (the moved item's
// own name in this folder, or null) as free; nullopt when no name can be had.
using NameChooser = std::function<std::optional<QString>(
    const QStringList &alsoTaken, const QString &ownName, platform::Error *error)>;

// A move that `between` kept from crossing file systems (EXDEV in `error`): the caller's cue to
// move another way, not a failure to log.
bool isRefusedCrossing(platform::FileSystem::BetweenFileSystems between,
                       const platform::Error *error);

struct Outcome
{
    enum Kind { Done, NoName, Failed };
    Kind kind = Failed;
    QString finalPath; // Done: where the item is now
    QString attemptedPath; // Failed: the destination of the last try
};

// The move or copy under a free name shared by both variants: an item already in place is left
// alone; a target that appeared meanwhile (EEXIST) makes the chooser pick again with that name
// taken.
Outcome moveOrCopyUnderFreeName(bool shouldMove, const QString &source, const QString &destination,
                                const NameChooser &choose, platform::Error *error,
                                platform::FileSystem::BetweenFileSystems between
                                = platform::FileSystem::BetweenFileSystems::Copy);

} // namespace detail

} // namespace FileManagerSuffix
