/*
 * Runs the platform layer's file operations on real files in a temporary folder and checks the
 * results through return values, errno codes and what is then on disk. Small helpers build files,
 * links and pipes directly, so that a test's starting state does not rest on the functions under
 * test. Hooks installed with setTestHooks force branches that a normal disk would not take, such
 * as a rename without the no-replace flag, a move between file systems or a folder that fails to
 * open. They are shared state: a test installs them before the call they should affect, and the
 * fixture clears them afterwards. The walk tests derive from the same fixture and add a fixed
 * tree.
 */
#include "platform/FileSystem.h"

#include "support/RawNamedFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace platform;
using namespace Qt::StringLiterals;

namespace {

// The POSIX calls below need the name as bytes in the file system's encoding. The returned array
// lives until the end of the full expression, which is long enough for constData() used inside a
// call's arguments.
QByteArray bytes(const QString &path)
{
    return QFile::encodeName(path);
}

// Creates the parent folders first by cutting the path at its last slash, so a test can write
// "a/b/c" in one step. An existing file is truncated. The contents reach the disk when the QFile
// is destroyed on return, so a read right after the call sees them. ASSERT_TRUE needs a void
// function and leaves only this helper: the test itself runs on after a failure here.
void writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(contents);
}

// A file that cannot be opened gives a marker text instead of an empty array, so a missing file
// does not compare equal to an empty one and the failed check prints what happened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The target is stored as the link's text and is not checked, so it may be missing. A relative
// text is resolved from the folder the link is in, not from the working directory.
void makeLink(const QString &target, const QString &path)
{
    ASSERT_EQ(::symlink(bytes(target).constData(), bytes(path).constData()), 0);
}

// Opening a pipe for reading normally blocks until a writer comes, so an operation that treated
// this item as a plain file would hang instead of failing.
void makeFifo(const QString &path)
{
    ASSERT_EQ(::mkfifo(bytes(path).constData(), 0600), 0);
}

// readlink does not end the text with a null byte, so the returned length decides how much of the
// buffer counts. A path that is missing or is not a link gives a null string.
QString linkTarget(const QString &path)
{
    char buffer[4096];
    const ssize_t length = ::readlink(bytes(path).constData(), buffer, sizeof buffer);
    return length < 0 ? QString() : QString::fromUtf8(buffer, length);
}

// Judges the item itself, so a link is reported as a link even if it dangles. Failing to get facts
// gives Unknown, which is therefore also the answer for a path with nothing at it.
FileFacts::Type typeAt(const QString &path)
{
    const auto facts = FileSystem::facts(path, FileSystem::Links::DontFollow, nullptr);
    return facts ? facts->type : FileFacts::Type::Unknown;
}

// GoogleTest builds a new fixture object for each test, so each test starts with an empty folder
// of its own.
class FileSystemTest : public testing::Test
{
protected:
    // Runs after a failed ASSERT too. Many hooks capture a test's locals by reference, and those
    // are gone once the test body returns, so the hooks must not outlast it.
    void TearDown() override { FileSystem::setTestHooks({}); }

    QString path(const QString &relative) const { return m_folder.path() + u'/' + relative; }

    // The X characters are replaced to make a unique name, and the folder is deleted with the
    // fixture object, after TearDown.
    QTemporaryDir m_folder{testsupport::processTemporaryFolder() + u"/fs-XXXXXX"};
};

// --- never replacing -----------------------------------------------------------------------------

struct ExistingTarget
{
    // Goes into the trace message, to tell which combination failed.
    const char *name;
    // Puts the item at the given path, which must still be free; the test empties the folder
    // before each call.
    std::function<void(const QString &path)> make;
};

// Goes through twelve combinations: three kinds of item at the target, a file or a folder as the
// source, with and without the no-replace flag. Each tries a move and then a copy on the same
// source, so the refused move must already have left the source in place for the copy to be a real
// attempt.
TEST_F(FileSystemTest, MovesAndCopiesNeverReplaceWhatIsAtTheTarget)
{
    // Each entry trips a different shortcut. A plain rename silently replaces a file with a file,
    // and an empty folder with a folder. A check that follows links would find nothing behind the
    // dangling link and take the name for free.
    const std::vector<ExistingTarget> targets{
        {"file", [](const QString &p) { writeFile(p, "kept"); }},
        {"empty folder", [](const QString &p) { QDir().mkpath(p); }},
        {"dangling link", [](const QString &p) { makeLink(QStringLiteral("/nowhere/at/all"), p); }},
    };
    for (const bool unsupportedFlag : {false, true}) {
        // The second member pretends that the kernel or file system does not know
        // RENAME_NOREPLACE, which sends the operation through its fallback. The empty first member
        // leaves the opening of folders alone.
        FileSystem::setTestHooks({{}, unsupportedFlag});
        for (const ExistingTarget &target : targets) {
            for (const bool sourceIsFolder : {false, true}) {
                SCOPED_TRACE(std::string(target.name) + (sourceIsFolder ? ", folder" : ", file")
                             + (unsupportedFlag ? ", without RENAME_NOREPLACE" : ""));
                // Clears the source and target of the previous combination. The call deletes the
                // top folder too, so it has to be made again at the same path, where the fixture
                // will later look for it.
                QDir(m_folder.path()).removeRecursively();
                QDir().mkpath(m_folder.path());
                const QString source = path(QStringLiteral("source"));
                if (sourceIsFolder) {
                    writeFile(source + u"/inner", "moved");
                } else {
                    writeFile(source, "moved");
                }
                const QString destination = path(QStringLiteral("target"));
                target.make(destination);
                // Remembered so that one check afterwards fits all three kinds of target. For the
                // dangling link the type is the whole check; the file and the folder get a further
                // look at their contents below.
                const FileFacts::Type before = typeAt(destination);

                Error moveError;
                EXPECT_FALSE(FileSystem::moveItem(source, destination, &moveError));
                EXPECT_TRUE(FileSystem::isAlreadyExistsError(moveError))
                    << moveError.description().toStdString();
                Error copyError;
                EXPECT_FALSE(FileSystem::copyItem(source, destination, &copyError));
                EXPECT_TRUE(FileSystem::isAlreadyExistsError(copyError))
                    << copyError.description().toStdString();

                EXPECT_EQ(typeAt(destination), before);
                if (before == FileFacts::Type::Regular) {
                    EXPECT_EQ(readFile(destination), "kept");
                }
                if (before == FileFacts::Type::Directory) {
                    EXPECT_TRUE(QDir(destination).isEmpty());
                }
                // Neither refusal may cost the source, whichever kind it is.
                EXPECT_TRUE(FileSystem::exists(source));
            }
        }
    }
}

TEST_F(FileSystemTest, MovesRenameWithAndWithoutTheNoReplaceFlag)
{
    // Both rounds use the same folder without clearing it, so the suffix keeps their names apart:
    // "file-a" moves to "moved-file-a", then "file-b" to "moved-file-b".
    for (const bool unsupportedFlag : {false, true}) {
        SCOPED_TRACE(unsupportedFlag ? "without RENAME_NOREPLACE" : "renameat2");
        FileSystem::setTestHooks({{}, unsupportedFlag});
        const QString suffix = unsupportedFlag ? QStringLiteral("-b") : QStringLiteral("-a");
        writeFile(path(u"file" + suffix), "contents");
        writeFile(path(u"folder" + suffix + u"/inner"), "inner");
        // A rename keeps the inode number, while a copy made beside its original gets another.
        // Finding the same number after the move shows that the item was renamed and not copied
        // and deleted.
        const auto inode
            = FileSystem::facts(path(u"file" + suffix), FileSystem::Links::DontFollow, nullptr)
                  ->inode;

        ASSERT_TRUE(
            FileSystem::moveItem(path(u"file" + suffix), path(u"moved-file" + suffix), nullptr));
        ASSERT_TRUE(FileSystem::moveItem(path(u"folder" + suffix), path(u"moved-folder" + suffix),
                                         nullptr));

        EXPECT_FALSE(FileSystem::exists(path(u"file" + suffix)));
        EXPECT_FALSE(FileSystem::exists(path(u"folder" + suffix)));
        EXPECT_EQ(
            FileSystem::facts(path(u"moved-file" + suffix), FileSystem::Links::DontFollow, nullptr)
                ->inode,
            inode);
        // The folder's contents come along under the new name without being touched one by one.
        EXPECT_EQ(readFile(path(u"moved-folder" + suffix + u"/inner")), "inner");
    }
}

// Both causes give ENOENT, as rename does: first nothing is at the source, then the source exists
// but the folder "no/such" does not.
TEST_F(FileSystemTest, AMissingSourceOrTargetFolderFailsTheMove)
{
    writeFile(path(QStringLiteral("file")), "x");
    Error error;
    EXPECT_FALSE(
        FileSystem::moveItem(path(QStringLiteral("absent")), path(QStringLiteral("b")), &error));
    EXPECT_EQ(error.code, ENOENT);
    // A move does not create missing parent folders for its target, and the source has to stay
    // where it was.
    EXPECT_FALSE(FileSystem::moveItem(path(QStringLiteral("file")),
                                      path(QStringLiteral("no/such/b")), &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_TRUE(FileSystem::exists(path(QStringLiteral("file"))));
}

// --- copies --------------------------------------------------------------------------------------

TEST_F(FileSystemTest, FolderCopiesKeepLinksAsLinksFifosAsFifosAndPermissionsAndDates)
{
    // The tree holds one item for each rule: plain and hidden files, a nested folder, a link that
    // works, one that dangles, a pipe and a folder without write permission.
    const QString source = path(QStringLiteral("tree"));
    writeFile(source + u"/a.txt", "alpha");
    writeFile(source + u"/.hidden", "hidden");
    // Compared in full after the copy, so a chunk that was lost or written short in a longer file
    // would show.
    writeFile(source + u"/sub/deep/b.bin", QByteArray(200000, 'b'));
    // chmod is not narrowed by the umask, so the source has exactly 0640. A copy created with
    // default permissions would normally differ from it.
    ASSERT_EQ(::chmod(bytes(source + u"/a.txt").constData(), 0640), 0);
    // The relative text must be kept as it stands. Turned into an absolute path, it would lead
    // back into the source tree instead of to the copy's own a.txt.
    makeLink(QStringLiteral("a.txt"), source + u"/link");
    makeLink(QStringLiteral("/nowhere/at/all"), source + u"/dangling");
    makeFifo(source + u"/pipe");
    // A read-only folder must still be filled.
    ASSERT_EQ(::chmod(bytes(source + u"/sub/deep").constData(), 0555), 0);
    // The same moment as in the timespec pair below, written the way the facts report it. It lies
    // far in the past, so a copy that simply got the current time cannot match.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
    // The first entry is the access time and the second the modification time. Zero nanoseconds
    // keep the value equal to the whole seconds in the date above. The call has to follow
    // writeFile, since writing sets the modification time again.
    const struct timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, bytes(source + u"/a.txt").constData(), times, 0), 0);

    const QString copy = path(QStringLiteral("copy"));
    Error error;
    ASSERT_TRUE(FileSystem::copyItem(source, copy, &error)) << error.description().toStdString();

    EXPECT_EQ(readFile(copy + u"/a.txt"), "alpha");
    EXPECT_EQ(readFile(copy + u"/.hidden"), "hidden");
    EXPECT_EQ(readFile(copy + u"/sub/deep/b.bin"), QByteArray(200000, 'b'));
    const auto facts = FileSystem::facts(copy + u"/a.txt", FileSystem::Links::DontFollow, nullptr);
    ASSERT_TRUE(facts);
    // Only the permission bits are reported. With the file type bits of st_mode left in, a regular
    // file would give 0100640 and not 0640.
    EXPECT_EQ(facts->permissions, 0640u);
    EXPECT_EQ(facts->modificationDate, old);
    // The copy of the folder must end up read-only although a file had to be created in it first.
    // Both read-only folders get their write permission back at the end of the test; without it an
    // ordinary user could not delete the file inside, and the temporary folder would stay behind.
    EXPECT_EQ(
        FileSystem::facts(copy + u"/sub/deep", FileSystem::Links::DontFollow, nullptr)->permissions,
        0555u);
    EXPECT_EQ(typeAt(copy + u"/link"), FileFacts::Type::SymbolicLink);
    // The text is compared and not what it leads to, so a link rewritten to an equivalent path
    // would fail as well.
    EXPECT_EQ(linkTarget(copy + u"/link"), u"a.txt");
    EXPECT_EQ(typeAt(copy + u"/dangling"), FileFacts::Type::SymbolicLink);
    EXPECT_EQ(linkTarget(copy + u"/dangling"), u"/nowhere/at/all");
    // The pipe is made anew as a pipe. Reading it for its contents would have blocked the test.
    EXPECT_EQ(typeAt(copy + u"/pipe"), FileFacts::Type::Fifo);
    ::chmod(bytes(source + u"/sub/deep").constData(), 0755);
    ::chmod(bytes(copy + u"/sub/deep").constData(), 0755);
}

// The same item is treated in two ways: inside a folder it is passed over and the copy still
// succeeds, while asked for by itself it is an error, because there would be nothing to show for
// the call.
TEST_F(FileSystemTest, SocketsAreLeftOutOfFolderCopiesAndRefusedAlone)
{
    const QString source = path(QStringLiteral("tree"));
    writeFile(source + u"/file", "x");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = bytes(source + u"/socket");
    // The address structure holds only a short path, so a long temporary folder name would not
    // fit. Strictly less leaves one byte, and as the structure starts out zeroed, that byte ends
    // the string.
    ASSERT_LT(size_t(socketPath.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
    // Binding is what creates the socket's entry in the folder; nobody has to listen on it for the
    // test.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);

    // No error is asked for here: leaving the socket out counts as success, and the file beside it
    // must arrive.
    EXPECT_TRUE(FileSystem::copyItem(source, path(QStringLiteral("copy")), nullptr));
    EXPECT_TRUE(FileSystem::exists(path(QStringLiteral("copy/file"))));
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("copy/socket"))));
    Error error;
    EXPECT_FALSE(
        FileSystem::copyItem(source + u"/socket", path(QStringLiteral("socket-copy")), &error));
    EXPECT_EQ(error.code, ENOTSUP);
    ::close(fd);
}

// The folder "tree" opens but its subfolder does not, so the failure comes when the copy is
// already under way and has something to clean up.
TEST_F(FileSystemTest, AFailedFolderCopyLeavesNothingBehind)
{
    writeFile(path(QStringLiteral("tree/a")), "a");
    writeFile(path(QStringLiteral("tree/unreadable/b")), "b");
    // The first hook member is asked with a folder's path and answers with the errno to fail with,
    // or 0 to go ahead. An injected error also works when the tests run as root, whom permission
    // bits would not stop.
    FileSystem::setTestHooks(
        {[](const QString &p) { return p.endsWith(u"/unreadable") ? EACCES : 0; }, false});

    Error error;
    EXPECT_FALSE(
        FileSystem::copyItem(path(QStringLiteral("tree")), path(QStringLiteral("copy")), &error));
    // The errno of the failing folder must survive the clean-up that follows it.
    EXPECT_EQ(error.code, EACCES);
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("copy"))));
}

// Copying a folder to a place below itself could go on without end, since the walk would come upon
// the copy it is making. It is refused with EINVAL, the code rename gives for the same request,
// and no partial folder may appear.
TEST_F(FileSystemTest, AFolderIsNotCopiedIntoItself)
{
    writeFile(path(QStringLiteral("tree/sub/a")), "a");
    Error error;
    EXPECT_FALSE(FileSystem::copyItem(path(QStringLiteral("tree")),
                                      path(QStringLiteral("tree/sub/copy")), &error));
    EXPECT_EQ(error.code, EINVAL);
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("tree/sub/copy"))));
}

// Unlike the tests that pretend with a hook, this one crosses a real file system border, so the
// kernel itself refuses the plain rename.
TEST_F(FileSystemTest, MovesBetweenFileSystemsCopyThenRemoveTheOriginal)
{
    const QString other = QStringLiteral("/dev/shm");
    // Links are followed because the device that counts is that of the folder behind the path,
    // should either path be a link.
    const auto here = FileSystem::facts(m_folder.path(), FileSystem::Links::Follow, nullptr);
    const auto there = FileSystem::facts(other, FileSystem::Links::Follow, nullptr);
    // The two null checks come first, so the device numbers are read only when both facts exist.
    // GTEST_SKIP returns from the test, and nothing below runs on a machine where both folders
    // share a device.
    if (!here || !there || here->device == there->device || ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "/dev/shm is not a second writable file system here";
    }
    // A second temporary folder, deleted at the end of the test, since the fixture removes only
    // its own.
    QTemporaryDir otherFolder(other + u"/tamsel-fs-XXXXXX");
    ASSERT_TRUE(otherFolder.isValid());

    writeFile(path(QStringLiteral("file")), "file contents");
    writeFile(path(QStringLiteral("folder/inner/deep")), "deep");
    // Relative to the moved folder itself, so it still leads to the same file after the move,
    // provided its text is kept.
    makeLink(QStringLiteral("inner/deep"), path(QStringLiteral("folder/link")));
    Error error;
    ASSERT_TRUE(
        FileSystem::moveItem(path(QStringLiteral("file")), otherFolder.path() + u"/file", &error))
        << error.description().toStdString();
    ASSERT_TRUE(FileSystem::moveItem(path(QStringLiteral("folder")),
                                     otherFolder.path() + u"/folder", &error))
        << error.description().toStdString();
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("file"))));
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("folder"))));
    EXPECT_EQ(readFile(otherFolder.path() + u"/file"), "file contents");
    EXPECT_EQ(readFile(otherFolder.path() + u"/folder/inner/deep"), "deep");
    EXPECT_EQ(linkTarget(otherFolder.path() + u"/folder/link"), u"inner/deep");

    // The target's name is taken on the other file system: nothing moves.
    writeFile(path(QStringLiteral("again")), "new");
    // The name is taken by the file moved there a few lines above. Both files are read again
    // afterwards to show that neither the source nor the target changed.
    EXPECT_FALSE(
        FileSystem::moveItem(path(QStringLiteral("again")), otherFolder.path() + u"/file", &error));
    EXPECT_TRUE(FileSystem::isAlreadyExistsError(error));
    EXPECT_EQ(readFile(path(QStringLiteral("again"))), "new");
    EXPECT_EQ(readFile(otherFolder.path() + u"/file"), "file contents");
}

// Killed or failing half-way, a move between file systems must never leave a truncated item under
// the final name beside the original: the copy takes that name only once it is whole.
TEST_F(FileSystemTest, AMoveBetweenFileSystemsGivesTheFinalNameOnlyToAWholeCopy)
{
    // Source and target lie on the same disk here; the movesCrossFileSystems hook makes the move
    // take the copying route all the same. The test therefore runs on any machine, in contrast to
    // the one with a real second file system.
    const QString target = path(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target));
    // Lists the hidden copies still in the target folder. Their names begin with a dot, so they
    // show up only with QDir::Hidden.
    const auto leftovers = [&target] {
        return QDir(target)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
            .filter(QStringLiteral(".tamsel-move-"));
    };
    for (const bool unsupportedFlag : {false, true}) {
        SCOPED_TRACE(unsupportedFlag ? "without RENAME_NOREPLACE" : "renameat2");
        const QString suffix = unsupportedFlag ? QStringLiteral("-b") : QStringLiteral("-a");
        writeFile(path(u"file" + suffix), "file contents");
        writeFile(path(u"folder" + suffix + u"/inner/deep"), "deep");
        // Does double duty: it collects what the hook read and, by being empty or not, tells the
        // hook whether the file's or the folder's move is running. It starts empty in each round.
        QStringList seen;
        FileSystem::TestHooks hooks;
        hooks.renameNoReplaceUnsupported = unsupportedFlag;
        hooks.movesCrossFileSystems = true;
        // Called with the path of the copy after it is complete and before it is renamed. The
        // lambda refers to locals of this round, so other hooks must be installed before the next
        // move after it; the next round and the failing case below both do that.
        hooks.beforeRenamingMovedCopy = [&](const QString &temporary) {
            // The whole copy lies hidden in the target folder; the final name is still free and
            // the original still there.
            const QString name = (seen.isEmpty() ? u"file"_s : u"folder"_s) + suffix;
            const QString final = target + u'/' + name;
            const QString original = path(name);
            // The copy does not lie in the target folder directly but one level deeper, in a
            // folder of its own. Taking the parent of the temporary path gives that hidden folder,
            // and its parent in turn must be the target.
            const QFileInfo hidden(QFileInfo(temporary).absolutePath());
            EXPECT_EQ(hidden.absolutePath(), target);
            EXPECT_TRUE(hidden.fileName().startsWith(u".tamsel-move-"));
            EXPECT_FALSE(FileSystem::exists(final));
            EXPECT_TRUE(FileSystem::exists(original));
            // Reads the contents while the item still has its temporary name, which shows that the
            // copy was whole before the rename and not merely afterwards.
            seen.append(QString::fromUtf8(seen.isEmpty() ? readFile(temporary)
                                                         : readFile(temporary + u"/inner/deep")));
        };
        FileSystem::setTestHooks(hooks);

        Error error;
        ASSERT_TRUE(
            FileSystem::moveItem(path(u"file" + suffix), target + u"/file" + suffix, &error))
            << error.description().toStdString();
        ASSERT_TRUE(
            FileSystem::moveItem(path(u"folder" + suffix), target + u"/folder" + suffix, &error))
            << error.description().toStdString();
        // Two entries also prove that the hook ran once for each move. If the copying route had
        // been skipped, the list would be empty and the checks inside the hook would have passed
        // unnoticed.
        EXPECT_EQ(seen, (QStringList{u"file contents"_s, u"deep"_s}));
        EXPECT_EQ(readFile(target + u"/file" + suffix), "file contents");
        EXPECT_EQ(readFile(target + u"/folder" + suffix + u"/inner/deep"), "deep");
        EXPECT_FALSE(FileSystem::exists(path(u"file" + suffix)));
        EXPECT_FALSE(FileSystem::exists(path(u"folder" + suffix)));
        // The hidden folder that held the copy must go as well once the copy has been renamed out
        // of it.
        EXPECT_EQ(leftovers(), QStringList());
    }

    // A copy that fails half-way leaves the original alone and nothing in the target folder.
    writeFile(path(QStringLiteral("tree/a")), "a");
    writeFile(path(QStringLiteral("tree/unreadable/b")), "b");
    FileSystem::TestHooks failing;
    // Lets "tree" itself open and fails its subfolder, so the error comes when the copying has
    // begun.
    failing.openDirectory = [](const QString &p) { return p.endsWith(u"/unreadable") ? EIO : 0; };
    failing.movesCrossFileSystems = true;
    FileSystem::setTestHooks(failing);
    Error error;
    EXPECT_FALSE(FileSystem::moveItem(path(QStringLiteral("tree")), target + u"/tree", &error));
    // The caller gets the error that stopped the copy, not one from removing the partial copy.
    EXPECT_EQ(error.code, EIO);
    EXPECT_FALSE(FileSystem::exists(target + u"/tree"));
    EXPECT_EQ(leftovers(), QStringList());
    EXPECT_EQ(readFile(path(QStringLiteral("tree/unreadable/b"))), "b");

    // A taken name is refused before anything is copied.
    failing.openDirectory = {};
    // Reaching this hook would mean that a whole copy had been made for nothing, so the call
    // itself is the failure. The folder hook is cleared above it, or an EIO could end the move
    // first and hide the mistake. The source "tree" is still there from the failed move before.
    failing.beforeRenamingMovedCopy = [](const QString &) { ADD_FAILURE() << "copied"; };
    FileSystem::setTestHooks(failing);
    writeFile(target + u"/taken", "kept");
    EXPECT_FALSE(FileSystem::moveItem(path(QStringLiteral("tree")), target + u"/taken", &error));
    EXPECT_TRUE(FileSystem::isAlreadyExistsError(error));
    EXPECT_EQ(readFile(target + u"/taken"), "kept");
    EXPECT_EQ(leftovers(), QStringList());
}

// A move killed during its copy leaves its hidden copy in the target folder; the next move into
// that folder removes it, and every other leftover of this user that no running move holds.
// Running moves, links, other names and what a link leads to stay.
TEST_F(FileSystemTest, AMoveIntoAFolderRemovesWhatKilledMovesLeftThere)
{
    const QString target = path(QStringLiteral("target"));
    const QString elsewhere = path(QStringLiteral("elsewhere"));
    // These first three are true leftovers: two folders as a killed move leaves them and one plain
    // file. None of them is locked, and the move further down has to remove them all.
    writeFile(target + u"/.tamsel-move-3k9x0a/Library.tqlib/items.sqlite3", "a killed move's copy");
    writeFile(target + u"/.tamsel-move-q1/Library.tqlib/info.plist", "another one");
    writeFile(target + u"/.tamsel-move-zz", "a file an earlier version copied");
    writeFile(target + u"/.tamsel-move-held/Library.tqlib/info.plist", "a running move's copy");
    writeFile(elsewhere + u"/kept", "what a link leads to");
    // Its name fits a leftover's, but it is a link. Neither the link nor the folder it leads to
    // may be removed.
    makeLink(elsewhere, target + u"/.tamsel-move-lnk");
    // Near misses of the name pattern: nothing after the prefix, capital letters, a different
    // word, an ending with a dot, and no leading dot. A looser match would delete folders that
    // belong to the user.
    const QStringList others{u".tamsel-move-"_s, u".tamsel-move-UPPER"_s, u".tamsel-moved-abc"_s,
                             u".tamsel-move-abc.txt"_s, u"tamsel-move-abc"_s};
    for (const QString &name : others) {
        writeFile(target + u'/' + name + u"/file", "not a leftover");
    }
    // A running move holds its folder locked, as this process's own moves do.
    const int held = ::open(bytes(target + u"/.tamsel-move-held").constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the open file description, so opening the folder a second time
    // conflicts with it even within one process. That lets this test play the other, running move.
    // With LOCK_NB a lock that cannot be had fails the assertion instead of hanging the test.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    // Closing the descriptor drops the lock, also when an assertion ends the test early.
    const auto release = qScopeGuard([held] { ::close(held); });

    writeFile(path(QStringLiteral("Library.tqlib/info.plist")), "moving");
    FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    QStringList duringTheCopy;
    // Asks for a clean-up in the middle of the move, when its own hidden copy exists. The unlocked
    // leftovers were already removed before this point, so an empty answer shows both that they
    // are gone and that the running move's copy is spared.
    hooks.beforeRenamingMovedCopy = [&](const QString &) {
        // This move's own copy is held too.
        duringTheCopy = FileSystem::removeLeftoversOfMoves(target);
    };
    FileSystem::setTestHooks(hooks);
    Error error;
    ASSERT_TRUE(FileSystem::moveItem(path(QStringLiteral("Library.tqlib")),
                                     target + u"/Library.tqlib", &error))
        << error.description().toStdString();
    EXPECT_EQ(duringTheCopy, QStringList());
    EXPECT_EQ(readFile(target + u"/Library.tqlib/info.plist"), "moving");

    // What must remain: the locked folder, the link, the item just moved and the near misses.
    QStringList expected{u".tamsel-move-held"_s, u".tamsel-move-lnk"_s, u"Library.tqlib"_s};
    expected += others;
    expected.sort();
    QStringList kept = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
    // Both lists are sorted by the same rule, since the order of QDir's listing need not match
    // that of QStringList.
    kept.sort();
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(readFile(elsewhere + u"/kept"), "what a link leads to");

    // Let go, the held one is a leftover as well.
    ::flock(held, LOCK_UN);
    // The same folder that was spared twice is removed as soon as its lock is gone, so it was the
    // lock and not the name that protected it. The answer lists full paths.
    EXPECT_EQ(FileSystem::removeLeftoversOfMoves(target),
              QStringList{target + u"/.tamsel-move-held"});
}

// Moves note their hidden copies while they run; at the next start what a killed one left is
// removed wherever it went, and its note with it.
TEST_F(FileSystemTest, AStartRemovesWhatMovesOfAnEarlierRunLeftWhereverTheyWent)
{
    const QString records = path(QStringLiteral("records"));
    FileSystem::setMoveRecordsFolder(records);
    // The records folder is global like the hooks, but TearDown resets only the hooks, so this
    // guard has to put it back.
    const auto unset = qScopeGuard([] { FileSystem::setMoveRecordsFolder({}); });
    const QString target = path(QStringLiteral("far/away/target"));
    QDir().mkpath(target);
    writeFile(path(QStringLiteral("Library.tqlib/info.plist")), "moving");
    // Each note is a link whose text is the path of a hidden copy's folder; the map goes from the
    // note's name to that text. QDir::System is needed because Qt lists links that lead nowhere
    // only with it, and a note may well outlive its folder. A map also returns its keys in sorted
    // order.
    const auto notes = [&records] {
        QMap<QString, QString> notes;
        for (const QString &name : QDir(records).entryList(
                 QDir::System | QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)) {
            notes.insert(name, linkTarget(records + u'/' + name));
        }
        return notes;
    };
    QMap<QString, QString> noted;
    FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    // While the copy exists there must be exactly one note, and it names the hidden folder around
    // the copy, not the copy itself. The notes are kept for replaying a killed move below.
    hooks.beforeRenamingMovedCopy = [&](const QString &temporary) {
        noted = notes();
        EXPECT_EQ(noted.values(), QStringList{QFileInfo(temporary).absolutePath()});
    };
    FileSystem::setTestHooks(hooks);
    Error error;
    ASSERT_TRUE(FileSystem::moveItem(path(QStringLiteral("Library.tqlib")),
                                     target + u"/Library.tqlib", &error))
        << error.description().toStdString();
    EXPECT_TRUE(notes().isEmpty()) << "a move that ended takes its note away";

    // The same move, killed during its copy: its note and its copy stay.
    ASSERT_EQ(noted.size(), 1);
    // The real move has taken this folder away again. Making it anew under the same path, with a
    // note under the same name, gives the state a killed process would have left.
    const QString copy = noted.first();
    writeFile(copy + u"/Library.tqlib/items.sqlite3", "half a copy");
    makeLink(copy, records + u'/' + noted.firstKey());
    // A note whose folder went meanwhile, and one that is not a move's.
    makeLink(target + u"/.tamsel-move-gone", records + u"/gone");
    // Leads to a folder whose name is not that of a move's copy. Following it blindly would delete
    // a folder that has nothing to do with moves.
    makeLink(path(QStringLiteral("elsewhere")), records + u"/other");
    writeFile(path(QStringLiteral("elsewhere/kept")), "kept");

    // Only folders that were really removed are reported, so the note whose folder had already
    // gone adds nothing to the list.
    EXPECT_EQ(FileSystem::removeLeftoversOfUnfinishedMoves(), QStringList{copy});
    EXPECT_FALSE(FileSystem::exists(copy));
    EXPECT_EQ(readFile(target + u"/Library.tqlib/info.plist"), "moving");
    // The notes of the removed copy and of the vanished folder are both cleared away; the foreign
    // link stays, and so does what it leads to.
    EXPECT_EQ(notes().keys(), QStringList{u"other"_s});
    EXPECT_EQ(readFile(path(QStringLiteral("elsewhere/kept"))), "kept");
}

// The original of a move between file systems that cannot be removed whole: a folder has lost
// part of its contents, so its whole copy stays and what is left of it goes out of its name; a
// file is still whole, so its copy goes again.
TEST_F(FileSystemTest, AMoveBetweenFileSystemsWhoseOriginalCannotBeRemovedWholeKeepsOneWholeCopy)
{
    const QString target = path(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target));
    // Three names around the one that resists, so that the removal has something it can delete and
    // then runs into an error.
    writeFile(path(QStringLiteral("Library.tqlib/a-data")), "a");
    writeFile(path(QStringLiteral("Library.tqlib/b-locked")), "b");
    writeFile(path(QStringLiteral("Library.tqlib/c-data")), "c");
    writeFile(path(QStringLiteral("b-locked")), "file");
    FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    // Matches the end of the path because the original may be renamed before it is removed:
    // "b-locked" still fails inside a folder with another name. Paths below the target are exempt,
    // so that the copy of the single file can be taken back at the end of the test.
    hooks.removeEntry = [&target](const QString &p) {
        return p.endsWith(u"/b-locked") && !p.startsWith(target) ? EPERM : 0;
    };
    FileSystem::setTestHooks(hooks);

    // Refused, the move between file systems copies nothing.
    Error error;
    // Asked to refuse, the move reports EXDEV, the code rename itself gives between file systems,
    // and leaves the decision to copy to the caller.
    EXPECT_FALSE(FileSystem::moveItem(path(QStringLiteral("Library.tqlib")),
                                      target + u"/Library.tqlib", &error,
                                      FileSystem::BetweenFileSystems::Refuse));
    EXPECT_EQ(error.code, EXDEV);
    EXPECT_TRUE(FileSystem::contentsOfDirectory(target, nullptr)->isEmpty());

    // The move counts as failed although a complete copy now has the final name. The two paths in
    // the error's userInfo are how a caller learns where the whole copy and the remains of the
    // original are.
    EXPECT_FALSE(FileSystem::moveItem(path(QStringLiteral("Library.tqlib")),
                                      target + u"/Library.tqlib", &error));
    EXPECT_EQ(error.code, EPERM);
    const QString kept = error.userInfo.value(FileSystem::KeptCopyPathKey).toString();
    const QString leftOver = error.userInfo.value(FileSystem::LeftOverPathKey).toString();
    EXPECT_EQ(kept, target + u"/Library.tqlib");
    // The whole copy includes the entry that could not be deleted from the original.
    for (const char *name : {"a-data", "b-locked", "c-data"}) {
        EXPECT_TRUE(FileSystem::exists(kept + u'/' + QLatin1StringView(name))) << name;
    }
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("Library.tqlib"))))
        << "a half-removed folder under the library's name";
    // The remains stay in the folder where the original was, under a hidden name.
    EXPECT_EQ(QFileInfo(leftOver).absolutePath(), m_folder.path());
    EXPECT_TRUE(QFileInfo(leftOver).fileName().startsWith(u'.'));
    const QStringList rest = *FileSystem::contentsOfDirectory(leftOver, nullptr);
    // b-locked could not be deleted and a-data was, so the remains are no longer the whole item.
    // Whether c-data is still there is left open.
    EXPECT_TRUE(rest.contains(u"b-locked"_s) && !rest.contains(u"a-data"_s))
        << qPrintable(rest.join(u", "));
    EXPECT_TRUE(error.description().contains(kept) && error.description().contains(leftOver))
        << qPrintable(error.description());

    // Cleared so that paths from the previous failure cannot be mistaken for an answer of the next
    // move.
    error = {};
    EXPECT_FALSE(
        FileSystem::moveItem(path(QStringLiteral("b-locked")), target + u"/b-locked", &error));
    EXPECT_EQ(error.code, EPERM);
    // No paths are given here, as nothing is left to sort out: the original stands untouched and
    // its copy is gone.
    EXPECT_TRUE(error.userInfo.isEmpty());
    EXPECT_EQ(readFile(path(QStringLiteral("b-locked"))), "file");
    EXPECT_FALSE(FileSystem::exists(target + u"/b-locked"));
}

// --- facts and rules -----------------------------------------------------------------------------

TEST_F(FileSystemTest, FactsTellTypesWithoutFollowingLinksUnlessAsked)
{
    writeFile(path(QStringLiteral("file")), "12345");
    QDir().mkpath(path(QStringLiteral("folder")));
    makeLink(QStringLiteral("file"), path(QStringLiteral("link")));
    makeLink(QStringLiteral("missing"), path(QStringLiteral("dangling")));
    makeFifo(path(QStringLiteral("pipe")));

    EXPECT_EQ(typeAt(path(QStringLiteral("file"))), FileFacts::Type::Regular);
    EXPECT_EQ(typeAt(path(QStringLiteral("folder"))), FileFacts::Type::Directory);
    EXPECT_EQ(typeAt(path(QStringLiteral("link"))), FileFacts::Type::SymbolicLink);
    EXPECT_EQ(typeAt(path(QStringLiteral("pipe"))), FileFacts::Type::Fifo);
    // A pipe counts as special, that is, as an item that cannot be read like a regular file.
    EXPECT_TRUE(
        FileSystem::facts(path(QStringLiteral("pipe")), FileSystem::Links::DontFollow, nullptr)
            ->isSpecial());
    const auto followed
        = FileSystem::facts(path(QStringLiteral("link")), FileSystem::Links::Follow, nullptr);
    ASSERT_TRUE(followed);
    EXPECT_TRUE(followed->isRegular());
    // The size of the file behind the link, the five bytes of "12345". The link's own size would
    // be the length of its text, 4 for "file".
    EXPECT_EQ(followed->size, 5);

    Error error;
    // Following a link that leads nowhere fails just as for a missing item.
    EXPECT_FALSE(
        FileSystem::facts(path(QStringLiteral("dangling")), FileSystem::Links::Follow, &error));
    EXPECT_EQ(error.code, ENOENT);
    // A dangling link is something: its name is taken.
    EXPECT_TRUE(FileSystem::exists(path(QStringLiteral("dangling"))));
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("absent"))));
    EXPECT_FALSE(FileSystem::isDirectory(path(QStringLiteral("file"))));
    makeLink(QStringLiteral("folder"), path(QStringLiteral("folder-link")));
    // This question follows links, unlike exists above and unlike isPackage, which rejects a link
    // to a package.
    EXPECT_TRUE(FileSystem::isDirectory(path(QStringLiteral("folder-link"))));
}

// A link's text as written, and whether an item lies on a folder's file system (a link judged
// by itself).
TEST_F(FileSystemTest, LinkTextAndTheFileSystemOfAFolder)
{
    writeFile(path(QStringLiteral("folder/file")), "x");
    QDir().mkpath(path(QStringLiteral("links")));
    // Resolved from "links" it leads to the file, but the answer expected below is the text itself
    // and not the resolved path.
    makeLink(QStringLiteral("../folder/file"), path(QStringLiteral("links/relative")));
    makeLink(QStringLiteral("/nowhere/at/all"), path(QStringLiteral("links/dangling")));
    EXPECT_EQ(FileSystem::symbolicLinkText(path(QStringLiteral("links/relative")), nullptr),
              QStringLiteral("../folder/file"));
    EXPECT_EQ(FileSystem::symbolicLinkText(path(QStringLiteral("links/dangling")), nullptr),
              QStringLiteral("/nowhere/at/all"));
    Error error;
    // Not being a link is an error of its own, EINVAL as from readlink, and not an empty text.
    EXPECT_FALSE(FileSystem::symbolicLinkText(path(QStringLiteral("folder/file")), &error));
    EXPECT_EQ(error.code, EINVAL);

    // Had the link been followed, there would be no item to judge and the answer would be false.
    EXPECT_TRUE(FileSystem::isOnFileSystemOfFolder(path(QStringLiteral("links/dangling")),
                                                   path(QStringLiteral("folder"))));
    // /proc is a mounted file system of its own, so the device numbers differ.
    EXPECT_FALSE(FileSystem::isOnFileSystemOfFolder(path(QStringLiteral("folder/file")),
                                                    QStringLiteral("/proc")));
    // An item that is missing is on no file system, so the answer is no and not an error.
    EXPECT_FALSE(FileSystem::isOnFileSystemOfFolder(path(QStringLiteral("absent")),
                                                    path(QStringLiteral("folder"))));
    FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    FileSystem::setTestHooks(hooks);
    // The hook must reach this question too. The same pair of paths lies on one disk, yet the
    // answer has to agree with how a move would then behave.
    EXPECT_FALSE(FileSystem::isOnFileSystemOfFolder(path(QStringLiteral("folder/file")),
                                                    path(QStringLiteral("folder"))));
    FileSystem::setTestHooks({});
}

TEST_F(FileSystemTest, BirthTimeComesWhereTheFileSystemKeepsIt)
{
    writeFile(path(QStringLiteral("file")), "x");
    const auto facts
        = FileSystem::facts(path(QStringLiteral("file")), FileSystem::Links::DontFollow, nullptr);
    ASSERT_TRUE(facts);
    // Not every file system records when a file was created, so these checks run only where a date
    // is given. An invalid date means unknown.
    if (facts->birthDate.isValid()) {
        EXPECT_EQ(facts->birthDate.timeSpec(), Qt::UTC);
        // writeFile creates the file before it writes to it, so the birth cannot come after the
        // last change.
        EXPECT_LE(facts->birthDate, facts->modificationDate);
        // A minute of tolerance is enough for a slow machine and still rules out a zero date or
        // one shifted by a time zone.
        EXPECT_LE(qAbs(facts->birthDate.secsTo(QDateTime::currentDateTimeUtc())), 60);
    }
    // procfs keeps no birth times.
    const auto proc = FileSystem::facts(QStringLiteral("/proc/self/stat"),
                                        FileSystem::Links::DontFollow, nullptr);
    ASSERT_TRUE(proc);
    EXPECT_FALSE(proc->birthDate.isValid());
    EXPECT_TRUE(proc->modificationDate.isValid());
}

// Works on path strings alone and touches no files, so it does without the fixture and its folder.
TEST(FileSystemNames, PathExtensionsAndThePackageRule)
{
    struct Case
    {
        const char *path;
        const char *extension;
        const char *withoutExtension;
        bool packageExtension;
    };
    // The last dot decides: "archive.tar.gz" gives "gz" and leaves "archive.tar". A dot at the
    // start or the end of a name makes no extension, so ".profile" and ".tqlib" have none. A
    // trailing slash is ignored, only the last component counts, as in "/a.tqlib/b", and the
    // package extensions are compared with regard to case, which rules out "TQLIB".
    const Case cases[] = {
        {"/a/Report.pdf", "pdf", "Report", false},
        {"/a/archive.tar.gz", "gz", "archive.tar", false},
        {"/a/Notes", "", "Notes", false},
        {"/a/.profile", "", ".profile", false},
        {"/a/name.", "", "name.", false},
        {"/a/My Library.tqlib", "tqlib", "My Library", true},
        {"/a/My Library.tqlib/", "tqlib", "My Library", true},
        {"/a/Old.tamsellib", "tamsellib", "Old", true},
        {"/a/Old.tamselLibrary", "tamselLibrary", "Old", true},
        {"/a/Text.tqtype", "tqtype", "Text", true},
        {"/a/Upper.TQLIB", "TQLIB", "Upper", false},
        {"/a/.tqlib", "", ".tqlib", false},
        {"/a.tqlib/b", "", "b", false},
    };
    for (const Case &c : cases) {
        const QString path = QString::fromUtf8(c.path);
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileSystem::pathExtension(path), QString::fromUtf8(c.extension));
        // The path is first cut down to its last component, so the expected values are bare names.
        EXPECT_EQ(FileSystem::deletingPathExtension(FileSystem::lastPathComponent(path)),
                  QString::fromUtf8(c.withoutExtension));
        EXPECT_EQ(FileSystem::hasPackageExtension(path), c.packageExtension);
    }
}

// The extension alone is not enough: the item must be a real folder. A file with the extension
// fails, and so does a link, even though it leads to a true package.
TEST_F(FileSystemTest, OnlyAFolderWithAPackageExtensionIsAPackage)
{
    QDir().mkpath(path(QStringLiteral("Lib.tqlib")));
    writeFile(path(QStringLiteral("File.tqlib")), "x");
    makeLink(path(QStringLiteral("Lib.tqlib")), path(QStringLiteral("Link.tqlib")));
    QDir().mkpath(path(QStringLiteral("Plain")));
    EXPECT_TRUE(FileSystem::isPackage(path(QStringLiteral("Lib.tqlib"))));
    EXPECT_FALSE(FileSystem::isPackage(path(QStringLiteral("File.tqlib"))));
    EXPECT_FALSE(FileSystem::isPackage(path(QStringLiteral("Link.tqlib"))));
    EXPECT_FALSE(FileSystem::isPackage(path(QStringLiteral("Plain"))));
}

TEST_F(FileSystemTest, CreatingFoldersAndRemovingTrees)
{
    const QString deep = path(QStringLiteral("a/b/c"));
    Error error;
    // The second argument says whether missing parents are created. Without it "a/b" is missing
    // and the call fails.
    EXPECT_FALSE(FileSystem::createDirectory(deep, false, 0700, &error));
    EXPECT_EQ(error.code, ENOENT);
    ASSERT_TRUE(FileSystem::createDirectory(deep, true, 0700, nullptr));
    // With parents allowed, a folder that already exists is a success, and a trailing slash makes
    // no difference.
    EXPECT_TRUE(FileSystem::createDirectory(deep + u'/', true, 0700, nullptr)); // exists: fine
    EXPECT_EQ(FileSystem::facts(deep, FileSystem::Links::DontFollow, nullptr)->permissions, 0700u);
    writeFile(path(QStringLiteral("a/file")), "x");
    // Being allowed to find something there does not extend to a file: a caller told yes could not
    // put anything into it.
    EXPECT_FALSE(FileSystem::createDirectory(path(QStringLiteral("a/file")), true, 0700, &error));
    EXPECT_EQ(error.code, ENOTDIR);

    // Removing a tree removes links, not what they point to.
    writeFile(path(QStringLiteral("outside")), "stays");
    makeLink(path(QStringLiteral("outside")), path(QStringLiteral("a/b/link")));
    ASSERT_TRUE(FileSystem::removeItem(path(QStringLiteral("a")), nullptr));
    EXPECT_FALSE(FileSystem::exists(path(QStringLiteral("a"))));
    EXPECT_EQ(readFile(path(QStringLiteral("outside"))), "stays");
    // Removing what is not there is reported as an error, so a caller that does not mind must
    // check for ENOENT.
    EXPECT_FALSE(FileSystem::removeItem(path(QStringLiteral("a")), &error));
    EXPECT_EQ(error.code, ENOENT);
}

// An item removed after being set aside is either whole at its place or gone from it.
TEST_F(FileSystemTest, RemovingAfterSettingAsideLeavesTheItemWholeOrGone)
{
    // The three outcomes the cases below expect: removed completely, still untouched under its own
    // name, or partly removed with the rest under a hidden name.
    enum class End { Removed, Whole, RestAside };
    struct Case
    {
        const char *name;
        FileSystem::TestHooks hooks;
        End end;
    };
    // Fails by the end of the path, because the item has a different name by the time its contents
    // are removed.
    const auto failingFolder
        = [](const QString &path) { return path.endsWith(QStringLiteral("/b-folder")) ? EIO : 0; };
    const Case cases[] = {
        {"removed", {}, End::Removed},
        // The flag's fallback claims the name as well.
        {"without the no-replace flag", {{}, true}, End::Removed},
        // A mount point cannot be renamed; nothing is copied instead.
        {"on a file system of its own", {{}, false, true}, End::Whole},
        {"removal failing half-way", {failingFolder}, End::RestAside},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works in a folder of its own named after its label, so the listing below shows
        // only what that case left.
        const QString parent = path(QString::fromUtf8(c.name));
        const QString item = parent + QStringLiteral("/Library.tqlib");
        writeFile(item + QStringLiteral("/a-file"), "a");
        writeFile(item + QStringLiteral("/b-folder/file"), "b");
        writeFile(item + QStringLiteral("/c-file"), "c");
        FileSystem::setTestHooks(c.hooks);
        // Starts with a text so that the checks for an empty path prove that the function clears
        // it, also when it fails without leaving anything aside.
        QString leftOver = QStringLiteral("not cleared");
        Error error;
        EXPECT_EQ(FileSystem::removeItemSettingItAsideFirst(item, &leftOver, &error),
                  c.end == End::Removed);
        // Taken away before the checks, so that listing and reading the folder are not subject to
        // the injected errors.
        FileSystem::setTestHooks({});
        EXPECT_EQ(error.isNull(), c.end == End::Removed) << qPrintable(error.description());
        const QStringList names = *FileSystem::contentsOfDirectory(parent, nullptr);
        switch (c.end) {
        case End::Removed:
            EXPECT_TRUE(names.isEmpty()) << qPrintable(names.join(u", "));
            EXPECT_TRUE(leftOver.isEmpty());
            break;
        case End::Whole:
            // Setting aside failed, so nothing was deleted. Falling back to deletion in place
            // could have left a half-removed item under its real name.
            EXPECT_EQ(error.code, EXDEV);
            EXPECT_EQ(names, QStringList{QStringLiteral("Library.tqlib")});
            EXPECT_EQ(readFile(item + QStringLiteral("/a-file")), "a");
            EXPECT_TRUE(leftOver.isEmpty());
            break;
        case End::RestAside:
            EXPECT_EQ(error.code, EIO);
            ASSERT_EQ(names.size(), 1);
            EXPECT_TRUE(names.constFirst().startsWith(QStringLiteral(".tamsel-removing-")));
            // The caller is told the full path of the remains, the only item left in the parent
            // folder.
            EXPECT_EQ(leftOver, parent + u'/' + names.constFirst());
            // a-file is gone while c-file is still there: the removal went by name and stopped at
            // b-folder, which could not be opened.
            EXPECT_FALSE(FileSystem::exists(leftOver + QStringLiteral("/a-file")));
            EXPECT_EQ(readFile(leftOver + QStringLiteral("/c-file")), "c");
            break;
        }
    }
}

TEST_F(FileSystemTest, ContentsOfADirectoryIncludeHiddenNamesSorted)
{
    writeFile(path(QStringLiteral("b")), "");
    writeFile(path(QStringLiteral(".a")), "");
    makeLink(QStringLiteral("missing"), path(QStringLiteral("c")));
    // The dot entries of the folder itself are left out, while a link that leads nowhere is listed
    // like other names. A dot sorts before letters, so ".a" comes first.
    EXPECT_EQ(FileSystem::contentsOfDirectory(m_folder.path(), nullptr),
              (QStringList{QStringLiteral(".a"), QStringLiteral("b"), QStringLiteral("c")}));
    Error error;
    // Listing a file is an error and not an empty list, so the two can be told apart.
    EXPECT_FALSE(FileSystem::contentsOfDirectory(path(QStringLiteral("b")), &error));
    EXPECT_EQ(error.code, ENOTDIR);
}

// --- the walk ------------------------------------------------------------------------------------

class EnumeratorTest : public FileSystemTest
{
protected:
    // The tree has one item for each rule of the walk. The link leads back to "sub", so a walk
    // that followed it would list b.txt and c.txt a second time below "z-link".
    void SetUp() override
    {
        writeFile(path(QStringLiteral("root/a.txt")), "a");
        writeFile(path(QStringLiteral("root/.hidden/inside.txt")), "h");
        writeFile(path(QStringLiteral("root/Lib.tqlib/items.sqlite3")), "l");
        writeFile(path(QStringLiteral("root/sub/b.txt")), "b");
        writeFile(path(QStringLiteral("root/sub/deeper/c.txt")), "c");
        makeLink(path(QStringLiteral("root/sub")), path(QStringLiteral("root/z-link")));
    }

    // Collects the paths relative to "root" in the order the walk gives them. The skip function
    // sees an item after it has been recorded, so a skipped folder is itself in the result and
    // only its contents are missing.
    QStringList walk(FileSystem::Enumerator::Options options,
                     const FileSystem::Enumerator::ErrorHandler &handler = {},
                     const std::function<bool(const QString &)> &skip = {}) const
    {
        QStringList seen;
        const QString root = path(QStringLiteral("root"));
        FileSystem::Enumerator enumerator(root, options, handler);
        while (enumerator.next()) {
            // Cuts off the top folder and the slash after it: "<folder>/root/sub/b.txt" becomes
            // "sub/b.txt".
            seen.append(enumerator.path().mid(root.size() + 1));
            if (skip && skip(seen.last())) {
                // Applies to the item that next() has just returned, so it has to be called before
                // the following next().
                enumerator.skipDescendants();
            }
        }
        return seen;
    }
};

TEST_F(EnumeratorTest, WalksInPreOrderWithoutFollowingLinks)
{
    // A folder comes before its contents, and names in one folder are ordered by character code,
    // with the dot before capitals and capitals before small letters. With default options hidden
    // items and package contents are included.
    EXPECT_EQ(walk({}),
              (QStringList{u".hidden"_s, u".hidden/inside.txt"_s, u"Lib.tqlib"_s,
                           u"Lib.tqlib/items.sqlite3"_s, u"a.txt"_s, u"sub"_s, u"sub/b.txt"_s,
                           u"sub/deeper"_s, u"sub/deeper/c.txt"_s, u"z-link"_s}));
}

TEST_F(EnumeratorTest, SkipsHiddenItemsPackageContentsAndWhatTheCallerSkips)
{
    // The two options leave out ".hidden" with its contents and the inside of "Lib.tqlib", though
    // the package itself is listed. The function skips "sub/deeper", which removes only c.txt.
    EXPECT_EQ(walk({true, true}, {}, [](const QString &p) { return p == u"sub/deeper"; }),
              (QStringList{u"Lib.tqlib"_s, u"a.txt"_s, u"sub"_s, u"sub/b.txt"_s, u"sub/deeper"_s,
                           u"z-link"_s}));
}

TEST_F(EnumeratorTest, AnUnreadableFolderGoesToTheHandlerWhichMayStopTheWalk)
{
    FileSystem::setTestHooks(
        {[](const QString &p) { return p.endsWith(u"/sub") ? EACCES : 0; }, false});
    QStringList failures;
    // Returning true lets the walk go on behind the folder that failed.
    const auto goOn = [&](const QString &p, const Error &error) {
        failures.append(p + u' ' + QString::number(error.code));
        return true;
    };
    // "sub" is listed even though it cannot be opened, because an item is handed out before its
    // contents are read. The walk then goes on to "z-link".
    EXPECT_EQ(walk({true, true}, goOn),
              (QStringList{u"Lib.tqlib"_s, u"a.txt"_s, u"sub"_s, u"z-link"_s}));
    EXPECT_EQ(failures,
              QStringList{path(QStringLiteral("root/sub")) + u' ' + QString::number(EACCES)});

    // Returning false ends the walk at the failure, so "z-link" is missing while "sub" was already
    // given.
    EXPECT_EQ(walk({true, true}, [](const QString &, const Error &) { return false; }),
              (QStringList{u"Lib.tqlib"_s, u"a.txt"_s, u"sub"_s}));
}

// Names are bytes; a path decoded from one that is not valid UTF-8 leads elsewhere. The display
// form keeps every valid character and writes each other byte as \xNN.
TEST_F(EnumeratorTest, NamesThatAreNotUtf8AreToldApartAndShownByTheirBytes)
{
    // File names may hold any bytes except the slash and the null byte. The invalid ones here are
    // stray bytes, an overlong form of the slash, an encoded surrogate and a three-byte character
    // cut after two. A lenient decoder could turn some of these into valid text, and the path
    // would then name another item.
    const struct
    {
        QByteArray name;
        bool decodable;
        QString display;
    } cases[] = {
        {"caf\xc3\xa9", true, u"caf\u00e9"_s},
        {"bad\xff\xfeutf8.txt", false, u"bad\\xFF\\xFEutf8.txt"_s},
        {"overlong\xc0\xaf", false, u"overlong\\xC0\\xAF"_s},
        {"surrogate\xed\xa0\x80", false, u"surrogate\\xED\\xA0\\x80"_s},
        {"cut\xe2\x82", false, u"cut\\xE2\\x82"_s},
        {"emoji\xf0\x9f\x93\x81", true, u"emoji\U0001F4C1"_s},
    };
    const QByteArray root = bytes(path(u"names"_s));
    // Held until the test ends, so the items stay in place while the walk runs.
    std::vector<std::unique_ptr<testsupport::RawNamedFile>> files;
    for (const auto &c : cases) {
        files.push_back(std::make_unique<testsupport::RawNamedFile>(root + '/' + c.name));
        ASSERT_TRUE(files.back()->isValid());
    }
    // The folder's own name is a single invalid byte, and the file inside has an ordinary name.
    files.push_back(std::make_unique<testsupport::RawNamedFile>(root + "/\xff/inside.txt"));
    ASSERT_TRUE(files.back()->isValid());

    // Display path (below the folder) -> whether the path leads back to the item.
    QHash<QString, bool> seen;
    FileSystem::Enumerator enumerator(path(u"names"_s), {}, {});
    while (enumerator.next()) {
        // The top folder's name is plain text and looks the same in the display path, so its
        // length can be used to cut it off.
        seen.insert(enumerator.displayPath().mid(path(u"names"_s).size() + 1),
                    enumerator.hasDecodablePath());
    }
    for (const auto &c : cases) {
        SCOPED_TRACE(c.display.toStdString());
        // Has to come before the lookup: value() gives false for a missing key, which would pass
        // for an undecodable name the walk did not return at all.
        ASSERT_TRUE(seen.contains(c.display));
        EXPECT_EQ(seen.value(c.display), c.decodable);
    }
    // A well-formed name inside a folder whose name is not: its path is not decodable either.
    ASSERT_TRUE(seen.contains(u"\\xFF/inside.txt"_s));
    EXPECT_FALSE(seen.value(u"\\xFF/inside.txt"_s));
}

// The missing folder is reported to the handler once, with its own path. The handler's true cannot
// keep the walk going, since there is nothing else to visit.
TEST_F(EnumeratorTest, AMissingTopFolderEndsTheWalkAtOnce)
{
    QStringList failures;
    FileSystem::Enumerator enumerator(path(QStringLiteral("absent")), {},
                                      [&](const QString &p, const Error &) {
                                          failures.append(p);
                                          return true;
                                      });
    EXPECT_FALSE(enumerator.next());
    EXPECT_EQ(failures, QStringList{path(QStringLiteral("absent"))});
}

} // namespace
