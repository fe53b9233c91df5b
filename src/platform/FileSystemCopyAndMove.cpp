// The copying and moving of FileSystem: copies of files, links and folders (synced to the disk
// when asked), renames that never replace, and moves between file systems that never leave a
// partial item under the final name.

#include "platform/FileSystem.h"

#include "platform/FileSystemPosix.h"
#include "platform/Log.h"

#include <QDateTime>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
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

// The copy of a move between file systems is made in a hidden folder of its own in the target
// folder, ".tamsel-move-" and a random number, and takes the final name only once it is whole
// and on the disk: a move killed or failing half-way never leaves a truncated item under the
// final name beside the original. The move holds that folder locked (flock, which the kernel
// lets go with the process) for as long as it runs, so that a folder nobody holds is known to be
// the leftover of a move that ended without finishing, and is removed (removeLeftoversIn). The
// name is short, so that it fits wherever the final one does.
constexpr char MovePrefix[] = ".tamsel-move-";

// The names of those folders (and of the copies an earlier version made under the same names,
// without a folder around them): the prefix and the random number in base 36.
bool isMoveLeftoverName(const QByteArray &name)
{
    const qsizetype prefix = qsizetype(sizeof MovePrefix) - 1;
    if (!name.startsWith(MovePrefix) || name.size() == prefix || name.size() > prefix + 13) {
        return false;
    }
    return std::all_of(name.cbegin() + prefix, name.cend(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Serializes, within this process, the making and locking of a move's folder with the removal
// of leftovers, so that a folder made a moment ago and not locked yet is never taken for one.
// Another process of this user is another instance, which the program does not run.
struct MoveLeftovers
{
    QMutex mutex;
    QSet<QByteArray> cleanedFolders; // once per folder and run: imports move file after file
    QByteArray recordsFolder;
};

MoveLeftovers &moveLeftovers()
{
    static MoveLeftovers leftovers;
    return leftovers;
}

// With the mutex held. Every leftover of a move in `folder` that no running move holds.
QStringList removeLeftoversIn(const QByteArray &folder)
{
    QStringList removed;
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<QByteArray> names;
    if (dir.fd < 0 || readNames(dir.fd, false, &names) != 0) {
        return removed;
    }
    for (const QByteArray &name : names) {
        if (!isMoveLeftoverName(name)) {
            continue;
        }
        // Only this user's folders and files, never a link (nor what it leads to).
        struct stat info;
        if (::fstatat(dir.fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0
            || (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) || info.st_uid != ::geteuid()) {
            continue;
        }
        Descriptor item(::openat(dir.fd, name.constData(),
                                 O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK
                                     | (S_ISDIR(info.st_mode) ? O_DIRECTORY : 0)));
        struct stat opened;
        if (item.fd < 0 || ::fstat(item.fd, &opened) != 0 || opened.st_dev != info.st_dev
            || opened.st_ino != info.st_ino) {
            continue;
        }
        // Held by a running move; or a file system without locks, where nobody can tell.
        if (::flock(item.fd, LOCK_EX | LOCK_NB) != 0) {
            continue;
        }
        const QByteArray path = joined(folder, name);
        Error error;
        if (removeAt(dir.fd, name, path, &error)) {
            QLM_WARNING(QStringLiteral("Removed what a move that did not end left behind: ")
                        + decode(path));
            removed.append(decode(path));
        } else {
            QLM_WARNING(
                QStringLiteral("Unable to remove what a move that did not end left behind: ")
                + decode(path) + QStringLiteral(". Error: ") + error.description());
        }
    }
    return removed;
}

// A running move's folder: made, locked and noted in the records folder, and removed with its
// record when the move ends (with whatever is still inside when the move failed).
class MoveFolder
{
public:
    ~MoveFolder()
    {
        if (!m_path.isEmpty()) {
            removeAt(AT_FDCWD, m_path, m_path, nullptr);
        }
        if (!m_record.isEmpty()) {
            ::unlink(m_record.constData());
        }
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }

    bool make(const QByteArray &folder, Error *error)
    {
        const QMutexLocker locker(&moveLeftovers().mutex);
        constexpr int Attempts = 8;
        for (int attempt = 1;; ++attempt) {
            const QByteArray path = joined(
                folder,
                MovePrefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36));
            if (::mkdir(path.constData(), 0700) == 0) {
                m_path = path;
                break;
            }
            // Only a name taken by something else is worth another try.
            if (errno != EEXIST || attempt == Attempts) {
                setError(error, errorFor(errno, QStringLiteral("Unable to create"), path));
                return false;
            }
        }
        m_fd = ::open(m_path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (m_fd < 0) {
            setError(error, errorFor(errno, QStringLiteral("Unable to open"), m_path));
            return false;
        }
        // Without locks (some network file systems) no leftover there is ever removed, since
        // nobody can take its lock either.
        ::flock(m_fd, LOCK_EX | LOCK_NB);
        const QByteArray &records = moveLeftovers().recordsFolder;
        if (!records.isEmpty()) {
            const QByteArray record
                = joined(records, QByteArray::number(QRandomGenerator::global()->generate64(), 36));
            if (::symlink(m_path.constData(), record.constData()) == 0) {
                m_record = record;
            }
        }
        return true;
    }

    const QByteArray &path() const { return m_path; }

private:
    QByteArray m_path;
    QByteArray m_record;
    int m_fd = -1;
};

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
    // What a move into this folder that was killed left there, before this one adds its own.
    {
        MoveLeftovers &leftovers = moveLeftovers();
        const QMutexLocker locker(&leftovers.mutex);
        if (!leftovers.cleanedFolders.contains(targetFolder)) {
            leftovers.cleanedFolders.insert(targetFolder);
            removeLeftoversIn(targetFolder);
        }
    }
    {
        MoveFolder moveFolder;
        if (!moveFolder.make(targetFolder, error)) {
            return false;
        }
        const QByteArray temporary = joined(moveFolder.path(), nameOf(to));
        if (!copy(from, temporary, true, error)) {
            return false;
        }
        if (hooks().beforeRenamingMovedCopy) {
            hooks().beforeRenamingMovedCopy(decode(temporary));
        }
        // The copy's contents and the copy's name are on the disk before it takes the final
        // name, and the final name is before the original goes.
        if (!syncFolder(moveFolder.path(), error)
            || !renameWithoutReplacing(temporary, to, error)) {
            return false;
        }
        if (!syncFolder(targetFolder, error)) {
            removeAt(AT_FDCWD, to, to, nullptr);
            return false;
        }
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

QStringList FileSystem::removeLeftoversOfMoves(const QString &folder)
{
    MoveLeftovers &leftovers = moveLeftovers();
    const QByteArray path = withoutTrailingSlashes(encode(folder));
    const QMutexLocker locker(&leftovers.mutex);
    leftovers.cleanedFolders.insert(path);
    return removeLeftoversIn(path);
}

void FileSystem::setMoveRecordsFolder(const QString &folder)
{
    MoveLeftovers &leftovers = moveLeftovers();
    const QMutexLocker locker(&leftovers.mutex);
    leftovers.recordsFolder
        = folder.isEmpty() ? QByteArray() : withoutTrailingSlashes(encode(folder));
    // Private: the notes name folders of this user's choosing.
    if (!leftovers.recordsFolder.isEmpty()) {
        ::mkdir(leftovers.recordsFolder.constData(), 0700);
    }
}

QStringList FileSystem::removeLeftoversOfUnfinishedMoves()
{
    MoveLeftovers &leftovers = moveLeftovers();
    const QMutexLocker locker(&leftovers.mutex);
    QStringList removed;
    const QByteArray &records = leftovers.recordsFolder;
    Descriptor dir(
        records.isEmpty() ? -1 : ::open(records.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::vector<QByteArray> names;
    if (dir.fd < 0 || readNames(dir.fd, false, &names) != 0) {
        return removed;
    }
    QSet<QByteArray> cleaned;
    for (const QByteArray &name : names) {
        QByteArray target;
        if (readLinkAt(dir.fd, name, 0, &target) != 0 || !target.startsWith('/')
            || !isMoveLeftoverName(nameOf(target))) {
            continue;
        }
        const QByteArray folder = parentOf(target);
        if (!cleaned.contains(folder)) {
            cleaned.insert(folder);
            leftovers.cleanedFolders.insert(folder);
            removed += removeLeftoversIn(folder);
        }
        // Kept while its folder stays (held, or not removable now), for the next start.
        struct stat info;
        if (::lstat(target.constData(), &info) != 0 && errno == ENOENT) {
            ::unlinkat(dir.fd, name.constData(), 0);
        }
    }
    return removed;
}

bool FileSystem::copyItem(const QString &from, const QString &to, Error *error,
                          Durability durability)
{
    return copy(withoutTrailingSlashes(encode(from)), withoutTrailingSlashes(encode(to)),
                durability == Durability::Synced, error);
}

} // namespace platform
