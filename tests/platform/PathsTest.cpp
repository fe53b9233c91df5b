/*
 * Checks how user paths are tidied and where the program's folders lie, using temporary folders
 * and redirected environment variables so that the results are predictable. The expected home
 * comes straight from the password database or from Qt, depending on which source the tested
 * function should use. Folder tests also read the permissions back from disk, since a private
 * folder must be private however it came to exist.
 */
#include "platform/Paths.h"

#include "platform/FileSystem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

// Gives 0 when the path cannot be examined, so a missing folder fails the comparison with 0700.
// Links are not followed, so the mode belongs to the path itself.
quint32 permissions(const QString &path)
{
    const auto facts = FileSystem::facts(path, FileSystem::Links::DontFollow, nullptr);
    return facts ? facts->permissions : 0;
}

// Points an environment variable elsewhere while it lives.
class ScopedEnvironment
{
public:
    // The old value is read in the initializer list, before the body overwrites the variable.
    ScopedEnvironment(const char *name, const QString &value) : m_name(name), m_old(qgetenv(name))
    {
        qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnvironment() { qputenv(m_name, m_old); }

private:
    // The pointer is kept without copying the text, so the name must outlive this object; the
    // tests pass string literals.
    const char *m_name;
    QByteArray m_old;
};

// An empty result means that the user has no entry or that the entry names no home.
QString passwordDatabaseHome(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    return entry && entry->pw_dir ? QFile::decodeName(entry->pw_dir) : QString();
}

TEST(Paths, StandardizingExpandsTildesAndCleansWithoutResolvingLinks)
{
    const QString home = QDir::homePath();
    struct Case
    {
        QString input;
        QString expected;
    };
    // A tilde is expanded only at the start and only for a known user, as the last two rows show.
    // Going up from the root stays at the root, so "/../x" becomes "/x".
    const Case cases[] = {
        {u"~"_s, home},
        {u"~/"_s, home},
        {u"~/a/../b/"_s, home + u"/b"},
        {u"/a/./b//c/"_s, u"/a/b/c"_s},
        {u"/a/b/.."_s, u"/a"_s},
        {u"/.."_s, u"/"_s},
        {u"/../x"_s, u"/x"_s},
        {u"/"_s, u"/"_s},
        {u""_s, u""_s},
        {u"relative/./x/"_s, u"relative/x"_s},
        {u"/a~b/~"_s, u"/a~b/~"_s},
        {u"~no-such-user-tamsel/x"_s, u"~no-such-user-tamsel/x"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Paths::standardizedPath(c.input), c.expected) << c.input.toStdString();
    }
    if (const struct passwd *root = ::getpwnam("root")) {
        EXPECT_EQ(Paths::standardizedPath(u"~root/x"_s),
                  QDir::cleanPath(QFile::decodeName(root->pw_dir) + u"/x"));
    }

    // A link stays in the path: a library is known by the path the user sees.
    QTemporaryDir folder(testsupport::processTemporaryFolder() + u"/paths-XXXXXX");
    QDir().mkpath(folder.path() + u"/real");
    ASSERT_EQ(::symlink("real", QFile::encodeName(folder.path() + u"/link").constData()), 0);
    // The trailing slash goes, yet the result still ends in "link" and not in "real".
    EXPECT_EQ(Paths::standardizedPath(folder.path() + u"/link/"), folder.path() + u"/link");
}

TEST(Paths, TheRealHomeComesFromThePasswordDatabaseNotFromHome)
{
    const QString expected = passwordDatabaseHome(::getuid());
    if (expected.isEmpty()) {
        GTEST_SKIP() << "this user has no password-database entry";
    }
    // The test main points $HOME at a private folder, as a sandbox container would.
    ASSERT_NE(QDir::homePath(), expected);
    EXPECT_EQ(Paths::realHomeFolder(), QDir::cleanPath(expected));
    EXPECT_EQ(Paths::previousVersionDataFolder(),
              QDir::cleanPath(expected) + u"/Library/Application Support/Tamsel");
}

TEST(Paths, AUserWithoutAPasswordEntryFallsBackToHomeWithOneLogLine)
{
    // A user id unlikely to be in use; the test is skipped where it does exist.
    const uid_t unknown = 0x7ffffff0;
    if (!passwordDatabaseHome(unknown).isEmpty()) {
        GTEST_SKIP() << "uid " << unknown << " has an entry here";
    }
    testsupport::LogCapture log;
    EXPECT_EQ(Paths::realHomeFolderOfUser(unknown), QDir::cleanPath(QDir::homePath()));
    // The second call must give the same folder but add no second log line.
    EXPECT_EQ(Paths::realHomeFolderOfUser(unknown), QDir::cleanPath(QDir::homePath()));
    // Once per run: a user without an entry would have logged it before this test.
    const QStringList lines = log.lines();
    if (passwordDatabaseHome(::getuid()).isEmpty()) {
        EXPECT_LE(lines.size(), 1);
        return;
    }
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.first().contains(u"Warning: No password-database entry for user id "
                                       + QString::number(unknown)));
}

TEST(Paths, ThePreviousVersionsDataIsNeverOurOwnFolder)
{
    EXPECT_TRUE(
        Paths::previousVersionDataFolder().endsWith(u"/Library/Application Support/Tamsel"));
    EXPECT_NE(Paths::previousVersionDataFolder(),
              Paths::applicationSupportFolder(nullptr) + u"/Tamsel");
}

TEST(Paths, DataAndCacheFoldersAreCreatedOwnerOnly)
{
    QTemporaryDir folder(testsupport::processTemporaryFolder() + u"/paths-XXXXXX");
    // Neither folder nor their common parent "new" exists yet, so the calls below have to create
    // the whole chain.
    const ScopedEnvironment data("XDG_DATA_HOME", folder.path() + u"/new/data");
    const ScopedEnvironment cache("XDG_CACHE_HOME", folder.path() + u"/new/cache");

    Error error;
    EXPECT_EQ(Paths::applicationSupportFolder(&error), folder.path() + u"/new/data");
    EXPECT_EQ(permissions(folder.path() + u"/new/data"), 0700u);

    const QString caches = Paths::cachesFolder(&error);
    EXPECT_EQ(caches, folder.path() + u"/new/cache/Tamsel");
    EXPECT_EQ(permissions(caches), 0700u);
    // One made readable by others is made private again.
    ASSERT_EQ(::chmod(QFile::encodeName(caches).constData(), 0755), 0);
    EXPECT_EQ(Paths::cachesFolder(&error), caches);
    EXPECT_EQ(permissions(caches), 0700u);

    // A file in the way is an error, not a folder.
    const ScopedEnvironment blocked("XDG_CACHE_HOME", folder.path() + u"/file");
    QFile file(folder.path() + u"/file");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(Paths::cachesFolder(&error).isEmpty());
    EXPECT_FALSE(error.isNull());
}

TEST(Paths, NewLibrariesAreMadeInAPrivateFolderBesideTheLibrariesFolder)
{
    QTemporaryDir folder(testsupport::processTemporaryFolder() + u"/paths-XXXXXX");
    const QString libraries = folder.path() + u"/Tamsel/Libraries";
    ASSERT_TRUE(QDir().mkpath(libraries));

    Error error;
    // The trailing slash must not count as a path level: the new folder belongs beside
    // "Libraries", not inside it.
    const QString temporary = Paths::temporaryFolderForNewLibraries(libraries + u'/', &error);
    EXPECT_EQ(temporary, folder.path() + u"/Tamsel/Temporary");
    EXPECT_EQ(permissions(temporary), 0700u);
    const auto there = FileSystem::facts(temporary, FileSystem::Links::DontFollow, nullptr);
    const auto here = FileSystem::facts(libraries, FileSystem::Links::DontFollow, nullptr);
    ASSERT_TRUE(there && here);
    // Being on one device matters because a rename cannot move a folder to another file system.
    EXPECT_EQ(there->device, here->device);

    // The root has no folder beside it and an empty path names no place, so both give an empty
    // result.
    EXPECT_TRUE(Paths::temporaryFolderForNewLibraries(u"/"_s, &error).isEmpty());
    EXPECT_TRUE(Paths::temporaryFolderForNewLibraries(QString(), &error).isEmpty());
}

} // namespace
