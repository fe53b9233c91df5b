#include "platform/Sandbox.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>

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

// Which of `paths` the user nobody can read, asked of a child process that has become that user.
// Empty when the child could not be made.
std::vector<bool> readableByNobody(const std::vector<QByteArray> &paths)
{
    int results[2];
    if (::pipe(results) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(results[0]);
        ::close(results[1]);
        return {};
    }
    if (child == 0) {
        ::close(results[0]);
        if (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0) {
            ::_exit(10);
        }
        for (const QByteArray &path : paths) {
            const char reachable = ::access(path.constData(), R_OK) == 0 ? 1 : 0;
            if (::write(results[1], &reachable, 1) != 1) {
                ::_exit(12);
            }
        }
        ::_exit(0);
    }
    ::close(results[1]);
    std::vector<bool> readable;
    char reachable = 0;
    while (readable.size() < paths.size() && ::read(results[0], &reachable, 1) == 1) {
        readable.push_back(reachable != 0);
    }
    ::close(results[0]);
    int status = -1;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || readable.size() != paths.size()) {
        return {};
    }
    return readable;
}

// The regular files this process has mapped: the program, and the shared libraries that the
// child started from it loads again.
std::vector<QByteArray> mappedFiles()
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly)) {
        return {};
    }
    std::vector<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) {
            continue;
        }
        const QByteArray path = line.mid(slash);
        struct stat info;
        if (::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode)
            && std::find(files.begin(), files.end(), path) == files.end()) {
            files.push_back(path);
        }
    }
    return files;
}

// Makes `relative` below `base` with every folder on the way open to other users (mode 755),
// whatever the umask; `base` itself too, as mkdtemp makes it private.
bool makeOpenFolders(const QString &base, const QString &relative)
{
    QString folder = base;
    if (::chmod(QFile::encodeName(folder).constData(), 0755) != 0) {
        return false;
    }
    for (const QString &part : relative.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u"."_s) {
            continue;
        }
        folder += u'/' + part;
        const QByteArray path = QFile::encodeName(folder);
        if ((::mkdir(path.constData(), 0755) != 0 && errno != EEXIST)
            || ::chmod(path.constData(), 0755) != 0) {
            return false;
        }
    }
    return true;
}

// What the child as nobody runs: the test program itself when that user can read it and every
// file it loads. Otherwise (the build tree lies in a folder other users cannot enter, such as
// root's home or a private temporary folder) the files nobody cannot read are linked or copied
// into `stage`, in their places relative to the build tree, so that the program's RPATH
// ($ORIGIN/../lib/tamsel) finds the copies of its libraries. Empty, with `why` set, when neither
// works.
QString programNobodyCanRun(const QString &stage, QString *why)
{
    const QString program = QFile::symLinkTarget(u"/proc/self/exe"_s);
    std::vector<QByteArray> files = mappedFiles();
    const QByteArray programPath = QFile::encodeName(program);
    if (std::find(files.begin(), files.end(), programPath) == files.end()) {
        files.push_back(programPath);
    }
    const std::vector<bool> readable = readableByNobody(files);
    if (readable.empty()) {
        *why = u"could not ask as the user nobody which files it can read"_s;
        return {};
    }
    // The build tree: the program lies in its bin/.
    const QDir tree(QDir::cleanPath(QFileInfo(program).dir().absoluteFilePath(u".."_s)));
    bool staged = false;
    for (size_t i = 0; i < files.size(); ++i) {
        if (readable[i]) {
            continue;
        }
        const QString file = QFile::decodeName(files[i]);
        const QString relative = tree.relativeFilePath(file);
        if (relative.startsWith(u"../"_s)) {
            *why = u"the user nobody cannot read "_s + file + u" in the folder "_s
                + QFileInfo(file).path() + u", which lies outside the build tree "_s + tree.path();
            return {};
        }
        const QString copy = stage + u'/' + relative;
        if (!makeOpenFolders(stage, QFileInfo(relative).path())
            || (::link(files[i].constData(), QFile::encodeName(copy).constData()) != 0
                && !QFile::copy(file, copy))) {
            *why = u"could not place a copy of "_s + file + u" in "_s + stage;
            return {};
        }
        staged = true;
    }
    return staged ? stage + u'/' + tree.relativeFilePath(program) : program;
}
// Runs `program` with a filter for `testName` as the user nobody. The exit code of the child, or
// -1 with `why` set when it did not run the test.
int runAsNobody(const QString &program, const QString &folder, const char *testName, QString *why)
{
    // Everything the child needs is made before the fork: after it, only async-signal-safe calls.
    const QByteArray programPath = QFile::encodeName(program);
    const QByteArray filter = QByteArray("--gtest_filter=") + testName;
    const QByteArray execFailed = "SandboxTest: the user nobody cannot run " + programPath + '\n';
    const QByteArray userFailed = QByteArrayLiteral("SandboxTest: cannot become the user nobody\n");
    std::vector<QByteArray> environment;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        // The results file is the parent's, in a folder that user may not reach.
        if (!line.startsWith("ASAN_OPTIONS=") && !line.startsWith("LSAN_OPTIONS=")
            && !line.startsWith("GTEST_OUTPUT=")) {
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
    char *argv[] = {const_cast<char *>(programPath.constData()),
                    const_cast<char *>(filter.constData()), nullptr};

    // The child writes the errno of a failed setuid or exec here; a successful exec closes it.
    int failure[2];
    if (::pipe2(failure, O_CLOEXEC) != 0) {
        *why = u"pipe2: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        *why = u"fork: "_s + QString::fromLocal8Bit(std::strerror(errno));
        ::close(failure[0]);
        ::close(failure[1]);
        return -1;
    }
    if (child == 0) {
        ::close(failure[0]);
        const QByteArray *message = &userFailed;
        if (::setgid(Nobody) == 0 && ::setuid(Nobody) == 0) {
            ::execve(argv[0], argv, envp.data());
            message = &execFailed;
        }
        const int error = errno;
        [[maybe_unused]] ssize_t written
            = ::write(STDERR_FILENO, message->constData(), size_t(message->size()));
        written = ::write(failure[1], &error, sizeof error);
        ::_exit(11);
    }
    ::close(failure[1]);
    int error = 0;
    const bool failed = ::read(failure[0], &error, sizeof error) == sizeof error;
    ::close(failure[0]);
    int status = -1;
    if (::waitpid(child, &status, 0) != child) {
        *why = u"waitpid: "_s + QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (failed) {
        *why = u"the user nobody could not run "_s + program + u": "_s
            + QString::fromLocal8Bit(std::strerror(error));
        return -1;
    }
    if (!WIFEXITED(status)) {
        *why = u"the test as the user nobody ended with signal "_s
            + QString::number(WIFSIGNALED(status) ? WTERMSIG(status) : -1);
        return -1;
    }
    return WEXITSTATUS(status);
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
        char pattern[] = "/tmp/tamsel-sandbox-program-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const QString stage = QString::fromLocal8Bit(pattern);
        const auto removeStage = qScopeGuard([&] { QDir(stage).removeRecursively(); });
        QString why;
        const QString program = programNobodyCanRun(stage, &why);
        if (program.isEmpty()) {
            GTEST_SKIP() << qPrintable(why);
        }
        const int code
            = runAsNobody(program, base, "SandboxTest.PermissionsDecideReachability", &why);
        EXPECT_EQ(code, 0) << qPrintable(why);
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
