#include "storage/filesystem/FileManagerSuffix.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "storage/ArrayString.h"

namespace FileManagerSuffix {

namespace {

std::function<void(const QString &)> &beforeMoveOrCopyHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

// A target that keeps appearing under every new name is not a race any more; give up then.
constexpr int MaximumAttempts = 100;

// The listing variant's chooser: lists the folder on every call, so that a retry sees what
// appeared since.
std::optional<QString> chooseFromListing(const QString &directory, const QString &filename,
                                         const QStringList &alsoTaken, const QString &ownName,
                                         platform::Error *error)
{
    const auto listing = platform::FileSystem::contentsOfDirectory(directory, error);
    if (!listing) {
        QLM_ERROR(u"Unable to get contents of directory: " + directory);
        return std::nullopt;
    }
    QStringList names;
    names.reserve(listing->size() + alsoTaken.size());
    for (const QString &name : *listing) {
        // File names on Linux are bytes and always read; one that does not decode cleanly is
        // still compared in its decoded form.
        if (ownName.isNull() || name != ownName) {
            names.append(name);
        }
    }
    names.append(alsoTaken);
    QString candidate = filename;
    for (qint64 number = 2;
         ArrayString::containsStringDecomposingAndLocalizedIgnoringCase(names, candidate);
         ++number) {
        candidate = suffixedFilename(filename, number);
    }
    return candidate;
}

} // namespace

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

QString filenameBySuffixingIfNeededAtDirectory(const QString &directory,
                                               const QString &basedOnFilename,
                                               platform::Error *error)
{
    return chooseFromListing(directory, basedOnFilename, {}, {}, error).value_or(QString());
}

namespace detail {

QString joined(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/')) {
        return folder + name;
    }
    return folder + u'/' + name;
}

QString parentOf(const QString &standardizedPath)
{
    const qsizetype slash = standardizedPath.lastIndexOf(u'/');
    if (slash < 0) {
        return QStringLiteral(".");
    }
    return slash == 0 ? QStringLiteral("/") : standardizedPath.left(slash);
}

Outcome moveOrCopyUnderFreeName(bool shouldMove, const QString &source, const QString &destination,
                                const NameChooser &choose, platform::Error *error)
{
    const QString from = platform::Paths::standardizedPath(source);
    const QString wanted = platform::Paths::standardizedPath(destination);
    const QString folder = parentOf(wanted);
    // Moving an item to where it already is: done. Without this the item would find its own
    // name taken and be renamed "name 2.ext".
    if (shouldMove && from == wanted) {
        return {Outcome::Done, from, {}};
    }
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
        if (shouldMove && target == from) {
            return {Outcome::Done, from, {}};
        }
        if (beforeMoveOrCopyHook()) {
            beforeMoveOrCopyHook()(target);
        }
        platform::Error failure;
        const bool done = shouldMove ? platform::FileSystem::moveItem(from, target, &failure)
                                     : platform::FileSystem::copyItem(from, target, &failure);
        if (done) {
            return {Outcome::Done, target, {}};
        }
        if (!platform::FileSystem::isAlreadyExistsError(failure) || attempt >= MaximumAttempts) {
            platform::setError(error, failure);
            return {Outcome::Failed, {}, target};
        }
        alsoTaken.append(*name);
    }
}

} // namespace detail

QString shouldMove(bool shouldMove, const QString &fileBySuffixingIfNeededAtUrl,
                   const QString &toUrl, platform::Error *error)
{
    const QString destination = platform::Paths::standardizedPath(toUrl);
    const QString folder = detail::parentOf(destination);
    const QString wantedName = platform::FileSystem::lastPathComponent(destination);
    const detail::Outcome outcome = detail::moveOrCopyUnderFreeName(
        shouldMove, fileBySuffixingIfNeededAtUrl, destination,
        [&](const QStringList &alsoTaken, const QString &ownName, platform::Error *chooseError) {
            return chooseFromListing(folder, wantedName, alsoTaken, ownName, chooseError);
        },
        error);
    switch (outcome.kind) {
    case detail::Outcome::Done:
        return outcome.finalPath;
    case detail::Outcome::NoName:
        QLM_ERROR(u"Unable to get filename by suffixing if needed, based on: " + destination);
        return {};
    case detail::Outcome::Failed:
        QLM_ERROR(u"Unable to move or copy item from: " + fileBySuffixingIfNeededAtUrl + u"\nto: "
                  + outcome.attemptedPath);
        return {};
    }
    return {};
}

QString moveFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                         platform::Error *error)
{
    const QString result = shouldMove(true, url, toUrl, error);
    if (result.isEmpty()) {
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
