/*
 * Runs the bookmarks database helper against a real bookmarks.sqlite3 in a library folder.
 * Inserting, looking up and deleting are groups of calls: open, work, close, each with its own
 * open and close method; the full read is a single call that leaves no file handle behind. Rows
 * belong to a pair of installation UUID and item id, so several installations can share one
 * library. A second, raw connection to the same file plants odd rows, breaks the schema or checks
 * what was stored, without going through the helper.
 */
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"

#include "LibraryFolderFixture.h"
#include "storage/ErrorCustom.h"
#include "storage/database/TVKSQLiteFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
using libraryfolder::RawDatabase;

namespace {

using Helper = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;
using Pair = TVKAppLevelBookmarksUuidAndItemIdPair;

const QString kOurs = u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s;
// A second installation using the same library; lookups in these tests ask with kOurs, so rows
// under this UUID must not be found by them.
const QString kTheirs = u"9E8D7C6B-5A49-4838-A726-150493827160"_s;

// The fill character tells contents apart where data is compared, and the size tells rows apart
// where just the stored length is read.
QByteArray bookmark(char fill, int size = 200)
{
    return QByteArray(size, fill);
}

class TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest : public libraryfolder::LibraryFolderFixture
{
protected:
    QString bookmarksPath() const { return filePath(Helper::kBookmarksFileName); }

    // Runs one whole insert group. A failing step ends the chain, so the close is skipped and the
    // helper is destroyed as it stands.
    bool insert(const QList<QByteArray> &datas, const QString &uuid, const QList<quint64> &ids)
    {
        Helper helper(controller());
        platform::Error error;
        return helper.openForInsertingNewBookmarksWithError(&error)
            && helper.insertNewBookmarkDatas(datas, uuid, ids, &error)
            && helper.closeAfterInsertingNewBookmarks();
    }

    // Looks up each item with our UUID in one lookup group.
    QList<QByteArray> lookUp(const QList<quint64> &ids)
    {
        QList<QByteArray> found;
        Helper helper(controller());
        EXPECT_TRUE(helper.openForGettingBookmarksWithError(nullptr));
        for (const quint64 id : ids) {
            // An item without a bookmark is a successful lookup with null data. The filler proves
            // that the null was written by the lookup.
            QByteArray data("sentinel");
            EXPECT_TRUE(helper.bookmarkData(&data, kOurs, id));
            found.append(data);
        }
        EXPECT_TRUE(helper.closeAfterGettingBookmarks());
        return found;
    }

    // Sorted by item id first, so the rows of two installations for the same item stand next to
    // each other in the expected lists.
    QStringList storedRows()
    {
        RawDatabase raw(bookmarksPath());
        return raw.rows(u"select appLevelBookmarksUuid, itemId, length(bookmark) from Bookmark "
                        u"order by itemId, appLevelBookmarksUuid"_s);
    }

    // Rows written by hand, the way another writer could have left them.
    void insertRaw(const std::vector<QVariantList> &rows)
    {
        // The helper opens the file first so that the Bookmark table is there for the raw inserts,
        // even in tests that have stored nothing before.
        Helper helper(controller());
        ASSERT_TRUE(helper.onlyOpenWithError(nullptr));
        RawDatabase raw(bookmarksPath());
        for (const QVariantList &row : rows) {
            ASSERT_EQ(raw.run(u"insert into Bookmark values (?1, ?2, ?3)"_s, row), SQLITE_DONE);
        }
    }
};

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, EachInstallationKeepsOneBookmarkPerItem)
{
    // Item 1 gets a bookmark from both installations. Neither may replace the other, while the
    // later insert with the same UUID and item must.
    ASSERT_TRUE(insert({bookmark('a'), bookmark('b')}, kOurs, {1, 2}));
    ASSERT_TRUE(insert({bookmark('t', 10), bookmark('u', 10)}, kTheirs, {1, 3}));
    // Writing an item's bookmark again replaces it.
    ASSERT_TRUE(insert({bookmark('A', 300)}, kOurs, {1}));
    // Empty lists are valid input and succeed without changing the rows.
    ASSERT_TRUE(insert({}, kOurs, {}));
    EXPECT_EQ(storedRows(),
              (QStringList{u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E|1|300"_s,
                           u"9E8D7C6B-5A49-4838-A726-150493827160|1|10"_s,
                           u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E|2|200"_s,
                           u"9E8D7C6B-5A49-4838-A726-150493827160|3|10"_s}));

    // Item 3 has only another installation's bookmark, item 4 none at all.
    EXPECT_EQ(lookUp({1, 2, 3, 4, 1}),
              (QList<QByteArray>{bookmark('A', 300), bookmark('b'), {}, {}, bookmark('A', 300)}));

    // SQLite keeps no sql text for the indexes it makes itself for constraints, so the filter
    // leaves the ones created by a statement.
    RawDatabase raw(bookmarksPath());
    EXPECT_EQ(raw.rows(u"select name from sqlite_master where type = 'index' and "
                       u"tbl_name = 'Bookmark' and sql is not null"_s),
              QStringList{u"itemIdIndex"_s});
}

// Another installation or another version may have written anything into the bookmark column;
// the lookup answers no bookmark for it (the caller then rebuilds one), never ends the program.
TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, AnUnusableStoredBookmarkIsNoBookmark)
{
    // SQLite lets a column hold values of other types than declared, so each kind of value is
    // tried, with NULL and zero-length data as separate cases.
    const std::vector<std::pair<const char *, QVariant>> values = {
        {"NULL", QVariant()},
        {"empty data", QByteArray("")},
        {"text", u"not a bookmark"_s},
        {"integer", qint64(5)},
        {"real", 1.5},
    };
    std::vector<QVariantList> rows;
    QList<quint64> ids;
    for (size_t i = 0; i < values.size(); ++i) {
        // The value at index i goes to item i + 1, so the first, NULL, belongs to item 1; the
        // warnings below are matched by that id.
        rows.push_back({kOurs, qint64(i + 1), values[i].second});
        ids.append(i + 1);
    }
    insertRaw(rows);

    const QList<QByteArray> found = lookUp(ids);
    for (size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i].first);
        EXPECT_TRUE(found.at(qsizetype(i)).isNull());
        // Each rejected value leaves a warning with both parts of its key, so the row can be found
        // in the file.
        EXPECT_TRUE(m_log.contains(u"Warning: Bookmark data with itemId="_s + QString::number(i + 1)
                                   + u", appLevelBookmarksUuid='"_s + kOurs
                                   + u"' is not usable data"_s))
            << m_log.lines().join(u'\n').toStdString();
    }
}

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, DeletingRemovesEveryInstallationsRows)
{
    ASSERT_TRUE(insert({bookmark('a'), bookmark('b')}, kOurs, {1, 2}));
    ASSERT_TRUE(insert({bookmark('c'), bookmark('d')}, kTheirs, {1, 2}));
    Helper helper(controller());
    // Deleting takes item ids but no UUID, so an item's rows go for both installations at once.
    ASSERT_TRUE(helper.openForDeletingBookmarksWithError(nullptr));
    EXPECT_TRUE(helper.deleteBookmarksWithItemIds({}));
    // Item 99 has no row. Deleting it is no failure, and item 1 in the same call is still removed.
    EXPECT_TRUE(helper.deleteBookmarksWithItemIds({1, 99}));
    EXPECT_TRUE(helper.closeAfterDeletingBookmarks());
    EXPECT_EQ(storedRows(),
              (QStringList{u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E|2|200"_s,
                           u"9E8D7C6B-5A49-4838-A726-150493827160|2|200"_s}));
}

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, TheFullReadHandsOutEveryRowWithProgress)
{
    ASSERT_TRUE(insert({bookmark('a'), bookmark('b')}, kOurs, {1, 2}));
    ASSERT_TRUE(insert({bookmark('c')}, kTheirs, {1}));

    Helper helper(controller());
    std::vector<std::pair<quint64, quint64>> progress;
    std::optional<Helper::BookmarksDictionary> dictionary;
    platform::Error error;
    ASSERT_TRUE(helper.bookmarksDictionary(
        &dictionary, [&](quint64 done, quint64 total) { progress.emplace_back(done, total); },
        nullptr, &error));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(*dictionary,
              (Helper::BookmarksDictionary{{Pair(kOurs, 1), bookmark('a')},
                                           {Pair(kOurs, 2), bookmark('b')},
                                           {Pair(kTheirs, 1), bookmark('c')}}));
    // Progress comes once before the first row and once after each row, so three rows give four
    // calls, from (0, 3) to (3, 3).
    EXPECT_EQ(progress, (std::vector<std::pair<quint64, quint64>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    // Unlike the groups, the full read closes after itself, and the helper holds no handle once it
    // returns.
    EXPECT_EQ(helper.sqliteFileHandle(), nullptr);

    // An empty file: an empty dictionary, and progress once with (0, 0).
    ASSERT_TRUE(QFile::remove(bookmarksPath()));
    progress.clear();
    ASSERT_TRUE(helper.bookmarksDictionary(
        &dictionary, [&](quint64 done, quint64 total) { progress.emplace_back(done, total); },
        nullptr, &error));
    ASSERT_TRUE(dictionary);
    // The variable still held the three entries of the first read, so being empty shows that it
    // was replaced. An empty dictionary is a result; a cancelled read gives no dictionary.
    EXPECT_TRUE(dictionary->isEmpty());
    EXPECT_EQ(progress, (std::vector<std::pair<quint64, quint64>>{{0, 0}}));
}

// One row that this installation cannot use must not fail the read, and with it every import
// of the library: it is skipped with a warning and counted like any other row.
TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, TheFullReadSkipsUnusableRows)
{
    struct Case
    {
        const char *name;
        // Values in column order: UUID, item id, bookmark.
        QVariantList row;
        QString warning;
    };
    // Each row breaks one column and keeps the other two usable, so its warning can be put down to
    // that column. Warnings print NULL as (null) and data as hex in angle brackets: the eight
    // bytes of "abcdefgh" appear as <6162636465666768>, and zero-length data as <>.
    const Case cases[] = {
        {"no UUID",
         {QVariant(), qint64(10), bookmark('x')},
         u"Warning: invalid appLevelBookmarksUuid: '(null)'. Skipping the row."_s},
        {"short UUID",
         {u"abc"_s, qint64(11), bookmark('x')},
         u"Warning: invalid appLevelBookmarksUuid: 'abc'. Skipping the row."_s},
        {"UUID as data",
         {QByteArray("abcdefgh"), qint64(12), bookmark('x')},
         u"Warning: invalid appLevelBookmarksUuid: '<6162636465666768>'. Skipping the row."_s},
        {"no item id",
         {kTheirs, QVariant(), bookmark('x')},
         u"Warning: invalid itemId: '(null)' with appLevelBookmarksUuid='"_s + kTheirs},
        {"item id as text",
         {kTheirs, u"seven"_s, bookmark('x')},
         u"Warning: invalid itemId: 'seven'"_s},
        {"negative item id",
         {kTheirs, qint64(-3), bookmark('x')},
         u"Warning: invalid itemId: '-3'"_s},
        {"no bookmark",
         {kTheirs, qint64(13), QVariant()},
         u"Warning: invalid data: '(null)' with itemId=13"_s},
        {"empty bookmark",
         {kTheirs, qint64(14), QByteArray("")},
         u"Warning: invalid data: '<>' with itemId=14"_s},
        {"bookmark as text",
         {kTheirs, qint64(15), u"text"_s},
         u"Warning: invalid data: 'text' with itemId=15"_s},
    };
    // Usable rows stand before and after the bad ones, so the last can reach the dictionary only
    // if the read carries on past them.
    std::vector<QVariantList> rows = {{kOurs, qint64(1), bookmark('a')}};
    for (const Case &c : cases) {
        rows.push_back(c.row);
    }
    rows.push_back({kOurs, qint64(2), bookmark('b')});
    insertRaw(rows);

    Helper helper(controller());
    std::optional<Helper::BookmarksDictionary> dictionary;
    quint64 lastDone = 0;
    quint64 lastTotal = 0;
    ASSERT_TRUE(helper.bookmarksDictionary(
        &dictionary,
        [&](quint64 done, quint64 total) {
            lastDone = done;
            lastTotal = total;
        },
        nullptr, nullptr));
    ASSERT_TRUE(dictionary);
    EXPECT_EQ(*dictionary,
              (Helper::BookmarksDictionary{{Pair(kOurs, 1), bookmark('a')},
                                           {Pair(kOurs, 2), bookmark('b')}}));
    // Skipped rows count as done: 1 + 9 + 1 = 11 rows are reported, although the dictionary has
    // two entries.
    EXPECT_EQ(lastDone, rows.size());
    EXPECT_EQ(lastTotal, rows.size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(m_log.contains(c.warning)) << m_log.lines().join(u'\n').toStdString();
    }
    // Skipping is no sign of a short read, so the message about too few bookmarks must stay away.
    EXPECT_FALSE(m_log.contains(u"Fewer bookmark datas"_s));
}

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, ACancelledFullReadHandsOutNothing)
{
    ASSERT_TRUE(insert({bookmark('a'), bookmark('b')}, kOurs, {1, 2}));
    struct Case
    {
        const char *name;
        quint64 cancelAfter; // rows read when the flag is set
    };
    // The callback runs with 0 before the first row and with 2 after the second, so the flag is
    // set at both ends of a two-row read. Even with each row already read, a cancel discards the
    // result.
    const Case cases[] = {{"before the first row", 0}, {"after the last row", 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> cancel = false;
        Helper helper(controller());
        // Starts out holding a dictionary, so the check below shows that the read emptied the
        // variable. The call itself returns true, since cancelling is not a failure.
        std::optional<Helper::BookmarksDictionary> dictionary = Helper::BookmarksDictionary();
        ASSERT_TRUE(helper.bookmarksDictionary(
            &dictionary,
            [&](quint64 done, quint64) {
                if (done == c.cancelAfter) {
                    cancel = true;
                }
            },
            &cancel, nullptr));
        EXPECT_FALSE(dictionary);
        RawDatabase raw(bookmarksPath());
        // An exclusive transaction is refused while another connection holds a lock. The helper is
        // still alive here, so its destructor cannot be what released one.
        EXPECT_EQ(raw.exec(u"begin exclusive; commit;"_s), SQLITE_OK) << "no lock left behind";
    }
}

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, ClosingAGroupThatNeverOpened)
{
    // Drops what the fixture's setup may have logged, because the test ends by asking for an empty
    // log.
    m_log.clear();
    Helper helper(controller());
    // As the items file's: a close with nothing open succeeds and logs no failure.
    EXPECT_TRUE(helper.closeAfterInsertingNewBookmarks());
    EXPECT_TRUE(helper.closeAfterGettingBookmarks());
    EXPECT_TRUE(helper.closeAfterDeletingBookmarks());
    EXPECT_TRUE(m_log.lines().isEmpty()) << qPrintable(m_log.lines().join(u'\n'));
}

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, AFailedInsertLeavesTheFileAsItWas)
{
    ASSERT_TRUE(insert({bookmark('a')}, kOurs, {1}));
    struct Case
    {
        const char *name;
        QString trigger;
        QString pragma;
        // Without a value, the failed insert must leave the error null; the caller then learns of
        // it from the false result alone.
        std::optional<ErrorCustom::SpecificCode> specificCode;
    };
    // The trigger refuses item 3 after item 2 has gone in. Its abort undoes just the failing
    // statement, so item 2 disappears only if the helper rolls back the transaction around the
    // batch.
    const Case cases[] = {
        {"refused by the file",
         u"create trigger refuse before insert on Bookmark when new.itemId = 3 "
         u"begin select raise(abort, 'refused'); end;"_s,
         {},
         std::nullopt},
        {"read-only file",
         {},
         u"pragma query_only = 1"_s,
         ErrorCustom::SpecificCode::DatabaseReadOnly},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.trigger.isEmpty()) {
            // A trigger is stored in the file, so one made on this connection also acts on the
            // helper's.
            RawDatabase raw(bookmarksPath());
            ASSERT_EQ(raw.exec(c.trigger), SQLITE_OK);
        }
        const QStringList before = storedRows();
        m_log.clear();
        Helper helper(controller());
        platform::Error error;
        ASSERT_TRUE(helper.openForInsertingNewBookmarksWithError(&error));
        if (!c.pragma.isEmpty()) {
            ASSERT_TRUE(helper.sqliteFileHandle()->executeSingleNoResultQuery(c.pragma));
        }
        EXPECT_FALSE(helper.insertNewBookmarkDatas({bookmark('x'), bookmark('y'), bookmark('z')},
                                                   kOurs, {2, 3, 4}, &error));
        EXPECT_TRUE(m_log.contains(u"Unable to insert within transaction."_s));
        if (c.specificCode) {
            EXPECT_TRUE(ErrorCustom::isSpecificWithCode(error, *c.specificCode));
        } else {
            EXPECT_TRUE(error.isNull());
        }
        // The failed batch must leave the group in a state that can still be closed.
        EXPECT_TRUE(helper.closeAfterInsertingNewBookmarks());
        EXPECT_EQ(storedRows(), before);
        RawDatabase raw(bookmarksPath());
        // Removes the trigger before the next case uses the same file; "if exists" covers the case
        // that made none.
        ASSERT_EQ(raw.exec(u"drop trigger if exists refuse"_s), SQLITE_OK);
    }
}

// After a failed statement the group's connection is closed: every later work call fails as one
// without a handle would, and the close still succeeds.
TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, WorkAfterAFailedStatementFailsAgain)
{
    struct Case
    {
        const char *name;
        std::function<bool(Helper &)> open;
        std::function<bool(Helper &)> work;
        std::function<bool(Helper &)> close;
        // What the second work call logs. A lookup first notices the closed connection when
        // binding its values, while insert and delete notice it when they begin their transaction.
        QString failureWithoutHandle;
    };
    const Case cases[] = {
        {"lookup", [](Helper &h) { return h.openForGettingBookmarksWithError(nullptr); },
         [](Helper &h) {
             // The work runs twice per case, and on both failures the lookup must also clear its
             // output, so that a caller who overlooks the result finds no old data.
             QByteArray data("sentinel");
             const bool found = h.bookmarkData(&data, kOurs, 1);
             EXPECT_TRUE(data.isNull()) << "no bookmark";
             return found;
         },
         [](Helper &h) { return h.closeAfterGettingBookmarks(); },
         u"unable to bind: (1,"_s + kOurs + u')'},
        {"insert", [](Helper &h) { return h.openForInsertingNewBookmarksWithError(nullptr); },
         [](Helper &h) { return h.insertNewBookmarkDatas({bookmark('x')}, kOurs, {2}, nullptr); },
         [](Helper &h) { return h.closeAfterInsertingNewBookmarks(); },
         u"Unable to begin transaction"_s},
        {"delete", [](Helper &h) { return h.openForDeletingBookmarksWithError(nullptr); },
         [](Helper &h) { return h.deleteBookmarksWithItemIds({1}); },
         [](Helper &h) { return h.closeAfterDeletingBookmarks(); },
         u"Unable to begin transaction"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The case before dropped the table, so each one starts from a new file with one bookmark.
        QFile::remove(bookmarksPath());
        ASSERT_TRUE(insert({bookmark('a')}, kOurs, {1}));
        Helper helper(controller());
        ASSERT_TRUE(c.open(helper));
        {
            // Another program takes the table away under the open group.
            RawDatabase raw(bookmarksPath());
            // The table goes after the group has opened, so opening succeeds and the failure shows
            // up when the work call steps its statement.
            ASSERT_EQ(raw.exec(u"drop table Bookmark"_s), SQLITE_OK);
        }
        m_log.clear();
        EXPECT_FALSE(c.work(helper));
        EXPECT_TRUE(m_log.contains(u"SQLite error: Error occurred during step."_s))
            << m_log.lines().join(u'\n').toStdString();
        // The handle object stays in place although its connection is closed, so a non-null handle
        // does not mean that work is possible.
        ASSERT_NE(helper.sqliteFileHandle(), nullptr);
        EXPECT_FALSE(helper.sqliteFileHandle()->isOpen());
        // Cleared so that the message found next comes from the second call and not from the
        // first.
        m_log.clear();
        EXPECT_FALSE(c.work(helper));
        EXPECT_TRUE(m_log.contains(c.failureWithoutHandle))
            << m_log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(c.close(helper));
    }
}

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, WithoutALibraryFolderNothingIsOpened)
{
    // Makes the folder unavailable before the helper first needs it, so both the full read and the
    // opening of a group fail before a file is made.
    m_windowController.unreachable = true;
    Helper helper(controller());
    platform::Error error;
    std::optional<Helper::BookmarksDictionary> dictionary;
    EXPECT_FALSE(helper.bookmarksDictionary(&dictionary, {}, nullptr, &error));
    EXPECT_EQ(error.code, 4) << "the folder's error reaches the caller";
    EXPECT_FALSE(helper.openForGettingBookmarksWithError(nullptr));
    EXPECT_TRUE(m_log.contains(u"Unable to obtain bookmarks file URL."_s));
    EXPECT_TRUE(m_log.contains(u"Unable to obtain handle: bookmarks.sqlite3"_s));
    EXPECT_FALSE(QFile::exists(bookmarksPath()));
}

TEST_F(TVKInnerLibrarySQLiteBookmarksFileWeakHelperTest, AnEmptyBookmarkIsABrokenInvariant)
{
    // Unusable data found in the file is tolerated, but handing empty data to an insert is a
    // mistake of the caller and ends the program. The insert runs in a child process, which lets
    // the test outlive the assertion and match its message.
    EXPECT_DEATH(insert({bookmark('a'), QByteArray()}, kOurs, {1, 2}),
                 "QLMAssert failed.*invalid data in array");
}

} // namespace
