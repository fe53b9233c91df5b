#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// What the file system tells about one item (statx, or lstat where statx is missing).
struct FileFacts
{
    enum class Type {
        Regular,
        Directory,
        SymbolicLink,
        Fifo,
        Socket,
        CharacterDevice,
        BlockDevice,
        Unknown
    };

    Type type = Type::Unknown;
    qint64 size = 0; // st_size in bytes; for a symbolic link the length of its target
    qint64 allocatedSize = 0; // the blocks on disk, in bytes
    QDateTime modificationDate; // UTC, millisecond precision (what QDateTime keeps)
    QDateTime statusChangeDate; // UTC
    // UTC; null when the file system keeps no birth time (tmpfs before Linux 5.x, NFS, procfs)
    // or the kernel has no statx.
    QDateTime birthDate;
    quint64 device = 0;
    quint64 inode = 0;
    quint32 permissions = 0; // the mode's 07777 bits

    bool isRegular() const { return type == Type::Regular; }
    bool isDirectory() const { return type == Type::Directory; }
    bool isSymbolicLink() const { return type == Type::SymbolicLink; }
    // FIFOs, sockets and device nodes: opening one can block for ever or reach hardware, so the
    // program never reads, copies or previews them.
    bool isSpecial() const
    {
        return type == Type::Fifo || type == Type::Socket || type == Type::CharacterDevice
            || type == Type::BlockDevice;
    }
};

// File operations that never replace an existing item, the facts of an item, the package rule
// and a walk over a folder.
//
// Moves use renameat2(RENAME_NOREPLACE), and copies create with O_EXCL (mkdir, symlink and
// mkfifo fail on an existing name by themselves), so that a name chosen as free a moment ago is
// never overwritten when something appeared there meanwhile: the operation fails with EEXIST
// (isAlreadyExistsError) and the caller picks another name. A move between file systems (EXDEV)
// copies to a hidden temporary name in the target folder, syncs, renames the copy to the final
// name without replacing, and then removes the original. Paths are absolute, in the local 8-bit
// encoding of QFile::encodeName. All functions can be called from any thread.
class FileSystem
{
public:
    // Folders with these extensions count as one file (packages): libraries and type plug-ins.
    // Compared case-sensitively with the path extension.
    static const QStringList &libraryExtensions(); // "tqlib", "tamsellib", "tamselLibrary"
    static inline const QString PlugInExtension = QStringLiteral("tqtype");

    // The text after the last dot of the last component; empty when there is none, when the only
    // dot starts the name (".profile") or when the name ends with the dot.
    static QString pathExtension(const QString &path);
    // The last path component without its extension (and the dot).
    static QString deletingPathExtension(const QString &name);
    static QString lastPathComponent(const QString &path);
    static bool hasPackageExtension(const QString &path);
    // A hidden item's name starts with a dot.
    static bool isHiddenName(const QString &name);

    enum class Links { Follow, DontFollow };
    static std::optional<FileFacts> facts(const QString &path, Links links, Error *error);
    // The text of the symbolic link at `path`, as written (a relative one stays relative).
    static std::optional<QString> symbolicLinkText(const QString &path, Error *error);
    // The item at `path` (a link itself, not followed) lies on the file system of `folder`, so
    // that moving it there is a rename. False when either cannot be read, and always while the
    // test hooks make moves cross file systems.
    static bool isOnFileSystemOfFolder(const QString &path, const QString &folder);
    // Something is at `path`, a dangling symbolic link included (lstat).
    static bool exists(const QString &path);
    // A folder is at `path`, following symbolic links.
    static bool isDirectory(const QString &path);
    // A folder (not a link to one) whose extension is a package extension.
    static bool isPackage(const QString &path);

    // The names in a folder, hidden ones included, sorted by their bytes.
    static std::optional<QStringList> contentsOfDirectory(const QString &path, Error *error);
    // An existing folder is fine; an existing file is an error (EEXIST). New folders get `mode`
    // (and the umask), intermediate ones too.
    static bool createDirectory(const QString &path, bool withIntermediateDirectories, quint32 mode,
                                Error *error);
    // Moves `from` to `to`, which must not exist (EEXIST otherwise). Between file systems the
    // item is copied and the original removed, unless `between` is Refuse: the move then fails
    // with EXDEV and nothing is copied, so that a caller can run the copy elsewhere (a bind mount
    // of one file system counts as another, as it does for rename). A folder moved between file
    // systems is set aside under a hidden name in its own folder before it is removed, so that
    // its name never holds a half-removed folder: when it cannot be set aside it is still whole
    // and the copy goes again; when it cannot be removed whole its whole copy stays at `to`, and
    // the error names the copy under KeptCopyPathKey and what is left of the original under
    // LeftOverPathKey in its user info.
    enum class BetweenFileSystems { Copy, Refuse };
    static bool moveItem(const QString &from, const QString &to, Error *error,
                         BetweenFileSystems between = BetweenFileSystems::Copy);
    static inline const QString KeptCopyPathKey = QStringLiteral("keptCopyPath");
    static inline const QString LeftOverPathKey = QStringLiteral("leftOverPath");
    // The copy of a move between file systems is made in a hidden folder ".tamsel-move-<random>"
    // of the target folder, which the move holds locked (flock) while it runs; a move killed
    // during its copy leaves that folder behind. This removes from `folder` every such item of
    // this user (a folder, or a file that an earlier version copied under that name) that no
    // running move holds, logs each, and answers their paths. Links, other users' items, other
    // names and items whose lock cannot be taken (held, or a file system without locks) stay.
    // Every move between file systems runs it on its target folder first, once per folder and
    // run.
    static QStringList removeLeftoversOfMoves(const QString &folder);
    // While it is set, every move between file systems notes its folder in `folder` (a symbolic
    // link each, removed when the move ends), so that removeLeftoversOfUnfinishedMoves() finds
    // at the next start what a move killed in an earlier run left, wherever it went.
    static void setMoveRecordsFolder(const QString &folder);
    // removeLeftoversOfMoves() in every folder that a noted move went into; a note goes once its
    // folder is gone. Answers the paths removed.
    static QStringList removeLeftoversOfUnfinishedMoves();
    // Copies `from` to `to`, which must not exist: files with their permissions and dates,
    // folders recursively, symbolic links as links, FIFOs as new FIFOs. Sockets and device nodes
    // inside a folder are left out (a socket means nothing without its server, and a user
    // cannot make device nodes); copying one by itself fails with ENOTSUP. A failed copy leaves
    // nothing at `to`. Synced: every copied file and folder is on the disk when this returns
    // (an fsync each, milliseconds apiece on a journaling file system); Unsynced leaves that to
    // the kernel, for copies whose original stays.
    enum class Durability { Synced, Unsynced };
    static bool copyItem(const QString &from, const QString &to, Error *error,
                         Durability durability = Durability::Synced);
    // Removes a file, a link (not its target) or a folder with everything in it.
    static bool removeItem(const QString &path, Error *error);
    // Removes the item at `path` so that it is never left half removed there: it first takes a
    // short hidden name in its own folder (a rename: the same file system, nothing replaced,
    // never a copy; EXDEV fails) and is removed under that name. False when it could not be
    // renamed (it is then whole at `path`, and `leftOver` is empty) or not removed whole
    // (`leftOver` then names what is left, under the hidden name). `leftOver` may be null.
    static bool removeItemSettingItAsideFirst(const QString &path, QString *leftOver, Error *error);

    // The error of an operation that failed because its target exists.
    static bool isAlreadyExistsError(const Error &error);

    // Test seams. `openDirectory` answers an errno value with which opening that folder (in a
    // walk or a copy) fails, or 0; `renameNoReplaceUnsupported` makes moves take the way used on
    // file systems that refuse RENAME_NOREPLACE (EINVAL); `movesCrossFileSystems` makes every
    // move take the way used between file systems (EXDEV), where `beforeRenamingMovedCopy` is
    // called with the whole copy's temporary path before it takes its final name (the setting
    // aside of a moved folder's original stays a rename in its own folder); `removeEntry`
    // answers an errno value with which removing that file, link or folder fails, or 0. Only for
    // tests; not thread-safe.
    struct TestHooks
    {
        std::function<int(const QString &path)> openDirectory;
        bool renameNoReplaceUnsupported = false;
        bool movesCrossFileSystems = false;
        std::function<void(const QString &temporaryPath)> beforeRenamingMovedCopy{};
        std::function<int(const QString &path)> removeEntry{};
    };
    static void setTestHooks(const TestHooks &hooks);

    class Enumerator;
};

// A deep walk over a folder in pre-order, the entries of each folder sorted by their bytes; the
// facts of every item are read as it comes (lstat: links are items, never followed). The
// walk holds one descriptor per level, so it also works below PATH_MAX's depth.
class FileSystem::Enumerator
{
public:
    struct Options
    {
        bool skipsHiddenFiles = false;
        bool skipsPackageDescendants = false;
    };
    // Called for a folder that cannot be opened or read (the top folder too), with its path and
    // the error; answers whether the walk goes on.
    using ErrorHandler = std::function<bool(const QString &path, const Error &error)>;

    Enumerator(const QString &folder, Options options, ErrorHandler errorHandler);
    ~Enumerator();
    Enumerator(const Enumerator &) = delete;
    Enumerator &operator=(const Enumerator &) = delete;

    // Moves to the next item; false at the end or after the error handler stopped the walk.
    bool next();
    QString path() const;
    QString name() const;
    // Whether path() leads back to the current item. File names here are bytes, read as UTF-8;
    // a name (the item's, or a folder's above it) that is not valid UTF-8 decodes with U+FFFD in
    // place of its bad bytes, and the path so made names nothing, or another item.
    bool hasDecodablePath() const;
    // The path for a person to read: every byte that is not part of valid UTF-8 written as
    // "\xFF", so that a name such as "bad\xFF\xFEutf8.txt" can be found again and renamed.
    QString displayPath() const;
    // Null when the facts of the item could not be read; factsError() then says why.
    const std::optional<FileFacts> &facts() const { return m_facts; }
    const Error &factsError() const { return m_factsError; }
    bool isPackage() const;
    // Do not descend into the current item.
    void skipDescendants() { m_skipCurrent = true; }

private:
    struct Level;
    bool descendIntoCurrent();
    bool openLevel(int parentFd, const QByteArray &name, const QByteArray &path);

    Options m_options;
    ErrorHandler m_errorHandler;
    std::vector<std::unique_ptr<Level>> m_levels;
    QByteArray m_currentName;
    QByteArray m_currentPath;
    std::optional<FileFacts> m_facts;
    Error m_factsError;
    bool m_started = false;
    bool m_stopped = false;
    bool m_skipCurrent = false;
    QByteArray m_rootPath;
};

} // namespace platform
