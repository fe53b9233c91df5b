#include "platform/Sandbox.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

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

TEST(SandboxTest, PermissionsDecideReachability)
{
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reaches every path";
    }
    QTemporaryDir dir(testsupport::processTemporaryFolder() + u"/sandbox-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString closed = dir.path() + u"/closed";
    ASSERT_TRUE(QDir().mkdir(closed));
    const QString file = dir.path() + u"/unreadable";
    QFile(file).open(QIODevice::WriteOnly);
    ::chmod(QFile::encodeName(file).constData(), 0200);
    ::chmod(QFile::encodeName(closed).constData(), 0600); // readable, not searchable

    EXPECT_FALSE(Sandbox::fileSystemLetsUserReach(file));
    EXPECT_FALSE(Sandbox::fileSystemLetsUserReach(closed));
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
