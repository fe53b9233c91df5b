/*
 * Checks how a library's data files are copied into dated backup folders and how old backups are
 * pruned, on real folders on disk. A fixture makes a fresh library for each test and opens a
 * controller on it, from which each test builds its own helper. The present moment is fixed, and a
 * test can also dictate creation dates, so names and ages come out the same on every run. The
 * tests then compare what the helper reports with the entries actually left in the backups folder.
 */
#include "storage/filesystem/TVKLibraryBackupWeakHelper.h"

#include "LibraryTestSupport.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// In UTC, so that the GMT stamp in a backup's name does not depend on the time zone of the
// machine.
const QDateTime kNow(QDate(2015, 6, 30), QTime(14, 5, 9), QTimeZone::utc());

class LibraryBackupWeakHelperTest : public ::testing::Test
{
protected:
    // The clock is fixed before any helper exists. A failed ASSERT here keeps the test body from
    // running, so the tests use the controller without checking it again.
    void SetUp() override
    {
        TVKLibraryBackupWeakHelper::setCurrentDateTimeForTesting([] { return kNow; });
        folder = librarytest::makeLibrary(u"Backups.tqlib"_s, librarytest::namedInfo(u"B"_s));
        platform::Error error;
        controller = TVKLibraryWindowController::initWithLibraryFolderUrl(folder, false, 1, &error);
        ASSERT_NE(controller, nullptr) << qPrintable(error.description());
    }
    // The seams are static and outlive the fixture, so both are cleared here; otherwise a later
    // test would get this one's dates. GoogleTest calls this even after a fatal failure in the
    // body.
    void TearDown() override
    {
        TVKLibraryBackupWeakHelper::setCurrentDateTimeForTesting(nullptr);
        TVKLibraryBackupWeakHelper::setCreationDateForTesting(nullptr);
    }

    // Replaces what the file held. The file is closed, and so flushed, on return, so a helper
    // called next finds the whole contents. A failed ASSERT leaves only this function, not the
    // calling test.
    void write(const QString &path, const QByteArray &contents)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    // Lists hidden entries as well as sockets and broken links (QDir::System), so that leftovers
    // of any kind show up. Sorting by name lets a test compare the whole list. A missing folder
    // also gives an empty list.
    QStringList entries(const QString &path) const
    {
        return QDir(path).entryList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Only the path; nothing is created here, and a new library has no such folder yet.
    QString backups() const { return folder + u"/backups"_s; }

    QString folder;
    // Helpers get the bare pointer, so this has to outlive them; those in a test body are gone
    // before the fixture is destroyed.
    std::unique_ptr<TVKLibraryWindowController> controller;
};

TEST_F(LibraryBackupWeakHelperTest, ABackupCopiesTheDataFilesThatExistIntoADatedFolder)
{
    write(folder + u"/items.sqlite3"_s, "items");
    write(folder + u"/preferences.plist"_s, "prefs");
    write(folder + u"/bookmarks.sqlite3"_s, "not backed up");
    write(folder + u"/types.plist"_s, "not backed up");
    // A folder where a backed-up file belongs is skipped, not copied.
    ASSERT_TRUE(QDir().mkpath(folder + u"/sidebar-items.plist"_s));

    TVKLibraryBackupWeakHelper helper(controller.get());
    EXPECT_EQ(helper.dateString(), u"2015-06-30_14-05-09_GMT"_s);
    platform::Error error;
    ASSERT_TRUE(helper.performBackupWithWhenString(u"beforeChangingAttributes"_s, &error));
    ASSERT_TRUE(helper.performBackupWithWhenString(u"beforeChangingAttributes"_s, &error))
        << "a second backup in the same second";

    // The clock stands still, so both backups want the same name and the second gets " 2" appended
    // instead of mixing its files into the first.
    EXPECT_EQ(entries(backups()),
              QStringList({u"2015-06-30_14-05-09_GMT-beforeChangingAttributes"_s,
                           u"2015-06-30_14-05-09_GMT-beforeChangingAttributes 2"_s}));
    const QString first = backups() + u"/2015-06-30_14-05-09_GMT-beforeChangingAttributes"_s;
    // info.plist comes from makeLibrary. The bookmarks, the types and the folder named like a data
    // file must all be absent.
    EXPECT_EQ(entries(first),
              QStringList({u"info.plist"_s, u"items.sqlite3"_s, u"preferences.plist"_s}));
    EXPECT_EQ(librarytest::readInfo(first).value(u"name"_s).toString(), u"B"_s);
    QFile items(first + u"/items.sqlite3"_s);
    ASSERT_TRUE(items.open(QIODevice::ReadOnly));
    EXPECT_EQ(items.readAll(), QByteArray("items"));

    // The real birth times (or, where the file system keeps none, the names) say both are young.
    ASSERT_TRUE(helper.deleteOldBackupsWithError(&error));
    EXPECT_EQ(entries(backups()).size(), 2);
}

// A file that cannot be copied fails the backup, which is removed whole: no dated folder with the
// files copied before it stays among the backups.
TEST_F(LibraryBackupWeakHelperTest, AFailedBackupIsRemovedWhole)
{
    write(folder + u"/items.sqlite3"_s, "items");
    // A socket cannot be copied (ENOTSUP), whoever runs the test.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    // Closes the descriptor on every way out, a failed ASSERT included.
    const auto closeSocket = qScopeGuard([socket] { ::close(socket); });
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(folder + u"/attributes.plist"_s);
    // Strictly less, so that a zero byte of the cleared address still ends the path. A temporary
    // folder with too long a path fails here instead of overrunning sun_path.
    ASSERT_LT(std::size_t(path.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    // Binding is what creates the socket's entry at attributes.plist.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);

    TVKLibraryBackupWeakHelper helper(controller.get());
    platform::Error error;
    EXPECT_FALSE(helper.performBackupWithWhenString(u"beforeChangingAttributes"_s, &error));
    EXPECT_FALSE(error.isNull());
    // Checked apart, since entries() would be empty for a missing folder too: only the dated
    // folder goes, not its parent.
    EXPECT_TRUE(QFileInfo(backups()).isDir());
    EXPECT_TRUE(entries(backups()).isEmpty()) << qPrintable(entries(backups()).join(u", "_s));
}

TEST_F(LibraryBackupWeakHelperTest, ABackupsEntryThatIsNoRealFolderIsRefused)
{
    // Outside the library: one old backup and six young ones, so that pruning there would remove
    // the old one.
    const QString outside = librarytest::librariesRoot() + u"/outside"_s;
    QDir(outside).removeRecursively();
    const QString oldBackup = u"2000-01-01_00-00-00_GMT-old"_s;
    ASSERT_TRUE(QDir().mkpath(outside + u'/' + oldBackup));
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(QDir().mkpath(outside + u"/young "_s + QString::number(i)));
    }
    // Taken before any helper runs, as the state that each case must leave untouched.
    const QStringList outsideEntries = entries(outside);
    const auto cleanup = qScopeGuard([&] { QDir(outside).removeRecursively(); });

    struct Case
    {
        const char *name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a file", [&] { write(backups(), "file"); }},
        {"a link to a folder elsewhere", [&] { ASSERT_TRUE(QFile::link(outside, backups())); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the entry of the case before, as QFile::link does not replace an existing file.
        // In the first case there may be nothing to remove, so the result is ignored.
        platform::FileSystem::removeItem(backups(), nullptr);
        c.make();
        // Matches by the end of the path, so the old backup is recognised whether it is reached
        // through the link or directly. With six others a day old, pruning that followed the link
        // would delete it.
        TVKLibraryBackupWeakHelper::setCreationDateForTesting([&](const QString &path) {
            return std::optional(path.endsWith(oldBackup) ? QDateTime(QDate(2000, 1, 1), QTime())
                                                          : kNow.addDays(-1));
        });
        TVKLibraryBackupWeakHelper helper(controller.get());
        platform::Error error;
        EXPECT_FALSE(helper.backupsFolderCreatingItIfItDoesNotExistWithError(&error));
        EXPECT_FALSE(error.isNull());
        EXPECT_FALSE(helper.performBackupWithWhenString(u"w"_s, &error));
        EXPECT_FALSE(helper.deleteOldBackupsWithError(&error));
        EXPECT_EQ(entries(outside), outsideEntries);
    }
}

TEST_F(LibraryBackupWeakHelperTest, OldBackupsGoOnlyOnceSixAreYoung)
{
    // The two dates lie on either side of the age limit: 29 days still counts as young, 31 days as
    // old.
    const QDateTime recent = kNow.addDays(-29);
    const QDateTime old = kNow.addDays(-31);
    struct Case
    {
        const char *name;
        int young;
        int unknown; // young by the seam's lack of a date and a name without one
        bool removed;
    };
    // The last case shows that a backup of unknown age counts towards the six: five dated ones
    // alone would not let the old ones go.
    const Case cases[] = {
        {"five young", 5, 0, false},
        {"six young", 6, 0, true},
        {"five young and one of unknown age", 5, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(backups()).removeRecursively();
        // Keyed by full path, and read by the seam through a reference, so it has to live until
        // the pruning is done.
        QHash<QString, QDateTime> created;
        const auto make = [&](const QString &name, const QDateTime &date) {
            ASSERT_TRUE(QDir().mkpath(backups() + u'/' + name));
            created.insert(backups() + u'/' + name, date);
        };
        for (int i = 0; i < c.young; ++i) {
            make(u"young "_s + QString::number(i), recent);
        }
        for (int i = 0; i < c.unknown; ++i) {
            make(u"unknown "_s + QString::number(i), QDateTime());
        }
        make(u"old 1"_s, old);
        make(u"old 2"_s, old);
        // As old as the others but hidden, so it must stay in every case.
        make(u".hidden"_s, old);
        TVKLibraryBackupWeakHelper::setCreationDateForTesting(
            [&created](const QString &path) -> std::optional<QDateTime> {
                // A path that is not in the hash and one stored with a null date both give an
                // invalid date, which the seam passes on as no date.
                const QDateTime date = created.value(path);
                return date.isValid() ? std::optional(date) : std::nullopt;
            });
        TVKLibraryBackupWeakHelper helper(controller.get());
        platform::Error error;
        ASSERT_TRUE(helper.deleteOldBackupsWithError(&error));
        const QStringList left = entries(backups());
        EXPECT_EQ(left.contains(u"old 1"_s), !c.removed);
        EXPECT_EQ(left.contains(u"old 2"_s), !c.removed);
        EXPECT_TRUE(left.contains(u".hidden"_s));
        // The 1 is the hidden folder. Five young leave 5 + 0 + 1 + 2 = 8 entries; six young leave
        // 6 + 0 + 1 + 0 = 7.
        EXPECT_EQ(left.size(), c.young + c.unknown + 1 + (c.removed ? 0 : 2));
    }
}

TEST_F(LibraryBackupWeakHelperTest, WithoutABirthTimeTheNameTellsTheAgeAndLinksAreRemovedAsLinks)
{
    const QString outside = librarytest::librariesRoot() + u"/target"_s;
    QDir(outside).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(outside + u"/keep"_s));
    const auto cleanup = qScopeGuard([&] { QDir(outside).removeRecursively(); });
    ASSERT_TRUE(QDir().mkpath(backups()));
    // Dated 21 to 26 June, four to nine days before kNow: the six young ones that let older
    // backups go.
    for (int i = 1; i <= 6; ++i) {
        ASSERT_TRUE(QDir().mkpath(backups() + u"/2015-06-2"_s + QString::number(i)
                                  + u"_10-00-00_GMT-beforeChangingAttributes"_s));
    }
    ASSERT_TRUE(QDir().mkpath(backups() + u"/2015-05-01_10-00-00_GMT-beforeChangingAttributes"_s));
    // By its name about 90 days old, so it is due for removal like the May folder, but it leads to
    // a folder outside the library.
    ASSERT_TRUE(QFile::link(outside, backups() + u"/2015-04-01_10-00-00_GMT-link"_s));
    ASSERT_TRUE(QDir().mkpath(backups() + u"/not dated"_s));
    TVKLibraryBackupWeakHelper::setCreationDateForTesting(
        [](const QString &) { return std::nullopt; });

    TVKLibraryBackupWeakHelper helper(controller.get());
    platform::Error error;
    ASSERT_TRUE(helper.deleteOldBackupsWithError(&error));
    const QStringList left = entries(backups());
    // Of nine entries the six from June and the undated one stay; a name without a date is never
    // taken for old here.
    EXPECT_EQ(left.size(), 7);
    EXPECT_TRUE(left.contains(u"not dated"_s));
    EXPECT_FALSE(left.contains(u"2015-05-01_10-00-00_GMT-beforeChangingAttributes"_s));
    EXPECT_FALSE(left.contains(u"2015-04-01_10-00-00_GMT-link"_s));
    EXPECT_EQ(entries(outside), QStringList(u"keep"_s)) << "the link's target stays whole";
}

} // namespace
