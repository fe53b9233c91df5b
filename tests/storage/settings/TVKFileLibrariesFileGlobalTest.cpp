/*
 * Checks the list of libraries behind the File menu, kept in an app-level file as pairs of a name
 * and bookmark data. Reading this list also maintains it: names are refreshed from the libraries'
 * info files, stale data is renewed, malformed and repeated entries are dropped, and the sorted
 * result is stored. The tests therefore compare what a call returns with the raw file afterwards.
 * Additions go by URL, removals by URL or by data, and both fail when the file cannot be read or
 * written, while a plain read still gives a list.
 */
#include "storage/settings/TVKFileLibrariesFileGlobal.h"

#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>

using namespace Qt::StringLiterals;
using settingsfixture::readBytes;
using settingsfixture::writeBytes;
using FileLibraries = TVKFileLibrariesFileGlobal;

namespace {

// The bare name that the fixture's app-level helpers take; appLevelFile(kFile) gives the full
// path.
const QString kFile = QStringLiteral("file-libraries");

// Builds one entry as the file stores it: the name at position 0, the bookmark data at position 1.
// The tests index entries by these positions.
QVariant entry(const QString &name, const QByteArray &data)
{
    return QVariantList{name, data};
}

class FileLibrariesFileTest : public settingsfixture::RegistryFixture
{
protected:
    // Reads the raw file and changes nothing, unlike menuNames(), which may rewrite it. Called
    // after menuNames(), it shows what that read left behind.
    QVariantList stored() const { return readAppLevelFile(kFile).toList(); }
    // Needs entries with at least one element, since at(0) does not allow an empty list; use it on
    // cleaned lists, not on raw damaged ones.
    static QStringList namesOf(const QVariantList &entries)
    {
        QStringList names;
        for (const QVariant &e : entries) {
            names.append(e.toList().at(0).toString());
        }
        return names;
    }
    QStringList menuNames() const
    {
        const std::optional<QVariantList> read
            = FileLibraries::nameAndDataArrayFromFileLibrariesFileWithError(nullptr);
        // The placeholder keeps a failed read apart from an empty list, which several tests expect
        // as a good result.
        return read ? namesOf(*read) : QStringList{QStringLiteral("<failed>")};
    }
    bool listed(const QString &url) const
    {
        bool exists = false;
        // A failing call is reported here as a test failure, so a false result in a passing test
        // means "not in the list" and not "could not tell".
        EXPECT_TRUE(FileLibraries::exists(&exists, url, nullptr));
        return exists;
    }
};

TEST_F(FileLibrariesFileTest, EntriesAreKeptSortedByName)
{
    EXPECT_EQ(menuNames(), QStringList());
    // The read in the line before has created the file with an empty array.
    EXPECT_EQ(readAppLevelFile(kFile), QVariant(QVariantList()));
    // "beta" goes in first, so merely appending would store beta, Alpha, gamma and fail the check
    // below.
    for (const char *name : {"beta", "Alpha", "gamma"}) {
        const QString text = QString::fromLatin1(name);
        ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(
            makeLibrary(text + u".tqlib", text), nullptr));
    }
    EXPECT_EQ(
        namesOf(stored()),
        (QStringList{QStringLiteral("Alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}));
    EXPECT_TRUE(listed(rootPath(QStringLiteral("beta.tqlib"))));
    // The folder of "delta" exists on disk but was never added: exists() answers for the list, not
    // for the file system.
    EXPECT_FALSE(listed(makeLibrary(QStringLiteral("delta.tqlib"), QStringLiteral("delta"))));
}

// The menu's order is the program's collation whatever the locale: under the C locale of a
// program started from a script the libraries must not come by character code ("Beta" before
// "alpha", "item 10" before "item 9", "été" last).
TEST_F(FileLibrariesFileTest, NamesSortAlikeUnderTheCAndAnEnglishLocale)
{
    // A default-constructed QLocale is a copy of the current default. That default is shared by
    // the whole process, so it has to be put back for the tests that follow.
    const QLocale previous;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    QVariantList unsorted;
    for (const QString &name :
         {u"item 10"_s, u"Zeta"_s, u"Beta"_s, u"item 9"_s, u"\u00E9t\u00E9"_s, u"alpha"_s}) {
        unsorted.append(entry(name, dataFor(makeLibrary(name + u".tqlib", name))));
    }
    // Case does not count (alpha before Beta), the accented e sorts as a plain e and so falls
    // between Beta and item, and digits compare by value, 9 before 10.
    const QStringList expected
        = {u"alpha"_s, u"Beta"_s, u"\u00E9t\u00E9"_s, u"item 9"_s, u"item 10"_s, u"Zeta"_s};
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        // The unsorted list is written again for each locale, so the second round cannot pass on
        // the order that the first one left in the file.
        ASSERT_TRUE(FileLibraries::writeIntoFileLibrariesFileNameAndDataArray(unsorted, nullptr));
        EXPECT_EQ(menuNames(), expected);
        EXPECT_EQ(namesOf(stored()), expected);
    }
}

TEST_F(FileLibrariesFileTest, NamesFollowTheLibrariesInfoFiles)
{
    const QString books = makeLibrary(QStringLiteral("Books.tqlib"), QStringLiteral("Books"));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(books, nullptr));
    // Changes the library's own info file alone; the entry in the list still says "Books" until
    // the next read.
    setLibraryName(books, QStringLiteral("Papers"));
    EXPECT_EQ(menuNames(), QStringList{QStringLiteral("Papers")});

    // A name of nothing but white space counts as empty, so the stored name stays. That it is
    // "Papers" and not "Books" shows that the previous read saved the name it had found.
    setLibraryName(books, QStringLiteral(" \n\t"));
    EXPECT_EQ(menuNames(), QStringList{QStringLiteral("Papers")});
    EXPECT_TRUE(m_log.contains(u"Warning: Nil or empty name for library: " + books));

    // Adding is stricter than reading: a new library has no stored name to fall back on, so a
    // blank name or none at all is refused and the list keeps its single entry.
    EXPECT_FALSE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(
        makeLibrary(QStringLiteral("Blank.tqlib"), QStringLiteral("  ")), nullptr));
    EXPECT_TRUE(m_log.contains(u"Nil or empty name of library: "
                               + rootPath(QStringLiteral("Blank.tqlib"))));
    EXPECT_FALSE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(
        makeLibrary(QStringLiteral("Nameless.tqlib")), nullptr));
    EXPECT_EQ(stored().size(), 1);
}

// The File menu reads names of libraries that are not open: a folder without info.plist keeps
// having none.
TEST_F(FileLibrariesFileTest, ReadingNamesNeverCreatesAnInfoFile)
{
    const QString books = makeLibrary(QStringLiteral("Books.tqlib"), QStringLiteral("Books"));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(books, nullptr));
    // With the info file gone, the stored name is the only source left for the menu.
    ASSERT_TRUE(QFile::remove(books + u"/info.plist"));

    EXPECT_EQ(menuNames(), QStringList{QStringLiteral("Books")});
    EXPECT_TRUE(listed(books));
    EXPECT_FALSE(QFile::exists(books + u"/info.plist"));
    // Each access started to look into the folder has been stopped again, even though no name was
    // found there.
    EXPECT_TRUE(platform::Bookmark::accessCount(books).isBalanced());
}

TEST_F(FileLibrariesFileTest, ADeletedLibraryStaysListedUntilItsReferenceIsDeleted)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"), QStringLiteral("A"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"), QStringLiteral("B"));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(a, nullptr));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(b, nullptr));
    ASSERT_TRUE(QDir(a).removeRecursively());

    const std::optional<QVariantList> read
        = FileLibraries::nameAndDataArrayFromFileLibrariesFileWithError(nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(namesOf(*read), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Removal by URL succeeds but takes nothing away: both entries are still stored. For a deleted
    // library, the entry's data is what identifies it.
    ASSERT_TRUE(FileLibraries::removeFromFileLibrariesFileLibraryAtUrl(a, nullptr));
    EXPECT_EQ(stored().size(), 2);

    // After sorting, entry 0 is A, and its position 1 holds the data that the removal needs.
    ASSERT_TRUE(FileLibraries::removeFromFileLibrariesFileItemWithData(
        read->at(0).toList().at(1).toByteArray(), nullptr));
    EXPECT_EQ(menuNames(), QStringList{QStringLiteral("B")});
    ASSERT_TRUE(FileLibraries::removeFromFileLibrariesFileLibraryAtUrl(b, nullptr));
    EXPECT_EQ(stored(), QVariantList());
}

// The File menu deletes a reference with the data of its last read; a library renamed since has
// had its data renewed by the read that the removal starts with.
TEST_F(FileLibrariesFileTest, AReferenceIsDeletedByDataFromAnEarlierRead)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"), QStringLiteral("A"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"), QStringLiteral("B"));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(a, nullptr));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(b, nullptr));
    const std::optional<QVariantList> read
        = FileLibraries::nameAndDataArrayFromFileLibrariesFileWithError(nullptr);
    ASSERT_TRUE(read);
    ASSERT_EQ(namesOf(*read), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    const QByteArray dataOfA = read->at(0).toList().at(1).toByteArray();
    const QString renamed = rootPath(QStringLiteral("Renamed A.tqlib"));
    // The bookmark follows the folder to its new name, but its data is now stale.
    ASSERT_TRUE(QDir().rename(a, renamed));

    // Comparing dataOfA with the renewed bytes alone would find nothing, so the removal must still
    // connect the earlier data with this entry. The missing warning below confirms that it did.
    ASSERT_TRUE(FileLibraries::removeFromFileLibrariesFileItemWithData(dataOfA, nullptr));
    EXPECT_EQ(namesOf(stored()), QStringList{QStringLiteral("B")});
    EXPECT_FALSE(listed(renamed));
    EXPECT_TRUE(listed(b));
    EXPECT_FALSE(m_log.contains(QStringLiteral("matches the given bookmark data")));

    // Asked again, as a second window would: nothing is left to remove, which is said.
    ASSERT_TRUE(FileLibraries::removeFromFileLibrariesFileItemWithData(dataOfA, nullptr));
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("Warning: No entry of file-libraries matches the given bookmark data.")));
    EXPECT_EQ(namesOf(stored()), QStringList{QStringLiteral("B")});
}

TEST_F(FileLibrariesFileTest, TheCleaningReadRewritesTheFileClean)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"), QStringLiteral("Alpha"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"), QStringLiteral("Beta"));
    const QByteArray dataA = dataFor(a);
    // Taken before the folder moves, so that this data is stale by the time the file is read.
    const QByteArray staleB = dataFor(b);
    const QString movedB = rootPath(QStringLiteral("B2.tqlib"));
    ASSERT_TRUE(QDir().rename(b, movedB));
    // Seven items go in and three come out. The date in place of a name, the list without data and
    // the bare number are malformed and give the three warnings counted below. "A again" repeats
    // the data of "old A" and is dropped without such a warning. "old A" and "old B" take the
    // names in their info files, Alpha and Beta. "junk" cannot be resolved, yet has the right
    // shape, so it stays under its stored name.
    writeAppLevelFile(kFile,
                      {
                          entry(QStringLiteral("old B"), staleB),
                          QVariantList{QDateTime::currentDateTimeUtc(), dataA},
                          QVariantList{QStringLiteral("A")},
                          qint64(3),
                          entry(QStringLiteral("old A"), dataA),
                          entry(QStringLiteral("A again"), dataA),
                          entry(QStringLiteral("junk"), QByteArray("not bookmark data")),
                      });

    const std::optional<QVariantList> read
        = FileLibraries::nameAndDataArrayFromFileLibrariesFileWithError(nullptr);
    ASSERT_TRUE(read);
    EXPECT_EQ(
        namesOf(*read),
        (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("junk")}));
    // Data that is still current is kept byte for byte; only B's is renewed.
    EXPECT_EQ(read->at(0), entry(QStringLiteral("Alpha"), dataA));
    // Starts as true so that the check proves resolving the renewed data has set it to false.
    bool isStale = true;
    EXPECT_EQ(resolved(read->at(1).toList().at(1).toByteArray(), &isStale), movedB);
    EXPECT_FALSE(isStale);
    EXPECT_EQ(stored(), *read);
    EXPECT_EQ(m_log.lines()
                  .filter(QStringLiteral("Warning: Incorrect type or count in file-libraries."))
                  .size(),
              3);
    // Listing goes by where a library is now, so the old path of B no longer counts.
    EXPECT_TRUE(listed(movedB));
    EXPECT_FALSE(listed(b));
}

// One library that cannot be reached must not take the menu down: it keeps its stored name.
TEST_F(FileLibrariesFileTest, AnEntryWhoseAccessCannotBeStartedKeepsItsName)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"), QStringLiteral("A"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"), QStringLiteral("B"));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(a, nullptr));
    ASSERT_TRUE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(b, nullptr));
    // Both names change after the adding, so each name in the menu tells whether it came from the
    // info file or from the list.
    setLibraryName(a, QStringLiteral("A renamed"));
    setLibraryName(b, QStringLiteral("B renamed"));
    // Adding B may already have counted accesses, so the check below looks at the difference made
    // by one read.
    const platform::Bookmark::AccessCount before = platform::Bookmark::accessCount(b);
    // Refuses A and hands every other URL to the real function, so B goes through the normal path
    // within the same read.
    TVKLibraryRegistryFile::setStartAccessingForTesting([&](const QString &url) {
        return url == a ? false : platform::Bookmark::startAccessingSecurityScopedResource(url);
    });

    EXPECT_EQ(menuNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B renamed")}));
    EXPECT_TRUE(m_log.contains(u"Warning: Unable to start accessing URL: " + a));
    // A start that was refused must not be followed by a stop; one stray stop would make the two
    // counts differ.
    EXPECT_EQ(platform::Bookmark::accessCount(a).stops, platform::Bookmark::accessCount(a).starts);
    EXPECT_EQ(platform::Bookmark::accessCount(b).starts, before.starts + 1);
    EXPECT_TRUE(platform::Bookmark::accessCount(b).isBalanced());
}

TEST_F(FileLibrariesFileTest, StaleDataThatCannotBeRenewedIsKept)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"), QStringLiteral("A"));
    const QByteArray staleA = dataFor(a);
    const QString movedA = rootPath(QStringLiteral("A2.tqlib"));
    ASSERT_TRUE(QDir().rename(a, movedA));
    writeAppLevelFile(kFile, {entry(QStringLiteral("A"), staleA)});
    setLibraryName(movedA, QStringLiteral("A moved"));

    // The stale data still resolves to the moved folder; only making new data from it is refused.
    platform::Bookmark::setCreationRefusedForTesting(true);
    EXPECT_EQ(menuNames(), QStringList{QStringLiteral("A moved")});
    // The two halves of an entry are updated independently: the name follows the info file while
    // the old data stays, since dropping it would lose the way to the library.
    EXPECT_EQ(stored(), (QVariantList{entry(QStringLiteral("A moved"), staleA)}));
    EXPECT_TRUE(m_log.contains(
        QStringLiteral("Warning: Unable to renew stale bookmark data in file-libraries.")));
    EXPECT_TRUE(listed(movedA));
}

// The File menu reads the file each time it opens: one that reads fine but cannot be written back
// still lists its libraries, and keeps what it had; only changes fail, saying why.
TEST_F(FileLibrariesFileTest, AFileThatCannotBeWrittenBackIsStillRead)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"), QStringLiteral("Alpha"));
    const QString b = makeLibrary(QStringLiteral("B.tqlib"), QStringLiteral("Beta"));
    const QString c = makeLibrary(QStringLiteral("C.tqlib"), QStringLiteral("Gamma"));
    for (const settingsfixture::RefusedWrite &way : settingsfixture::waysToRefuseWrites()) {
        SCOPED_TRACE(way.name);
        removeRegistryFiles();
        // Wrong order, old names and a stray number give the read something to clean up, so it
        // tries to write the file back and meets the refusal.
        writeAppLevelFile(kFile,
                          {entry(QStringLiteral("old B"), dataFor(b)), qint64(3),
                           entry(QStringLiteral("old A"), dataFor(a))});
        const QByteArray before = readBytes(appLevelFile(kFile));
        m_log.clear();
        // The refusal lasts as long as this pointer is held, so it starts after the file has been
        // written and its bytes noted.
        std::shared_ptr<void> refusing = way.begin(appLevelFile(kFile));

        EXPECT_EQ(menuNames(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        EXPECT_TRUE(m_log.contains(QStringLiteral("Warning: Unable to write array back to file.")));
        EXPECT_TRUE(listed(a));

        platform::Error error;
        EXPECT_FALSE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(c, &error));
        EXPECT_FALSE(error.isNull());
        EXPECT_TRUE(m_log.contains(u"Unable to write array to URL: " + appLevelFile(kFile)));
        EXPECT_FALSE(FileLibraries::removeFromFileLibrariesFileLibraryAtUrl(a, &error));
        EXPECT_FALSE(error.message.isEmpty());

        // Ends the refusal before the next round, which has to delete and rewrite the same file.
        refusing.reset();
        EXPECT_EQ(readBytes(appLevelFile(kFile)), before);
    }
}

TEST_F(FileLibrariesFileTest, AnUnreadableFileReadsAsEmptyAndIsNeverWrittenOver)
{
    const QString a = makeLibrary(QStringLiteral("A.tqlib"), QStringLiteral("A"));
    // The XML breaks off inside an entry, so there is text worth keeping but no list to be had
    // from it.
    writeBytes(appLevelFile(kFile), "<?xml version=\"1.0\"?><plist><array><array><string>A");
    const QByteArray before = readBytes(appLevelFile(kFile));

    EXPECT_EQ(menuNames(), QStringList());
    EXPECT_TRUE(m_log.contains(QStringLiteral("Warning: Unable to read file-libraries.")));
    EXPECT_FALSE(listed(a));
    // Changes must fail here although reading gives an empty list: storing a change made to that
    // empty list would wipe out the damaged text, which may still be recoverable by hand.
    EXPECT_FALSE(FileLibraries::addIntoFileLibrariesFileLibraryAtUrl(a, nullptr));
    EXPECT_FALSE(FileLibraries::removeFromFileLibrariesFileLibraryAtUrl(a, nullptr));
    EXPECT_FALSE(FileLibraries::removeFromFileLibrariesFileItemWithData(dataFor(a), nullptr));
    EXPECT_EQ(readBytes(appLevelFile(kFile)), before);
}

} // namespace
