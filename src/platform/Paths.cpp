/*
 * Locates the folders for the program's data, caches and temporary libraries, and turns paths into
 * one normalized spelling. Base paths come from QStandardPaths, the password database or the
 * caller, and pass through standardizedPath before they are returned or extended. Folders that
 * must be private go through makePrivateFolder, which also corrects the mode of an existing one,
 * while the shared data folder is only created. Functions that can fail return an empty string and
 * report through their Error argument. The one piece of shared state is an atomic flag that limits
 * a warning to once per run.
 */
#include "platform/Paths.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr quint32 PrivateFolderMode = 0700;

std::atomic<bool> g_homeFallbackLogged{false};

// getpwuid_r / getpwnam_r with a buffer that grows on ERANGE. Empty when there is no entry.
template<typename Lookup>
QString homeFromPasswordDatabase(Lookup lookup)
{
    // sysconf gives -1 when the system states no limit, so the size starts at 1024 then; either
    // way it is only a first guess.
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(hint > 0 ? hint : 1024));
    for (;;) {
        struct passwd entry;
        struct passwd *result = nullptr;
        const int code = lookup(&entry, buffer.data(), buffer.size(), &result);
        // Doubling stops once the buffer has reached 1 MiB. A further ERANGE then falls through to
        // the next test and counts as no entry, so the loop always ends.
        if (code == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // A code of 0 with a null result is how these calls report that no such user exists, so
        // both have to be tested.
        if (code != 0 || !result || !result->pw_dir || !*result->pw_dir) {
            return {};
        }
        // pw_dir points into the local buffer; decodeName makes a QString of its own before that
        // buffer is freed.
        return QFile::decodeName(result->pw_dir);
    }
}

QString homeOfUid(uid_t uid)
{
    return homeFromPasswordDatabase(
        [uid](passwd *entry, char *buffer, size_t size, passwd **result) {
            return ::getpwuid_r(uid, entry, buffer, size, result);
        });
}

QString homeOfName(const QString &name)
{
    const QByteArray bytes = QFile::encodeName(name);
    return homeFromPasswordDatabase(
        [&bytes](passwd *entry, char *buffer, size_t size, passwd **result) {
            return ::getpwnam_r(bytes.constData(), entry, buffer, size, result);
        });
}

// Creates `path` (with its parents) owner-only, and makes an existing one owner-only again.
bool makePrivateFolder(const QString &path, Error *error)
{
    if (!FileSystem::createDirectory(path, true, PrivateFolderMode, error)) {
        return false;
    }
    const QByteArray bytes = QFile::encodeName(path);
    struct stat info;
    if (::stat(bytes.constData(), &info) != 0) {
        setError(error, posixError(errno, u"Unable to read \"" + path + u'"'));
        return false;
    }
    // The mask covers the setuid, setgid and sticky bits too, so a folder with mode 02700 is also
    // reset to 0700. One that already matches is left without a chmod call.
    if ((info.st_mode & 07777) != PrivateFolderMode
        && ::chmod(bytes.constData(), PrivateFolderMode) != 0) {
        setError(error, posixError(errno, u"Unable to make \"" + path + u"\" private"));
        return false;
    }
    return true;
}

} // namespace

QString Paths::applicationSupportFolderPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return folder.isEmpty() ? QString() : standardizedPath(folder);
}

QString Paths::applicationSupportFolder(Error *error)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (folder.isEmpty()) {
        setError(error, posixError(ENOENT, QStringLiteral("No per-user data folder")));
        return {};
    }
    // The XDG base directory rules want a data folder made by us to be owner-only; one that
    // exists already keeps its mode.
    if (!FileSystem::createDirectory(folder, true, PrivateFolderMode, error)) {
        return {};
    }
    return standardizedPath(folder);
}

QString Paths::realHomeFolder()
{
    return realHomeFolderOfUser(::getuid());
}

QString Paths::realHomeFolderOfUser(uid_t uid)
{
    const QString home = homeOfUid(uid);
    if (!home.isEmpty()) {
        return standardizedPath(home);
    }
    QString fallback = qEnvironmentVariable("HOME");
    if (fallback.isEmpty()) {
        fallback = QStringLiteral("/");
    }
    // exchange returns the old value, so exactly one caller logs even when several threads get
    // here together; a later call for another uid stays silent.
    if (!g_homeFallbackLogged.exchange(true)) {
        QLM_WARNING(u"No password-database entry for user id " + QString::number(uid)
                    + u"; using $HOME as the real home folder: " + fallback);
    }
    return standardizedPath(fallback);
}

QString Paths::previousVersionDataFolder()
{
    // Built on the password database's home rather than on $HOME, so changing that variable does
    // not move this folder while the user has an entry.
    return standardizedPath(realHomeFolder() + u"/Library/Application Support/Tamsel");
}

QString Paths::temporaryFolderForNewLibraries(const QString &librariesFolder, Error *error)
{
    const QString libraries = standardizedPath(librariesFolder);
    // Neither an empty path nor "/" has a folder beside it that could hold "Temporary".
    if (libraries.isEmpty() || libraries == u"/") {
        setError(error, posixError(EINVAL, u"No managed folder for \"" + librariesFolder + u'"'));
        return {};
    }
    // Keeps everything up to and including the last slash: "/data/Tamsel/Libraries" gives
    // "/data/Tamsel/Temporary".
    const QString folder
        = libraries.left(libraries.lastIndexOf(u'/') + 1) + QStringLiteral("Temporary");
    return makePrivateFolder(folder, error) ? folder : QString();
}

QString Paths::cachesFolder(Error *error)
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (root.isEmpty()) {
        setError(error, posixError(ENOENT, QStringLiteral("No per-user cache folder")));
        return {};
    }
    const QString folder = standardizedPath(root + u"/Tamsel");
    return makePrivateFolder(folder, error) ? folder : QString();
}

QString Paths::standardizedPath(const QString &path)
{
    QString expanded = path;
    if (path.startsWith(u'~')) {
        const qsizetype slash = path.indexOf(u'/');
        // For "~ann/x" the slash is at 4, so the user is the 3 characters "ann". "~" and "~/x"
        // both give an empty user.
        const QString user = path.mid(1, slash < 0 ? -1 : slash - 1);
        // The home of this process, as the platform's tilde expansion does; "~user" asks the
        // password database and stays as written for a user who does not exist.
        const QString home = user.isEmpty() ? QDir::homePath() : homeOfName(user);
        if (!home.isEmpty()) {
            expanded = home + (slash < 0 ? QString() : path.mid(slash));
        }
    }
    QString clean = QDir::cleanPath(expanded);
    // The parent of "/" is "/" itself; cleanPath keeps a leading "/.." as written.
    while (clean == u"/.." || clean.startsWith(u"/../")) {
        // Each pass drops one leading "/..": "/../../a" becomes "/../a", then "/a". Exactly "/.."
        // has nothing left after it and becomes "/".
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    }
    return clean;
}

} // namespace platform
