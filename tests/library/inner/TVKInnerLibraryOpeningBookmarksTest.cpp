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

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace openingbookmarkstest {

using BookmarksFile = TVKInnerLibrarySQLiteBookmarksFileWeakHelper;
const QString kInstallation = u"0C1D2E3F-4A5B-4C6D-8E7F-901234567890"_s;

// The item ids of every bookmark row of the library, of any installation.
QSet<quint64> bookmarkedItemIds(QObject *inner)
{
    std::optional<BookmarksFile::BookmarksDictionary> rows;
    EXPECT_TRUE(BookmarksFile(inner).bookmarksDictionary(&rows, {}, nullptr, nullptr));
    QSet<quint64> itemIds;
    for (auto row = rows->cbegin(); row != rows->cend(); ++row) {
        itemIds.insert(row.key().itemId());
    }
    return itemIds;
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
        librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Orphans"_s);
        TVKInnerLibraryViewController *inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
        QList<quint64> itemIds;
        ASSERT_TRUE(addItemsAndShowLibraryItem(
            inner,
            {TVKFileSystemAttributes(QDateTime::currentDateTimeUtc(), QDateTime(), u"pdf"_s,
                                     u"One.pdf"_s, u"/home/user"_s, 10),
             TVKFileSystemAttributes(QDateTime::currentDateTimeUtc(), QDateTime(), u"pdf"_s,
                                     u"Two.pdf"_s, u"/home/user"_s, 20)},
            &itemIds));
        const QList<quint64> gone = {itemIds.back() + 1, itemIds.back() + 5, itemIds.back() + 9};
        BookmarksFile bookmarks(inner);
        ASSERT_TRUE(bookmarks.openForInsertingNewBookmarksWithError(nullptr));
        ASSERT_TRUE(bookmarks.insertNewBookmarkDatas({"1", "2", "a", "b", "c"}, kInstallation,
                                                     itemIds + gone, nullptr));
        ASSERT_TRUE(bookmarks.closeAfterInsertingNewBookmarks());
        opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo();
        opened.controller.reset();

        const QString bookmarksPath = opened.folder + u'/' + BookmarksFile::kBookmarksFileName;
        if (readOnly) {
            TVKSQLiteFile::setConnectionStatementsForTesting([bookmarksPath](const QString &url) {
                return url == bookmarksPath ? u"pragma query_only = 1;"_s : QString();
            });
        }
        testsupport::LogCapture log;
        opened.controller = librarytest::openShown(opened.folder);
        ASSERT_TRUE(opened.controller && opened.controller->isReady());
        TVKSQLiteFile::setConnectionStatementsForTesting({});
        inner = innerOf(opened.controller.get());
        for (const quint64 itemId : itemIds) {
            EXPECT_NE(inner->innerLibraryItemsHelper()->allItemsSet().itemWithId(itemId), nullptr);
        }
        const QSet<quint64> kept(itemIds.begin(), itemIds.end());
        const QSet<quint64> all = kept + QSet<quint64>(gone.begin(), gone.end());
        EXPECT_EQ(bookmarkedItemIds(inner), readOnly ? all : kept);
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
        opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo();
    }
}

} // namespace openingbookmarkstest
