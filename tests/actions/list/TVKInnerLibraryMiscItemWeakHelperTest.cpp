#include "actions/list/TVKInnerLibraryMiscItemWeakHelper.h"

#include "actions/list/TVKListActionBatchRunner.h"

#include "platform/Bookmark.h"
#include "platform/Error.h"
#include "platform/Sandbox.h"
#include "services/TVKAppLevelFolderAccessSecurityScopedBookmarksHelper.h"
#include "storage/LibraryFolderFixture.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

const QString kOurs = u"11111111-2222-3333-4444-555555555555"_s;

std::shared_ptr<TVKItem> itemAt(quint64 itemId, const QString &folder, const QString &name)
{
    TVKItem::StoredValues values;
    values.itemId = itemId;
    values.name = name;
    values.lastResolvedExistenceStatus = true;
    values.lastResolvedFileName = name;
    values.lastResolvedFilePath = folder;
    return std::make_shared<TVKItem>(std::move(values));
}

class MiscItemWeakHelperTest : public libraryfolder::LibraryFolderFixture
{
protected:
    QString makeFile(const QString &path)
    {
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("contents");
        return path;
    }

    void storeBookmark(quint64 itemId, const QByteArray &data)
    {
        TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(controller());
        ASSERT_TRUE(bookmarks.openForInsertingNewBookmarksWithError(nullptr));
        ASSERT_TRUE(bookmarks.insertNewBookmarkDatas({data}, kOurs, {itemId}, nullptr));
        ASSERT_TRUE(bookmarks.closeAfterInsertingNewBookmarks());
    }

    QByteArray storedBookmark(quint64 itemId)
    {
        TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(controller());
        QByteArray data;
        EXPECT_TRUE(bookmarks.openForGettingBookmarksWithError(nullptr));
        EXPECT_TRUE(bookmarks.bookmarkData(&data, kOurs, itemId));
        EXPECT_TRUE(bookmarks.closeAfterGettingBookmarks());
        return data;
    }

    // The files handed to the per-file block, in item order ("-" for none).
    QStringList eachUrl(const std::vector<std::shared_ptr<TVKItem>> &items, bool *succeeded)
    {
        QStringList urls;
        TVKInnerLibraryMiscItemWeakHelper helper(controller(), kOurs);
        *succeeded = helper.loopThroughItems(
            items, {},
            [&urls](const QString &url, const std::shared_ptr<TVKItem> &, platform::Error *) {
                urls.append(url.isNull() ? u"-"_s : url);
                return true;
            },
            nullptr);
        return urls;
    }
};

// No items: nothing is called and the library's bookmarks file is not even opened.
TEST_F(MiscItemWeakHelperTest, AnEmptyListOpensNoDatabase)
{
    TVKInnerLibraryMiscItemWeakHelper helper(controller(), kOurs);
    bool called = false;
    EXPECT_TRUE(helper.loopThroughItems(
        {}, [&called](const QStringList &) { called = true; }, {}, nullptr));
    EXPECT_FALSE(called);
    EXPECT_FALSE(QFileInfo::exists(filePath(u"bookmarks.sqlite3"_s)));
}

// Items whose files are gone without a path to look at: the block learns of each without a file,
// the all-at-once block is not called, and the refresh marks every one missing once applied.
TEST_F(MiscItemWeakHelperTest, ItemsWithoutBookmarkOrPathAreAllMissing)
{
    const std::vector<std::shared_ptr<TVKItem>> items{itemAt(1, {}, {}), itemAt(2, {}, {})};
    bool succeeded = false;
    EXPECT_EQ(eachUrl(items, &succeeded), (QStringList{u"-"_s, u"-"_s}));
    EXPECT_TRUE(succeeded);

    TVKInnerLibraryMiscItemWeakHelper helper(controller(), kOurs);
    bool called = false;
    EXPECT_TRUE(helper.loopThroughItems(
        items, [&called](const QStringList &) { called = true; }, {}, nullptr));
    EXPECT_FALSE(called);

    std::function<void()> apply;
    EXPECT_TRUE(helper.refreshFileSystemAttributesOfItems(items, &apply, nullptr));
    EXPECT_TRUE(items[0]->lastResolvedExistenceStatus()) << "nothing changes before apply";
    ASSERT_TRUE(apply);
    apply();
    for (const auto &item : items) {
        EXPECT_FALSE(item->lastResolvedExistenceStatus());
        EXPECT_TRUE(item->modified());
    }
}

// A file renamed in its folder: its stale bookmark still finds it, the refresh records the new
// name, the renewed data is stored, and every access started was stopped again.
TEST_F(MiscItemWeakHelperTest, AStaleBookmarkIsFollowedAndStoredRenewed)
{
    const QString before = makeFile(filePath(u"files/before.txt"_s));
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(before, nullptr);
    ASSERT_FALSE(data.isNull());
    storeBookmark(7, data);
    const QString after = filePath(u"files/after.txt"_s);
    ASSERT_TRUE(QFile::rename(before, after));
    const auto item = itemAt(7, QFileInfo(before).path(), u"before.txt"_s);

    TVKInnerLibraryMiscItemWeakHelper helper(controller(), kOurs);
    std::function<void()> apply;
    ASSERT_TRUE(helper.refreshFileSystemAttributesOfItems({&item, 1}, &apply, nullptr));
    apply();
    EXPECT_EQ(item->lastResolvedFileName(), u"after.txt"_s);
    EXPECT_TRUE(item->lastResolvedExistenceStatus());

    const QByteArray stored = storedBookmark(7);
    EXPECT_NE(stored, data);
    QByteArray renewedAgain;
    EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(stored, &renewedAgain, nullptr), after);
    EXPECT_TRUE(renewedAgain.isNull()) << "the stored data is fresh";
    const platform::Bookmark::AccessCount access = platform::Bookmark::accessCount(after);
    EXPECT_GT(access.starts, 0);
    EXPECT_TRUE(access.isBalanced());
}

struct RecoveryCase
{
    const char *name;
    QString filePath;
    QString fileName;
    QString realHome;
    QString expected;
};

class RecoveryPathTest : public ::testing::TestWithParam<RecoveryCase>
{
};

// Where the recovery looks for a file whose bookmark no longer resolves.
TEST_P(RecoveryPathTest, LooksInThisUsersHomeForAnotherUsersFiles)
{
    const RecoveryCase &c = GetParam();
    EXPECT_EQ(TVKInnerLibraryMiscItemWeakHelper::recoveryPath(c.filePath, c.fileName, c.realHome),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecoveryPathTest,
    ::testing::Values(RecoveryCase{"AnotherUsersHome", u"/home/anna/Documents/"_s, u"x.txt"_s,
                                   u"/home/bert"_s, u"/home/bert/Documents/x.txt"_s},
                      RecoveryCase{"AMediaPath", u"/media/disk"_s, u"x.txt"_s, u"/home/bert"_s,
                                   u"/media/disk/x.txt"_s},
                      RecoveryCase{"AHomeOfTwoComponents", u"/root/Documents"_s, u"x.txt"_s,
                                   u"/root"_s, u"/root/Documents/x.txt"_s},
                      RecoveryCase{"DirectlyInTheHomesFolder", u"/home"_s, u"x.txt"_s,
                                   u"/home/bert"_s, u"/home/x.txt"_s},
                      RecoveryCase{"NoFileName", u"/home/anna"_s, QString(), u"/home/bert"_s,
                                   QString()},
                      RecoveryCase{"NoFolder", QString(), u"x.txt"_s, u"/home/bert"_s, QString()}),
    [](const ::testing::TestParamInfo<RecoveryCase> &info) {
        return std::string(info.param.name);
    });

// A file recorded in another account's home folder is found at the same place in this user's,
// when that place is granted; a bookmark is then made, used and stored. Without the grant the
// item stays without a file.
TEST_F(MiscItemWeakHelperTest, TheRecoveryFindsAGrantedFileInThisUsersHome)
{
    // A home of three components, as "/home/<user>" is.
    QTemporaryDir home(u"/tmp/tamsel-home-XXXXXX"_s);
    ASSERT_TRUE(home.isValid());
    const QString file = makeFile(home.filePath(u"Documents/x.txt"_s));
    TVKInnerLibraryMiscItemWeakHelper::setRealHomeDirectoryForTesting(home.path());
    platform::Sandbox::setEnforcedForTesting(true);
    const auto reset = qScopeGuard([] {
        TVKInnerLibraryMiscItemWeakHelper::setRealHomeDirectoryForTesting({});
        platform::Sandbox::setEnforcedForTesting(false);
    });
    const auto item = itemAt(3, u"/tmp/someone-else/Documents"_s, u"x.txt"_s);

    bool succeeded = false;
    EXPECT_EQ(eachUrl({item}, &succeeded), QStringList{u"-"_s}) << "not granted";
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(storedBookmark(3).isNull());

    TVKAppLevelFolderAccessSecurityScopedBookmarksHelper *access
        = TVKAppLevelFolderAccessSecurityScopedBookmarksHelper::sharedInstance();
    QByteArray grant;
    ASSERT_TRUE(access->addUrl(home.path(), &grant));
    const auto revoke
        = qScopeGuard([access, grant] { access->removeEntryWithBookmarkData(grant); });
    EXPECT_EQ(eachUrl({item}, &succeeded), QStringList{file});
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(storedBookmark(3), nullptr, nullptr), file);
}

// A resolution that fails otherwise than "no longer resolves" fails the loop: no block is called
// and no renewed data is stored.
TEST_F(MiscItemWeakHelperTest, AResolutionErrorFailsAndStoresNothing)
{
    const QString before = makeFile(filePath(u"files/a.txt"_s));
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(before, nullptr);
    storeBookmark(5, data);
    ASSERT_TRUE(QFile::rename(before, filePath(u"files/b.txt"_s)));
    // The stale data cannot be renewed.
    platform::Bookmark::setCreationRefusedForTesting(true);
    const auto reset = qScopeGuard([] { platform::Bookmark::setCreationRefusedForTesting(false); });

    const auto item = itemAt(5, filePath(u"files"_s), u"a.txt"_s);
    TVKInnerLibraryMiscItemWeakHelper helper(controller(), kOurs);
    bool called = false;
    platform::Error error;
    EXPECT_FALSE(helper.loopThroughItems(
        {&item, 1}, [&called](const QStringList &) { called = true; }, {}, &error));
    EXPECT_FALSE(called);
    EXPECT_TRUE(m_log.contains(u"Error occurred during dispatch_apply."_s));
    EXPECT_EQ(storedBookmark(5), data);
}

// A bookmarks file whose first page reads but whose table does not: the loop fails, and the alert
// of the run names that file, for a library has two databases and only one of them is damaged.
TEST_F(MiscItemWeakHelperTest, ABookmarksFileDamagedPastItsFirstPageIsNamed)
{
    const QByteArray data
        = UrlBookmarkData::bookmarkDataWithError(makeFile(filePath(u"files/a.txt"_s)), nullptr);
    for (quint64 itemId = 1; itemId <= 40; ++itemId) {
        storeBookmark(itemId, data);
    }
    {
        QFile file(filePath(u"bookmarks.sqlite3"_s));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_GT(file.size(), 3 * 4096) << "the rows must reach past the first pages";
        ASSERT_TRUE(file.seek(4096));
        file.write(QByteArray(int(file.size() - 4096), '\x5a'));
    }

    const auto item = itemAt(7, filePath(u"files"_s), u"a.txt"_s);
    TVKInnerLibraryMiscItemWeakHelper helper(controller(), kOurs);
    platform::Error error;
    EXPECT_FALSE(helper.loopThroughItems(
        {&item, 1}, [](const QStringList &) {}, {}, &error));
    const platform::Alert alert = TVKListActionBatchRunner::failedRunAlert(
        u"Refreshing file system attributes\u2026"_s, u"Books"_s, error);
    EXPECT_TRUE(alert.informativeText.contains(u"\u201Cbookmarks.sqlite3\u201D"_s))
        << qPrintable(alert.informativeText);
}

} // namespace
