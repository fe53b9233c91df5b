/*
 * Chooses a free name by probing the file system candidate by candidate, and moves or copies an
 * item under it. The public move and copy functions both end in newWayShouldMove(), which hands
 * firstFreeName() as the name chooser to the retry loop shared with FileManagerSuffix. That loop
 * calls the chooser again, with a longer list of taken names, whenever the target turns out to be
 * occupied.
 */
#include "storage/filesystem/FileManagerNewWaySuffix.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/filesystem/FileManagerSuffix.h"

namespace FileManagerNewWaySuffix {

namespace {

QString firstFreeName(const QString &directory, const QString &filename,
                      const QStringList &alsoTaken, const QString &ownName)
{
    const auto isFree = [&](const QString &candidate) {
        // Asked before the own name and the disk: a name that a try has just found occupied must
        // not be offered again, even if it looks free now, or the loop could repeat itself.
        if (alsoTaken.contains(candidate)) {
            return false;
        }
        // The moved item's own entry does not block it, since the move vacates that name.
        return candidate == ownName
            || !platform::FileSystem::exists(
                   FileManagerSuffix::detail::joined(directory, candidate));
    };
    QString candidate = filename;
    // Numbering starts at 2: with "a.txt" and "a 2.txt" present the result is "a 3.txt".
    for (qint64 number = 2; !isFree(candidate); ++number) {
        candidate = FileManagerSuffix::suffixedFilename(filename, number);
    }
    return candidate;
}

} // namespace

// Only names a candidate; nothing is created, so the name is free just at the time of asking.
QString newWayFilenameBySuffixingIfNeededAtDirectory(const QString &directory,
                                                     const QString &basedOnFilename)
{
    return firstFreeName(directory, basedOnFilename, {}, {});
}

QString newWayShouldMove(bool shouldMove, const QString &fileBySuffixingIfNeededAtUrl,
                         const QString &toUrl, platform::Error *error)
{
    // Standardized first, so that the folder and the last component are cut from the same form of
    // the path that the retry loop works with.
    const QString destination = platform::Paths::standardizedPath(toUrl);
    const QString folder = FileManagerSuffix::detail::parentOf(destination);
    const QString wantedName = platform::FileSystem::lastPathComponent(destination);
    const auto outcome = FileManagerSuffix::detail::moveOrCopyUnderFreeName(
        shouldMove, fileBySuffixingIfNeededAtUrl, destination,
        [&](const QStringList &alsoTaken, const QString &ownName, platform::Error *) {
            // Always holds a name, so the NoName outcome below cannot arise from this chooser.
            return std::optional<QString>(firstFreeName(folder, wantedName, alsoTaken, ownName));
        },
        error);
    switch (outcome.kind) {
    case FileManagerSuffix::detail::Outcome::Done:
        return outcome.finalPath;
    case FileManagerSuffix::detail::Outcome::NoName:
        QLM_ERROR(u"Should never happen. Unable to get filename by suffixing if needed, based on: "
                  + destination);
        return {};
    case FileManagerSuffix::detail::Outcome::Failed:
        QLM_ERROR(u"Unable to move or copy item from '" + fileBySuffixingIfNeededAtUrl + u"' to '"
                  + outcome.attemptedPath + u"'.");
        return {};
    }
    return {};
}

QString newWayMoveFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                               platform::Error *error)
{
    const QString result = newWayShouldMove(true, url, toUrl, error);
    if (result.isEmpty()) {
        QLM_ERROR(u"Could not move file: " + url);
    }
    return result;
}

QString newWayCopyFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                               platform::Error *error)
{
    const QString result = newWayShouldMove(false, url, toUrl, error);
    if (result.isEmpty()) {
        QLM_ERROR(u"Could not copy file: " + url);
    }
    return result;
}

} // namespace FileManagerNewWaySuffix
