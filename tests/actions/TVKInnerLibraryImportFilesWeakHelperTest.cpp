#include "FullDiskWorker.h"
#include "ImportTestSupport.h"

#include "actions/TVKInnerLibraryImportFilesWeakHelper.h"
#include "platform/FileSystem.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "storage/database/TVKInnerLibrarySQLiteBookmarksFileWeakHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/filesystem/FileManagerTVKFileSystemAttributes.h"
#include "storage/items/TVKFileSystemAttributes.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <algorithm>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;
using importtest::ImportFixture;

namespace {

const QString kOurs = u"5B0F6B1E-1C44-4D8B-9C2A-7E7C1B2A3D4E"_s;
const QString kTheirs = u"9E8D7C6B-5A49-4838-A726-150493827160"_s;

using Worker = TVKInnerLibraryImportFilesWeakHelper;

// Refuses to make bookmark data for the `refuseAt`-th file it is asked for (1-based).
class RefusingWorker final : public Worker
{
public:
    RefusingWorker(QObject *controller, int refuseAt)
        : Worker(controller, kOurs), m_refuseAt(refuseAt)
    {
    }

protected:
    QByteArray bookmarkDataForFile(const QString &path, platform::Error *error) override
    {
        if (++m_asked == m_refuseAt) {
            return {};
        }
        return Worker::bookmarkDataForFile(path, error);
    }

private:
    int m_refuseAt;
    int m_asked = 0;
};

struct StoredItem
{
    quint64 itemId;
    QString fileName;
    QString filePath;
};

class ImportFilesWeakHelperTest : public ImportFixture
{
protected:
    void SetUp() override
    {
        ImportFixture::SetUp();
        Worker::setRetryDelayForTesting(0);
    }
    void TearDown() override
    {
        Worker::setRetryDelayForTesting(Worker::kRetryDelaySeconds);
        platform::FileSystem::setTestHooks({});
    }

    // Steps 1 to 4, looking only for `lookFor` when given, as the import sheet's run does.
    void prepare(Worker &worker, const std::optional<TVKFolderAndCopy> &folderAndCopy = {},
                 const std::optional<QStringList> &lookFor = {})
    {
        platform::Error error;
        ASSERT_TRUE(
            worker.prepareFileImportationWithFolderAndCopy(folderAndCopy, {}, nullptr, &error));
        if (lookFor) {
            worker.lookOnlyForPaths(*lookFor);
        }
        ASSERT_TRUE(
            worker.prepareForRefreshingPathsOfExistingItemsWithProgressBlock({}, nullptr, &error));
        worker.refreshPathsOfExistingItemsWithProgressBlock({}, nullptr);
        ASSERT_TRUE(worker.finishPreparationWithError(&error));
    }

    // A whole run of one batch; the count of files already present, or -1 on failure.
    qint64 importBatch(const QStringList &files,
                       const std::optional<TVKFolderAndCopy> &folderAndCopy = {},
                       bool lookOnlyForFiles = true)
    {
        Worker worker(controller(), kOurs);
        prepare(worker, folderAndCopy,
                lookOnlyForFiles ? std::optional<QStringList>(files) : std::nullopt);
        quint64 existing = 0;
        QString message;
        const bool imported = worker.importFileUrls(files, &existing, nullptr, &message);
        EXPECT_TRUE(worker.finalizeFileImportationWithError(nullptr));
        return imported ? qint64(existing) : -1;
    }

    // An item row for `file` with a bookmark row under `uuid` holding `bookmark` (none when null).
    void storeItem(const QString &file, const QString &uuid, const QByteArray &bookmark)
    {
        const std::optional<TVKFileSystemAttributes> attributes
            = FileManagerTVKFileSystemAttributes::fileSystemAttributesOfFile(file, nullptr);
        ASSERT_TRUE(attributes);
        TVKInnerLibrarySQLiteItemsFileWeakHelper items(controller());
        QList<quint64> ids;
        ASSERT_TRUE(items.openForInsertingNewItemsWithError(nullptr));
        ASSERT_TRUE(
            items.insertNewItemsWithFileSystemAttributesObjects({*attributes}, &ids, nullptr));
        ASSERT_TRUE(items.closeAfterInsertingNewItems());
        if (!bookmark.isNull()) {
            TVKInnerLibrarySQLiteBookmarksFileWeakHelper bookmarks(controller());
            ASSERT_TRUE(bookmarks.openForInsertingNewBookmarksWithError(nullptr));
            ASSERT_TRUE(bookmarks.insertNewBookmarkDatas({bookmark}, uuid, ids, nullptr));
            ASSERT_TRUE(bookmarks.closeAfterInsertingNewBookmarks());
        }
    }

    QList<StoredItem> storedItems()
    {
        QList<StoredItem> stored;
        TVKInnerLibrarySQLiteItemsFileWeakHelper items(controller());
        EXPECT_TRUE(items.openForGettingAllItemsUsingAttributeUuidStrings({}, {}, nullptr));
        for (;;) {
            bool available = false;
            quint64 id = 0;
            TVKFileSystemAttributes attributes;
            EXPECT_TRUE(items.itemAvailable(&available, &id, nullptr, nullptr, nullptr, &attributes,
                                            nullptr));
            if (!available) {
                break;
            }
            stored.append({id, attributes.fileName(), attributes.filePath()});
        }
        EXPECT_TRUE(items.closeAfterGettingAllItems());
        return stored;
    }

    QString bookmarkedPathOf(quint64 itemId)
    {
        std::optional<TVKInnerLibrarySQLiteBookmarksFileWeakHelper::BookmarksDictionary> dictionary;
        EXPECT_TRUE(TVKInnerLibrarySQLiteBookmarksFileWeakHelper(controller())
                        .bookmarksDictionary(&dictionary, {}, nullptr, nullptr));
        const QByteArray data = dictionary
            ? dictionary->value(TVKAppLevelBookmarksUuidAndItemIdPair(kOurs, itemId))
            : QByteArray();
        return data.isEmpty() ? QString()
                              : UrlBookmarkData::urlFromBookmarkData(data, nullptr, nullptr);
    }
};

// Present is where the bookmark of this installation resolves; the stored path counts when there
// is no such bookmark or it no longer resolves.
TEST_F(ImportFilesWeakHelperTest, WhichFilesCountAsPresent)
{
    const QString moved = makeFile(u"docs/moved.txt"_s);
    storeItem(moved, kOurs, UrlBookmarkData::bookmarkDataWithError(moved, nullptr));
    const QString foreign = makeFile(u"docs/foreign.txt"_s);
    storeItem(foreign, kTheirs, UrlBookmarkData::bookmarkDataWithError(foreign, nullptr));
    const QString broken = makeFile(u"docs/broken.txt"_s);
    storeItem(broken, kOurs, QByteArray("not a bookmark"));
    // The first file was renamed since: its bookmark finds it under its new name.
    const QString renamed = path(u"docs/renamed.txt"_s);
    ASSERT_TRUE(QFile::rename(moved, renamed));
    // Known by its name in another folder only: a new file.
    storeItem(makeFile(u"docs/old/fresh.txt"_s), kOurs, {});
    const QString fresh = makeFile(u"docs/fresh.txt"_s);

    EXPECT_EQ(importBatch({renamed, foreign, broken, fresh}), 3);
    QStringList names;
    for (const StoredItem &item : storedItems()) {
        names.append(item.fileName);
    }
    EXPECT_EQ(names,
              (QStringList{u"moved.txt"_s, u"foreign.txt"_s, u"broken.txt"_s, u"fresh.txt"_s,
                           u"fresh.txt"_s}));

    // A batch of present files only, the paths looked for or every known path read: nothing
    // moved, nothing inserted, all counted.
    const QString destination = path(u"dest"_s);
    ASSERT_TRUE(QDir().mkpath(destination));
    for (const bool lookOnlyForFiles : {true, false}) {
        EXPECT_EQ(importBatch({renamed, foreign, fresh}, TVKFolderAndCopy(destination, false),
                              lookOnlyForFiles),
                  3)
            << lookOnlyForFiles;
    }
    EXPECT_EQ(storedItems().size(), 5);
    EXPECT_TRUE(QDir(destination).isEmpty());
    EXPECT_TRUE(QFile::exists(fresh));
}

// A taken name gets the first free suffixed one, which the item and its bookmark record; a file
// already in the destination keeps its own name.
TEST_F(ImportFilesWeakHelperTest, MovedAndCopiedFilesAreRecordedWhereTheyArrived)
{
    const QString destination = path(u"dest"_s);
    makeFile(u"dest/Report.pdf"_s, "the one already there");
    const QString inPlace = makeFile(u"dest/inside.txt"_s);
    const QString report = makeFile(u"in/report.pdf"_s);
    const QString copied = makeFile(u"in/copied.txt"_s);

    EXPECT_EQ(importBatch({report, inPlace}, TVKFolderAndCopy(destination, false)), 0);
    EXPECT_EQ(importBatch({copied}, TVKFolderAndCopy(destination, true)), 0);

    const QList<StoredItem> stored = storedItems();
    ASSERT_EQ(stored.size(), 3);
    const QString expected[] = {u"report 2.pdf"_s, u"inside.txt"_s, u"copied.txt"_s};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].toStdString());
        EXPECT_EQ(stored[i].fileName, expected[i]);
        EXPECT_EQ(stored[i].filePath, destination);
        EXPECT_EQ(bookmarkedPathOf(stored[i].itemId), destination + u'/' + expected[i]);
    }
    EXPECT_FALSE(QFile::exists(report)) << "moved";
    EXPECT_TRUE(QFile::exists(copied)) << "copied";
    EXPECT_TRUE(QFile::exists(path(u"dest/Report.pdf"_s)));
}

// A moving batch that fails before its item rows are in moves every file it moved back, and no
// row is written; closing after it logs no failure.
TEST_F(ImportFilesWeakHelperTest, AFailingMovingBatchMovesAllItsFilesBack)
{
    const QString destination = path(u"dest"_s);
    ASSERT_TRUE(QDir().mkpath(destination));
    makeFile(u"dest/b.txt"_s, "already there");
    const QStringList files{makeFile(u"in/a.txt"_s), makeFile(u"in/b.txt"_s),
                            makeFile(u"in/c.txt"_s)};

    RefusingWorker worker(controller(), 2);
    prepare(worker, TVKFolderAndCopy(destination, false));
    quint64 existing = 0;
    QString message;
    EXPECT_FALSE(worker.importFileUrls(files, &existing, nullptr, &message));
    EXPECT_EQ(message, u"Unable to access file: "_s + destination + u"/b 2.txt"_s);
    EXPECT_TRUE(m_log.contains(u"Skipping file. Unable to create bookmark data for it: "_s
                               + destination + u"/b 2.txt"_s));
    for (const QString &file : files) {
        EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
    }
    EXPECT_EQ(QDir(destination).entryList(QDir::Files), QStringList{u"b.txt"_s});
    m_log.clear();
    EXPECT_TRUE(worker.finalizeFileImportationWithError(nullptr));
    EXPECT_FALSE(m_log.contains(u"unable to close"_s)) << qPrintable(m_log.lines().join(u'\n'));
    EXPECT_TRUE(storedItems().isEmpty());
}

// A batch whose bookmark rows find the disk full is in neither file: its item rows are taken back
// with them, the files it moved go back and the copies it made go, so that nothing of it is left
// in the library folder. The batches before it stay whole, and the error says the disk is full.
TEST_F(ImportFilesWeakHelperTest, ABatchThatFindsTheDiskFullIsInNeitherFile)
{
    const struct
    {
        const char *name;
        std::optional<bool> copy;
    } cases[] = {{"left in place", std::nullopt}, {"moved", false}, {"copied", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString run = QString::fromUtf8(c.name);
        const QString destination = path(run + u"/library folder"_s);
        ASSERT_TRUE(QDir().mkpath(destination));
        std::optional<TVKFolderAndCopy> folderAndCopy;
        if (c.copy) {
            folderAndCopy = TVKFolderAndCopy(destination, *c.copy);
        }
        QStringList first;
        QStringList second;
        for (int i = 0; i < 3; ++i) {
            first.append(makeFile(run + u"/first/%1.txt"_s.arg(i)));
        }
        for (int i = 0; i < 100; ++i) {
            second.append(makeFile(run + u"/second/%1.txt"_s.arg(i)));
        }
        const qsizetype itemsBefore = storedItems().size();

        importtest::FullDiskWorker worker(controller(), 2, kOurs);
        prepare(worker, folderAndCopy);
        quint64 existing = 0;
        QString message;
        ASSERT_TRUE(worker.importFileUrls(first, &existing, nullptr, &message));
        platform::Error error;
        EXPECT_FALSE(worker.importFileUrls(second, &existing, &error, &message));
        EXPECT_EQ(ErrorCustom::causeSentence(error, u"library"_s, ErrorCustom::Access::Write),
                  u"The disk is full."_s);
        EXPECT_TRUE(message.isEmpty()) << qPrintable(message);
        EXPECT_TRUE(worker.finalizeFileImportationWithError(nullptr));
        EXPECT_EQ(worker.importedFileCount(), 3u);

        const QList<StoredItem> stored = storedItems();
        ASSERT_EQ(stored.size(), itemsBefore + 3) << "the full batch left item rows";
        for (qsizetype i = itemsBefore; i < stored.size(); ++i) {
            EXPECT_FALSE(bookmarkedPathOf(stored[i].itemId).isEmpty());
        }
        for (const QString &file : second) {
            EXPECT_TRUE(QFile::exists(file)) << qPrintable(file);
        }
        // The first batch's files only.
        EXPECT_EQ(QDir(destination).entryList(QDir::Files).size(), folderAndCopy ? 3 : 0);
    }
}

// The library folder renamed between two batches: the next insert fails on the old location and
// succeeds on its second try, through the folder's new location.
TEST_F(ImportFilesWeakHelperTest, AnInsertIsRetriedAfterTheLibraryFolderWasRenamed)
{
    Worker worker(controller(), kOurs);
    prepare(worker);
    quint64 existing = 0;
    QString message;
    ASSERT_TRUE(worker.importFileUrls({makeFile(u"in/one.txt"_s)}, &existing, nullptr, &message));

    const QString renamed = path(u"Renamed.tqlib"_s);
    ASSERT_TRUE(QDir().rename(libraryFolder(), renamed));
    m_windowController.setFolder(renamed);
    EXPECT_TRUE(worker.importFileUrls({makeFile(u"in/two.txt"_s)}, &existing, nullptr, &message));
    EXPECT_TRUE(worker.finalizeFileImportationWithError(nullptr));
    EXPECT_TRUE(m_log.contains(u"Recovery from moved/renamed library successful."_s))
        << qPrintable(m_log.lines().join(u'\n'));
    const QList<StoredItem> stored = storedItems();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_FALSE(bookmarkedPathOf(stored[1].itemId).isEmpty());
}

// Step 3 resolves the bookmarks on several threads; its progress comes from the calling thread
// alone, counting up to the total, because the sheet's progress block keeps a timer of its own.
TEST_F(ImportFilesWeakHelperTest, BookmarkRefreshReportsFromTheCallingThreadOnly)
{
    QStringList files;
    for (int i = 0; i < 400; ++i) {
        files.append(makeFile(u"known/%1.txt"_s.arg(i)));
    }
    ASSERT_EQ(importBatch(files), 0);

    Worker worker(controller(), kOurs);
    platform::Error error;
    ASSERT_TRUE(worker.prepareFileImportationWithFolderAndCopy({}, {}, nullptr, &error));
    ASSERT_TRUE(
        worker.prepareForRefreshingPathsOfExistingItemsWithProgressBlock({}, nullptr, &error));
    QMutex lock;
    QList<quint64> counts;
    int callsFromOtherThreads = 0;
    const std::thread::id caller = std::this_thread::get_id();
    worker.refreshPathsOfExistingItemsWithProgressBlock(
        [&](quint64 done, quint64 total) {
            const QMutexLocker locker(&lock);
            EXPECT_EQ(total, 400u);
            counts.append(done);
            if (std::this_thread::get_id() != caller) {
                ++callsFromOtherThreads;
            }
        },
        nullptr);
    EXPECT_EQ(callsFromOtherThreads, 0);
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.first(), 0u);
    EXPECT_EQ(counts.last(), 400u);
    EXPECT_TRUE(std::is_sorted(counts.cbegin(), counts.cend()));
    ASSERT_TRUE(worker.finishPreparationWithError(&error));
    EXPECT_TRUE(worker.finalizeFileImportationWithError(nullptr));
}

// One listing of the library folder serves the whole run: the run's own arrivals take their
// names in it, and a file that another program puts there meanwhile is met by the move, which
// takes the next free name.
TEST_F(ImportFilesWeakHelperTest, TheLibraryFolderIsListedOncePerRun)
{
    const QString destination = path(u"dest"_s);
    makeFile(u"dest/a.txt"_s, "already there");
    for (const bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        int listings = 0;
        platform::FileSystem::TestHooks hooks;
        hooks.openDirectory = [&](const QString &folder) {
            listings += folder == destination ? 1 : 0;
            return 0;
        };
        platform::FileSystem::setTestHooks(hooks);
        const QString run = copy ? u"copy"_s : u"move"_s;

        Worker worker(controller(), kOurs);
        prepare(worker, TVKFolderAndCopy(destination, copy));
        quint64 existing = 0;
        QString message;
        ASSERT_TRUE(
            worker.importFileUrls({makeFile(run + u"/1/a.txt"_s), makeFile(run + u"/2/a.txt"_s)},
                                  &existing, nullptr, &message));
        const QString intruder = makeFile(u"dest/b "_s + run + u".txt"_s, "intruder");
        ASSERT_TRUE(worker.importFileUrls(
            {makeFile(run + u"/3/a.txt"_s), makeFile(run + u"/b "_s + run + u".txt"_s)}, &existing,
            nullptr, &message));
        EXPECT_TRUE(worker.finalizeFileImportationWithError(nullptr));
        platform::FileSystem::setTestHooks({});

        EXPECT_EQ(listings, 1);
        const QStringList expected = copy
            ? QStringList{u"a 5.txt"_s, u"a 6.txt"_s, u"a 7.txt"_s, u"b copy 2.txt"_s}
            : QStringList{u"a 2.txt"_s, u"a 3.txt"_s, u"a 4.txt"_s, u"b move 2.txt"_s};
        for (const QString &name : expected) {
            EXPECT_TRUE(QFile::exists(destination + u'/' + name)) << qPrintable(name);
        }
        QFile kept(intruder);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "intruder");
    }
}

// A chosen symbolic link is not a file of the library's own. Copy copies the file it points to;
// Move moves the link itself when that is a rename that keeps it pointing at its file, and
// otherwise copies the file and leaves the link; a link whose file is gone is skipped.
TEST_F(ImportFilesWeakHelperTest, ALinkBringsItsFileUnlessMovingTheLinkKeepsItWorking)
{
    enum class Arrives { CopyOfFile, Link, Nothing };
    struct Case
    {
        const char *name;
        bool copy;
        bool relative;
        bool crossesFileSystems;
        bool fileGone;
        Arrives arrives;
    };
    const Case cases[] = {
        {"copy of an absolute link", true, false, false, false, Arrives::CopyOfFile},
        {"copy of a relative link", true, true, false, false, Arrives::CopyOfFile},
        {"move of an absolute link", false, false, false, false, Arrives::Link},
        {"move of a relative link", false, true, false, false, Arrives::CopyOfFile},
        {"move to another file system", false, false, true, false, Arrives::CopyOfFile},
        {"copy of a link whose file is gone", true, false, false, true, Arrives::Nothing},
        {"move of a link whose file is gone", false, false, false, true, Arrives::Nothing},
    };
    const QString destination = path(u"dest"_s);
    ASSERT_TRUE(QDir().mkpath(destination));
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString linked = makeFile(u"files/%1/linked.txt"_s.arg(++n), "the file");
        const QString link = path(u"links/%1/Link.txt"_s.arg(n));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(link).path()));
        const QByteArray text = c.relative
            ? QByteArray("../../files/") + QByteArray::number(n) + "/linked.txt"
            : QFile::encodeName(linked);
        ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(link).constData()), 0);
        if (c.fileGone) {
            ASSERT_TRUE(QFile::remove(linked));
        }
        const qsizetype itemsBefore = storedItems().size();
        platform::FileSystem::TestHooks hooks;
        hooks.movesCrossFileSystems = c.crossesFileSystems;
        platform::FileSystem::setTestHooks(hooks);
        EXPECT_EQ(importBatch({link}, TVKFolderAndCopy(destination, c.copy)), 0);
        platform::FileSystem::setTestHooks({});

        const QString arrived
            = destination + u"/Link"_s + (n > 1 ? u" %1"_s.arg(n) : QString()) + u".txt"_s;
        const QFileInfo info(arrived);
        switch (c.arrives) {
        case Arrives::Nothing:
            EXPECT_FALSE(info.exists() || info.isSymLink());
            EXPECT_EQ(storedItems().size(), itemsBefore);
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
            continue;
        case Arrives::CopyOfFile:
            EXPECT_FALSE(info.isSymLink());
            EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link stays";
            break;
        case Arrives::Link:
            EXPECT_TRUE(info.isSymLink());
            EXPECT_FALSE(QFileInfo(link).isSymLink()) << "the link moved";
            break;
        }
        QFile file(arrived);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), "the file");
        EXPECT_TRUE(QFile::exists(linked));
        const QList<StoredItem> stored = storedItems();
        ASSERT_EQ(stored.size(), itemsBefore + 1);
        EXPECT_EQ(stored.last().fileName, info.fileName());
        EXPECT_EQ(bookmarkedPathOf(stored.last().itemId), arrived);
    }
}

// A package moved from another file system whose original cannot be removed whole leaves its
// whole copy in the library folder: the message tells where it is.
TEST_F(ImportFilesWeakHelperTest, AMovedPackageWhoseOriginalStaysHalfRemovedIsNamedInTheMessage)
{
    const QString destination = path(u"dest"_s);
    ASSERT_TRUE(QDir().mkpath(destination));
    makeFile(u"in/Pictures.tqlib/a.txt"_s);
    makeFile(u"in/Pictures.tqlib/stuck/b.txt"_s);
    const QString package = path(u"in/Pictures.tqlib"_s);
    bool copied = false;
    platform::FileSystem::TestHooks hooks;
    hooks.movesCrossFileSystems = true;
    // Once the copy is whole, the original's subfolder (set aside under a hidden name before it
    // is removed) can no longer be opened.
    hooks.beforeRenamingMovedCopy = [&](const QString &) { copied = true; };
    hooks.openDirectory = [&](const QString &folder) {
        return copied && folder.endsWith(u"/stuck"_s) && !folder.startsWith(destination) ? EIO : 0;
    };
    platform::FileSystem::setTestHooks(hooks);

    Worker worker(controller(), kOurs);
    prepare(worker, TVKFolderAndCopy(destination, false));
    quint64 existing = 0;
    QString message;
    EXPECT_FALSE(worker.importFileUrls({package}, &existing, nullptr, &message));
    EXPECT_TRUE(worker.finalizeFileImportationWithError(nullptr));
    platform::FileSystem::setTestHooks({});

    const QString copy = destination + u"/Pictures.tqlib"_s;
    EXPECT_EQ(message,
              u"Unable to move file 'Pictures.tqlib' into folder 'dest'. The disk reported an "
              u"input/output error. It could not be removed whole from where it was; its whole "
              u"copy is at: "_s
                  + copy);
    EXPECT_TRUE(QFile::exists(copy + u"/stuck/b.txt"_s));
    EXPECT_TRUE(storedItems().isEmpty());
}

} // namespace
