// A Delete changes the Trash, items.sqlite3 and bookmarks.sqlite3, which no one transaction holds.
// These tests end a batch between two of its changes, as a kill or a power cut would, and open the
// library again.

#include "InnerLibraryTestSupport.h"

#include "actions/list/TVKInnerLibraryDeleteItemsWeakHelper.h"
#include "platform/widgets/Workspace.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsHelper.h"
#include "storage/items/TVKItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>

using namespace Qt::StringLiterals;
using namespace innerlibrarytest;

namespace {

using Helper = TVKInnerLibraryDeleteItemsWeakHelper;
using platform::widgets::Workspace::RecycleResult;

class DeleteItemsWeakHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        opened = librarytest::openReadyLibrary(u"Deletion"_s);
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
    }
    void TearDown() override
    {
        Helper::setStopForTesting({});
        Helper::setItemRowDeletionFailsForTesting(false);
        platform::widgets::Workspace::setRecycleHandlerForTesting({});
    }

    // `count` items with bookmarks of this installation, one per new file; their ids.
    QList<quint64> addItems(int count)
    {
        QList<TVKFileSystemAttributes> attributes;
        QList<QByteArray> datas;
        for (int i = 0; i < count; ++i) {
            const QString path = files.filePath(u"file %1.txt"_s.arg(m_made++));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
            file.close();
            attributes.append(
                *FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(path, nullptr));
            datas.append(UrlBookmarkData::bookmarkDataWithError(path, nullptr));
        }
        QList<quint64> itemIds;
        platform::Error error;
        TVKInnerLibrarySQLiteItemsFileWeakHelper items(inner);
        EXPECT_TRUE(items.openForInsertingNewItemsWithError(&error));
        EXPECT_TRUE(
            items.insertNewItemsWithFileSystemAttributesObjects(attributes, &itemIds, &error));
        EXPECT_TRUE(items.closeAfterInsertingNewItems());
        TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(inner);
        EXPECT_TRUE(bookmarks.openForInsertingNewBookmarksWithError(&error));
        EXPECT_TRUE(bookmarks.insertNewBookmarkDatas(
            datas, TVKAppLevelUuidHelper::sharedInstance()->appLevelBookmarksUuid(), itemIds,
            &error));
        EXPECT_TRUE(bookmarks.closeAfterInsertingNewBookmarks());
        EXPECT_TRUE(inner->loadAllItemsFromDiskWithError(&error));
        for (qsizetype i = 0; i < itemIds.size(); ++i) {
            m_paths.insert(itemIds.at(i),
                           attributes.at(i).filePath() + u'/' + attributes.at(i).fileName());
        }
        return itemIds;
    }

    // One batch of a deletion run, which answers `succeeds`.
    void deleteBatch(const QList<quint64> &itemIds, bool moveToTrash, bool succeeds)
    {
        Helper helper(inner);
        platform::Error error;
        ASSERT_TRUE(helper.prepareForItemDeletionMovingToTrash(moveToTrash, &error));
        EXPECT_EQ(helper.deleteItemsWithIds(itemIds, &error), succeeds);
        helper.finalizeItemDeletion();
    }

    void reopen()
    {
        opened.controller->closeLibraryGracefullyAndSetOpenStatusToNo();
        opened.controller.reset();
        opened.controller = librarytest::openShown(opened.folder);
        inner = innerOf(opened.controller.get());
        ASSERT_NE(inner, nullptr);
    }

    bool listed(quint64 itemId) const
    {
        return inner->innerLibraryItemsHelper()->allItemsDictionary().contains(itemId);
    }

    // The item ids that bookmarks.sqlite3 holds rows for, of any installation.
    QSet<quint64> bookmarkedItemIds() const
    {
        std::optional<TVKInnerLibrarySQLiteBookmarksFileWeakHelper::BookmarksDictionary> rows;
        EXPECT_TRUE(TVKInnerLibrarySQLiteBookmarksFileWeakHelper(inner).bookmarksDictionary(
            &rows, {}, nullptr, nullptr));
        QSet<quint64> itemIds;
        for (auto row = rows->cbegin(); row != rows->cend(); ++row) {
            itemIds.insert(row.key().itemId());
        }
        return itemIds;
    }

    QString notePath() const
    {
        return opened.folder + u'/'
            + TVKInnerLibrarySQLiteItemsFileWeakHelper::kUnfinishedDeletionFileName;
    }

    QTemporaryDir files{testsupport::processTemporaryFolder() + u"/deletion-files-XXXXXX"_s};
    librarytest::SheetPresenter presenter;
    librarytest::OpenedLibrary opened;
    TVKInnerLibraryViewController *inner = nullptr;
    QHash<quint64, QString> m_paths;
    int m_made = 0;
    testsupport::LogCapture log;
};

// Wherever the batch ends, the next opening shows each item either still listed with its file
// where it was, or gone with its file in the Trash (when that was asked), and leaves no bookmark
// row without its item. A file the Trash refused stays where it was; its item stays too when the
// batch ended before the rows went.
TEST_F(DeleteItemsWeakHelperTest, ABatchEndedBetweenItsChangesIsSettledAtTheNextOpening)
{
    using Step = Helper::Step;
    const struct
    {
        const char *name;
        Step step;
        bool moveToTrash;
        bool secondRefused; // by the Trash
        std::array<bool, 3> listedAfter;
    } cases[] = {
        {"before the Trash", Step::NoteWritten, true, false, {true, true, true}},
        {"files in the Trash", Step::FilesInTrash, true, false, {false, false, false}},
        {"one file refused", Step::FilesInTrash, true, true, {false, true, false}},
        {"item rows deleted", Step::ItemRowsDeleted, true, false, {false, false, false}},
        {"without the Trash", Step::ItemRowsDeleted, false, false, {false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<quint64> itemIds = addItems(3);
        const QString refused = m_paths.value(itemIds.at(1));
        platform::widgets::Workspace::setRecycleHandlerForTesting(
            [refused, c](const QStringList &paths) {
                QList<RecycleResult> results;
                for (const QString &path : paths) {
                    if (c.secondRefused && path == refused) {
                        results.append({path, false, {}, u"refused"_s});
                    } else {
                        results.append(
                            platform::widgets::Workspace::recycleWithTheDesktop({path}).front());
                    }
                }
                return results;
            });
        Helper::setStopForTesting([&c](Step step) { return step == c.step; });
        deleteBatch(itemIds, c.moveToTrash, false);
        Helper::setStopForTesting({});
        EXPECT_TRUE(QFileInfo::exists(notePath()));
        log.clear();

        reopen();
        const QSet<quint64> bookmarked = bookmarkedItemIds();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const quint64 itemId = itemIds.at(i);
            EXPECT_EQ(listed(itemId), c.listedAfter.at(std::size_t(i)));
            EXPECT_EQ(bookmarked.contains(itemId), listed(itemId));
            const bool fileStayed = !c.moveToTrash || (c.secondRefused && i == 1);
            EXPECT_EQ(QFileInfo::exists(m_paths.value(itemId)), listed(itemId) || fileStayed);
        }
        EXPECT_FALSE(QFileInfo::exists(notePath()));
        EXPECT_EQ(log.warnings().isEmpty(), c.step == Step::NoteWritten)
            << qPrintable(log.lines().join(u'\n'));
    }
}

// The item rows fail after the Trash took the files, and one file cannot come back: its item stays
// listed while the library is open, even through a later deletion, and goes at the next opening,
// for its file is in the Trash. The file that came back keeps its item.
TEST_F(DeleteItemsWeakHelperTest, AnItemWhoseFileStaysInTheTrashGoesAtTheNextOpening)
{
    const QList<quint64> itemIds = addItems(3);
    const QString lost = m_paths.value(itemIds.at(0));
    QDir elsewhere(files.filePath(u"elsewhere"_s));
    ASSERT_TRUE(elsewhere.mkpath(u"."_s));
    platform::widgets::Workspace::setRecycleHandlerForTesting([&](const QStringList &paths) {
        QList<RecycleResult> results;
        for (const QString &path : paths) {
            if (path == lost) {
                // Gone where the Trash does not know it.
                EXPECT_TRUE(QFile::rename(path, elsewhere.filePath(u"lost.txt"_s)));
                results.append({path, true, elsewhere.filePath(u"not here.txt"_s), {}});
            } else {
                results.append(platform::widgets::Workspace::recycleWithTheDesktop({path}).front());
            }
        }
        return results;
    });
    Helper::setItemRowDeletionFailsForTesting(true);
    deleteBatch({itemIds.at(0), itemIds.at(1)}, true, false);
    Helper::setItemRowDeletionFailsForTesting(false);
    EXPECT_TRUE(QFileInfo::exists(m_paths.value(itemIds.at(1)))) << "put back";

    deleteBatch({itemIds.at(2)}, true, true);
    EXPECT_TRUE(QFileInfo::exists(notePath()));
    reopen();
    EXPECT_FALSE(listed(itemIds.at(0)));
    EXPECT_TRUE(listed(itemIds.at(1)));
    EXPECT_FALSE(listed(itemIds.at(2)));
    EXPECT_EQ(bookmarkedItemIds(), QSet<quint64>{itemIds.at(1)});
    EXPECT_FALSE(QFileInfo::exists(notePath()));
}

// A note that cannot be read is removed with a warning, and the library opens with its items.
TEST_F(DeleteItemsWeakHelperTest, ANoteThatCannotBeReadIsRemoved)
{
    const QList<quint64> itemIds = addItems(1);
    QFile note(notePath());
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not a property list");
    note.close();
    reopen();
    EXPECT_TRUE(listed(itemIds.at(0)));
    EXPECT_FALSE(QFileInfo::exists(notePath()));
    EXPECT_TRUE(log.contains(u"cannot be read and is removed"_s));
}

} // namespace
