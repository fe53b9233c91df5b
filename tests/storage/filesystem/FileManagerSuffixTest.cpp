/*
 * Checks how a free file name is chosen by adding a number, and how files and folders are moved or
 * copied under that name without replacing anything. One variant compares the wanted name with a
 * listing of the folder, the other asks the file system whether each name exists. The four move
 * and copy functions sit in one table, so the same expectations run against all of them. The test
 * hook, shared by the whole process, lets a case act between the choice of a name and the move or
 * copy, and is cleared after each test.
 */
#include "storage/filesystem/FileManagerSuffix.h"
#include "storage/filesystem/FileManagerNewWaySuffix.h"

#include "FileManagerTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;
using filetree::makeLink;
using filetree::readFile;
using filetree::writeFile;

namespace {

// Both constants look the same on screen, but é is one code point here and two in the next one.
// Linux file systems and a plain QString comparison therefore treat them as different names.
const QString Cafe = u"caf\u00e9.txt"_s; // composed
const QString CafeDecomposed = u"cafe\u0301.txt"_s; // decomposed

class SuffixTest : public filetree::Fixture
{
protected:
    void TearDown() override
    {
        // The hook outlives a test, and the lambda set below refers to that test's local
        // variables. Left in place, it would be called by a later test after those variables are
        // gone.
        FileManagerSuffix::setBeforeMoveOrCopyHookForTesting({});
        filetree::Fixture::TearDown();
    }

    QString folder() const { return path(u"dest"_s); }

    // Each file's content names the file itself, so a test can tell later whether an existing file
    // was replaced.
    void fill(const QStringList &names) const
    {
        QDir().mkpath(folder());
        for (const QString &name : names) {
            writeFile(folder() + u'/' + name, "existing " + name.toUtf8());
        }
    }
};

// --- choosing a name -----------------------------------------------------------------------------

TEST_F(SuffixTest, TheListingVariantComparesDecomposedNamesIgnoringCase)
{
    struct Case
    {
        const char *what;
        QStringList existing;
        QString wanted;
        QString expected;
    };
    // The result keeps the spelling of the wanted name; only the comparison is folded. With
    // "Report.pdf" and "report 2.PDF" listed, "Report 2.pdf" equals the second one when case is
    // ignored, so the number goes on to 3. The first gap is used, not the highest number plus one:
    // with 2 and 4 taken, 3 is chosen. A leading dot does not start an extension, so ".profile"
    // gets its number at the end.
    const Case cases[] = {
        {"free name unchanged", {u"Other.pdf"_s}, u"Report.pdf"_s, u"Report.pdf"_s},
        {"case and suffix taken",
         {u"Report.pdf"_s, u"report 2.PDF"_s},
         u"Report.pdf"_s,
         u"Report 3.pdf"_s},
        {"no extension", {u"Notes"_s}, u"Notes"_s, u"Notes 2"_s},
        {"last extension only", {u"archive.tar.gz"_s}, u"archive.tar.gz"_s, u"archive.tar 2.gz"_s},
        {"hidden name", {u".profile"_s}, u".profile"_s, u".profile 2"_s},
        {"composed listed, decomposed wanted", {Cafe}, CafeDecomposed, u"cafe\u0301 2.txt"_s},
        {"decomposed listed, composed wanted", {CafeDecomposed}, Cafe, u"caf\u00e9 2.txt"_s},
        {"accents still count", {u"cafe.txt"_s}, Cafe, Cafe},
        {"gap in the numbers", {u"a.txt"_s, u"a 2.txt"_s, u"a 4.txt"_s}, u"a.txt"_s, u"a 3.txt"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder. Names left by an earlier case would count as taken and shift
        // the numbers.
        QDir(folder()).removeRecursively();
        fill(c.existing);
        platform::Error error;
        EXPECT_EQ(
            FileManagerSuffix::filenameBySuffixingIfNeededAtDirectory(folder(), c.wanted, &error),
            c.expected);
        EXPECT_TRUE(error.isNull());
    }
}

TEST_F(SuffixTest, BothVariantsCountADanglingLinkAsTaken)
{
    QDir().mkpath(folder());
    // The link's target does not exist, so an existence check that follows links would call the
    // name free, although the link itself occupies it.
    makeLink(u"/nowhere/at/all"_s, folder() + u"/Report.pdf");
    EXPECT_EQ(FileManagerSuffix::filenameBySuffixingIfNeededAtDirectory(folder(), u"Report.pdf"_s,
                                                                        nullptr),
              u"Report 2.pdf"_s);
    EXPECT_EQ(FileManagerNewWaySuffix::newWayFilenameBySuffixingIfNeededAtDirectory(
                  folder(), u"Report.pdf"_s),
              u"Report 2.pdf"_s);
}

TEST_F(SuffixTest, TheExistenceVariantFollowsTheFileSystemsOwnCaseRules)
{
    fill({u"Report.pdf"_s, u"Report 2.pdf"_s});
    EXPECT_EQ(FileManagerNewWaySuffix::newWayFilenameBySuffixingIfNeededAtDirectory(
                  folder(), u"Report.pdf"_s),
              u"Report 3.pdf"_s);
    // Linux file systems tell case apart: a case-only variant is free here.
    EXPECT_EQ(FileManagerNewWaySuffix::newWayFilenameBySuffixingIfNeededAtDirectory(
                  folder(), u"report.pdf"_s),
              u"report.pdf"_s);
    // In a folder that does not exist no name is taken, so the wanted name comes back unchanged.
    // The listing variant gives no name for such a folder, as the next test shows.
    EXPECT_EQ(FileManagerNewWaySuffix::newWayFilenameBySuffixingIfNeededAtDirectory(
                  path(u"absent"_s), u"x"_s),
              u"x"_s);
}

TEST_F(SuffixTest, AFolderThatCannotBeListedGivesNoName)
{
    testsupport::LogCapture log;
    platform::Error error;
    EXPECT_TRUE(
        FileManagerSuffix::filenameBySuffixingIfNeededAtDirectory(path(u"absent"_s), u"x"_s, &error)
            .isNull());
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(log.contains(u"Unable to get contents of directory: " + path(u"absent"_s)));
}

// --- moving and copying --------------------------------------------------------------------------

// One of the four ways to move or copy under a free name.
struct Operation
{
    const char *name;
    bool moves;
    // Takes the source, the wanted target and an optional error. It returns the path the item
    // really got, which may differ from the wanted one, or an empty string on failure.
    std::function<QString(const QString &, const QString &, platform::Error *)> run;
};

const Operation Operations[] = {
    {"move", true,
     [](const QString &url, const QString &toUrl, platform::Error *error) {
         return FileManagerSuffix::moveFileBySuffixingIfNeededAtUrl(url, toUrl, error);
     }},
    {"copy", false, FileManagerSuffix::copyFileBySuffixingIfNeededAtUrl},
    {"new-way move", true, FileManagerNewWaySuffix::newWayMoveFileBySuffixingIfNeededAtUrl},
    {"new-way copy", false, FileManagerNewWaySuffix::newWayCopyFileBySuffixingIfNeededAtUrl},
};

TEST_F(SuffixTest, AnItemArrivesUnderTheFirstFreeNameAndNothingIsReplaced)
{
    for (const Operation &operation : Operations) {
        SCOPED_TRACE(operation.name);
        // Each operation starts from an empty root. Otherwise the "Report 2.pdf" left by the first
        // one would push the next to "Report 3.pdf".
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        fill({u"Report.pdf"_s});
        writeFile(path(u"in/Report.pdf"_s), "incoming");

        platform::Error error;
        const QString result
            = operation.run(path(u"in/Report.pdf"_s), folder() + u"/Report.pdf", &error);
        EXPECT_EQ(result, folder() + u"/Report 2.pdf");
        EXPECT_EQ(readFile(folder() + u"/Report 2.pdf"), "incoming");
        EXPECT_EQ(readFile(folder() + u"/Report.pdf"), "existing Report.pdf");
        // The source must be gone after a move and still be there after a copy, hence the negated
        // flag.
        EXPECT_EQ(platform::FileSystem::exists(path(u"in/Report.pdf"_s)), !operation.moves);
    }
}

TEST_F(SuffixTest, ATargetThatAppearsAfterTheNameWasChosenIsNeverReplaced)
{
    for (const Operation &operation : Operations) {
        SCOPED_TRACE(operation.name);
        QDir(root()).removeRecursively();
        QDir().mkpath(root());
        fill({u"Report.pdf"_s});
        writeFile(path(u"in/Report.pdf"_s), "incoming");
        // Another program creates the chosen name between the choice and the move, once.
        QStringList intruded;
        // The hook is handed the destination about to be used. It intrudes once per operation: if
        // it filled every name it was given, each new attempt would find its name taken as well.
        FileManagerSuffix::setBeforeMoveOrCopyHookForTesting([&](const QString &destination) {
            if (intruded.isEmpty()) {
                intruded.append(destination);
                writeFile(destination, "intruder");
            }
        });

        const QString result
            = operation.run(path(u"in/Report.pdf"_s), folder() + u"/Report.pdf", nullptr);
        // The first choice was "Report 2.pdf", which the hook then occupied. The operation must
        // notice the clash, leave the intruder's content alone and choose again, which gives
        // "Report 3.pdf".
        ASSERT_EQ(intruded, QStringList{folder() + u"/Report 2.pdf"});
        EXPECT_EQ(result, folder() + u"/Report 3.pdf");
        EXPECT_EQ(readFile(folder() + u"/Report 2.pdf"), "intruder");
        EXPECT_EQ(readFile(folder() + u"/Report 3.pdf"), "incoming");
        EXPECT_EQ(readFile(folder() + u"/Report.pdf"), "existing Report.pdf");
    }
}

TEST_F(SuffixTest, AFolderIsMovedOrCopiedWholeUnderAFreeName)
{
    fill({u"Lib.tqlib"_s});
    writeFile(path(u"in/Lib.tqlib/items.sqlite3"_s), "items");
    // The copy comes first because it leaves the source for the move that follows. By then
    // "Lib.tqlib" and "Lib 2.tqlib" are both taken, so the move ends at "Lib 3.tqlib".
    const QString copied = FileManagerSuffix::copyFileBySuffixingIfNeededAtUrl(
        path(u"in/Lib.tqlib"_s), folder() + u"/Lib.tqlib", nullptr);
    EXPECT_EQ(copied, folder() + u"/Lib 2.tqlib");
    EXPECT_EQ(readFile(copied + u"/items.sqlite3"), "items");
    const QString moved = FileManagerNewWaySuffix::newWayMoveFileBySuffixingIfNeededAtUrl(
        path(u"in/Lib.tqlib"_s), folder() + u"/Lib.tqlib", nullptr);
    EXPECT_EQ(moved, folder() + u"/Lib 3.tqlib");
    EXPECT_EQ(readFile(moved + u"/items.sqlite3"), "items");
}

TEST_F(SuffixTest, AnItemMovedToWhereItAlreadyIsStaysThere)
{
    for (const Operation &operation : Operations) {
        if (!operation.moves) {
            continue;
        }
        SCOPED_TRACE(operation.name);
        QDir(root()).removeRecursively();
        // Three names are enough for both cases: "a.pdf" is moved onto itself through a path with
        // "/./" in it, and "b 2.pdf" asks for "b.pdf", which is taken, and so would get a number
        // it already has.
        fill({u"a.pdf"_s, u"b.pdf"_s, u"b 2.pdf"_s});

        // Same name in the same folder.
        EXPECT_EQ(operation.run(folder() + u"/a.pdf", folder() + u"/./a.pdf", nullptr),
                  folder() + u"/a.pdf");
        // Already holding the suffixed name it would get: "b 2.pdf" must not become "b 3.pdf".
        EXPECT_EQ(operation.run(folder() + u"/b 2.pdf", folder() + u"/b.pdf", nullptr),
                  folder() + u"/b 2.pdf");
        // No file was added, lost or renamed. "b 2.pdf" sorts before "b.pdf" because a space comes
        // before a dot.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files, QDir::Name),
                  (QStringList{u"a.pdf"_s, u"b 2.pdf"_s, u"b.pdf"_s}));
    }
    // A copy onto itself is a second file.
    EXPECT_EQ(FileManagerSuffix::copyFileBySuffixingIfNeededAtUrl(folder() + u"/a.pdf",
                                                                  folder() + u"/a.pdf", nullptr),
              folder() + u"/a 2.pdf");
}

TEST_F(SuffixTest, ACaseOnlyRenameInTheSameFolderTakesTheWantedName)
{
    fill({u"report.pdf"_s});
    // The listing comparison ignores case, so "report.pdf" would block "Report.pdf" and lead to
    // "Report 2.pdf". The item being moved must not count against its own new name.
    EXPECT_EQ(FileManagerSuffix::moveFileBySuffixingIfNeededAtUrl(
                  folder() + u"/report.pdf", folder() + u"/Report.pdf", nullptr),
              folder() + u"/Report.pdf");
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files), QStringList{u"Report.pdf"_s});
}

TEST_F(SuffixTest, FailuresAreLoggedWithTheVariantsMessages)
{
    // The target folder exists, so choosing a name succeeds and the first two failures come from
    // the missing source alone.
    QDir().mkpath(folder());
    const QString missing = path(u"missing.pdf"_s);
    const QString target = folder() + u"/missing.pdf";
    {
        testsupport::LogCapture log;
        platform::Error error;
        EXPECT_TRUE(
            FileManagerSuffix::moveFileBySuffixingIfNeededAtUrl(missing, target, &error).isEmpty());
        EXPECT_EQ(error.code, ENOENT);
        EXPECT_TRUE(
            log.contains(u"Unable to move or copy item from: " + missing + u"\nto: " + target));
        EXPECT_TRUE(log.contains(u"Could not move file: " + missing));
    }
    {
        testsupport::LogCapture log;
        EXPECT_TRUE(FileManagerNewWaySuffix::newWayCopyFileBySuffixingIfNeededAtUrl(missing, target,
                                                                                    nullptr)
                        .isEmpty());
        EXPECT_TRUE(log.contains(u"Unable to move or copy item from '" + missing + u"' to '"
                                 + target + u"'."));
        EXPECT_TRUE(log.contains(u"Could not copy file: " + missing));
    }
    {
        testsupport::LogCapture log;
        writeFile(path(u"present.pdf"_s));
        // Here the source exists but the target's folder does not. The listing fails, so the copy
        // ends while the name is being chosen, before any file is touched.
        const QString intoNowhere = path(u"no-such-folder/present.pdf"_s);
        EXPECT_TRUE(FileManagerSuffix::copyFileBySuffixingIfNeededAtUrl(path(u"present.pdf"_s),
                                                                        intoNowhere, nullptr)
                        .isEmpty());
        EXPECT_TRUE(log.contains(u"Unable to get filename by suffixing if needed, based on: "
                                 + intoNowhere));
        EXPECT_TRUE(log.contains(u"Could not copy file: " + path(u"present.pdf"_s)));
    }
}

} // namespace
