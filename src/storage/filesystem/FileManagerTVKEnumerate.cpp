#include "storage/filesystem/FileManagerTVKEnumerate.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/RefusedLocations.h"
#include "storage/ErrorCustom.h"

#include <cerrno>

namespace FileManagerTVKEnumerate {

QString lowercaseAndDecomposedExtension(const QString &extension)
{
    return extension.toLower().normalized(QString::NormalizationForm_D);
}

std::optional<LeftOutReason> leftOutReasonOfType(const platform::FileFacts &facts)
{
    using Type = platform::FileFacts::Type;
    switch (facts.type) {
    case Type::SymbolicLink:
        return LeftOutReason::SymbolicLink;
    case Type::Fifo:
        return LeftOutReason::Pipe;
    case Type::Socket:
        return LeftOutReason::Socket;
    case Type::CharacterDevice:
    case Type::BlockDevice:
        return LeftOutReason::Device;
    case Type::Regular:
    case Type::Directory:
    case Type::Unknown:
        break;
    }
    return std::nullopt;
}

std::optional<QStringList>
allFileUrlsInFolder(const QString &folder, const QSet<QString> *skipFilePaths,
                    const QStringList *skipFolders,
                    const QSet<QString> *lowercaseAndDecomposedAllowedImportExtensions,
                    const ValidateBlock &validateBlock, const ProgressBlock &progressBlock,
                    const std::atomic<bool> *cancelProgress, platform::Error *error,
                    const LeftOutBlock &leftOutBlock)
{
    const auto leaveOut = [&leftOutBlock](const QString &displayPath, LeftOutReason reason) {
        if (leftOutBlock) {
            leftOutBlock(displayPath, reason);
        }
    };
    // The kernel's views of itself hold files that block when read or never end: nothing in
    // them is importable, wherever the walk starts.
    if (platform::RefusedLocations::isVirtualFileSystemPath(folder)) {
        return QStringList();
    }
    QStringList standardizedSkipFolders;
    if (skipFolders) {
        for (const QString &skipFolder : *skipFolders) {
            standardizedSkipFolders.append(platform::Paths::standardizedPath(skipFolder));
        }
    }

    platform::Error walkError;
    platform::FileSystem::Enumerator enumerator(
        folder, {true, true}, [&](const QString &path, const platform::Error &failure) {
            // EACCES is the Linux form of "no read permission" (the platform's code 257).
            if (failure.domain == platform::ErrorDomain::Posix && failure.code == EACCES) {
                QLM_ERROR(u"(Enumerate Category) Warning: Skipping due to no read permission: "
                          + path);
                return true;
            }
            QLM_ERROR(u"Error during directory enumeration of URL: " + folder
                      + u"\nInner URL at which error occurred: " + path);
            walkError = failure;
            return false;
        });

    QStringList urls;
    while (enumerator.next()) {
        if (cancelProgress && cancelProgress->load(std::memory_order_relaxed)) {
            return QStringList();
        }
        const QString url = enumerator.path();
        const auto &facts = enumerator.facts();
        if (!facts) {
            // An item deleted between reading its folder and reading its facts is simply gone;
            // the platform's walk reads both at once, so this never fails there.
            if (enumerator.factsError().code == ENOENT) {
                continue;
            }
            QLM_ERROR(u"Unable to get 'is directory' resource value from URL: " + url);
            platform::setError(error, enumerator.factsError());
            return std::nullopt;
        }
        // Linux has no alias files; symbolic links are items of their own (the walk reads with
        // lstat) and are neither collected nor followed.
        const bool isDirectory = facts->isDirectory();
        const bool isPackage = enumerator.isPackage();
        if (!isDirectory && !facts->isRegular()) {
            // Symbolic links, and FIFOs, sockets and device nodes: reading one can block for
            // ever or reach hardware.
            if (const std::optional<LeftOutReason> reason = leftOutReasonOfType(*facts)) {
                leaveOut(enumerator.displayPath(), *reason);
            }
            continue;
        }
        if (!enumerator.hasDecodablePath()) {
            // Its path would lead nowhere, or to another file; nothing inside such a folder can be
            // reached by path either. A file of an extension that is not imported anyway goes
            // unmentioned, as its well-named neighbours do.
            const QString extension = lowercaseAndDecomposedExtension(
                platform::FileSystem::pathExtension(enumerator.path()));
            if (isDirectory && !isPackage) {
                enumerator.skipDescendants();
                leaveOut(enumerator.displayPath(), LeftOutReason::NameNotUtf8);
            } else if (!lowercaseAndDecomposedAllowedImportExtensions
                       || lowercaseAndDecomposedAllowedImportExtensions->contains(extension)) {
                leaveOut(enumerator.displayPath(), LeftOutReason::NameNotUtf8);
            }
            continue;
        }
        if (!isDirectory || isPackage) {
            const QString standardized = platform::Paths::standardizedPath(url);
            if (!skipFilePaths || !skipFilePaths->contains(standardized)) {
                const QString extension = lowercaseAndDecomposedExtension(
                    platform::FileSystem::pathExtension(standardized));
                if (validateBlock && !validateBlock(url)) {
                    platform::setError(error,
                                       ErrorCustom::specificErrorWithCode(
                                           ErrorCustom::SpecificCode::EnumerationStopped));
                    return std::nullopt;
                }
                if (!lowercaseAndDecomposedAllowedImportExtensions
                    || lowercaseAndDecomposedAllowedImportExtensions->contains(extension)) {
                    urls.append(url);
                    if (progressBlock) {
                        progressBlock(quint64(urls.size()), standardized);
                    }
                }
            }
            if (!isDirectory) {
                continue;
            }
        }
        // Folders and packages: the skip folders by plain prefix, as the open panels refuse
        // them; the kernel's virtual file systems by whole components.
        const QString standardized = platform::Paths::standardizedPath(url);
        bool skip = platform::RefusedLocations::isVirtualFileSystemPath(standardized);
        for (const QString &skipFolder : std::as_const(standardizedSkipFolders)) {
            skip = skip || standardized.startsWith(skipFolder);
        }
        if (skip) {
            enumerator.skipDescendants();
        }
    }
    if (!walkError.isNull()) {
        platform::setError(error, walkError);
        return std::nullopt;
    }
    return urls;
}

} // namespace FileManagerTVKEnumerate
