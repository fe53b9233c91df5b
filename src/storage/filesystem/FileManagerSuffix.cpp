/*
 * Finds a free name for an item by comparing against a listing of the folder, and moves or copies
 * the item under that name. FolderNames holds the listing and answers which name is free;
 * detail::moveOrCopyUnderFreeName() runs the choose, try and retry loop for any chooser.
 * shouldMove() joins the two and afterwards updates the listing, so that one FolderNames can serve
 * a series of moves into the same folder without listing it again.
 */
#include "storage/filesystem/FileManagerSuffix.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/ArrayString.h"

#include <cerrno>

namespace FileManagerSuffix {

namespace {

// Returned by reference so the setter can replace it. It starts out empty, which the move loop
// tests for.
std::function<void(const QString &)> &beforeMoveOrCopyHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// A target that keeps appearing under every new name is not a race any more; give up then.
constexpr int MaximumAttempts = 100;

} // namespace

// The number goes before the extension: "Report.pdf" with 2 gives "Report 2.pdf", and "Report"
// gives "Report 2".
QString suffixedFilename(const QString &filename, qint64 number)
{
    const QString extension = platform::FileSystem::pathExtension(filename);
    const QString base = platform::FileSystem::deletingPathExtension(filename);
    const QString suffixed = base + u' ' + QString::number(number);
    if (extension.isEmpty()) {
        return suffixed;
    }
    return suffixed + u'.' + extension;
}

void setBeforeMoveOrCopyHookForTesting(std::function<void(const QString &destination)> hook)
{
    beforeMoveOrCopyHook() = std::move(hook);
}

std::unique_ptr<FolderNames> FolderNames::listing(const QString &directory, platform::Error *error)
{
    const auto listed = platform::FileSystem::contentsOfDirectory(directory, error);
    if (!listed) {
        QLM_ERROR(u"Unable to get contents of directory: " + directory);
        return nullptr;
    }
    std::unique_ptr<FolderNames> names(new FolderNames(directory));
    names->m_names.reserve(listed->size());
    // File names on Linux are bytes and always read; one that does not decode cleanly is still
    // compared in its decoded form.
    for (const QString &name : *listed) {
        // Through add(), so that the exact names and the counts start out in step.
        names->add(name);
    }
    return names;
}

// Tries the plain name, then numbers from 2 upwards, against the listing alone; the disk is not
// asked. The result is not added to the listing: the caller does that once the item is really
// there.
QString FolderNames::firstFreeName(const QString &filename, const QStringList &alsoTaken,
                                   const QString &ownName)
{
    // The moved item's own entry does not count, but another entry under an equal name still
    // does ("Report.pdf" beside "report.pdf" on a file system that tells case apart).
    const bool ownNameListed = !ownName.isNull() && m_names.contains(ownName);
    const auto isTaken = [&](const QString &candidate) {
        qsizetype count = m_counts.count(candidate);
        // With "Report.pdf" being moved and "report.pdf" beside it, the count of 2 drops to 1 and
        // the name stays taken; without the second file it drops to 0 and is free.
        if (ownNameListed
            && ArrayString::containsStringDecomposingAndLocalizedIgnoringCase({ownName},
                                                                              candidate)) {
            --count;
        }
        return count > 0
            || ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(alsoTaken, candidate);
    };
    // An own name frees a name that the numbers remembered counted as taken.
    const bool remembers = ownName.isNull();
    const auto last = remembers ? m_lastNumbers.constFind(filename) : m_lastNumbers.cend();
    // Resumes at the number given last for this file name, so a long series of equal names does
    // not test 2, 3, 4 and so on each time. That number itself is tested again, as its item may
    // never have been added.
    qint64 number = last != m_lastNumbers.cend() ? *last : 1;
    QString candidate = number == 1 ? filename : suffixedFilename(filename, number);
    while (isTaken(candidate)) {
        candidate = suffixedFilename(filename, ++number);
    }
    if (remembers && number > 1) {
        m_lastNumbers.insert(filename, number);
    }
    return candidate;
}

// The guard keeps one count per exact name. Counting "a.txt" twice would leave it taken after a
// single remove().
void FolderNames::add(const QString &name)
{
    if (!m_names.contains(name)) {
        m_names.insert(name);
        m_counts.add(name);
    }
}

void FolderNames::remove(const QString &name)
{
    if (m_names.remove(name)) {
        m_counts.remove(name);
        // A removed name may free a number below the remembered ones, and a search that resumed
        // there would skip it.
        m_lastNumbers.clear();
    }
}

// Empty when the folder cannot be listed. Each call reads the folder anew.
QString filenameBySuffixingIfNeededAtDirectory(const QString &directory,
                                               const QString &basedOnFilename,
                                               platform::Error *error)
{
    const std::unique_ptr<FolderNames> names = FolderNames::listing(directory, error);
    return names ? names->firstFreeName(basedOnFilename) : QString();
}

namespace detail {

QString joined(const QString &folder, const QString &name)
{
    // Only a folder such as "/" ends this way; it gives "/name" rather than "//name", which would
    // not compare equal to a standardized path.
    if (folder.endsWith(u'/')) {
        return folder + name;
    }
    return folder + u'/' + name;
}

// Works on the text alone: "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".".
QString parentOf(const QString &standardizedPath)
{
    const qsizetype slash = standardizedPath.lastIndexOf(u'/');
    if (slash < 0) {
        return QStringLiteral(".");
    }
    return slash == 0 ? QStringLiteral("/") : standardizedPath.left(slash);
}

// True when the caller asked not to cross file systems and the move failed for just that reason.
// Callers use it to keep this expected result out of the log. With a null `error` the reason is
// unknown, so the answer is false.
bool isRefusedCrossing(platform::FileSystem::BetweenFileSystems between,
                       const platform::Error *error)
{
    return between == platform::FileSystem::BetweenFileSystems::Refuse && error
        && error->domain == platform::ErrorDomain::Posix && error->code == EXDEV;
}

// Tries names until the move or copy succeeds, fails for a reason other than an occupied target,
// or runs out of attempts. The file system call itself decides whether a name is free, so an item
// that appears after the choice leads to another name instead of being replaced.
Outcome moveOrCopyUnderFreeName(bool shouldMove, const QString &source, const QString &destination,
                                const NameChooser &choose, platform::Error *error,
                                platform::FileSystem::BetweenFileSystems between)
{
    const QString from = platform::Paths::standardizedPath(source);
    const QString wanted = platform::Paths::standardizedPath(destination);
    const QString folder = parentOf(wanted);
    // Moving an item to where it already is: done. Without this the item would find its own
    // name taken and be renamed "name 2.ext".
    if (shouldMove && from == wanted) {
        return {Outcome::Done, from, {}};
    }
    // Set only for a move within one folder. A copy leaves its source in place, so there the
    // source's name stays taken.
    const QString ownName = shouldMove && parentOf(from) == folder
        ? platform::FileSystem::lastPathComponent(from)
        : QString();
    QStringList alsoTaken;
    for (int attempt = 1;; ++attempt) {
        const std::optional<QString> name = choose(alsoTaken, ownName, error);
        if (!name) {
            return {Outcome::NoName, {}, {}};
        }
        const QString target = joined(folder, *name);
        // Moving "Report 2.pdf" to "Report.pdf" in the same folder, where "Report.pdf" is taken,
        // arrives back at "Report 2.pdf" as the first free name: the item stays where it is.
        if (shouldMove && target == from) {
            return {Outcome::Done, from, {}};
        }
        // Runs between the choice of the name and its use, so a test can put an item at the target
        // and force a retry.
        if (beforeMoveOrCopyHook()) {
            beforeMoveOrCopyHook()(target);
        }
        // Local to the attempt: an occupied name that a later attempt gets round must not reach
        // the caller as an error.
        platform::Error failure;
        const bool done = shouldMove
            ? platform::FileSystem::moveItem(from, target, &failure, between)
            : platform::FileSystem::copyItem(from, target, &failure,
                                             platform::FileSystem::Durability::Unsynced);
        if (done) {
            return {Outcome::Done, target, {}};
        }
        if (!platform::FileSystem::isAlreadyExistsError(failure) || attempt >= MaximumAttempts) {
            platform::setError(error, failure);
            return {Outcome::Failed, {}, target};
        }
        // Makes the next choice differ from this one, even if the chooser's own knowledge of the
        // folder is out of date.
        alsoTaken.append(*name);
    }
}

} // namespace detail

// With `names` given, the listing is reused and kept current; it must belong to the destination's
// folder and stays the caller's. With null, the folder is listed for this one call, and a failed
// listing ends it before anything is moved.
QString shouldMove(bool shouldMove, const QString &fileBySuffixingIfNeededAtUrl,
                   const QString &toUrl, FolderNames *names, platform::Error *error,
                   platform::FileSystem::BetweenFileSystems between)
{
    const QString destination = platform::Paths::standardizedPath(toUrl);
    const QString wantedName = platform::FileSystem::lastPathComponent(destination);
    std::unique_ptr<FolderNames> listed;
    if (!names) {
        listed = FolderNames::listing(detail::parentOf(destination), error);
        if (!listed) {
            QLM_ERROR(u"Unable to get filename by suffixing if needed, based on: " + destination);
            return {};
        }
        // `listed` keeps ownership, so the pointer is valid until the function returns.
        names = listed.get();
    }
    QLM_ASSERT(detail::parentOf(destination) == names->directory(),
               QStringLiteral("names of the destination folder expected"));
    QStringList foundTaken;
    const detail::Outcome outcome = detail::moveOrCopyUnderFreeName(
        shouldMove, fileBySuffixingIfNeededAtUrl, destination,
        [&](const QStringList &alsoTaken, const QString &ownName, platform::Error *) {
            // Copied out because the list of occupied names lives inside the retry loop and is
            // gone when it returns.
            foundTaken = alsoTaken;
            return std::optional<QString>(names->firstFreeName(wantedName, alsoTaken, ownName));
        },
        error, between);
    // What a try found taken is there now, whatever the outcome.
    for (const QString &taken : std::as_const(foundTaken)) {
        names->add(taken);
    }
    switch (outcome.kind) {
    case detail::Outcome::Done: {
        const QString source = platform::Paths::standardizedPath(fileBySuffixingIfNeededAtUrl);
        // A move within the folder vacates the old name. When the item stayed where it was, its
        // name must remain listed; a move from elsewhere has no entry here to drop.
        if (shouldMove && source != outcome.finalPath
            && detail::parentOf(source) == names->directory()) {
            names->remove(platform::FileSystem::lastPathComponent(source));
        }
        names->add(platform::FileSystem::lastPathComponent(outcome.finalPath));
        return outcome.finalPath;
    }
    case detail::Outcome::NoName:
        QLM_ERROR(u"Unable to get filename by suffixing if needed, based on: " + destination);
        return {};
    case detail::Outcome::Failed:
        // A refused crossing is still reported to the caller by the empty path and `error`; only
        // the log line is left out.
        if (!detail::isRefusedCrossing(between, error)) {
            QLM_ERROR(u"Unable to move or copy item from: " + fileBySuffixingIfNeededAtUrl
                      + u"\nto: " + outcome.attemptedPath);
        }
        return {};
    }
    return {};
}

QString shouldMove(bool shouldMove, const QString &fileBySuffixingIfNeededAtUrl,
                   const QString &toUrl, platform::Error *error)
{
    // Qualified because the bool parameter of the same name hides the function here.
    return FileManagerSuffix::shouldMove(shouldMove, fileBySuffixingIfNeededAtUrl, toUrl, nullptr,
                                         error);
}

QString moveFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                         platform::Error *error,
                                         platform::FileSystem::BetweenFileSystems between)
{
    const QString result = FileManagerSuffix::shouldMove(true, url, toUrl, nullptr, error, between);
    // The same exception as in shouldMove(), or the refusal would be logged here after all.
    if (result.isEmpty() && !detail::isRefusedCrossing(between, error)) {
        QLM_ERROR(u"Could not move file: " + url);
    }
    return result;
}

QString copyFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                         platform::Error *error)
{
    const QString result = shouldMove(false, url, toUrl, error);
    if (result.isEmpty()) {
        QLM_ERROR(u"Could not copy file: " + url);
    }
    return result;
}

} // namespace FileManagerSuffix
