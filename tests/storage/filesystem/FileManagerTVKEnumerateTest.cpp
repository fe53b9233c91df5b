/*
 * Checks which files a recursive walk of a folder returns, in which order, and how it reports what
 * it leaves out. The fixture builds one tree with plain files, hidden items, packages, links and a
 * FIFO, and the tests run the walk over it with different filters and callbacks. A candidate
 * passes the validation callback before the extension filter. The result keeps two outcomes apart:
 * no value when the walk failed or was stopped by validation, and a list, perhaps empty, when it
 * ended normally or was cancelled.
 */
#include "storage/filesystem/FileManagerTVKEnumerate.h"

#include "storage/ErrorCustom.h"

#include "FileManagerTestSupport.h"
#include "support/RawNamedFile.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <sys/socket.h>
#include <sys/un.h>

using namespace Qt::StringLiterals;
using filetree::makeFifo;
using filetree::makeLink;
using filetree::writeFile;

namespace {

class EnumerateTest : public filetree::Fixture
{
protected:
    void SetUp() override
    {
        writeFile(path(u"top.txt"_s));
        writeFile(path(u"README"_s));
        writeFile(path(u".hidden.txt"_s));
        writeFile(path(u".hidden-folder/inside.txt"_s));
        writeFile(path(u"Lib.tqlib/items.sqlite3"_s));
        writeFile(path(u"Text.tqtype/Info.plist"_s));
        writeFile(path(u"sub/Photo.JPG"_s));
        writeFile(path(u"sub/deeper/notes.md"_s));
        // Only this folder's name begins with "Library"; the tree has no folder of exactly that
        // name.
        writeFile(path(u"Library2/skipped.txt"_s));
        makeFifo(path(u"sub/pipe.txt"_s));
        // The link names and the FIFO's name above end in ".txt" like ordinary files, so when they
        // are missing from a result the reason is their type, not their extension.
        makeLink(path(u"top.txt"_s), path(u"link.txt"_s));
        makeLink(u"/nowhere/at/all.txt"_s, path(u"dangling.txt"_s));
        makeLink(path(u"sub"_s), path(u"sub-link"_s));
    }

    QStringList relative(const QStringList &urls) const
    {
        QStringList result;
        for (const QString &url : urls) {
            // Cuts off the root and the slash after it: with the root "/tmp/x", "/tmp/x/sub/a"
            // loses 7 characters and becomes "sub/a".
            result.append(url.mid(root().size() + 1));
        }
        return result;
    }

    // Runs the walk over the fixture's root without callbacks or a cancel flag. A null filter
    // means no filtering, and a missing result is passed on as it is, so callers can tell failure
    // from an empty list.
    std::optional<QStringList> collect(const QSet<QString> *skipPaths = nullptr,
                                       const QStringList *skipFolders = nullptr,
                                       const QSet<QString> *extensions = nullptr,
                                       platform::Error *error = nullptr) const
    {
        auto urls = FileManagerTVKEnumerate::allFileUrlsInFolder(
            root(), skipPaths, skipFolders, extensions, {}, {}, nullptr, error);
        if (urls) {
            *urls = relative(*urls);
        }
        return urls;
    }
};

TEST_F(EnumerateTest, CollectsRegularFilesAndPackagesOnly)
{
    const QStringList skipFolders{root() + u"/Library"};
    // Never: hidden items, package contents, links (dangling or not), the FIFO, and what lies in
    // "Library2", skipped with "Library" by plain prefix.
    EXPECT_EQ(collect(nullptr, &skipFolders),
              (QStringList{u"Lib.tqlib"_s, u"README"_s, u"Text.tqtype"_s, u"sub/Photo.JPG"_s,
                           u"sub/deeper/notes.md"_s, u"top.txt"_s}));
}

TEST_F(EnumerateTest, FilesDirectlyInAFolderInsideASkipFolderAreStillConsidered)
{
    // The root itself is the skip folder here. Its own files and packages still arrive, but the
    // walk does not go down into "sub" or "Library2".
    const QStringList skipFolders{root()};
    EXPECT_EQ(collect(nullptr, &skipFolders),
              (QStringList{u"Lib.tqlib"_s, u"README"_s, u"Text.tqtype"_s, u"top.txt"_s}));
}

TEST_F(EnumerateTest, SkipPathsAndAllowedExtensionsFilter)
{
    const QSet<QString> skipPaths{path(u"top.txt"_s), path(u"Lib.tqlib"_s)};
    // Lower-cased and decomposed; "" stands for files without an extension.
    const QSet<QString> extensions{u"jpg"_s, u""_s, u"txt"_s, u"tqtype"_s};
    // "top.txt" and "Lib.tqlib" fall to their paths and "sub/deeper/notes.md" to its extension,
    // while "Photo.JPG" passes because its extension is lower-cased before the lookup.
    EXPECT_EQ(collect(&skipPaths, nullptr, &extensions),
              (QStringList{u"Library2/skipped.txt"_s, u"README"_s, u"Text.tqtype"_s,
                           u"sub/Photo.JPG"_s}));

    writeFile(path(u"sub/Menu.CAF\u00c9"_s)); // composed capital É
    // The capital É of the file and the small é given here both become "e" followed by U+0301, so
    // they meet in the set. The returned path keeps the spelling found on disk.
    const QSet<QString> decomposed{
        FileManagerTVKEnumerate::lowercaseAndDecomposedExtension(u"caf\u00e9"_s)};
    EXPECT_EQ(decomposed, QSet<QString>{u"cafe\u0301"_s});
    EXPECT_EQ(collect(nullptr, nullptr, &decomposed), QStringList{u"sub/Menu.CAF\u00c9"_s});
}

TEST_F(EnumerateTest, ValidationRefusingTheThirdCandidateEndsWithTheSpecificError)
{
    QStringList validated;
    QStringList progress;
    platform::Error error;
    const auto urls = FileManagerTVKEnumerate::allFileUrlsInFolder(
        root(), nullptr, nullptr, nullptr,
        [&](const QString &url) {
            validated.append(url);
            // The candidates come as "Lib.tqlib", "Library2/skipped.txt" and "README", so the list
            // has three entries when "README" is refused.
            return validated.size() < 3;
        },
        [&](quint64 count, const QString &standardized) {
            progress.append(QString::number(count) + u' ' + standardized.mid(root().size() + 1));
        },
        nullptr, &error);
    EXPECT_FALSE(urls);
    EXPECT_TRUE(
        ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::EnumerationStopped));
    EXPECT_EQ(validated.size(), 3);
    // Progress is told only for accepted files, so the refused third one has no entry.
    EXPECT_EQ(progress, (QStringList{u"1 Lib.tqlib"_s, u"2 Library2/skipped.txt"_s}));
}

TEST_F(EnumerateTest, ValidationSeesCandidatesBeforeTheExtensionFilter)
{
    QStringList validated;
    const QSet<QString> none{u"none"_s};
    const auto urls = FileManagerTVKEnumerate::allFileUrlsInFolder(
        root(), nullptr, nullptr, &none,
        [&](const QString &url) { return validated.append(url), true; }, {}, nullptr, nullptr);
    ASSERT_TRUE(urls);
    EXPECT_TRUE(urls->isEmpty());
    // All seven visible files and packages reach validation although the extension filter then
    // drops every one of them.
    EXPECT_EQ(validated.size(), 7);
}

TEST_F(EnumerateTest, ASetCancelFlagGivesAnEmptyList)
{
    std::atomic<bool> cancel{true};
    platform::Error error;
    const auto urls = FileManagerTVKEnumerate::allFileUrlsInFolder(
        root(), nullptr, nullptr, nullptr, {}, {}, &cancel, &error);
    // Cancelling is not a failure: the result has a value and the error stays null, unlike a
    // refusal by the validation callback.
    ASSERT_TRUE(urls);
    EXPECT_TRUE(urls->isEmpty());
    EXPECT_TRUE(error.isNull());
}

TEST_F(EnumerateTest, NoReadPermissionOnlyWarnsAndOtherFailuresEndTheWalk)
{
    int code = EACCES;
    // The hook answers with the errno to pretend for a path, or 0 to let it through. It holds a
    // reference to `code`, so changing that variable below switches the failure without installing
    // the hook again.
    platform::FileSystem::setTestHooks(
        {[&](const QString &p) { return p.endsWith(u"/sub") ? code : 0; }, false});
    {
        testsupport::LogCapture log;
        const auto urls = collect();
        // With EACCES the walk loses only the contents of "sub" and still returns everything else.
        ASSERT_TRUE(urls);
        EXPECT_FALSE(urls->contains(u"sub/Photo.JPG"_s));
        EXPECT_TRUE(urls->contains(u"top.txt"_s));
        EXPECT_TRUE(
            log.contains(u"(Enumerate Category) Warning: Skipping due to no read permission: "
                         + path(u"sub"_s)));
    }
    {
        code = EIO;
        testsupport::LogCapture log;
        platform::Error error;
        // EIO on the same folder gives no list at all, not even the files found before it.
        EXPECT_FALSE(collect(nullptr, nullptr, nullptr, &error));
        EXPECT_EQ(error.code, EIO);
        EXPECT_TRUE(log.contains(u"Error during directory enumeration of URL: " + root()
                                 + u"\nInner URL at which error occurred: " + path(u"sub"_s)));
    }
}

// A file whose name is not UTF-8 cannot be opened again through the path that the walk makes of
// it, nor can anything in a folder of such a name: they are told with the links and special
// files, and the walk goes on. One of an extension that is not imported anyway goes untold.
TEST_F(EnumerateTest, TellsWhatItLeavesOutAndWhy)
{
    // The paths are put together as bytes because the names below are not valid UTF-8 and could
    // not pass through a QString unchanged.
    const QByteArray folder = QFile::encodeName(root());
    const testsupport::RawNamedFile badFile(folder + "/sub/bad\xff\xfeutf8.txt");
    const testsupport::RawNamedFile badExtension(folder + "/bad.\xe9xt");
    // The literal is split because "d" is a hex digit: written in one piece, the escape "\xaf"
    // would go on into "dir".
    const testsupport::RawNamedFile inBadFolder(folder
                                                + "/\xc0\xaf"
                                                  "dir/inside.txt");
    ASSERT_TRUE(badFile.isValid() && badExtension.isValid() && inBadFolder.isValid());
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = folder + "/sub/deeper/listening";
    // The socket path must fit into a fixed array. The strict comparison leaves room for the
    // closing zero, which the zero-filled struct already supplies.
    ASSERT_LT(socketPath.size(), qsizetype(sizeof(address.sun_path)));
    std::copy(socketPath.cbegin(), socketPath.cend(), address.sun_path);
    // Binding is what creates the socket's entry in the folder; nothing has to listen on it.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);

    using Reason = FileManagerTVKEnumerate::LeftOutReason;
    QStringList told;
    // The set decides about names that are not UTF-8, so "bad.\xe9xt" goes untold. It does not
    // silence links and special files: "sub-link" and "listening" are told although neither has an
    // extension from it.
    const QSet<QString> extensions{u"txt"_s, u"jpg"_s, u"md"_s};
    const auto urls = FileManagerTVKEnumerate::allFileUrlsInFolder(
        root(), nullptr, nullptr, &extensions, {}, {}, nullptr, nullptr,
        [&](const QString &displayPath, Reason reason) {
            told.append(displayPath.mid(root().size() + 1) + u' ' + QString::number(int(reason)));
        });
    ::close(sock);
    ASSERT_TRUE(urls);
    EXPECT_EQ(relative(*urls),
              (QStringList{u"Library2/skipped.txt"_s, u"sub/Photo.JPG"_s, u"sub/deeper/notes.md"_s,
                           u"top.txt"_s}));
    // Builds the same text as the callback above, path and reason number. Comparing whole paths
    // would give another order: "sub-link" would come before "sub/pipe.txt", since "-" sorts
    // before "/", but the walk finishes "sub" first.
    const auto entry = [](const QString &path, Reason reason) -> QString {
        return path + u' ' + QString::number(int(reason));
    };
    // In the walk's order: names sorted by their bytes, a folder's contents after it.
    EXPECT_EQ(told,
              (QStringList{entry(u"dangling.txt"_s, Reason::SymbolicLink),
                           entry(u"link.txt"_s, Reason::SymbolicLink),
                           entry(u"sub/bad\\xFF\\xFEutf8.txt"_s, Reason::NameNotUtf8),
                           entry(u"sub/deeper/listening"_s, Reason::Socket),
                           entry(u"sub/pipe.txt"_s, Reason::Pipe),
                           entry(u"sub-link"_s, Reason::SymbolicLink),
                           entry(u"\\xC0\\xAFdir"_s, Reason::NameNotUtf8)}));
}

TEST(Enumerate, TheKernelsVirtualFileSystemsAreNeverEntered)
{
    // A regular file below /dev, as /dev/shm holds them: the walk must not go there.
    QTemporaryDir shm(u"/dev/shm/tamsel-enumerate-XXXXXX"_s);
    // Where /dev/shm cannot be written to, the walk over /dev is still checked, just without a
    // regular file waiting to be found.
    if (shm.isValid()) {
        filetree::writeFile(shm.path() + u"/found.txt");
    }
    const auto urls = FileManagerTVKEnumerate::allFileUrlsInFolder(
        u"/dev"_s, nullptr, nullptr, nullptr, {}, {}, nullptr, nullptr);
    // The virtual file system is passed over quietly: the walk succeeds with nothing in its list,
    // even when /dev itself is the folder asked for.
    ASSERT_TRUE(urls);
    EXPECT_TRUE(urls->isEmpty()) << urls->join(u' ').toStdString();
}

} // namespace
