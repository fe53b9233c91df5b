/*
 * Makes bookmark data for real files and folders in a temporary tree, changes the tree, the data
 * or the key, and checks what resolving then yields. The usual path is create, change, resolve,
 * then compare the path and staleness found, or the error code. The key file lives under
 * XDG_CONFIG_HOME, and the key, the refusal switch and the access counts are static state of
 * Bookmark that outlives a test. Tests that touch that state therefore put it back, drop the key
 * before the next call, or compare against counts taken earlier.
 */
#include "platform/Bookmark.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>

using platform::Bookmark;

namespace {

// A failed ASSERT returns from this helper alone, not from the calling test, which goes on with
// the failure recorded. The parent folder must exist already, and a file already at the path is
// cut to the new content.
void writeFile(const QString &path, const QByteArray &content = "content")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

bool rename(const QString &from, const QString &to)
{
    // QFile::rename refuses an existing target, so nothing is overwritten by the first attempt;
    // QDir is the second try when it fails.
    return QFile::rename(from, to) || QDir().rename(from, to);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so callers compare against content known not to
    // be empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The test framework builds a new fixture for each test, so each gets its own tree: a/b is where
// items are made and a/c is a sibling folder to move them into. A fatal failure in SetUp keeps the
// test body from running.
class BookmarkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        ASSERT_TRUE(QDir().mkpath(root + u"/a/b"));
        ASSERT_TRUE(QDir().mkpath(root + u"/a/c"));
    }

    // The X characters are replaced to make a unique name, and the folder is deleted with the
    // fixture.
    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/bookmark-XXXXXX"};
    QString root;
};

struct MoveCase
{
    const char *name;
    // True makes the item a folder, false a file with content.
    bool folder;
    // Changes the item made at <root>/a/b/item; answers where the item is now (relative to
    // root), or an empty string when it is gone.
    std::function<QString(const QString &root)> change;
    // Compared only when the item is found; in the cases that answer an empty string it is not
    // looked at.
    bool stale;
};

TEST_F(BookmarkTest, ResolvesItemsThatStayMovedOrWereReplaced)
{
    const QString documents = QDir::homePath() + u"/Documents";
    const std::vector<MoveCase> cases = {
        {"unchanged file", false, [](const QString &) { return QStringLiteral("a/b/item"); },
         false},
        {"file renamed in place", false,
         [](const QString &r) {
             rename(r + u"/a/b/item", r + u"/a/b/renamed");
             return QStringLiteral("a/b/renamed");
         },
         true},
        {"file replaced by a new inode at the same path", false,
         [](const QString &r) {
             // The replacement is written while the item still exists, so the two are sure to have
             // different inodes. The recorded path is expected to win here, as stale, although the
             // old file is still in the same folder as a/b/old.
             writeFile(r + u"/a/b/replacement", "other");
             rename(r + u"/a/b/item", r + u"/a/b/old"); // keeps the old inode in use
             rename(r + u"/a/b/replacement", r + u"/a/b/item");
             return QStringLiteral("a/b/item");
         },
         true},
        {"folder moved to a sibling folder", true,
         [](const QString &r) {
             rename(r + u"/a/b/item", r + u"/a/c/item");
             return QStringLiteral("a/c/item");
         },
         true},
        {"file moved up one level", false,
         [](const QString &r) {
             rename(r + u"/a/b/item", r + u"/a/item");
             return QStringLiteral("a/item");
         },
         true},
        {"folder whose own folder was renamed", true,
         [](const QString &r) {
             rename(r + u"/a/b", r + u"/a/b2");
             return QStringLiteral("a/b2/item");
         },
         true},
        {"file moved into a folder of the documents folder", false,
         [documents](const QString &r) {
             // Answers with an absolute path, since this target lies outside root; the loop below
             // takes such a path as it stands.
             QDir().mkpath(documents + u"/papers");
             rename(r + u"/a/b/item", documents + u"/papers/item-moved");
             return documents + u"/papers/item-moved";
         },
         true},
        {"file deleted", false,
         [](const QString &r) {
             QFile::remove(r + u"/a/b/item");
             return QString();
         },
         false},
        {"folder moved out of reach of the search", true,
         [](const QString &r) {
             // The item still exists under far/away, but resolving without candidate paths is
             // expected to report it as not found.
             QDir().mkpath(r + u"/far/away");
             rename(r + u"/a/b/item", r + u"/far/away/item");
             return QString();
         },
         false},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Both trees are emptied before each case, since an item left by an earlier case, such as
        // papers/item-moved, could otherwise disturb the next one. The two folders made by SetUp
        // go with them and are made again.
        QDir(root).removeRecursively();
        QDir(documents).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root + u"/a/b"));
        ASSERT_TRUE(QDir().mkpath(root + u"/a/c"));
        const QString item = root + u"/a/b/item";
        if (c.folder) {
            ASSERT_TRUE(QDir().mkdir(item));
        } else {
            writeFile(item);
        }
        platform::Error error;
        const QByteArray data = Bookmark::create(item, &error);
        ASSERT_FALSE(data.isNull()) << error.description().toStdString();

        const QString now = c.change(root);
        // "a/c/item" becomes root/a/c/item, while an empty answer and an absolute path stay
        // unchanged.
        const QString expected = now.isEmpty() || now.startsWith(u'/') ? now : root + u'/' + now;
        const std::optional<Bookmark::Resolution> resolution = Bookmark::resolve(data, &error);
        if (expected.isEmpty()) {
            // The fatal check comes first, because the error code says something only when nothing
            // was resolved.
            ASSERT_FALSE(resolution);
            EXPECT_EQ(error.code, Bookmark::ItemNotFoundError);
            continue;
        }
        ASSERT_TRUE(resolution) << error.description().toStdString();
        EXPECT_EQ(resolution->path, expected);
        EXPECT_EQ(resolution->isStale, c.stale);
    }
}

TEST_F(BookmarkTest, CandidatePathsAreTakenOnlyWhenTheyHoldTheRecordedItem)
{
    const QString item = root + u"/a/b/item";
    ASSERT_TRUE(QDir().mkdir(item));
    const QByteArray data = Bookmark::create(item);
    ASSERT_TRUE(QDir().mkpath(root + u"/far/away"));
    ASSERT_TRUE(rename(item, root + u"/far/away/item"));
    // The moved item keeps its inode, so this new folder has another one. It is of the same kind
    // as the item and lies in its old folder, yet must not be taken for it.
    ASSERT_TRUE(QDir().mkdir(root + u"/a/b/impostor"));

    EXPECT_FALSE(Bookmark::resolve(data, nullptr, {root + u"/a/b/impostor"}));
    // The trailing slash is deliberate: the path handed back is expected without it.
    const auto found = Bookmark::resolve(data, nullptr, {root + u"/far/away/item/"});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, root + u"/far/away/item");
    EXPECT_TRUE(found->isStale);

    // Something new at the old path does not win over the item itself.
    ASSERT_TRUE(QDir().mkdir(item));
    // Contrast with the replaced file in the table above, where the old path wins: here a
    // candidate leads to the recorded item, and that is preferred.
    const auto preferred = Bookmark::resolve(data, nullptr, {root + u"/far/away/item"});
    ASSERT_TRUE(preferred);
    EXPECT_EQ(preferred->path, root + u"/far/away/item");
}

TEST_F(BookmarkTest, DataThatIsNotOursNeverNamesAPath)
{
    const QString item = root + u"/a/b/secret-name";
    writeFile(item);
    const QByteArray data = Bookmark::create(item);
    ASSERT_FALSE(data.isNull());
    const qsizetype pathOffset = 48;
    // Flips the lowest bit of one byte in a copy, so 'b' (0x62) becomes 'c' (0x63). The length
    // stays the same, which gets the data past the format checks and leaves the signature to
    // reject it.
    auto flipped = [&data](qsizetype index) {
        QByteArray copy = data;
        copy[index] = char(copy[index] ^ 0x01);
        return copy;
    };
    struct BadData
    {
        const char *name;
        QByteArray data;
        qint64 code;
    };
    // The explicit length is needed because the literal contains null bytes. The first eight bytes
    // are swapped and the rest of the valid data is kept.
    QByteArray foreignFormat("book\0\0\0\0", 8);
    foreignFormat.append(data.mid(8));
    // A wrong start or length gives NotBookmarkDataError, while a changed byte at the right length
    // gives AuthenticationError. With the path taken to start at 48, index 50 is its third byte.
    const std::vector<BadData> cases = {
        {"empty", QByteArray(), Bookmark::NotBookmarkDataError},
        {"another program's data", foreignFormat, Bookmark::NotBookmarkDataError},
        {"truncated", data.left(data.size() - 1), Bookmark::NotBookmarkDataError},
        {"extended", data + 'x', Bookmark::NotBookmarkDataError},
        {"path changed", flipped(pathOffset + 2), Bookmark::AuthenticationError},
        {"inode changed", flipped(20), Bookmark::AuthenticationError},
        {"signature changed", flipped(data.size() - 1), Bookmark::AuthenticationError},
    };
    testsupport::LogCapture log;
    for (const BadData &c : cases) {
        SCOPED_TRACE(c.name);
        platform::Error error;
        // The real item is passed as a candidate, so rejected data must fail even when the right
        // path is on offer.
        EXPECT_FALSE(Bookmark::resolve(c.data, &error, {item}));
        EXPECT_EQ(error.code, c.code);
        EXPECT_FALSE(error.description().contains(u"secret-name"));
    }
    EXPECT_FALSE(log.contains(QStringLiteral("secret-name")));
}

TEST_F(BookmarkTest, DataOfAnotherInstallationDoesNotResolve)
{
    const QString item = root + u"/a/b/shared-file";
    writeFile(item);
    const QByteArray ownData = Bookmark::create(item);

    const QByteArray ownConfig = qgetenv("XDG_CONFIG_HOME");
    ASSERT_TRUE(QDir().mkpath(root + u"/other-config"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + u"/other-config"));
    // The key must be dropped after XDG_CONFIG_HOME changes, so that the next create takes its key
    // from the new folder. The item is the same in both rounds, which leaves the key as the
    // difference between the two data.
    Bookmark::forgetKeyForTesting();
    const QByteArray foreignData = Bookmark::create(item);
    EXPECT_TRUE(QFileInfo::exists(root + u"/other-config/Tamsel/bookmark-key"));
    // Restored before the next fatal check, since an early return there would leave the other
    // folder in force for later tests.
    qputenv("XDG_CONFIG_HOME", ownConfig);
    Bookmark::forgetKeyForTesting();

    ASSERT_FALSE(foreignData.isNull());
    platform::Error error;
    EXPECT_FALSE(Bookmark::resolve(foreignData, &error));
    EXPECT_EQ(error.code, Bookmark::AuthenticationError);
    EXPECT_FALSE(error.description().contains(u"shared-file"));
    EXPECT_TRUE(Bookmark::resolve(ownData));
}

TEST_F(BookmarkTest, KeyFileIsMadeOnceWithOwnerOnlyModeAndReused)
{
    const QString keyFile = Bookmark::keyFilePath();
    EXPECT_EQ(keyFile,
              QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + u"/Tamsel/bookmark-key");
    writeFile(root + u"/a/b/item");
    const QByteArray data = Bookmark::create(root + u"/a/b/item");
    ASSERT_FALSE(data.isNull());

    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(keyFile).constData(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(keyFile).path()).constData(), &st), 0);
    // No bit for group or others may be set: 0700 & 077 is 0, but 0755 & 077 is 055.
    EXPECT_EQ(st.st_mode & 077, 0u);
    const QByteArray key = readAll(keyFile);

    // Forces the key to be read from the file again; data signed earlier resolves only if the same
    // key comes back.
    Bookmark::forgetKeyForTesting();
    EXPECT_TRUE(Bookmark::resolve(data));
    EXPECT_FALSE(Bookmark::create(root + u"/a/b/item").isNull());
    EXPECT_EQ(readAll(keyFile), key);
    EXPECT_FALSE(QFileInfo::exists(keyFile + u".damaged"));
}

TEST_F(BookmarkTest, DamagedKeyFileIsSetAsideAndNeverLogged)
{
    const QString keyFile = Bookmark::keyFilePath();
    writeFile(root + u"/a/b/item");
    // Makes sure the key file and its folder exist, because writeFile does not create folders.
    ASSERT_FALSE(Bookmark::create(root + u"/a/b/item").isNull());
    // These 9 bytes stand in place of the 32 that a key has.
    writeFile(keyFile, "too short");
    Bookmark::forgetKeyForTesting();

    testsupport::LogCapture log;
    const QByteArray data = Bookmark::create(root + u"/a/b/item");
    ASSERT_FALSE(data.isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("The bookmark key file")));
    EXPECT_EQ(readAll(keyFile + u".damaged"), QByteArray("too short"));
    const QByteArray key = readAll(keyFile);
    ASSERT_EQ(key.size(), 32);
    for (const QString &line : log.lines()) {
        // Hex digits mean the same in either case, so case is ignored here; in Base64 it matters.
        EXPECT_FALSE(line.contains(QString::fromLatin1(key.toHex()), Qt::CaseInsensitive));
        EXPECT_FALSE(line.contains(QString::fromLatin1(key.toBase64())));
    }
    EXPECT_TRUE(Bookmark::resolve(data));
}

TEST_F(BookmarkTest, CreationNeedsAnAbsolutePathOfAnExistingItem)
{
    platform::Error error;
    EXPECT_TRUE(Bookmark::create(QStringLiteral("relative/path"), &error).isNull());
    EXPECT_EQ(error.code, Bookmark::InvalidPathError);
    EXPECT_TRUE(Bookmark::create(root + u"/missing", &error).isNull());
    // A missing item is reported with the system's own error, so the domain is checked instead of
    // a Bookmark code.
    EXPECT_EQ(error.domain, platform::ErrorDomain::Posix);

    writeFile(root + u"/a/b/item");
    Bookmark::setCreationRefusedForTesting(true);
    EXPECT_TRUE(Bookmark::create(root + u"/a/b/item", &error).isNull());
    // The switch is static and must be reset before the next create. The check above it is not
    // fatal, so this line is reached even when that check fails.
    Bookmark::setCreationRefusedForTesting(false);
    const auto resolution = Bookmark::resolve(Bookmark::create(root + u"/a/b/./item/"));
    ASSERT_TRUE(resolution);
    EXPECT_EQ(resolution->path, root + u"/a/b/item");
}

TEST(BookmarkAccessTest, StartsAndStopsAreCountedPerStandardizedPath)
{
    const QString path = QStringLiteral("/counted/folder");
    // Counts belong to the process and may not start at zero, so the differences are checked: two
    // starts and one stop leave the path unbalanced, and a second stop evens it out. The folder
    // need not exist.
    const Bookmark::AccessCount before = Bookmark::accessCount(path);
    EXPECT_TRUE(Bookmark::startAccessingSecurityScopedResource(path + u'/'));
    EXPECT_TRUE(
        Bookmark::startAccessingSecurityScopedResource(QStringLiteral("/counted/./folder")));
    Bookmark::stopAccessingSecurityScopedResource(path);
    Bookmark::AccessCount now = Bookmark::accessCount(path);
    EXPECT_EQ(now.starts - before.starts, 2);
    EXPECT_EQ(now.stops - before.stops, 1);
    EXPECT_FALSE(now.isBalanced());
    Bookmark::stopAccessingSecurityScopedResource(path);
    EXPECT_TRUE(Bookmark::accessCount(path).isBalanced());
    EXPECT_EQ(Bookmark::accessCount(QStringLiteral("/counted")).starts, 0);
}

TEST(BookmarkPathTest, StandardizingExpandsTildeAndCleansWithoutResolvingLinks)
{
    const QString home = QDir::homePath();
    // "/a/./b/../c//d/" loses ".", then "b/..", then the doubled and the final slash, giving
    // "/a/c/d". This works on the text alone, so b is dropped even if it were a link. The root
    // keeps its slash, and a tilde counts only at the start.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("~"), home},
        {QStringLiteral("~/Documents/"), home + u"/Documents"},
        {QStringLiteral("/a/./b/../c//d/"), QStringLiteral("/a/c/d")},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("/a/~/b"), QStringLiteral("/a/~/b")},
    };
    for (const auto &[input, expected] : cases) {
        EXPECT_EQ(Bookmark::standardizedPath(input), expected) << input.toStdString();
    }
}

} // namespace
