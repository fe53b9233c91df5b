// FileSystem: names and paths, the facts of entries, folders, removal and the enumerator, on the
// POSIX layer of FileSystemPosix.h. Copying and moving are in FileSystemCopyAndMove.cpp.

#include "platform/FileSystem.h"

#include "platform/FileSystemPosix.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// --- facts --------------------------------------------------------------------------------------

FileFacts::Type typeOfMode(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileFacts::Type::Regular;
    case S_IFDIR:
        return FileFacts::Type::Directory;
    case S_IFLNK:
        return FileFacts::Type::SymbolicLink;
    case S_IFIFO:
        return FileFacts::Type::Fifo;
    case S_IFSOCK:
        return FileFacts::Type::Socket;
    case S_IFCHR:
        return FileFacts::Type::CharacterDevice;
    case S_IFBLK:
        return FileFacts::Type::BlockDevice;
    default:
        return FileFacts::Type::Unknown;
    }
}

// Cuts to whole milliseconds: 1 s and 2,999,999 ns give 1002 ms. The nanoseconds count forward
// before 1970 too, so -1 s and 500,000,000 ns give -500 ms.
QDateTime dateOf(qint64 seconds, qint64 nanoseconds)
{
    return QDateTime::fromMSecsSinceEpoch(seconds * 1000 + nanoseconds / 1000000, Qt::UTC);
}

FileFacts factsOfStatx(const struct statx &info)
{
    FileFacts facts;
    facts.type = typeOfMode(info.stx_mode);
    facts.size = qint64(info.stx_size);
    // The count is in units of 512 bytes whatever the file system's block size: 8 give 4096 bytes.
    // A sparse file can have less here than in its size.
    facts.allocatedSize = qint64(info.stx_blocks) * 512;
    facts.modificationDate = dateOf(info.stx_mtime.tv_sec, info.stx_mtime.tv_nsec);
    facts.statusChangeDate = dateOf(info.stx_ctime.tv_sec, info.stx_ctime.tv_nsec);
    // The mask says whether the file system filled the birth time; a zero time is what some
    // file systems report when they were asked but keep none.
    if ((info.stx_mask & STATX_BTIME)
        && (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0)) {
        facts.birthDate = dateOf(info.stx_btime.tv_sec, info.stx_btime.tv_nsec);
    }
    // statx splits the device number; joined again it can be compared with the st_dev that
    // factsOfStat stores.
    facts.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    facts.inode = info.stx_ino;
    // Drops the type bits but keeps set-user-ID, set-group-ID and sticky: 0100644 becomes 0644.
    facts.permissions = info.stx_mode & 07777;
    return facts;
}

// Must fill the fields as factsOfStatx does, since callers of factsAt are not told which of the
// two ran. The birth date keeps its default.
FileFacts factsOfStat(const struct stat &info)
{
    FileFacts facts;
    facts.type = typeOfMode(info.st_mode);
    facts.size = qint64(info.st_size);
    facts.allocatedSize = qint64(info.st_blocks) * 512;
    facts.modificationDate = dateOf(info.st_mtim.tv_sec, info.st_mtim.tv_nsec);
    facts.statusChangeDate = dateOf(info.st_ctim.tv_sec, info.st_ctim.tv_nsec);
    facts.device = info.st_dev;
    facts.inode = info.st_ino;
    facts.permissions = info.st_mode & 07777;
    return facts;
}

// The length of the UTF-8 sequence that starts at `index` of `bytes` when it is a valid one (the
// shortest form of a scalar value), else 0.
int validUtf8SequenceLength(const QByteArray &bytes, qsizetype index)
{
    const auto byteAt = [&bytes](qsizetype i) { return uchar(bytes.at(i)); };
    const uchar lead = byteAt(index);
    if (lead < 0x80) {
        return 1;
    }
    int length = 0;
    char32_t value = 0;
    char32_t smallest = 0;
    // The lead byte's high bits give the length and its low bits begin the value; `smallest` is
    // the least value that needs this length. For E2 82 AC the length is 3 and the value goes from
    // 0x2 through 0x82 to 0x20AC, which is at least 0x800, so the answer is 3.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        smallest = 0x10000;
    } else {
        // A continuation byte (0x80 to 0xBF) or a byte from 0xF8 up cannot start a sequence.
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid; the loop below relies on this check
    // to stay within them.
    if (index + length > bytes.size()) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const uchar next = byteAt(index + k);
        if ((next & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (next & 0x3F);
    }
    // Refuses C0 80 (value 0, below 0x80), ED A0 80 (0xD800, a surrogate) and F4 90 80 80
    // (0x110000, past the last scalar value).
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return value < smallest || value > 0x10FFFF || surrogate ? 0 : length;
}

// `bytes` as text, each byte outside valid UTF-8 written as "\xNN".
QString displayFormOf(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype index = 0;
    while (index < bytes.size()) {
        // After a bad byte the scan resumes at the very next one, so valid text behind it still
        // shows: 61 FF 62 becomes a\xFFb. A backslash of the name itself is not escaped, so the
        // result is for reading and not for turning back into a path.
        if (const int length = validUtf8SequenceLength(bytes, index)) {
            text += QString::fromUtf8(bytes.constData() + index, length);
            index += length;
            continue;
        }
        text += QStringLiteral("\\x")
            + QString::number(uchar(bytes.at(index)), 16).toUpper().rightJustified(2, u'0');
        ++index;
    }
    return text;
}

// Kernels before 4.11 and some container seccomp profiles answer ENOSYS; fstatat then gives
// everything but the birth time.
std::atomic<bool> g_statxMissing{false};

} // namespace

namespace FileSystemPosix {

// One set of hooks for the process, made on first use and handed out by reference so that
// setTestHooks can replace it. Access is not synchronized: set hooks while no other thread uses
// these functions.
FileSystem::TestHooks &hooks()
{
    static FileSystem::TestHooks instance;
    return instance;
}

QString decode(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

QByteArray encode(const QString &path)
{
    return QFile::encodeName(path);
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    if (folder.endsWith('/')) {
        return folder + name;
    }
    return folder + '/' + name;
}

QString quoted(const QByteArray &path)
{
    return u'"' + decode(path) + u'"';
}

Error errorFor(int code, const QString &what, const QByteArray &path)
{
    return posixError(code, what + u' ' + quoted(path));
}

Error errorFor(int code, const QString &what, const QByteArray &from, const QByteArray &to)
{
    return posixError(code, what + u' ' + quoted(from) + u" to " + quoted(to));
}

// Expects no trailing slash: "a/b" gives "a", "/a" gives "/" and "a" gives ".", but "a/b/" would
// give "a/b".
QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0) {
        return QByteArrayLiteral(".");
    }
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

QByteArray nameOf(const QByteArray &path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

// A trailing slash makes the system calls follow a symbolic link, so callers that mean the link
// itself strip it first. The root "/" keeps its only slash.
QByteArray withoutTrailingSlashes(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/')) {
        path.chop(1);
    }
    return path;
}

// Returns 0 or an errno value, and leaves `facts` untouched on failure. A relative name is looked
// up in the folder open at `dirFd`, or in the working directory for AT_FDCWD.
int factsAt(int dirFd, const char *name, bool followLinks, FileFacts *facts)
{
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    // Relaxed order is enough: the flag guards no other data, and a thread that still sees false
    // only makes one more failing call.
    if (!g_statxMissing.load(std::memory_order_relaxed)) {
        struct statx info;
        if (::statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &info) == 0) {
            *facts = factsOfStatx(info);
            return 0;
        }
        // Any other code is about the entry and is the answer; ENOSYS is about the call itself, so
        // this call and later ones go on to fstatat.
        if (errno != ENOSYS) {
            return errno;
        }
        g_statxMissing.store(true, std::memory_order_relaxed);
    }
    struct stat info;
    if (::fstatat(dirFd, name, &info, flags) != 0) {
        return errno;
    }
    *facts = factsOfStat(info);
    return 0;
}

// --- folders ------------------------------------------------------------------------------------

int openDirectoryAt(int parentFd, const QByteArray &name, const QByteArray &path, bool followLinks)
{
    // The hook's code is passed on through errno, because callers read errno after a negative
    // result just as they do for openat. `path` serves the hook alone; the opening uses `parentFd`
    // and `name`.
    if (hooks().openDirectory) {
        if (const int code = hooks().openDirectory(decode(path))) {
            errno = code;
            return -1;
        }
    }
    // With O_NOFOLLOW a link fails to open, so an entry that was replaced by a link after its
    // facts were read is not entered.
    return ::openat(parentFd, name.constData(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
}

// Adds the names in byte order, without "." and "..", and returns 0 or an errno value. Names read
// before a failure stay in `names`; the enumerator uses them.
int readNames(int fd, bool skipHidden, std::vector<QByteArray> *names)
{
    // closedir closes the descriptor it works on, while callers still need `fd` for the entries
    // inside, hence the duplicate. The two share one read position, so the stream is rewound
    // before reading.
    const int copy = ::dup(fd);
    if (copy < 0) {
        return errno;
    }
    DIR *dir = ::fdopendir(copy);
    if (!dir) {
        const int code = errno;
        ::close(copy);
        return code;
    }
    ::rewinddir(dir);
    int code = 0;
    for (;;) {
        // readdir returns null both at the end and on failure; only errno, cleared before the
        // call, tells them apart.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            code = errno;
            break;
        }
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
            continue;
        }
        if (skipHidden && name[0] == '.') {
            continue;
        }
        names->emplace_back(name);
    }
    ::closedir(dir);
    std::sort(names->begin(), names->end());
    return code;
}

// Returns 0 with the link's text in `text`, or an errno value. A `sizeHint` of 0 is fine and only
// means the smallest buffer.
int readLinkAt(int dir, const QByteArray &name, qint64 sizeHint, QByteArray *text)
{
    // st_size is the target's length on most file systems, 0 on some: grow until it fits.
    text->resize(std::max<qsizetype>(qsizetype(sizeHint) + 1, 256));
    for (;;) {
        const ssize_t length
            = ::readlinkat(dir, name.constData(), text->data(), size_t(text->size()));
        if (length < 0) {
            return errno;
        }
        // readlinkat cuts a long target without an error, so a result that fills the buffer may be
        // incomplete. In 256 bytes a target of 255 is accepted, while one of 256 is read again
        // with 512.
        if (length < text->size()) {
            text->truncate(length);
            return 0;
        }
        text->resize(text->size() * 2);
    }
}

// --- removing -----------------------------------------------------------------------------------

bool removeAt(int parentFd, const QByteArray &name, const QByteArray &path, Error *error)
{
    // Read without following links, so that a link to a folder is removed as a link and the
    // folder's contents stay.
    FileFacts facts;
    if (const int code = factsAt(parentFd, name.constData(), false, &facts)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read"), path));
        return false;
    }
    if (facts.isDirectory()) {
        Descriptor folder(openDirectoryAt(parentFd, name, path, false));
        if (folder.fd < 0) {
            setError(error, errorFor(errno, QStringLiteral("Unable to open folder"), path));
            return false;
        }
        // All names are collected before the first removal, so that removing entries cannot
        // disturb the reading. Hidden ones are included, because a folder must be empty before it
        // can go.
        std::vector<QByteArray> names;
        if (const int code = readNames(folder.fd, false, &names)) {
            setError(error, errorFor(code, QStringLiteral("Unable to read folder"), path));
            return false;
        }
        for (const QByteArray &child : names) {
            // The first failure ends the whole removal, with the error naming the entry that
            // failed; what was removed before it is gone.
            if (!removeAt(folder.fd, child, joined(path, child), error)) {
                return false;
            }
        }
    }
    if (hooks().removeEntry) {
        if (const int code = hooks().removeEntry(decode(path))) {
            setError(error, errorFor(code, QStringLiteral("Unable to remove"), path));
            return false;
        }
    }
    // unlinkat removes a folder only with AT_REMOVEDIR, and then only an empty one: an entry added
    // since the names were read makes this fail.
    if (::unlinkat(parentFd, name.constData(), facts.isDirectory() ? AT_REMOVEDIR : 0) != 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to remove"), path));
        return false;
    }
    return true;
}

// Renames the item within its folder and removes it under the new name, so that its own name
// disappears in one step and never stands for a half-removed folder. NotSetAside means that the
// item was not renamed, and `aside` is empty; with LeftOver, `aside` is where the remains are.
RemovalAside removeSettingAsideFirst(const QByteArray &path, const QByteArray &prefix,
                                     bool honoursCrossingHook, QByteArray *aside, Error *error)
{
    const QByteArray folder = parentOf(path);
    // Short, so that it fits wherever the item's own name does; random, so that two removals in
    // one folder never meet. A name taken meanwhile is never replaced: another one is tried.
    constexpr int Attempts = 8;
    // A 64-bit number has at most 13 digits in base 36, so a prefix of 17 bytes gives a name of at
    // most 30.
    for (int attempt = 1;; ++attempt) {
        *aside = joined(folder,
                        prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36));
        Error renameError;
        // The simulated EXDEV is not an already-exists error, so it ends the loop at the first
        // attempt.
        if (honoursCrossingHook && hooks().movesCrossFileSystems) {
            renameError = errorFor(EXDEV, QStringLiteral("Unable to rename"), path, *aside);
        } else if (renameWithoutReplacing(path, *aside, &renameError)) {
            break;
        }
        // Only a taken name is worth another attempt. When the eighth is taken too, its EEXIST is
        // what the caller gets.
        if (!FileSystem::isAlreadyExistsError(renameError) || attempt == Attempts) {
            setError(error, renameError);
            aside->clear();
            return RemovalAside::NotSetAside;
        }
    }
    return removeAt(AT_FDCWD, *aside, *aside, error) ? RemovalAside::Removed
                                                     : RemovalAside::LeftOver;
}

} // namespace FileSystemPosix

using namespace FileSystemPosix;

// --- FileSystem ---------------------------------------------------------------------------------

const QStringList &FileSystem::libraryExtensions()
{
    static const QStringList extensions{QStringLiteral("tqlib"), QStringLiteral("tamsellib"),
                                        QStringLiteral("tamselLibrary")};
    return extensions;
}

// "/a/b//" gives "b", "//" gives "/" and an empty path gives an empty string. Trimming a view
// copies nothing.
QString FileSystem::lastPathComponent(const QString &path)
{
    QStringView view(path);
    while (view.size() > 1 && view.endsWith(u'/')) {
        view.chop(1);
    }
    if (view == u"/") {
        return QStringLiteral("/");
    }
    return view.mid(view.lastIndexOf(u'/') + 1).toString();
}

QString FileSystem::pathExtension(const QString &path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // No extension for ".profile" (dot at 0), "notes" (-1) or "notes." (dot at the end);
    // "a.tar.gz" gives "gz".
    if (dot <= 0 || dot == name.size() - 1) {
        return {};
    }
    return name.mid(dot + 1);
}

// For "a.txt" this keeps 5 - 3 - 1 = 1 character, "a". `name` must not end in a slash:
// pathExtension disregards it, but the count from the end does not.
QString FileSystem::deletingPathExtension(const QString &name)
{
    const QString extension = pathExtension(name);
    return extension.isEmpty() ? name : name.left(name.size() - extension.size() - 1);
}

// Judges the name alone, and case matters; whether a folder stands there is for isPackage to
// check.
bool FileSystem::hasPackageExtension(const QString &path)
{
    const QString extension = pathExtension(path);
    return !extension.isEmpty()
        && (extension == PlugInExtension || libraryExtensions().contains(extension));
}

bool FileSystem::isHiddenName(const QString &name)
{
    return name.startsWith(u'.');
}

// When links are followed, a link whose target is missing fails with ENOENT; otherwise the facts
// are those of the link itself.
std::optional<FileFacts> FileSystem::facts(const QString &path, Links links, Error *error)
{
    FileFacts facts;
    const QByteArray bytes = encode(path);
    if (const int code = factsAt(AT_FDCWD, bytes.constData(), links == Links::Follow, &facts)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read"), bytes));
        return std::nullopt;
    }
    return facts;
}

// Gives the target as it is stored in the link: it may be relative to the link's folder and need
// not exist. An item that is not a link is an error (EINVAL).
std::optional<QString> FileSystem::symbolicLinkText(const QString &path, Error *error)
{
    const QByteArray bytes = withoutTrailingSlashes(encode(path));
    QByteArray text;
    if (const int code = readLinkAt(AT_FDCWD, bytes, 0, &text)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read link"), bytes));
        return std::nullopt;
    }
    return decode(text);
}

// The item is not followed if it is a link, but the folder is, since whatever is put there lands
// in its target. False also when either cannot be read, so it does not prove that the file systems
// differ.
bool FileSystem::isOnFileSystemOfFolder(const QString &path, const QString &folder)
{
    if (hooks().movesCrossFileSystems) {
        return false;
    }
    struct stat item;
    struct stat target;
    return ::lstat(withoutTrailingSlashes(encode(path)).constData(), &item) == 0
        && ::stat(encode(folder).constData(), &target) == 0 && item.st_dev == target.st_dev;
}

// A link counts even when its target is missing. False also when a folder on the way cannot be
// searched.
bool FileSystem::exists(const QString &path)
{
    struct stat info;
    return !path.isEmpty() && ::lstat(encode(path).constData(), &info) == 0;
}

// Follows links, so a link to a folder is true here, unlike in isPackage.
bool FileSystem::isDirectory(const QString &path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(encode(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool FileSystem::isPackage(const QString &path)
{
    struct stat info;
    return hasPackageExtension(path) && ::lstat(encode(path).constData(), &info) == 0
        && S_ISDIR(info.st_mode);
}

// All or nothing: a folder read only in part gives an error and no names, where the enumerator may
// go on with them. Hidden names are included.
std::optional<QStringList> FileSystem::contentsOfDirectory(const QString &path, Error *error)
{
    const QByteArray bytes = encode(path);
    Descriptor folder(openDirectoryAt(AT_FDCWD, bytes, bytes, true));
    if (folder.fd < 0) {
        setError(error, errorFor(errno, QStringLiteral("Unable to open folder"), bytes));
        return std::nullopt;
    }
    std::vector<QByteArray> names;
    if (const int code = readNames(folder.fd, false, &names)) {
        setError(error, errorFor(code, QStringLiteral("Unable to read folder"), bytes));
        return std::nullopt;
    }
    QStringList result;
    result.reserve(qsizetype(names.size()));
    for (const QByteArray &name : names) {
        result.append(decode(name));
    }
    return result;
}

bool FileSystem::createDirectory(const QString &path, bool withIntermediateDirectories,
                                 quint32 mode, Error *error)
{
    const QByteArray bytes = withoutTrailingSlashes(encode(path));
    if (bytes.isEmpty()) {
        setError(error, errorFor(ENOENT, QStringLiteral("Unable to create folder"), bytes));
        return false;
    }
    QList<QByteArray> steps;
    if (withIntermediateDirectories) {
        // The search begins at 1 to pass over the root: "/a/b/c" gives "/a" and "/a/b", and the
        // whole path is added after the loop.
        for (qsizetype slash = bytes.indexOf('/', 1); slash > 0;
             slash = bytes.indexOf('/', slash + 1)) {
            steps.append(bytes.left(slash));
        }
    }
    steps.append(bytes);
    for (const QByteArray &step : std::as_const(steps)) {
        if (step.endsWith('/')) {
            continue; // a doubled slash
        }
        // Creating first and asking afterwards leaves no gap in which another process could make
        // the folder and cause a failure. Enclosing folders get the same `mode`, less the umask,
        // so it must let the owner write and search them.
        if (::mkdir(step.constData(), mode_t(mode)) == 0) {
            continue;
        }
        const int code = errno;
        struct stat info;
        // A folder already there, or a link to one, counts as success and keeps its permissions,
        // also for the last step.
        if (code == EEXIST && ::stat(step.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
            continue;
        }
        // Something other than a folder is in the way: reported as ENOTDIR, so
        // isAlreadyExistsError is false for it.
        setError(error,
                 errorFor(code == EEXIST ? ENOTDIR : code,
                          QStringLiteral("Unable to create folder"), step));
        return false;
    }
    return true;
}

// A missing item is an error, and a failure midway leaves a folder partly emptied under its own
// name; removeItemSettingItAsideFirst avoids the latter.
bool FileSystem::removeItem(const QString &path, Error *error)
{
    const QByteArray bytes = withoutTrailingSlashes(encode(path));
    return removeAt(AT_FDCWD, bytes, bytes, error);
}

// On false, `leftOver` tells the two failures apart: empty when the item was never renamed, else
// the path of what remains. It may be null.
bool FileSystem::removeItemSettingItAsideFirst(const QString &path, QString *leftOver, Error *error)
{
    if (leftOver) {
        leftOver->clear();
    }
    QByteArray aside;
    // The leading dot makes any remains hidden, so an enumerator that skips hidden files passes
    // them by.
    const RemovalAside removal = removeSettingAsideFirst(withoutTrailingSlashes(encode(path)),
                                                         ".tamsel-removing-", true, &aside, error);
    if (removal == RemovalAside::LeftOver && leftOver) {
        *leftOver = decode(aside);
    }
    return removal == RemovalAside::Removed;
}

bool FileSystem::isAlreadyExistsError(const Error &error)
{
    // The domain is checked too, because the same number can mean something else in another
    // domain.
    return error.domain == ErrorDomain::Posix && error.code == EEXIST;
}

void FileSystem::setTestHooks(const TestHooks &newHooks)
{
    // Replaces the whole set, so hooks left unset in `newHooks` are switched off.
    hooks() = newHooks;
}

// --- Enumerator ---------------------------------------------------------------------------------

struct FileSystem::Enumerator::Level
{
    // Stays open while the level is on the stack: entries and subfolders are looked up through it
    // and not by their full path.
    int fd = -1;
    QByteArray path;
    std::vector<QByteArray> names;
    // The next name to hand out; the current entry is the one before it.
    size_t index = 0;

    ~Level()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

// Opens nothing yet: the folder is read by the first next(), which is also when the error handler
// can first be called.
FileSystem::Enumerator::Enumerator(const QString &folder, Options options,
                                   ErrorHandler errorHandler)
    : m_options(options)
    , m_errorHandler(std::move(errorHandler))
    , m_rootPath(withoutTrailingSlashes(encode(folder)))
{
}

// Defined here because destroying the levels needs the complete Level type.
FileSystem::Enumerator::~Enumerator() = default;

QString FileSystem::Enumerator::path() const
{
    return decode(m_currentPath);
}

QString FileSystem::Enumerator::name() const
{
    return decode(m_currentName);
}

// Decoding replaces bytes that are not valid text, and encoding cannot bring them back. When this
// is false, path() does not lead to the entry, while displayPath() still shows its bytes.
bool FileSystem::Enumerator::hasDecodablePath() const
{
    return encode(decode(m_currentPath)) == m_currentPath;
}

QString FileSystem::Enumerator::displayPath() const
{
    return displayFormOf(m_currentPath);
}

// False when the facts could not be read, and for a link to a folder, since the facts are the
// link's own.
bool FileSystem::Enumerator::isPackage() const
{
    return m_facts && m_facts->isDirectory() && hasPackageExtension(decode(m_currentName));
}

// False means that the enumeration stops. A folder that cannot be opened but that the handler lets
// pass gives true with no level added, so next() goes on with its siblings.
bool FileSystem::Enumerator::openLevel(int parentFd, const QByteArray &name, const QByteArray &path)
{
    // The top folder may be reached through a link (the user picked one); below it links are
    // items of their own and never followed.
    auto level = std::make_unique<Level>();
    level->path = path;
    level->fd = openDirectoryAt(parentFd, name, path, parentFd == AT_FDCWD);
    // errno is taken straight after the opening, before another call can change it.
    int code
        = level->fd < 0 ? errno : readNames(level->fd, m_options.skipsHiddenFiles, &level->names);
    if (code != 0) {
        Error error = errorFor(code,
                               level->fd < 0 ? QStringLiteral("Unable to open folder")
                                             : QStringLiteral("Unable to read folder"),
                               path);
        error.userInfo.insert(QStringLiteral("path"), decode(path));
        // Without a handler, the first folder that fails ends the enumeration.
        if (!m_errorHandler || !m_errorHandler(decode(path), error)) {
            m_stopped = true;
            return false;
        }
        // A folder read only in part still gives what it gave.
        if (level->fd < 0) {
            return true;
        }
    }
    m_levels.push_back(std::move(level));
    return true;
}

// Called at the start of the following next(), so that the caller can inspect the current entry,
// and have it skipped, before its folder is opened. True also when there is nothing to enter.
bool FileSystem::Enumerator::descendIntoCurrent()
{
    if (m_skipCurrent || !m_facts || !m_facts->isDirectory()) {
        return true;
    }
    if (m_options.skipsPackageDescendants && isPackage()) {
        return true;
    }
    // The last level is the one that holds the current entry, because next() drops finished levels
    // only before it picks an entry.
    return openLevel(m_levels.back()->fd, m_currentName, m_currentPath);
}

// Hands out a folder before its contents: with "a" holding "x", and "b" beside it, the order is
// "a", "a/x", "b".
bool FileSystem::Enumerator::next()
{
    if (m_stopped) {
        return false;
    }
    if (!m_started) {
        m_started = true;
        if (!openLevel(AT_FDCWD, m_rootPath, m_rootPath)) {
            return false;
        }
    } else if (!m_levels.empty() && !descendIntoCurrent()) {
        return false;
    }
    while (!m_levels.empty()) {
        Level &level = *m_levels.back();
        if (level.index >= level.names.size()) {
            // Closes the finished folder; its parent's index already stands past it, so the loop
            // goes on with the next sibling. `level` must not be used after this.
            m_levels.pop_back();
            continue;
        }
        m_currentName = level.names[level.index++];
        m_currentPath = joined(level.path, m_currentName);
        m_skipCurrent = false;
        m_factsError = Error();
        FileFacts facts;
        // An entry that vanished since its folder was read is still handed out, without facts and
        // with the error kept; descendIntoCurrent then does not enter it.
        if (const int code = factsAt(level.fd, m_currentName.constData(), false, &facts)) {
            m_facts.reset();
            m_factsError = errorFor(code, QStringLiteral("Unable to read"), m_currentPath);
        } else {
            m_facts = facts;
        }
        return true;
    }
    // Further calls return false and do not start the walk again.
    m_stopped = true;
    return false;
}

} // namespace platform
