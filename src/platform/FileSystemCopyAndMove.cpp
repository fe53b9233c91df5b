// The copying and moving of FileSystem: copies of files, links and folders (synced to the disk
// when asked), renames that never replace, and moves between file systems that never leave a
// partial item under the final name.

#include "platform/FileSystem.h"

#include "platform/FileSystemPosix.h"

#include <QDateTime>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using namespace FileSystemPosix;

namespace {

// --- copying ------------------------------------------------------------------------------------

struct timespec timespecOf(const QDateTime &date)
{
    const qint64 ms = date.toMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    if (rest < 0) {
        rest += 1000;
        --seconds;
    }
    return {time_t(seconds), long(rest * 1000000)};
}

// fsync(); a descriptor that has nothing to flush (EINVAL: some FUSE file systems, folders on
// some others) counts as synced.
bool syncToDisk(int fd)
{
    return ::fsync(fd) == 0 || errno == EINVAL;
}

bool copyFileContents(int from, int to)
{
    // copy_file_range lets the file system share extents (reflinks on btrfs and XFS) or copy in
    // the kernel; it is refused between some file systems and on old kernels, and then plain
    // reads and writes do the work.
    bool useCopyRange = true;
    for (;;) {
        if (useCopyRange) {
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (copied > 0) {
                continue;
            }
            if (copied == 0) {
                return true;
            }
            if (errno == EINTR) {
                continue;
            }
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP
                && errno != EPERM) {
                return false;
            }
            useCopyRange = false;
        }
        char buffer[1 << 16];
        const ssize_t read = ::read(from, buffer, sizeof buffer);
        if (read == 0) {
            return true;
        }
        if (read < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        for (ssize_t written = 0; written < read;) {
            const ssize_t n = ::write(to, buffer + written, size_t(read - written));
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            written += n;
        }
    }
}

struct CopyPaths
{
    QByteArray from;
    QByteArray to;
    // Each copied file and folder is on the disk before the copy counts as done.
    bool syncs = true;
};

bool copyEntryAt(int fromDir, const QByteArray &fromName, int toDir, const QByteArray &toName,
                 const CopyPaths &paths, bool insideFolder, bool *created, Error *error);

bool copyRegularAt(int fromDir, const QByteArray &fromName, int toDir, const QByteArray &toName,
                   const CopyPaths &paths, const FileFacts &facts, bool *created, Error *error)
{
    // O_NONBLOCK: should the item have become a FIFO since it was looked at, opening it must not
    // wait for a writer; fstat below then refuses it.
    Descriptor source(
        ::openat(fromDir, fromName.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (source.fd < 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to open"), paths.from));
        return false;
    }
    struct stat info;
    if (::fstat(source.fd, &info) != 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to read"), paths.from));
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        setError(error,
                 errorFor(ENOTSUP, QStringLiteral("Unable to copy special file"), paths.from));
        return false;
    }
    Descriptor target(::openat(toDir, toName.constData(),
                               O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (target.fd < 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to create"), paths.to));
        return false;
    }
    *created = true;
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (!copyFileContents(source.fd, target.fd) || ::fchmod(target.fd, facts.permissions) != 0
        || ::futimens(target.fd, times) != 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to copy"), paths.from, paths.to));
        return false;
    }
    // A move across file systems removes the original next: its contents must be on the disk,
    // or a power cut can leave an empty copy and no original.
    if (paths.syncs && !syncToDisk(target.fd)) {
        setError(error, errorFor(errno, QStringLiteral("Unable to write"), paths.to));
        return false;
    }
    const int fd = target.fd;
    target.fd = -1;
    if (::close(fd) != 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to write"), paths.to));
        return false;
    }
    return true;
}

bool copyDirectoryAt(int fromDir, const QByteArray &fromName, int toDir, const QByteArray &toName,
                     const CopyPaths &paths, const FileFacts &facts, bool *created, Error *error)
{
    Descriptor source(openDirectoryAt(fromDir, fromName, paths.from, false));
    if (source.fd < 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to open folder"), paths.from));
        return false;
    }
    std::vector<QByteArray> names;
    if (const int code = readNames(source.fd, false, &names)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read folder"), paths.from));
        return false;
    }
    // Owner-only while it fills, so that a read-only source folder can still be filled; the
    // source's permissions come last.
    if (::mkdirat(toDir, toName.constData(), 0700) != 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to create folder"), paths.to));
        return false;
    }
    *created = true;
    Descriptor target(
        ::openat(toDir, toName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (target.fd < 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to open folder"), paths.to));
        return false;
    }
    for (const QByteArray &name : names) {
        const CopyPaths child{joined(paths.from, name), joined(paths.to, name), paths.syncs};
        bool childCreated = false;
        if (!copyEntryAt(source.fd, name, target.fd, name, child, true, &childCreated, error)) {
            return false;
        }
    }
    const struct timespec times[2]
        = {timespecOf(facts.modificationDate), timespecOf(facts.modificationDate)};
    if (::fchmod(target.fd, facts.permissions) != 0 || ::futimens(target.fd, times) != 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to set attributes of"), paths.to));
        return false;
    }
    // The names of the copied entries, as each file's contents above.
    if (paths.syncs && !syncToDisk(target.fd)) {
        setError(error, errorFor(errno, QStringLiteral("Unable to write"), paths.to));
        return false;
    }
    return true;
}

bool copyEntryAt(int fromDir, const QByteArray &fromName, int toDir, const QByteArray &toName,
                 const CopyPaths &paths, bool insideFolder, bool *created, Error *error)
{
    FileFacts facts;
    if (const int code = factsAt(fromDir, fromName.constData(), false, &facts)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read"), paths.from));
        return false;
    }
    const struct timespec times[2]
        = {timespecOf(facts.modificationDate), timespecOf(facts.modificationDate)};
    switch (facts.type) {
    case FileFacts::Type::Regular:
        return copyRegularAt(fromDir, fromName, toDir, toName, paths, facts, created, error);
    case FileFacts::Type::Directory:
        return copyDirectoryAt(fromDir, fromName, toDir, toName, paths, facts, created, error);
    case FileFacts::Type::SymbolicLink: {
        QByteArray target;
        if (const int code = readLinkAt(fromDir, fromName, facts.size, &target)) {
            setError(error, errorFor(code, QStringLiteral("Unable to read link"), paths.from));
            return false;
        }
        if (::symlinkat(target.constData(), toDir, toName.constData()) != 0) {
            setError(error, errorFor(errno, QStringLiteral("Unable to create link"), paths.to));
            return false;
        }
        *created = true;
        ::utimensat(toDir, toName.constData(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }
    case FileFacts::Type::Fifo:
        if (::mkfifoat(toDir, toName.constData(), facts.permissions) != 0) {
            setError(error, errorFor(errno, QStringLiteral("Unable to create FIFO"), paths.to));
            return false;
        }
        *created = true;
        ::fchmodat(toDir, toName.constData(), facts.permissions, 0);
        ::utimensat(toDir, toName.constData(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    case FileFacts::Type::Socket:
    case FileFacts::Type::CharacterDevice:
    case FileFacts::Type::BlockDevice:
    case FileFacts::Type::Unknown:
        if (insideFolder) {
            return true;
        }
        setError(error,
                 errorFor(ENOTSUP, QStringLiteral("Unable to copy special file"), paths.from));
        return false;
    }
    return false;
}

QByteArray canonical(const QByteArray &path)
{
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved) {
        return {};
    }
    QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// Copying a folder into itself would never end: the copy would keep finding itself.
bool copiesFolderIntoItself(const QByteArray &from, const QByteArray &to)
{
    const QByteArray source = canonical(from);
    const QByteArray targetParent = canonical(parentOf(to));
    if (source.isEmpty() || targetParent.isEmpty()) {
        return false;
    }
    return targetParent == source || targetParent.startsWith(joined(source, {}));
}

bool copy(const QByteArray &from, const QByteArray &to, bool syncs, Error *error)
{
    FileFacts facts;
    if (const int code = factsAt(AT_FDCWD, from.constData(), false, &facts)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read"), from));
        return false;
    }
    if (facts.isDirectory() && copiesFolderIntoItself(from, to)) {
        setError(
            error,
            errorFor(EINVAL, QStringLiteral("Unable to copy a folder into itself:"), from, to));
        return false;
    }
    Descriptor fromParent(::open(parentOf(from).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Descriptor toParent(::open(parentOf(to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fromParent.fd < 0 || toParent.fd < 0) {
        setError(error,
                 errorFor(errno, QStringLiteral("Unable to open the folder of"),
                          fromParent.fd < 0 ? from : to));
        return false;
    }
    bool created = false;
    if (copyEntryAt(fromParent.fd, nameOf(from), toParent.fd, nameOf(to), {from, to, syncs}, false,
                    &created, error)) {
        return true;
    }
    if (created) {
        removeAt(toParent.fd, nameOf(to), to, nullptr);
    }
    return false;
}

// File systems without RENAME_NOREPLACE (NFS, some FUSE file systems) answer EINVAL. A name can
// still be claimed atomically there: a folder by creating an empty folder under the new name,
// which rename() may then replace; anything else by a hard link.
bool moveWithoutRenameFlag(const QByteArray &from, const QByteArray &to, Error *error)
{
    FileFacts facts;
    if (const int code = factsAt(AT_FDCWD, from.constData(), false, &facts)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read"), from));
        return false;
    }
    if (facts.isDirectory()) {
        if (::mkdir(to.constData(), 0700) != 0) {
            setError(error, errorFor(errno, QStringLiteral("Unable to move"), from, to));
            return false;
        }
        if (::rename(from.constData(), to.constData()) != 0) {
            const int code = errno;
            ::rmdir(to.constData());
            setError(error, errorFor(code, QStringLiteral("Unable to move"), from, to));
            return false;
        }
        return true;
    }
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), 0) == 0) {
        if (::unlink(from.constData()) != 0) {
            const int code = errno;
            ::unlink(to.constData());
            setError(error, errorFor(code, QStringLiteral("Unable to move"), from, to));
            return false;
        }
        return true;
    }
    if (errno == EEXIST || (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK)) {
        setError(error, errorFor(errno, QStringLiteral("Unable to move"), from, to));
        return false;
    }
    // Neither the flag nor hard links: the last resort checks first, which leaves a short window
    // in which another program could create the name.
    struct stat info;
    if (::lstat(to.constData(), &info) == 0) {
        setError(error, errorFor(EEXIST, QStringLiteral("Unable to move"), from, to));
        return false;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to move"), from, to));
        return false;
    }
    return true;
}

} // namespace

// Where the file system refuses RENAME_NOREPLACE, moveWithoutRenameFlag claims the name.
bool FileSystemPosix::renameWithoutReplacing(const QByteArray &from, const QByteArray &to,
                                             Error *error)
{
    int code = EINVAL;
    if (!hooks().renameNoReplaceUnsupported) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE)
            == 0) {
            return true;
        }
        code = errno;
    }
    if (code == EINVAL || code == ENOSYS) {
        // Also the answer for a folder moved into itself; the fallback gets EINVAL again then.
        return moveWithoutRenameFlag(from, to, error);
    }
    setError(error, errorFor(code, QStringLiteral("Unable to move"), from, to));
    return false;
}

namespace {

bool syncFolder(const QByteArray &folder, Error *error)
{
    Descriptor descriptor(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (descriptor.fd < 0 || !syncToDisk(descriptor.fd)) {
        setError(error, errorFor(errno, QStringLiteral("Unable to write"), folder));
        return false;
    }
    return true;
}

// The copy of a move between file systems goes to a hidden name of its own in the target folder
// and takes the final name only once it is whole and on the disk: a move killed or failing
// half-way never leaves a truncated item under the final name beside the original. The name is
// short, so that it fits wherever the final one does.
bool copyUnderTemporaryName(const QByteArray &from, const QByteArray &folder, QByteArray *temporary,
                            Error *error)
{
    constexpr int Attempts = 8;
    for (int attempt = 1;; ++attempt) {
        *temporary = joined(folder,
                            ".tamsel-move-"
                                + QByteArray::number(QRandomGenerator::global()->generate64(), 36));
        Error copyError;
        if (copy(from, *temporary, true, &copyError)) {
            return true;
        }
        // Only a name taken by something else is worth another try.
        if (!FileSystem::isAlreadyExistsError(copyError) || attempt == Attempts) {
            setError(error, copyError);
            return false;
        }
    }
}

bool moveAcrossFileSystems(const QByteArray &from, const QByteArray &to, Error *error)
{
    FileFacts facts;
    if (const int code = factsAt(AT_FDCWD, from.constData(), false, &facts)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read"), from));
        return false;
    }
    // A taken name is known before a long copy; the rename below still never replaces.
    struct stat existing;
    if (::lstat(to.constData(), &existing) == 0) {
        setError(error, errorFor(EEXIST, QStringLiteral("Unable to move"), from, to));
        return false;
    }
    const QByteArray targetFolder = parentOf(to);
    QByteArray temporary;
    if (!copyUnderTemporaryName(from, targetFolder, &temporary, error)) {
        return false;
    }
    if (hooks().beforeRenamingMovedCopy) {
        hooks().beforeRenamingMovedCopy(decode(temporary));
    }
    // The copy's contents and the copy's name are on the disk before it takes the final name,
    // and the final name is before the original goes.
    if (!syncFolder(targetFolder, error) || !renameWithoutReplacing(temporary, to, error)) {
        removeAt(AT_FDCWD, temporary, temporary, nullptr);
        return false;
    }
    if (!syncFolder(targetFolder, error)) {
        removeAt(AT_FDCWD, to, to, nullptr);
        return false;
    }
    Error removeError;
    if (!facts.isDirectory()) {
        // A file goes at once or stays whole where it was; then the copy goes again.
        Descriptor parent(::open(parentOf(from).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parent.fd >= 0 && removeAt(parent.fd, nameOf(from), from, &removeError)) {
            return true;
        }
        if (parent.fd < 0) {
            removeError = errorFor(errno, QStringLiteral("Unable to open the folder of"), from);
        }
        removeAt(AT_FDCWD, to, to, nullptr);
        setError(error, removeError);
        return false;
    }
    // A folder is removed entry by entry, and a removal failing half-way would leave a half
    // folder under its name, where it would be found, listed and opened again as the item. Set
    // aside first, it is either whole at its place or no longer under its name.
    QByteArray aside;
    switch (removeSettingAsideFirst(from, ".tamsel-moved-", false, &aside, &removeError)) {
    case RemovalAside::Removed:
        return true;
    case RemovalAside::NotSetAside:
        removeAt(AT_FDCWD, to, to, nullptr);
        setError(error, removeError);
        return false;
    case RemovalAside::LeftOver:
        break;
    }
    // Part of the original is gone already: the copy is the only whole one and stays.
    removeError.message += QStringLiteral(" (the whole copy at ") + quoted(to)
        + QStringLiteral(" is kept; what is left of the original is at ") + quoted(aside) + u')';
    removeError.userInfo.insert(FileSystem::KeptCopyPathKey, decode(to));
    removeError.userInfo.insert(FileSystem::LeftOverPathKey, decode(aside));
    setError(error, removeError);
    return false;
}

} // namespace

bool FileSystem::moveItem(const QString &from, const QString &to, Error *error,
                          BetweenFileSystems between)
{
    const QByteArray source = withoutTrailingSlashes(encode(from));
    const QByteArray target = withoutTrailingSlashes(encode(to));
    Error renameError;
    if (hooks().movesCrossFileSystems) {
        renameError = errorFor(EXDEV, QStringLiteral("Unable to move"), source, target);
    } else if (renameWithoutReplacing(source, target, &renameError)) {
        return true;
    }
    if (renameError.domain == ErrorDomain::Posix && renameError.code == EXDEV
        && between == BetweenFileSystems::Copy) {
        return moveAcrossFileSystems(source, target, error);
    }
    setError(error, renameError);
    return false;
}

bool FileSystem::copyItem(const QString &from, const QString &to, Error *error,
                          Durability durability)
{
    return copy(withoutTrailingSlashes(encode(from)), withoutTrailingSlashes(encode(to)),
                durability == Durability::Synced, error);
}

} // namespace platform
