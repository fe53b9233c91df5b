/*
 * These tests cover the list of libraries to open at launch, an app-level file that holds an array
 * of pairs, each a date and the bookmark data of a library. Reading is also cleaning: malformed
 * pairs and duplicates are dropped, stale bookmark data is renewed, and the result is written
 * back. The tests place exact contents in the file, call the static functions and compare the
 * result, the file and the log. The last three turn to failures, where a launch must still get a
 * list while changes are refused and the file's contents are not lost.
 */
#include "storage/settings/TVKStartupLibrariesFileGlobal.h"

#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>

using settingsfixture::readBytes;
using settingsfixture::writeBytes;
using Startup = TVKStartupLibrariesFileGlobal;

namespace {

const QString kFile = QStringLiteral("startup-libraries");
// A fixed date far in the past, so that an entry that kept its date can be told from one dated
// anew.
const QDateTime kLongAgo(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

// Builds the one shape the reader accepts: exactly two elements, the date first and the data
// second. Malformed entries are written out by hand in the tests.
QVariant entry(const QDateTime &date, const QByteArray &data)
{
    return QVariantList{date, data};
}

class StartupLibrariesFileTest : public settingsfixture::RegistryFixture
{
protected:
    QVariantList stored() const { return readAppLevelFile(kFile).toList(); }
    // Needs a well-formed entry: a value that is not a list becomes an empty one, and at(1) is out
    // of range there.
    static QByteArray dataOf(const QVariant &entry) { return entry.toList().at(1).toByteArray(); }
    static QDateTime dateOf(const QVariant &entry) { return entry.toList().at(0).toDateTime(); }
};

TEST_F(StartupLibrariesFileTest, AMissingFileIsCreatedEmpty)
{
    EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(nullptr), QStringList());
    // The read itself has created the file, with an empty array as its root.
    EXPECT_EQ(readAppLevelFile(kFile), QVariant(QVariantList()));
    bool exists = true;
    ASSERT_TRUE(Startup::exists(&exists, makeLibrary(QStringLiteral("A.tqlib")), nullptr));
    EXPECT_FALSE(exists);
    EXPECT_EQ(Startup::startupLibrariesFileUrlWithError(nullptr), appLevelFile(kFile));
}

TEST_F(StartupLibrariesFileTest, ALibraryAddedTwiceKeepsItsFirstEntry)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"));
    ASSERT_TRUE(Startup::addIntoStartupLibrariesFileLibraryAtUrl(a, nullptr));
    ASSERT_EQ(stored().size(), 1);
    const QByteArray firstData = dataOf(stored().at(0));
    // Puts the same data back under an old date. Had the entry kept its fresh date, a second add
    // that renewed it could go unnoticed.
    writeAppLevelFile(kFile, {entry(kLongAgo, firstData)});

    ASSERT_TRUE(Startup::addIntoStartupLibrariesFileLibraryAtUrl(a, nullptr));
    EXPECT_EQ(stored(), (QVariantList{entry(kLongAgo, firstData)}));
    bool exists = false;
    ASSERT_TRUE(Startup::exists(&exists, a, nullptr));
    EXPECT_TRUE(exists);

    // A launch finds it and dates the entry anew.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(nullptr), QStringList{a});
    // The lower bound lies one second back, which leaves room for a stored date that has lost its
    // fraction of a second.
    EXPECT_GE(dateOf(stored().at(0)), before);
}

TEST_F(StartupLibrariesFileTest,
       TheCleaningReadDropsMalformedEntriesAndDuplicatesAndRenewsStaleData)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"));
    const QString gone = makeLibrary(QStringLiteral("Gone.tqlib"));
    const QByteArray dataA = dataFor(a);
    const QByteArray staleB = dataFor(b);
    const QByteArray dataGone = dataFor(gone);
    // The data was made while the folder existed and now leads nowhere. B is renamed instead, so
    // its data still finds it but is stale.
    ASSERT_TRUE(QDir(gone).removeRecursively());
    const QString movedB = rootPath(QStringLiteral("B moved.tqlib"));
    ASSERT_TRUE(QDir().rename(b, movedB));

    // Nine entries. The first four are malformed: one element, text in place of the date, no list
    // at all, and three elements. Of the other five, the second one for A is a duplicate, which
    // leaves four.
    writeAppLevelFile(kFile,
                      {
                          QVariantList{kLongAgo},
                          QVariantList{QStringLiteral("A"), dataA},
                          QStringLiteral("not an entry"),
                          QVariantList{kLongAgo, dataA, dataA},
                          entry(kLongAgo, dataA),
                          entry(kLongAgo.addDays(1), dataA),
                          entry(kLongAgo, dataGone),
                          entry(kLongAgo, staleB),
                          entry(kLongAgo, dataGone),
                      });

    // False leaves the dates alone, so the entries can be compared with the dates written above.
    const std::optional<QVariantList> read
        = Startup::dateAndDataArrayFromStartupLibrariesFileUpdatingDates(false, nullptr);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 4);
    // Of the two entries for A the earlier one stays, as its date shows: the dropped one was a day
    // later.
    EXPECT_EQ(read->at(0), entry(kLongAgo, dataA));
    // Entries that lead nowhere take part in no comparison: both stay.
    EXPECT_EQ(read->at(1), entry(kLongAgo, dataGone));
    EXPECT_EQ(read->at(3), entry(kLongAgo, dataGone));
    // B keeps its place and date and gets new data, which leads to the new path without being
    // stale.
    const QByteArray renewedB = dataOf(read->at(2));
    EXPECT_NE(renewedB, staleB);
    bool isStale = true;
    EXPECT_EQ(resolved(renewedB, &isStale), movedB);
    EXPECT_FALSE(isStale);
    // The list handed back and the list in the file are the same, so the cleaning has been saved.
    EXPECT_EQ(stored(), *read);
    // One warning for each malformed entry; the dropped duplicate does not add a fifth.
    EXPECT_EQ(m_log.lines()
                  .filter(QStringLiteral(
                      "Warning: Incorrect type or count in startup-libraries. Skipping."))
                  .size(),
              4);

    // Entries that lead nowhere stay in the file but are left out of the paths to open.
    EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(nullptr), (QStringList{a, movedB}));
    bool exists = false;
    ASSERT_TRUE(Startup::exists(&exists, movedB, nullptr));
    EXPECT_TRUE(exists);
    // The old path no longer counts as listed, because entries are compared by where their data
    // leads now.
    ASSERT_TRUE(Startup::exists(&exists, b, nullptr));
    EXPECT_FALSE(exists);
}

TEST_F(StartupLibrariesFileTest, RemovingDropsTheLibraryAndKeepsEntriesThatLeadNowhere)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"));
    const QString gone = makeLibrary(QStringLiteral("Gone.tqlib"));
    const QByteArray dataGone = dataFor(gone);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    writeAppLevelFile(kFile, {entry(kLongAgo, dataGone), entry(kLongAgo, dataFor(a))});

    // Removing a library that is not listed succeeds and changes nothing.
    ASSERT_TRUE(Startup::removeFromStartupLibrariesFileLibraryAtUrl(
        makeLibrary(QStringLiteral("Other.tqlib")), nullptr));
    EXPECT_EQ(stored().size(), 2);
    // The path is spelled differently on purpose: "/./" at the end must not keep it from matching
    // the entry for A.
    ASSERT_TRUE(Startup::removeFromStartupLibrariesFileLibraryAtUrl(a + u"/./", nullptr));
    EXPECT_EQ(stored(), (QVariantList{entry(kLongAgo, dataGone)}));
    EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(nullptr), QStringList());
}

// A library moved far (its old data leads nowhere) or nearby (its old data finds it) keeps its
// entry, date and place; one whose entry is gone meanwhile is added at the end.
TEST_F(StartupLibrariesFileTest, ReplacingAnEntryKeepsItsDateAndPlace)
{
    const QString far = makeLibrary(QStringLiteral("Far.tqlib"));
    const QString near = makeLibrary(QStringLiteral("Near.tqlib"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"));
    const QByteArray dataFar = dataFor(far);
    const QByteArray dataNear = dataFor(near);
    writeAppLevelFile(kFile,
                      {entry(kLongAgo, dataFar), entry(kLongAgo.addDays(1), dataNear),
                       entry(kLongAgo.addDays(2), dataFor(b))});
    // A separate folder made while the original still exists, followed by the removal of the
    // original. The old data therefore has nothing to follow, unlike that of the library renamed
    // below.
    const QString farCopy = makeLibrary(QStringLiteral("Far copy.tqlib"));
    ASSERT_TRUE(QDir(far).removeRecursively());
    const QString nearMoved = rootPath(QStringLiteral("Near moved.tqlib"));
    ASSERT_TRUE(QDir().rename(near, nearMoved));

    // The entry is looked up by its old data, as its path can no longer be found from that data.
    ASSERT_TRUE(Startup::replaceInStartupLibrariesFileItemWithData(dataFar, farCopy, nullptr));
    ASSERT_TRUE(Startup::replaceInStartupLibrariesFileItemWithData(dataNear, nearMoved, nullptr));
    const QString unlisted = makeLibrary(QStringLiteral("Unlisted.tqlib"));
    // This data matches no entry, so the library goes to the end and the count rises from three to
    // four.
    ASSERT_TRUE(
        Startup::replaceInStartupLibrariesFileItemWithData(dataFor(unlisted), unlisted, nullptr));
    const QVariantList after = stored();
    ASSERT_EQ(after.size(), 4);
    EXPECT_EQ(dateOf(after.at(0)), kLongAgo);
    EXPECT_EQ(dateOf(after.at(1)), kLongAgo.addDays(1));
    // The order shows the places: the replaced libraries are still first and second, ahead of B,
    // and the unlisted one is last.
    EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(nullptr),
              (QStringList{farCopy, nearMoved, b, unlisted}));
}

// Read at every launch: a file that cannot be read must not end every launch, and must not be
// written over either, so that nothing in it is lost.
TEST_F(StartupLibrariesFileTest, AnUnreadableFileReadsAsEmptyAndIsNeverWrittenOver)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"));
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
    };
    const Case cases[] = {
        {"not a property list",
         [](const QString &p) { writeBytes(p, "<?xml version=\"1.0\"?><pl"); }},
        {"root is a dictionary",
         [](const QString &p) {
             // An ASSERT returns from the function it stands in, so here it leaves only the
             // lambda, and that has to return void.
             ASSERT_TRUE(platform::PropertyList::writeFile(
                 p, QVariantMap{{QStringLiteral("A"), QByteArray("x")}}));
         }},
        {"a folder", [](const QString &p) { ASSERT_TRUE(QDir().mkpath(p)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the case before left, so that each one starts with its own kind of file.
        removeRegistryFiles();
        c.make(appLevelFile(kFile));
        const QByteArray before = readBytes(appLevelFile(kFile));
        m_log.clear();

        platform::Error error;
        EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(&error), QStringList());
        EXPECT_TRUE(m_log.contains(QStringLiteral("Warning: Unable to read startup-libraries.")));
        bool exists = true;
        // The question is answered, and the answer is no: an unreadable list does not make the
        // call fail.
        EXPECT_TRUE(Startup::exists(&exists, a, nullptr));
        EXPECT_FALSE(exists);
        // This function reports the failure with an empty optional, where the one for launching
        // gives an empty list. A change needs that difference, since adding to a list wrongly
        // taken for empty would wipe the file.
        EXPECT_FALSE(Startup::dateAndDataArrayFromStartupLibrariesFileUpdatingDates(true, nullptr));
        EXPECT_FALSE(Startup::addIntoStartupLibrariesFileLibraryAtUrl(a, nullptr));
        EXPECT_TRUE(m_log.contains(QStringLiteral("Unable to get date and data array.")));
        EXPECT_FALSE(Startup::removeFromStartupLibrariesFileLibraryAtUrl(a, nullptr));
        EXPECT_EQ(readBytes(appLevelFile(kFile)), before);
    }
}

// A file that reads fine but cannot be written back must not end every launch: its cleaned list
// is used, the file keeps what it had, and only changes fail, saying why.
TEST_F(StartupLibrariesFileTest, AFileThatCannotBeWrittenBackIsStillRead)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"));
    const QString c = makeLibrary(QStringLiteral("C.tqlib"));
    for (const settingsfixture::RefusedWrite &way : settingsfixture::waysToRefuseWrites()) {
        SCOPED_TRACE(way.name);
        removeRegistryFiles();
        // The contents need cleaning, with one malformed entry and A listed twice, so that the
        // read has a reason to write back. The result must be A and B although that write fails.
        writeAppLevelFile(kFile,
                          {QVariantList{kLongAgo}, entry(kLongAgo, dataFor(a)),
                           entry(kLongAgo, dataFor(b)), entry(kLongAgo, dataFor(a))});
        const QByteArray before = readBytes(appLevelFile(kFile));
        m_log.clear();
        // The refusal lasts as long as this pointer is held.
        std::shared_ptr<void> refusing = way.begin(appLevelFile(kFile));

        platform::Error error;
        EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(&error), (QStringList{a, b}));
        // The failed write back shows only in the log; the caller of a read that worked must not
        // be handed an error.
        EXPECT_TRUE(error.isNull()) << qPrintable(error.description());
        EXPECT_TRUE(m_log.contains(QStringLiteral("Warning: Unable to write array back to file.")));
        bool exists = false;
        EXPECT_TRUE(Startup::exists(&exists, b, nullptr));
        EXPECT_TRUE(exists);

        // For a change the write is the whole point, so here the refusal is returned together with
        // its error.
        EXPECT_FALSE(Startup::addIntoStartupLibrariesFileLibraryAtUrl(c, &error));
        EXPECT_FALSE(error.isNull());
        EXPECT_TRUE(m_log.contains(u"Unable to write array to URL: " + appLevelFile(kFile)));
        EXPECT_FALSE(Startup::removeFromStartupLibrariesFileLibraryAtUrl(a, &error));
        EXPECT_FALSE(error.message.isEmpty());

        // Ends the refusal before the bytes are compared.
        refusing.reset();
        EXPECT_EQ(readBytes(appLevelFile(kFile)), before);
    }
}

// One library whose data cannot be made again must not stop the launch: it opens from its old
// data, the others too, and the renewal is tried again on the next read.
TEST_F(StartupLibrariesFileTest, StaleDataThatCannotBeRenewedIsKept)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"));
    const QString c = makeLibrary(QStringLiteral("C.tqlib"));
    // Made before the rename, so the data still leads to the library but counts as stale.
    const QByteArray staleA = dataFor(a);
    const QByteArray dataC = dataFor(c);
    const QString movedA = rootPath(QStringLiteral("A2.tqlib"));
    ASSERT_TRUE(QDir().rename(a, movedA));
    writeAppLevelFile(kFile, {entry(kLongAgo, staleA), entry(kLongAgo, dataC)});

    // From here on no new bookmark data can be made, while existing data can still be resolved.
    platform::Bookmark::setCreationRefusedForTesting(true);
    EXPECT_EQ(Startup::urlsFromStartupLibrariesFileWithError(nullptr), (QStringList{movedA, c}));
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("Warning: Unable to renew stale bookmark data in startup-libraries.")));
    ASSERT_EQ(stored().size(), 2);
    // The old data stays in the entry, since it is the one way left to find the library.
    EXPECT_EQ(dataOf(stored().at(0)), staleA);
    // Adding differs from reading: a new entry has no older data to fall back on, so it fails.
    EXPECT_FALSE(Startup::addIntoStartupLibrariesFileLibraryAtUrl(
        makeLibrary(QStringLiteral("D.tqlib")), nullptr));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Unable to create bookmark data from library: ")));

    platform::Bookmark::setCreationRefusedForTesting(false);
    // The next read renews the data with no further call, because the entry was still stale.
    ASSERT_TRUE(Startup::dateAndDataArrayFromStartupLibrariesFileUpdatingDates(false, nullptr));
    bool isStale = true;
    EXPECT_EQ(resolved(dataOf(stored().at(0)), &isStale), movedA);
    EXPECT_FALSE(isStale);
}

} // namespace
