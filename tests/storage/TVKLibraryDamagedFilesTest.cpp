// The look at a library's files before it opens, where a pipe in the place of a database's
// companion (its journal, its log, the log's index) must be refused without any call waiting on
// it: SQLite opens a journal for reading as it reads the database, and that open waits for a
// writer that never comes.

#include "storage/TVKLibraryDamagedFiles.h"

#include "LibraryFolderFixture.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Runs `call` on a thread of its own and answers whether it returned within a few seconds. A call
// that waits on the pipe at `fifo` is let go (a writer opens the pipe and closes it, as often as
// it takes), so that the test fails instead of hanging.
bool returnsWithoutWaitingOn(const QString &fifo, const std::function<void()> &call)
{
    std::future<void> done = std::async(std::launch::async, call);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready) {
        return true;
    }
    const QByteArray path = QFile::encodeName(fifo);
    while (done.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // Succeeds only while a reader waits in its open.
        if (const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
            ::close(fd);
        }
    }
    return false;
}

class LibraryDamagedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
        std::unique_ptr<TVKSQLiteFile> items
            = TVKInnerLibrarySQLiteItemsFileWeakHelper::itemsFileHandleForUrl(
                path(TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName), nullptr);
        ASSERT_NE(items, nullptr);
        ASSERT_TRUE(items->close());
        TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(&m_inner);
        ASSERT_TRUE(bookmarks.onlyOpenWithError(nullptr));
    }

    QString folder() const { return m_root.path() + u"/Library.tqlib"_s; }
    QString path(const QString &name) const { return folder() + u'/' + name; }

    QTemporaryDir m_root{testsupport::processTemporaryFolder() + u"/damaged-XXXXXX"_s};
    libraryfolder::TestLibraryWindowController m_window{folder()};
    libraryfolder::TestInnerLibraryController m_inner{&m_window};
};

// Every companion of either database, a pipe: the looks of the opening refuse the library naming
// that file, and every opening of the database refuses it, all without waiting.
TEST_F(LibraryDamagedFilesTest, APipeInACompanionsPlaceIsRefusedWithoutWaitingOnIt)
{
    using TVKLibraryDamagedFiles::Refusal;
    const QString itemsName = TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName;
    const QString bookmarksName = TVKInnerLibrarySQLiteBookmarksFileWeakHelper::kBookmarksFileName;
    for (const QString &database : {itemsName, bookmarksName}) {
        const QString table = database == itemsName
            ? TVKInnerLibrarySQLiteItemsFileWeakHelper::kTableName
            : TVKInnerLibrarySQLiteBookmarksFileWeakHelper::kTableName;
        for (const QString &suffix : TVKSQLiteFile::companionFileSuffixes()) {
            const QString name = database + suffix;
            SCOPED_TRACE(qPrintable(name));
            const QString fifo = path(name);
            ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

            Refusal quick;
            Refusal thorough;
            Refusal deep;
            bool damaged = false;
            bool foreign = true;
            bool opened = true;
            bool openedForReading = true;
            EXPECT_TRUE(returnsWithoutWaitingOn(fifo, [&] {
                quick = TVKLibraryDamagedFiles::refusalOfLibrary(
                    folder(), TVKLibraryDamagedFiles::Look::Quick);
                thorough = TVKLibraryDamagedFiles::refusalOfLibrary(
                    folder(), TVKLibraryDamagedFiles::Look::Thorough);
                deep = TVKLibraryDamagedFiles::deepRefusalOfItems(folder());
                const QString file = path(database);
                damaged = TVKSQLiteFile::isDamagedDatabaseFile(file, true);
                foreign = TVKSQLiteFile::holdsObjectsOfAnotherProgram(file, table);
                opened = TVKSQLiteFile::initWithSQLiteFileUrl(file, table, {u"x integer"_s})
                    != nullptr;
                openedForReading
                    = TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(file, table) != nullptr;
            }));
            for (const Refusal *refusal : {&quick, &thorough}) {
                EXPECT_EQ(refusal->reason, Refusal::Reason::NotARegularFile);
                EXPECT_EQ(refusal->file, name);
                EXPECT_EQ(refusal->what, u"a pipe"_s);
            }
            EXPECT_EQ(deep.reason,
                      database == itemsName ? Refusal::Reason::NotARegularFile
                                            : Refusal::Reason::None);
            EXPECT_TRUE(damaged);
            EXPECT_FALSE(foreign);
            EXPECT_FALSE(opened);
            EXPECT_FALSE(openedForReading);
            EXPECT_EQ(TVKLibraryDamagedFiles::libraryNotOpenedText(u"/L.tqlib"_s, quick),
                      u"The library “/L.tqlib” was not opened because its file “"_s + name
                          + u"” is a pipe, not a regular file. Reading from a pipe waits until "
                            u"another program writes into it, so Tamsel never opens one. Nothing "
                            u"in the library was changed."_s);
            ASSERT_TRUE(QFile::remove(fifo));
        }
    }
}

} // namespace
