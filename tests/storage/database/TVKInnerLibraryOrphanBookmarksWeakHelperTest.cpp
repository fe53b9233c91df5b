#include "storage/database/TVKInnerLibraryOrphanBookmarksWeakHelper.h"

#include "LibraryFolderFixture.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsStore.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using libraryfolder::RawDatabase;

namespace orphanbookmarkstest {

using Helper = TVKInnerLibraryOrphanBookmarksWeakHelper;
using Outcome = Helper::Outcome;
using BookmarksFile = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;

const QString kOurs = u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s;
const QString kTheirs = u"9E8D7C6B-5A49-4838-A726-150493827160"_s;

std::unique_ptr<TVKItemsStore> storeOf(const QList<quint64> &itemIds)
{
    std::vector<std::unique_ptr<TVKItem>> items;
    for (const quint64 itemId : itemIds) {
        TVKItem::StoredValues values;
        values.itemId = itemId;
        values.name = u"Item "_s + QString::number(itemId);
        items.push_back(std::make_unique<TVKItem>(std::move(values)));
    }
    return std::make_unique<TVKItemsStore>(std::move(items));
}

// A library with three items, each with a bookmark of ours and the middle one also with one of
// another installation; then bookmark rows of two gone items (one of them of both installations),
// and rows that name no item this program can have: a text id and a negative one.
class OrphanBookmarksTest : public libraryfolder::LibraryFolderFixture
{
protected:
    void SetUp() override
    {
        LibraryFolderFixture::SetUp();
        TVKInnerLibrarySQLiteItemsFileWeakHelper items(controller());
        QList<TVKFileSystemAttributes> files;
        for (int i = 0; i < 3; ++i) {
            files.append(TVKFileSystemAttributes(QDateTime::currentDateTimeUtc(), QDateTime(),
                                                 u"txt"_s, u"file %1.txt"_s.arg(i), u"/home"_s,
                                                 10));
        }
        ASSERT_TRUE(items.openForInsertingNewItemsWithError(nullptr));
        ASSERT_TRUE(items.insertNewItemsWithFileSystemAttributesObjects(files, &itemIds, nullptr));
        ASSERT_TRUE(items.closeAfterInsertingNewItems());
        gone = {itemIds.back() + 7, itemIds.back() + 40};
        BookmarksFile bookmarks(controller());
        ASSERT_TRUE(bookmarks.openForInsertingNewBookmarksWithError(nullptr));
        ASSERT_TRUE(bookmarks.insertNewBookmarkDatas({"a", "b", "c", "g", "h"}, kOurs,
                                                     itemIds + gone, nullptr));
        ASSERT_TRUE(bookmarks.insertNewBookmarkDatas({"B", "G"}, kTheirs,
                                                     {itemIds.at(1), gone.at(0)}, nullptr));
        ASSERT_TRUE(bookmarks.closeAfterInsertingNewBookmarks());
        RawDatabase raw(bookmarksPath());
        ASSERT_EQ(raw.run(u"insert into Bookmark values (?1, ?2, ?3)"_s,
                          {kOurs, u"not a number"_s, QByteArray("t")}),
                  SQLITE_DONE);
        ASSERT_EQ(raw.run(u"insert into Bookmark values (?1, ?2, ?3)"_s,
                          {kOurs, qint64(-3), QByteArray("n")}),
                  SQLITE_DONE);
        m_log.clear();
    }
    void TearDown() override { TVKSQLiteFile::setConnectionStatementsForTesting({}); }

    QString bookmarksPath() const { return filePath(BookmarksFile::kBookmarksFileName); }

    QStringList storedRows()
    {
        RawDatabase raw(bookmarksPath());
        return raw.rows(u"select itemId, appLevelBookmarksUuid, bookmark from Bookmark "
                        u"order by itemId, appLevelBookmarksUuid"_s);
    }

    QStringList rowsOfItems() const
    {
        QStringList rows;
        for (const quint64 itemId : itemIds) {
            const QString id = QString::number(itemId);
            rows.append(id + u'|' + kOurs + u'|' + QChar(u"abc"[itemIds.indexOf(itemId)]));
            if (itemId == itemIds.at(1)) {
                rows.append(id + u'|' + kTheirs + u"|B"_s);
            }
        }
        return rows;
    }

    QList<quint64> itemIds;
    QList<quint64> gone;
};

// The rows of gone items go in one go, with a warning that names the library, the count of rows
// and their items; the rows of items that are there, and those whose id is no item id of ours,
// stay as they were.
TEST_F(OrphanBookmarksTest, RowsOfGoneItemsAreRemovedWithAWarning)
{
    const std::unique_ptr<TVKItemsStore> items = storeOf(itemIds);
    EXPECT_EQ(Helper(controller()).removeBookmarksWithoutItem(items.get(), nullptr),
              Outcome::Removed);
    EXPECT_EQ(storedRows(),
              QStringList{u"-3|"_s + kOurs + u"|n"_s} + rowsOfItems()
                  + QStringList{u"not a number|"_s + kOurs + u"|t"_s});
    const QStringList warnings = m_log.warnings();
    ASSERT_EQ(warnings.size(), 1) << qPrintable(m_log.lines().join(u'\n'));
    const QString library = QFileInfo(m_folder.path()).fileName();
    EXPECT_TRUE(warnings.front().contains(u"Removed 3 bookmark rows of the library '"_s
                                          + library.left(library.lastIndexOf(u'.'))))
        << qPrintable(warnings.front());
    EXPECT_TRUE(warnings.front().contains(u"item ids "_s + QString::number(gone.at(0)) + u", "_s
                                          + QString::number(gone.at(1)) + u'.'))
        << qPrintable(warnings.front());

    // Nothing more to find the next time, and nothing said.
    m_log.clear();
    EXPECT_EQ(Helper(controller()).removeBookmarksWithoutItem(items.get(), nullptr),
              Outcome::NoneFound);
    EXPECT_TRUE(m_log.warnings().isEmpty());
}

// Whenever the items in hand may not be every item of the file, every row stays and the log says
// why; so it does when the bookmarks file refuses the removal.
TEST_F(OrphanBookmarksTest, RowsStayWhenTheItemsAreNotWholeOrTheFileRefuses)
{
    const QStringList before = storedRows();
    const struct
    {
        const char *name;
        bool itemsRead;
        QList<quint64> itemsInHand; // of the file's items
        bool cancelled;
        bool readOnly;
        QString logged;
    } cases[] = {
        {"items not read", false, {0, 1, 2}, false, false, u"could not be read whole"_s},
        // A row of items.sqlite3 that the read left out: its bookmark looks gone.
        {"a row left out", true, {0, 2}, false, false, u"holds 3 rows, of which 2"_s},
        {"cancelled", true, {0, 1, 2}, true, false, u"cancelled"_s},
        {"read-only bookmarks", true, {0, 1, 2}, false, true, u"cannot be removed"_s},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        QList<quint64> inHand;
        for (const quint64 index : c.itemsInHand) {
            inHand.append(itemIds.at(qsizetype(index)));
        }
        const std::unique_ptr<TVKItemsStore> items = storeOf(inHand);
        const std::atomic<bool> cancel{c.cancelled};
        if (c.readOnly) {
            TVKSQLiteFile::setConnectionStatementsForTesting([this](const QString &url) {
                return url == bookmarksPath() ? u"pragma query_only = 1;"_s : QString();
            });
        }
        EXPECT_EQ(Helper(controller())
                      .removeBookmarksWithoutItem(c.itemsRead ? items.get() : nullptr, &cancel),
                  Outcome::Left);
        TVKSQLiteFile::setConnectionStatementsForTesting({});
        EXPECT_EQ(storedRows(), before);
        EXPECT_TRUE(m_log.contains(c.logged)) << qPrintable(m_log.lines().join(u'\n'));
        EXPECT_TRUE(m_log.warnings().isEmpty());
    }
}

// A library without a bookmarks file has nothing to look at, and gets no such file.
TEST_F(OrphanBookmarksTest, NoBookmarksFileIsLeftUnmade)
{
    ASSERT_TRUE(QFile::remove(bookmarksPath()));
    const std::unique_ptr<TVKItemsStore> items = storeOf(itemIds);
    EXPECT_EQ(Helper(controller()).removeBookmarksWithoutItem(items.get(), nullptr),
              Outcome::NoneFound);
    EXPECT_FALSE(QFileInfo::exists(bookmarksPath()));
}

TEST(OrphanBookmarkIds, TheEntriesWhoseIdNoItemHas)
{
    const struct
    {
        const char *name;
        std::vector<quint64> bookmarked;
        std::vector<quint64> items;
        std::vector<quint64> without;
    } cases[] = {
        {"none bookmarked", {}, {1, 2}, {}},
        {"no items", {1, 1, 4}, {}, {1, 1, 4}},
        {"every one has its item", {1, 2, 2, 9}, {1, 2, 3, 9}, {}},
        {"before, between and after", {0, 3, 3, 5, 10, 11}, {1, 5, 10}, {0, 3, 3, 11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Helper::itemIdsWithoutItem(c.bookmarked, c.items), c.without);
    }
}

} // namespace orphanbookmarkstest
