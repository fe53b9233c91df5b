#include "platform/Sandbox.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using platform::Sandbox;

namespace {

// Leaves enforcement as every other test expects it: off, as for users.
struct EnforcementGuard
{
    ~EnforcementGuard() { Sandbox::setEnforcedForTesting(false); }
};

TEST(SandboxTest, NotEnforcedForUsersSoReachablePathsNeedNoGrant)
{
    QTemporaryDir dir(testsupport::processTemporaryFolder() + u"/sandbox-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + u"/file";
    QFile(file).open(QIODevice::WriteOnly);

    EXPECT_FALSE(Sandbox::enforced());
    EXPECT_TRUE(Sandbox::accessWithoutGrant(dir.path()));
    EXPECT_TRUE(Sandbox::accessWithoutGrant(file));
    EXPECT_TRUE(Sandbox::accessWithoutGrant(dir.path() + u"/./file/"));
    EXPECT_FALSE(Sandbox::accessWithoutGrant(dir.path() + u"/missing"));
    EXPECT_FALSE(Sandbox::accessWithoutGrant(QStringLiteral("relative")));

    EnforcementGuard guard;
    Sandbox::setEnforcedForTesting(true);
    EXPECT_TRUE(Sandbox::enforced());
    EXPECT_FALSE(Sandbox::accessWithoutGrant(file));
    EXPECT_TRUE(Sandbox::fileSystemLetsUserReach(file));
}

// Root reaches every path, and CI runs as root: there the test runs again in a process of its
// own as the user "nobody", on a folder that user owns, and passes when that process does.
constexpr uid_t Nobody = 65534;
const char *const kOtherUserFolderVariable = "TAMSEL_SANDBOX_TEST_OTHER_USER_FOLDER";

int runAsNobody(const QString &folder, const char *testName)
{
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    const QByteArray program = QFile::encodeName(QFile::symLinkTarget(u"/proc/self/exe"_s));
    const QByteArray filter = QByteArray("--gtest_filter=") + testName;
    std::vector<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        if (!line.startsWith("ASAN_OPTIONS=") && !line.startsWith("LSAN_OPTIONS=")) {
            environment.push_back(line);
        }
    }
    environment.push_back(QByteArray(kOtherUserFolderVariable) + '=' + QFile::encodeName(folder));
    // The leak checker would read its suppressions from the source tree, which that user may not
    // reach.
    environment.push_back(QByteArrayLiteral("ASAN_OPTIONS=detect_leaks=0"));
    std::vector<char *> envp;
    for (QByteArray &line : environment) {
        envp.push_back(line.data());
    }
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(filter.constData()),
                    nullptr};

    const pid_t child = ::fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            ::_exit(10);
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(11);
    }
    int status = -1;
    if (::waitpid(child, &status, 0) != child) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SandboxTest, PermissionsDecideReachability)
{
    QString base = QString::fromLocal8Bit(qgetenv(kOtherUserFolderVariable));
    const bool asOtherUser = ::geteuid() == 0 && base.isEmpty();
    if (asOtherUser) {
        char pattern[] = "/tmp/tamsel-sandbox-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        base = QString::fromLocal8Bit(pattern);
        ASSERT_EQ(::chown(pattern, Nobody, Nobody), 0);
    }
    const auto removeBase = qScopeGuard([&] {
        if (asOtherUser) {
            QDir(base).removeRecursively();
        }
    });
    if (asOtherUser) {
        EXPECT_EQ(runAsNobody(base, "SandboxTest.PermissionsDecideReachability"), 0);
        return;
    }

    QTemporaryDir dir((base.isEmpty() ? testsupport::processTemporaryFolder() : base)
                      + u"/sandbox-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString closed = dir.path() + u"/closed";
    ASSERT_TRUE(QDir().mkdir(closed));
    const QString file = dir.path() + u"/unreadable";
    QFile(file).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(file).constData(), 0200);
    ::chmod(QFile::encodeName(closed).constData(), 0600); // readable, not searchable

    EXPECT_FALSE(Sandbox::fileSystemLetsUserReach(file));
    EXPECT_FALSE(Sandbox::fileSystemLetsUserReach(closed));
    EXPECT_TRUE(Sandbox::fileSystemLetsUserReach(dir.path()));
    ::chmod(QFile::encodeName(closed).constData(), 0700);
}

// The refusals that do not depend on permissions, so that they hold for root too (CI runs as
// root): the path must lead to an item.
TEST(SandboxTest, OnlyPathsThatLeadToAnItemAreReachable)
{
    QTemporaryDir dir(testsupport::processTemporaryFolder() + u"/sandbox-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + u"/file";
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(dir.path() + u"/missing", dir.path() + u"/dangling"));
    ASSERT_TRUE(QFile::link(file, dir.path() + u"/link"));

    const struct
    {
        const char *name;
        QString path;
        bool reachable;
    } cases[] = {
        {"folder", dir.path(), true},
        {"file", file, true},
        {"link to a file", dir.path() + u"/link", true},
        {"missing item", dir.path() + u"/missing", false},
        {"below a missing folder", dir.path() + u"/missing/child", false},
        {"below a file", file + u"/child", false},
        {"dangling link", dir.path() + u"/dangling", false},
        {"relative", QStringLiteral("file"), false},
        {"empty", QString(), false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Sandbox::fileSystemLetsUserReach(c.path), c.reachable) << c.name;
    }
}

} // namespace
