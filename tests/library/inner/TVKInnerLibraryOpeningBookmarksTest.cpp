// What the opening of a library does with bookmark rows whose item is gone.

#include "InnerLibraryTestSupport.h"

#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItemsStore.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace openingbookmarkstest {

using BookmarksFile = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;
const QString kInstallation = u"0C1D2E3F-4A5B-4C6D-8E7F-901234567890"_s;

// The item ids of every bookmark row of the library folder, of any installation, read from
// outside the library's window.
QSet<quint64> bookmarkedItemIds(const QString &folder)
{
    QSet<quint64> itemIds;
    const std::unique_ptr<TVKSQLiteFile> file = TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(
        folder + u'/' + BookmarksFile::kBookmarksFileName, BookmarksFile::kTableName);
    sqlite3_stmt *statement = nullptr;
    EXPECT_TRUE(file && file->prepareQuery(u"select itemId from Bookmark"_s, &statement));
    bool gotRow = statement != nullptr;
    while (gotRow && file->executeNext(nullptr, &gotRow, nullptr, statement) && gotRow) {
        itemIds.insert(quint64(file->integerFromColumn(0, statement).value_or(-1)));
    }
    if (file) {
        file->finalizePreparedStatement(statement);
    }
    return itemIds;
}

// A library with two items with bookmarks, and bookmarks of three items that are not there;
// closed. The ids of both.
struct Prepared
{
    QString folder;
    QSet<quint64> itemIds;
    QSet<quint64> gone;
};
Prepared libraryWithBookmarksOfGoneItems(const QString &name)
{
    Prepared prepared;
    librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(name);
    prepared.folder = opened.folder;
    TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
    EXPECT_NE(inner, nullptr);
    QList<quint64> itemIds;
    EXPECT_TRUE(inner
                && addItemsAndShowLibraryItem(
                    inner,
                    {TVKFileSystemAttributes(QDateTime::currentDateTimeUtc(), QDateTime(), u"pdf"_s,
                                             u"One.pdf"_s, u"/home/user"_s, 10),
                     TVKFileSystemAttributes(QDateTime::currentDateTimeUtc(), QDateTime(), u"pdf"_s,
                                             u"Two.pdf"_s, u"/home/user"_s, 20)},
                    &itemIds));
    if (itemIds.size() != 2) {
        return prepared;
    }
    const QList<quint64> gone = {itemIds.back() + 1, itemIds.back() + 5, itemIds.back() + 9};
    BookmarksFile bookmarks(inner);
    EXPECT_TRUE(bookmarks.openForInsertingNewBookmarksWithError(nullptr));
    EXPECT_TRUE(bookmarks.insertNewBookmarkDatas({"1", "2", "a", "b", "c"}, kInstallation,
                                                 itemIds + gone, nullptr));
    EXPECT_TRUE(bookmarks.closeAfterInsertingNewBookmarks());
    opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    prepared.itemIds = QSet<quint64>(itemIds.begin(), itemIds.end());
    prepared.gone = QSet<quint64>(gone.begin(), gone.end());
    return prepared;
}

// A library is opened, gets two items with bookmarks and bookmarks of three items that are not
// there, and opens again: the rows of the gone items go with a warning that names the library,
// unless the bookmarks file cannot be written, where they stay and the library opens all the same.
TEST(InnerLibraryOpeningBookmarks, BookmarksWithoutTheirItemGoAtTheNextOpening)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const auto cleanUp = qScopeGuard([] { TVKSQLiteFile::setConnectionStatementsForTesting({}); });
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only bookmarks" : "writable");
        const Prepared prepared = libraryWithBookmarksOfGoneItems(u"Orphans"_s);
        ASSERT_EQ(prepared.itemIds.size(), 2);
        const QString bookmarksPath = prepared.folder + u'/' + BookmarksFile::kBookmarksFileName;
        if (readOnly) {
            TVKSQLiteFile::setConnectionStatementsForTesting([bookmarksPath](const QString &url) {
                return url == bookmarksPath ? u"pragma query_only = 1;"_s : QString();
            });
        }
        testsupport::LogCapture log;
        const auto controller = librarytest::openShown(prepared.folder);
        ASSERT_TRUE(controller && controller->isReady());
        TVKSQLiteFile::setConnectionStatementsForTesting({});
        TVKInnerLibraryViewController *inner = innerOf(controller.get());
        for (const quint64 itemId : prepared.itemIds) {
            EXPECT_NE(inner->innerLibraryItemsHelper()->allItemsSet().itemWithId(itemId), nullptr);
        }
        EXPECT_EQ(bookmarkedItemIds(prepared.folder),
                  readOnly ? prepared.itemIds + prepared.gone : prepared.itemIds);
        const QString lines = log.lines().join(u'\n');
        if (readOnly) {
            EXPECT_TRUE(log.warnings().isEmpty()) << qPrintable(lines);
            EXPECT_TRUE(lines.contains(u"Bookmarks without their item in the library 'Orphans' "
                                       u"are left as they are: 3 rows of "_s
                                       + bookmarksPath + u" cannot be removed"_s))
                << qPrintable(lines);
        } else {
            const QStringList warnings = log.warnings();
            EXPECT_TRUE(
                warnings.size() == 1
                && warnings.front().contains(
                    u"Removed 3 bookmark rows of the library 'Orphans' whose item is gone"_s))
                << qPrintable(lines);
        }
        controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    }
}

// The items cannot be read (their attributes file damaged after the opening's first look): the
// library is refused, and every bookmark row stays, for no item is known to be gone.
TEST(InnerLibraryOpeningBookmarks, EveryBookmarkStaysWhenTheItemsCannotBeRead)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const Prepared prepared = libraryWithBookmarksOfGoneItems(u"Unread"_s);
    ASSERT_EQ(prepared.itemIds.size(), 2);
    testsupport::LogCapture log;
    const auto controller = librarytest::openShown(prepared.folder, false, [&] {
        ASSERT_TRUE(writeContents(prepared.folder + u"/attributes.plist"_s,
                                  "<?xml version=\"1.0\"?><plist><array><dict>"));
    });
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return presenter.modalMessages().contains(u"Library not opened"_s); }));
    EXPECT_FALSE(controller->isReady());
    EXPECT_EQ(bookmarkedItemIds(prepared.folder), prepared.itemIds + prepared.gone);
    EXPECT_TRUE(log.contains(u"Bookmarks without their item in the library 'Unread' are left as "
                             u"they are: its items could not be read whole."_s))
        << qPrintable(log.lines().join(u'\n'));
}

} // namespace openingbookmarkstest
