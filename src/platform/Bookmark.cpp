/*
 * Makes and resolves signed records that name a file or folder by path and by identity on disk.
 * Creation standardizes the path, reads the item's identity with statx, loads the installation key
 * and encodes both under an HMAC. Resolution checks that HMAC before it uses the recorded identity
 * or path, then tries the recorded path, the caller's candidates and finally a bounded search for
 * the recorded inode. The key is cached for the process under a mutex and comes from a file made
 * on first use; records signed with another key are refused. Access counts sit in a separate table
 * with its own mutex.
 */
#include "platform/Bookmark.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStandardPaths>
#include <QtEndian>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr char Magic[4] = {'T', 'q', 'B', 'm'};
constexpr quint8 Version = 1;
// The flags are bits of one byte, so a folder with a known birth time is stored as 3.
constexpr quint8 FolderFlag = 1;
constexpr quint8 BirthTimeFlag = 2;
// Magic 4, version 1, flags 1, path length 2 and five 8-byte numbers make 48, which is also the
// offset of the path. encode() and decode() use the same literal offsets, so a change of layout
// must touch both and the version.
constexpr int HeaderSize = 48;
constexpr int MacSize = 32;
constexpr int KeySize = 32;

Error bookmarkError(qint64 code, const QString &message)
{
    return Error{ErrorDomain::Platform, code, message, {}};
}

// ---- the installation's key ------------------------------------------------------------------

struct KeyStore
{
    // Held by installationKey() through the whole load, file access included, so threads of this
    // process that need the key at once wait for one load.
    QMutex mutex;
    QByteArray key; // empty until loaded
};

KeyStore &keyStore()
{
    static KeyStore store;
    return store;
}

// Atomic because a test may set it while create() runs on another thread.
std::atomic<bool> g_creationRefused = false;

// Fills the whole buffer, since getrandom() may deliver fewer bytes than asked or be interrupted
// by a signal. On false, errno still holds the reason, and createKeyFile() reads it straight away.
bool fillRandom(char *buffer, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::getrandom(buffer + done, size - done, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == ENOSYS) {
                // Kernels before 3.17: Qt's system generator reads /dev/urandom.
                QRandomGenerator::system()->generate(buffer + done, buffer + size);
                return true;
            }
            return false;
        }
        done += size_t(got);
    }
    return true;
}

// Reads the key file. 1: read; 0: absent; -1: unusable and should be set aside (wrong size, not
// a regular file); -2: could not be read (the error says why; nothing may replace it).
int readKeyFile(const QByteArray &path, QByteArray *key, Error *error)
{
    // With O_NOFOLLOW a symbolic link in the key file's place fails with ELOOP. That is answered
    // as -1, so the caller renames the link itself aside and leaves its target alone.
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return 0;
        }
        if (errno == ELOOP) {
            return -1;
        }
        *error = posixError(errno, QStringLiteral("Unable to open the bookmark key file"));
        return -2;
    }
    struct stat st
    {
    };
    // Checked on the open descriptor rather than the path, so the type, size and mode belong to
    // the very file that is read below.
    if (::fstat(fd, &st) != 0) {
        *error = posixError(errno, QStringLiteral("Unable to read the bookmark key file"));
        ::close(fd);
        return -2;
    }
    if (!S_ISREG(st.st_mode) || st.st_size != KeySize) {
        ::close(fd);
        return -1;
    }
    // The mask picks the group and other bits: 0644 leaves 044 and is tightened, 0600 leaves 0 and
    // passes.
    if ((st.st_mode & 077) != 0) {
        // The key decides which bookmark data this installation trusts; keep it to its owner.
        ::fchmod(fd, 0600);
        QLM_WARNING(u"The bookmark key file \"" + QFile::decodeName(path)
                    + u"\" could be read by others; its mode is now 0600.");
    }
    QByteArray bytes(KeySize, Qt::Uninitialized);
    ssize_t done = 0;
    while (done < KeySize) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(KeySize - done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // A read of 0 means the file became shorter after fstat(). No errno belongs to that, so
        // EIO is reported, and -2 keeps the caller from replacing the file.
        if (got <= 0) {
            *error = posixError(got < 0 ? errno : EIO,
                                QStringLiteral("Unable to read the bookmark key file"));
            ::close(fd);
            return -2;
        }
        done += got;
    }
    ::close(fd);
    *key = bytes;
    return 1;
}

// Writes a new key beside the target and links it into place, which fails when another process
// made the file first: the first key made is the one every process uses.
bool createKeyFile(const QByteArray &path, Error *error)
{
    // The temporary file lies in the target's folder because link() cannot cross file systems.
    // mkostemp() writes the real name over the X's, so `pattern` is the name to link and unlink
    // afterwards.
    QByteArray pattern = path + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        *error = posixError(errno, QStringLiteral("Unable to create the bookmark key file"));
        return false;
    }
    char bytes[KeySize];
    bool ok = fillRandom(bytes, sizeof bytes);
    // Saved at once, because the calls that follow may overwrite errno.
    int failure = ok ? 0 : errno;
    ok = ok && ::fchmod(fd, 0600) == 0;
    ssize_t done = 0;
    while (ok && done < KeySize) {
        const ssize_t wrote = ::write(fd, bytes + done, size_t(KeySize - done));
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        ok = wrote > 0;
        done += ok ? wrote : 0;
    }
    // The content reaches the disk before the file gets its final name, so a crash cannot leave a
    // key file under that name with its bytes missing.
    ok = ok && ::fsync(fd) == 0;
    if (!ok && failure == 0) {
        failure = errno ? errno : EIO;
    }
    std::memset(bytes, 0, sizeof bytes);
    ::close(fd);
    // link() refuses to replace an existing file, where rename() would destroy a key that another
    // process may already have signed with. EEXIST therefore counts as success: the caller reads
    // the file back and gets the other process's key.
    if (ok && ::link(pattern.constData(), path.constData()) != 0 && errno != EEXIST) {
        ok = false;
        failure = errno;
    }
    ::unlink(pattern.constData());
    if (!ok) {
        *error = posixError(failure, QStringLiteral("Unable to create the bookmark key file"));
        return false;
    }
    // Syncing the folder makes the new name itself survive a crash. A failure here is ignored,
    // since the key can be used either way.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(path)).path());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

// Parent folders get default permissions; the last one is created with mode 0700. mkpath() reports
// no errno, so EACCES stands for whatever went wrong.
bool makeKeyFolder(const QString &folder, Error *error)
{
    const QFileInfo info(folder);
    if (!QDir().mkpath(info.path())) {
        *error = posixError(EACCES, u"Unable to create the folder \"" + info.path() + u'"');
        return false;
    }
    // An existing folder is accepted and keeps the mode it has.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST) {
        *error = posixError(errno, u"Unable to create the folder \"" + folder + u'"');
        return false;
    }
    return true;
}

// The key, loaded or made on first use. Failures are not remembered, so a passing problem (a
// configuration folder that is not mounted yet) costs only the operations made meanwhile.
QByteArray installationKey(Error *error)
{
    KeyStore &store = keyStore();
    QMutexLocker locker(&store.mutex);
    if (!store.key.isEmpty()) {
        return store.key;
    }
    const QString filePath = Bookmark::keyFilePath();
    const QByteArray path = QFile::encodeName(filePath);
    Error failure;
    QByteArray key;
    // A new key is not taken from createKeyFile() but read back in the next round. On a first
    // launch round 0 finds no file and makes one, and round 1 reads it. This way processes that
    // start together end up with the same key, whoever made the file.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int state = readKeyFile(path, &key, &failure);
        if (state == 1) {
            store.key = key;
            return key;
        }
        // A key that cannot be read now may still be the right one. Replacing it would make every
        // record signed with it unresolvable, so the attempt ends here.
        if (state == -2) {
            break;
        }
        if (state == -1) {
            const QString aside = filePath + u".damaged";
            QLM_WARNING(u"The bookmark key file \"" + filePath + u"\" is damaged; it is kept as \""
                        + aside
                        + u"\" and a new key is made. Bookmarks made with the old key no longer "
                          u"resolve.");
            if (::rename(path.constData(), QFile::encodeName(aside).constData()) != 0) {
                failure = posixError(errno,
                                     QStringLiteral("Unable to set the damaged bookmark "
                                                    "key file aside"));
                break;
            }
        }
        if (!makeKeyFolder(QFileInfo(filePath).path(), &failure)
            || !createKeyFile(path, &failure)) {
            break;
        }
    }
    // Reached without an error when the last round made or found a file that no further round was
    // left to read.
    if (failure.isNull()) {
        failure = posixError(EIO, QStringLiteral("Unable to read the bookmark key file"));
    }
    // The caller sees KeyError as the code; the system's reason survives in the message text.
    setError(error,
             bookmarkError(Bookmark::KeyError, failure.message + u" (\"" + filePath + u"\")"));
    return {};
}

// ---- identity on disk -----------------------------------------------------------------------

struct Identity
{
    quint64 device = 0;
    quint64 inode = 0;
    bool isFolder = false;
    // When false, birthTime is 0 and must not be compared.
    bool hasBirthTime = false;
    qint64 size = 0;
    qint64 modificationTime = 0;
    qint64 birthTime = 0;
};

// One signed 64-bit count: 2 s and 5 ns become 2000000005. The range ends in the year 2262.
qint64 nanoseconds(const struct statx_timestamp &t)
{
    return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_nsec);
}

// With followLinks a symbolic link yields the identity of its target, as create() and resolve()
// want; the search passes false and sees the link itself. errorNumber may be null and is written
// on failure only.
std::optional<Identity> identityAt(const QByteArray &path, bool followLinks, int *errorNumber)
{
    struct statx st
    {
    };
    const int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
        if (errorNumber) {
            *errorNumber = errno;
        }
        return std::nullopt;
    }
    Identity identity;
    identity.device = quint64(makedev(st.stx_dev_major, st.stx_dev_minor));
    identity.inode = st.stx_ino;
    identity.isFolder = S_ISDIR(st.stx_mode);
    identity.size = qint64(st.stx_size);
    identity.modificationTime = nanoseconds(st.stx_mtime);
    // Asking for the birth time does not make statx() fail where the file system keeps none; the
    // returned mask tells whether it was filled in.
    identity.hasBirthTime = (st.stx_mask & STATX_BTIME) != 0;
    identity.birthTime = identity.hasBirthTime ? nanoseconds(st.stx_btime) : 0;
    return identity;
}

// Whether `found` is the item that was recorded. Inode numbers are reused once an item is
// deleted, so a bare device and inode match could lead to an unrelated file (which the program
// might then rename or move to the Trash): the birth time settles it where both are known;
// without it a file must also keep its size and modification time. A folder's modification time
// changes with its content, so for folders the kind is all that is left to compare.
bool isRecordedItem(const Identity &recorded, const Identity &found)
{
    if (recorded.device != found.device || recorded.inode != found.inode
        || recorded.isFolder != found.isFolder) {
        return false;
    }
    // A file edited in place keeps its birth time, so it still matches although its size and
    // modification time have changed.
    if (recorded.hasBirthTime && found.hasBirthTime) {
        return recorded.birthTime == found.birthTime;
    }
    return recorded.isFolder
        || (recorded.size == found.size && recorded.modificationTime == found.modificationTime);
}

// ---- the record ------------------------------------------------------------------------------

QByteArray mac(const QByteArray &key, QByteArrayView message)
{
    QMessageAuthenticationCode code(QCryptographicHash::Sha256, key);
    code.addData(message.constData(), message.size());
    return code.result();
}

// Looks at every byte even after a difference, so the time taken does not reveal how many leading
// bytes of a signature were right. The early return gives away the length alone, which is no
// secret.
bool constantTimeEquals(QByteArrayView a, QByteArrayView b)
{
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

struct Record
{
    Identity identity;
    QString path;
};

// The path must be at most MaximumPathBytes long in UTF-8, which create() checks. A 9-byte path
// gives 48 + 9 + 32 = 89 bytes.
QByteArray encode(const Record &record, const QByteArray &key)
{
    const QByteArray path = record.path.toUtf8();
    QByteArray data(HeaderSize, '\0');
    char *p = data.data();
    std::memcpy(p, Magic, 4);
    p[4] = char(Version);
    p[5] = char((record.identity.isFolder ? FolderFlag : 0)
                | (record.identity.hasBirthTime ? BirthTimeFlag : 0));
    // The length field has 16 bits; the limit of 4096 bytes keeps this cast from cutting the
    // value.
    qToBigEndian(quint16(path.size()), p + 6);
    qToBigEndian(record.identity.device, p + 8);
    qToBigEndian(record.identity.inode, p + 16);
    qToBigEndian(record.identity.size, p + 24);
    qToBigEndian(record.identity.modificationTime, p + 32);
    qToBigEndian(record.identity.birthTime, p + 40);
    data.append(path);
    // The signature is computed over header and path before it is appended, so it does not cover
    // itself.
    data.append(mac(key, data));
    return data;
}

// Checks the form, then the signature, and only then reads what the record says.
std::optional<Record> decode(const QByteArray &data, Error *error)
{
    const Error notOurs = bookmarkError(Bookmark::NotBookmarkDataError,
                                        QStringLiteral("The data is not bookmark data of Tamsel."));
    // The shortest record is 48 + 1 + 32 = 81 bytes. The size is tested first, so the magic and
    // version are not read from data too short to hold them.
    if (data.size() < HeaderSize + 1 + MacSize || std::memcmp(data.constData(), Magic, 4) != 0
        || quint8(data[4]) != Version) {
        setError(error, notOurs);
        return std::nullopt;
    }
    // The length is not authenticated yet, so it must agree exactly with the size of the data: a
    // record of 89 bytes has to state 9. The two views below then stay inside the buffer.
    const int pathSize = qFromBigEndian<quint16>(data.constData() + 6);
    if (pathSize < 1 || pathSize > Bookmark::MaximumPathBytes
        || data.size() != HeaderSize + pathSize + MacSize) {
        setError(error, notOurs);
        return std::nullopt;
    }
    // Loaded after the form check, so foreign data is refused without reading a key file or making
    // one. On failure installationKey() has already set the error.
    const QByteArray key = installationKey(error);
    if (key.isEmpty()) {
        return std::nullopt;
    }
    const QByteArrayView signedPart(data.constData(), HeaderSize + pathSize);
    const QByteArrayView signature(data.constData() + HeaderSize + pathSize, MacSize);
    if (!constantTimeEquals(mac(key, signedPart), signature)) {
        setError(error,
                 bookmarkError(Bookmark::AuthenticationError,
                               QStringLiteral("The bookmark data was not made by this "
                                              "installation of Tamsel.")));
        return std::nullopt;
    }
    const char *p = data.constData();
    Record record;
    const quint8 flags = quint8(p[5]);
    record.identity.isFolder = (flags & FolderFlag) != 0;
    record.identity.hasBirthTime = (flags & BirthTimeFlag) != 0;
    record.identity.device = qFromBigEndian<quint64>(p + 8);
    record.identity.inode = qFromBigEndian<quint64>(p + 16);
    record.identity.size = qFromBigEndian<qint64>(p + 24);
    record.identity.modificationTime = qFromBigEndian<qint64>(p + 32);
    record.identity.birthTime = qFromBigEndian<qint64>(p + 40);
    // The length is passed explicitly because the signature follows the path with no terminator
    // between them.
    record.path = QString::fromUtf8(p + HeaderSize, pathSize);
    if (!record.path.startsWith(u'/')) {
        // Signed by us, so this is a fault of ours rather than an attack; refuse it all the same.
        setError(error, notOurs);
        return std::nullopt;
    }
    return record;
}

// ---- the search ------------------------------------------------------------------------------

QString childPath(const QString &folder, const QString &name)
{
    // The root folder is a special case so that "/" and "tmp" give "/tmp" and not "//tmp"; scanned
    // folders are remembered by their path text, so each needs one spelling.
    return folder == u"/" ? QString(u'/' + name) : QString(folder + u'/' + name);
}

// One object serves all stages of a search. The entry budget and the set of visited folders carry
// over from stage to stage, so a folder is read at most once and the total work stays bounded.
class Search
{
public:
    explicit Search(const Identity &recorded) : m_recorded(recorded) { }

    // Looks at the entries of `folder`; answers the item's path when found. Subfolders on the
    // recorded device are appended to `subfolders` when it is given.
    QString scan(const QString &folder, QStringList *subfolders)
    {
        if (m_budget <= 0 || m_scanned.contains(folder)) {
            return {};
        }
        m_scanned.insert(folder);
        const QByteArray encoded = QFile::encodeName(folder);
        const std::optional<Identity> folderIdentity = identityAt(encoded, false, nullptr);
        // The item's folder lies on the item's device (the item could only be the root of a
        // mount, which is never moved); this also keeps the search out of /proc and /sys.
        if (!folderIdentity || !folderIdentity->isFolder
            || folderIdentity->device != m_recorded.device) {
            return {};
        }
        DIR *dir = ::opendir(encoded.constData());
        if (!dir) {
            return {};
        }
        QString found;
        while (m_budget > 0) {
            const dirent *entry = ::readdir(dir);
            if (!entry) {
                break;
            }
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            // Each entry costs one unit whether it matches or not; "." and ".." are free.
            --m_budget;
            // Some file systems do not report the type and answer DT_UNKNOWN; identityAt() settles
            // those entries below.
            const bool maybeFolder = entry->d_type == DT_DIR || entry->d_type == DT_UNKNOWN;
            // The inode number from readdir() spares a statx() for most files: an entry is
            // examined further if its number matches, or if it may be a folder and the caller
            // collects folders.
            if (entry->d_ino != m_recorded.inode && !(subfolders && maybeFolder)) {
                continue;
            }
            const QString path = childPath(folder, QFile::decodeName(entry->d_name));
            const std::optional<Identity> identity
                = identityAt(QFile::encodeName(path), false, nullptr);
            if (!identity) {
                continue;
            }
            // An equal inode number is just a hint, since numbers are reused; isRecordedItem()
            // makes the decision.
            if (entry->d_ino == m_recorded.inode && isRecordedItem(m_recorded, *identity)) {
                found = path;
                break;
            }
            // Folders on another device are left out, because scan() would turn them away anyway.
            if (subfolders && identity->isFolder && identity->device == m_recorded.device) {
                subfolders->append(path);
            }
        }
        ::closedir(dir);
        return found;
    }

    // Scans the folders in the given order and stops at the first hit. Once the budget is spent it
    // returns the last result, empty unless that scan found the item.
    QString scanAll(const QStringList &folders, QStringList *subfolders)
    {
        for (const QString &folder : folders) {
            const QString found = scan(folder, subfolders);
            if (!found.isEmpty() || m_budget <= 0) {
                return found;
            }
        }
        return {};
    }

private:
    Identity m_recorded;
    // Shared by all stages: an old parent folder with 1000 entries leaves 3096 for the rest.
    int m_budget = Bookmark::MaximumSearchedEntries;
    QSet<QString> m_scanned;
};

// Expects a standardized path. "/a/b" gives "/a", "/a" gives "/", and "/" gives an empty string,
// which tells the caller that nothing lies above.
QString parentOf(const QString &path)
{
    if (path == u"/") {
        return {};
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// The stages run from the likeliest place to the least likely, because they draw on one budget and
// a large folder early on can use it up.
QString searchForMovedItem(const Record &record)
{
    Search search(record.identity);
    const QString parent = parentOf(record.path);
    const QString grandparent = parentOf(parent);

    // Renamed in place.
    QString found = search.scan(parent, nullptr);
    // The grandparent is empty when the item lay directly in "/", where there is no level above to
    // look at.
    if (!found.isEmpty() || grandparent.isEmpty()) {
        return found;
    }
    // Moved up one level, or into a folder beside its own (which also covers its own folder
    // being renamed).
    QStringList siblings;
    found = search.scan(grandparent, &siblings);
    if (!found.isEmpty()) {
        return found;
    }
    // The old parent is usually among the siblings, but it has been scanned and is skipped. If it
    // was renamed, it appears under its new name and is read here.
    found = search.scanAll(siblings, nullptr);
    if (!found.isEmpty()) {
        return found;
    }
    // Where people put things: the desktop, documents and downloads folders and their
    // subfolders, breadth first.
    QStringList places;
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::DownloadLocation}) {
        const QString place
            = Bookmark::standardizedPath(QStandardPaths::writableLocation(location));
        // An unknown location yields an empty path and is dropped. Several locations can name the
        // same folder, which is listed once.
        if (place.startsWith(u'/') && !places.contains(place)) {
            places.append(place);
        }
    }
    QStringList subfolders;
    found = search.scanAll(places, &subfolders);
    if (!found.isEmpty()) {
        return found;
    }
    // No list is passed on, so the search goes no deeper than these folders.
    return search.scanAll(subfolders, nullptr);
}

// ---- access counts ---------------------------------------------------------------------------

struct AccessCounts
{
    QMutex mutex;
    // Keyed by standardized path, so "/a/./b" and "/a/b" share one count.
    QHash<QString, Bookmark::AccessCount> counts;
};

AccessCounts &accessCounts()
{
    static AccessCounts instance;
    return instance;
}

} // namespace

QString Bookmark::keyFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + u"/Tamsel/bookmark-key";
}

// Works on the text alone: "/a/b/../c" becomes "/a/c" without a look at the disk. "~/x" becomes
// the home folder plus "/x", while "~name/x" is not expanded. A relative path stays relative, so
// callers must check for the leading slash.
QString Bookmark::standardizedPath(const QString &path)
{
    QString expanded = path;
    if (expanded == u"~" || expanded.startsWith(u"~/")) {
        expanded = QDir::homePath() + expanded.mid(1);
    }
    return QDir::cleanPath(expanded);
}

// The item is examined before the key is loaded, so a call for an unreadable item does not create
// a key file.
QByteArray Bookmark::create(const QString &path, Error *error)
{
    const QString standardized = standardizedPath(path);
    const QByteArray encodedPath = standardized.toUtf8();
    // The limit counts UTF-8 bytes, not characters, because that is what the length field of the
    // record stores.
    if (!standardized.startsWith(u'/') || encodedPath.size() > MaximumPathBytes) {
        setError(error,
                 bookmarkError(InvalidPathError,
                               u"Not an absolute path of at most "
                                   + QString::number(MaximumPathBytes) + u" bytes: \""
                                   + standardized + u'"'));
        return {};
    }
    if (g_creationRefused) {
        setError(error, posixError(EACCES, u"Unable to read \"" + standardized + u'"'));
        return {};
    }
    int errorNumber = 0;
    // Links are followed, so for a link the record holds the link's path with the identity of its
    // target. resolve() follows links at the recorded path as well, to compare like with like.
    const std::optional<Identity> identity
        = identityAt(QFile::encodeName(standardized), true, &errorNumber);
    if (!identity) {
        setError(error, posixError(errorNumber, u"Unable to read \"" + standardized + u'"'));
        return {};
    }
    const QByteArray key = installationKey(error);
    if (key.isEmpty()) {
        return {};
    }
    return encode(Record{*identity, standardized}, key);
}

std::optional<Bookmark::Resolution> Bookmark::resolve(const QByteArray &data, Error *error,
                                                      const QStringList &candidatePaths)
{
    const std::optional<Record> record = decode(data, error);
    if (!record) {
        return std::nullopt;
    }
    const std::optional<Identity> atPath
        = identityAt(QFile::encodeName(record->path), true, nullptr);
    if (atPath && isRecordedItem(record->identity, *atPath)) {
        return Resolution{record->path, false};
    }
    // Candidates come before the replaced-item case below. If the item moved to a path the caller
    // knows and a new file took its old place, the item itself is returned and not the newcomer.
    for (const QString &candidate : candidatePaths) {
        const QString path = standardizedPath(candidate);
        if (!path.startsWith(u'/') || path == record->path) {
            continue;
        }
        const std::optional<Identity> identity = identityAt(QFile::encodeName(path), true, nullptr);
        if (identity && isRecordedItem(record->identity, *identity)) {
            return Resolution{path, true};
        }
    }
    // An item with another identity lies at the recorded path, as after a save that writes a new
    // file and renames it over the old one. The path wins without a search, and the caller is told
    // to make the data again.
    if (atPath) {
        return Resolution{record->path, true};
    }
    const QString found = searchForMovedItem(*record);
    if (!found.isEmpty()) {
        return Resolution{found, true};
    }
    setError(error,
             bookmarkError(ItemNotFoundError,
                           u"No file or folder at \"" + record->path
                               + u"\", and it was not found elsewhere."));
    return std::nullopt;
}

bool Bookmark::startAccessingSecurityScopedResource(const QString &path)
{
    AccessCounts &counts = accessCounts();
    QMutexLocker locker(&counts.mutex);
    ++counts.counts[standardizedPath(path)].starts;
    return true;
}

void Bookmark::stopAccessingSecurityScopedResource(const QString &path)
{
    AccessCounts &counts = accessCounts();
    QMutexLocker locker(&counts.mutex);
    // A stop without a start is counted too and shows up as an unbalanced count, 0 starts and 1
    // stop.
    ++counts.counts[standardizedPath(path)].stops;
}

Bookmark::AccessCount Bookmark::accessCount(const QString &path)
{
    AccessCounts &counts = accessCounts();
    QMutexLocker locker(&counts.mutex);
    // value() adds no entry; a path that was never accessed gives 0 and 0, which counts as
    // balanced.
    return counts.counts.value(standardizedPath(path));
}

void Bookmark::forgetKeyForTesting()
{
    KeyStore &store = keyStore();
    QMutexLocker locker(&store.mutex);
    // QByteArray is implicitly shared, so fill() detaches first and a key already returned to
    // another thread stays intact.
    store.key.fill('\0');
    store.key.clear();
}

// create() looks at this flag after its path check, so an invalid path still reports
// InvalidPathError while creation is refused.
void Bookmark::setCreationRefusedForTesting(bool refused)
{
    g_creationRefused = refused;
}

} // namespace platform
