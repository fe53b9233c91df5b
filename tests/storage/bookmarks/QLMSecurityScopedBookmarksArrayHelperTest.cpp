/*
 * Checks how a list of granted folders is validated, changed, resolved and stored. An entry is a
 * pair of bookmark data and path, and the list comes from a raw value, a property list file or the
 * user defaults. Reading settles whether a list is absent, valid or rejected, and a rejected one
 * stays unwritable even after entries are added. Resolving paths also rewrites the entries in
 * memory, so tests that compare entries take their copy first. The tests use real folders in a
 * temporary directory, because bookmark data can only be made for something that exists.
 */
#include "storage/bookmarks/QLMSecurityScopedBookmarksArrayHelper.h"

#include "platform/Bookmark.h"
#include "platform/PropertyList.h"
#include "platform/UserDefaults.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using Helper = QLMSecurityScopedBookmarksArrayHelper;
using platform::Bookmark;

namespace {

const QString kInvalidArrayLine = QStringLiteral("Invalid array passed in. Gracefully skipping.");

// A file that cannot be opened gives an empty array too. The callers compare with content written
// earlier, so a file that vanished or was emptied shows up as a difference.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class FolderListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        for (const char *name : {"one", "two", "elsewhere"}) {
            ASSERT_TRUE(QDir().mkpath(root + u'/' + QString::fromLatin1(name)));
        }
    }
    // The switch is static and would outlast the test that sets it, leaving later tests unable to
    // make bookmark data.
    void TearDown() override { Bookmark::setCreationRefusedForTesting(false); }

    // Data first, path second, the order the validation insists on. The folder must exist at the
    // time of the call, and bookmark creation must not be refused, or the data in the entry is no
    // use.
    QVariantList entryFor(const QString &path)
    {
        return {UrlBookmarkData::bookmarkDataWithError(path, nullptr), path};
    }

    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/folder-list-XXXXXX"};
    QString root;
};

// A value that is there but not a valid list is rejected whole, with a line in the log; an absent
// one (no folder granted yet) is an empty list and logs nothing.
TEST_F(FolderListTest, ValidatesTheWholeStoredList)
{
    const QVariant one = entryFor(root + u"/one");
    const QVariant two = entryFor(root + u"/two");
    struct Case
    {
        const char *name;
        QVariant stored;
        Helper::StoredList expected;
        qsizetype count;
    };
    const std::vector<Case> cases = {
        {"absent", QVariant(), Helper::StoredList::Absent, 0},
        {"empty array", QVariantList(), Helper::StoredList::Valid, 0},
        {"two entries", QVariantList{one, two}, Helper::StoredList::Valid, 2},
        {"not an array", QVariantMap{{QStringLiteral("a"), one}}, Helper::StoredList::Rejected, 0},
        {"second entry of three elements",
         QVariantList{one,
                      QVariantList{QByteArray("d"), QStringLiteral("/p"), QStringLiteral("x")}},
         Helper::StoredList::Rejected, 0},
        {"elements swapped", QVariantList{QVariantList{QStringLiteral("/p"), QByteArray("d")}},
         Helper::StoredList::Rejected, 0},
        {"path where data belongs",
         QVariantList{one, QVariantList{QStringLiteral("/p"), QStringLiteral("/p")}},
         Helper::StoredList::Rejected, 0},
        {"entry that is not an array", QVariantList{one, QByteArray("d")},
         Helper::StoredList::Rejected, 0},
        {"entry of one element", QVariantList{QVariantList{QByteArray("d")}},
         Helper::StoredList::Rejected, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture per case, so that a line logged for one stored value cannot count for
        // the next.
        testsupport::LogCapture log;
        const Helper helper(c.stored);
        EXPECT_EQ(helper.storedList(), c.expected);
        EXPECT_EQ(helper.numberOfUrls(), c.count);
        EXPECT_EQ(log.contains(kInvalidArrayLine), c.expected == Helper::StoredList::Rejected);
        EXPECT_EQ(log.lines().isEmpty(), c.expected != Helper::StoredList::Rejected);
        // An absent list still yields an array, an empty one; no value at all is reserved for a
        // rejected list.
        EXPECT_EQ(helper.array().has_value(), c.expected != Helper::StoredList::Rejected);
    }
}

TEST_F(FolderListTest, ARejectedListIsNeverWrittenBackOverItsFile)
{
    const QString path = root + u"/folders.plist";
    // One good entry and one with a third element: a single bad entry is enough to reject both.
    const QVariantList stored{entryFor(root + u"/one"),
                              QVariantList{QByteArray("data"), QStringLiteral("/p"), qint64(3)}};
    ASSERT_TRUE(platform::PropertyList::writeFile(path, stored));
    const QByteArray original = readAll(path);

    platform::Error error;
    std::optional<Helper> helper = Helper::readFromFile(path, &error);
    ASSERT_TRUE(helper);
    EXPECT_TRUE(helper->isRejected());
    EXPECT_EQ(readAll(path), original);

    // Even after a change, nothing of it may replace the stored entries.
    EXPECT_TRUE(helper->addUrlThatIsAlreadyInSandbox(root + u"/two"));
    // Counts the new entry alone. Had the two stored entries been taken over, this would be 3.
    EXPECT_EQ(helper->numberOfUrls(), 1);
    EXPECT_FALSE(helper->array());
    EXPECT_FALSE(helper->writeToFile(path, &error));
    EXPECT_EQ(error.domain, Helper::ErrorDomain);
    EXPECT_EQ(error.code, Helper::RejectedListError);
    EXPECT_EQ(readAll(path), original);

    platform::UserDefaults defaults(root + u"/defaults.plist");
    const QString key = QStringLiteral("1.1-folderAccessSecurityScopedBookmarks");
    ASSERT_TRUE(defaults.setObject(QVariant(stored), key));
    // The user defaults go through the same steps as the file: rejected on reading, still refused
    // after an addition, and the stored value left as it was.
    Helper fromDefaults = Helper::readFromUserDefaults(defaults, key);
    EXPECT_TRUE(fromDefaults.isRejected());
    EXPECT_TRUE(fromDefaults.addUrlThatIsAlreadyInSandbox(root + u"/two"));
    EXPECT_FALSE(fromDefaults.writeToUserDefaults(defaults, key, &error));
    EXPECT_EQ(error.code, Helper::RejectedListError);
    EXPECT_EQ(defaults.objectForKey(key), QVariant(stored));
}

TEST_F(FolderListTest, ReadsAndWritesFolderListFiles)
{
    const QString path = root + u"/folders.plist";
    platform::Error error;

    // A file that does not exist reads as a valid empty list, not as an absent one and not as an
    // error, and reading does not create it.
    std::optional<Helper> missing = Helper::readFromFile(path, &error);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->storedList(), Helper::StoredList::Valid);
    EXPECT_FALSE(QFile::exists(path));

    // The trailing slash is dropped, and the same folder added twice makes two entries: adding
    // does not look for duplicates.
    ASSERT_TRUE(missing->addUrlThatIsAlreadyInSandbox(root + u"/one/"));
    ASSERT_TRUE(missing->addUrlThatIsAlreadyInSandbox(root + u"/one"));
    ASSERT_TRUE(missing->writeToFile(path, &error)) << error.description().toStdString();
    std::optional<Helper> again = Helper::readFromFile(path, &error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->storedList(), Helper::StoredList::Valid);
    EXPECT_EQ(again->entries(), missing->entries());
    EXPECT_EQ(again->resolvedPathsOrOldPathsWhereResolutionFailed(),
              (QStringList{root + u"/one", root + u"/one"}));

    // The first content is cut off in the middle of the XML, the second is well formed but has a
    // dictionary at its root. Both make the reading itself fail with an error, unlike an array
    // with bad entries, which gives a rejected helper.
    for (const QByteArray &content : {QByteArray("<plist><array><data>"),
                                      QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\">"
                                                 "<dict/></plist>")}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        EXPECT_FALSE(Helper::readFromFile(path, &error));
        EXPECT_FALSE(error.isNull());
        EXPECT_EQ(readAll(path), content);
    }
}

TEST_F(FolderListTest, RefreshFollowsMovedFoldersAndKeepsUnresolvableOnes)
{
    Helper helper(QVariantList{});
    for (const char *name : {"one", "two", "elsewhere"}) {
        ASSERT_TRUE(helper.addUrlThatIsAlreadyInSandbox(root + u'/' + QString::fromLatin1(name)));
    }
    // Copied before the first resolving, which replaces renewed entries in the helper itself.
    const QVariantList before = helper.entries();
    ASSERT_TRUE(QDir().rename(root + u"/one", root + u"/one-moved"));
    ASSERT_TRUE(QDir(root + u"/two").removeRecursively());

    // The moved folder is found at its new path, the deleted one answers with its old path, and
    // the order stays, so an index into this list also fits the entries.
    EXPECT_EQ(helper.resolvedPathsOrOldPathsWhereResolutionFailed(),
              (QStringList{root + u"/one-moved", root + u"/two", root + u"/elsewhere"}));
    const QVariantList after = helper.entries();
    EXPECT_NE(after[0].toList()[0], before[0].toList()[0]); // stale data renewed
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[2], before[2]);
    // Leaves out what cannot be resolved, two of three here, so its indexes do not match those of
    // the entries.
    EXPECT_EQ(helper.resolvedUrls(), (QStringList{root + u"/one-moved", root + u"/elsewhere"}));
}

TEST_F(FolderListTest, AFolderWhoseStaleDataCannotBeRenewedKeepsItsEntryAndPlace)
{
    Helper helper(QVariantList{entryFor(root + u"/one"), entryFor(root + u"/two")});
    const QVariantList before = helper.entries();
    ASSERT_TRUE(QDir().rename(root + u"/one", root + u"/one-moved"));
    // Must come after the entries are made, since making them needs bookmark creation. From here
    // on the moved folder can still be found, but its stale data cannot be replaced.
    Bookmark::setCreationRefusedForTesting(true);
    testsupport::LogCapture log;

    // Answers the old path although the folder is now at "one-moved", so that path and data of the
    // entry keep belonging together.
    EXPECT_EQ(helper.resolvedPathsOrOldPathsWhereResolutionFailed(),
              (QStringList{root + u"/one", root + u"/two"}));
    EXPECT_TRUE(log.contains(u"Warning. Real error resolving bookmark data. Keeping the entry "
                             u"with its old data. Old path: "
                             + root + u"/one. Error: "));
    EXPECT_FALSE(log.contains(QStringLiteral("Skipping"))) << "nothing is skipped";
    EXPECT_EQ(helper.entries(), before);
    // Removing index 1 must take "two" away and leave "one", which shows that the failed renewal
    // did not shift any entry.
    helper.removeEntryAtIndex(1);
    EXPECT_EQ(helper.entries(), QVariantList{before[0]});
}

TEST_F(FolderListTest, AddingAndRemovingEntries)
{
    Helper helper(QVariant{});
    testsupport::LogCapture log;
    EXPECT_FALSE(helper.addUrlThatIsAlreadyInSandbox(root + u"/missing"));
    EXPECT_TRUE(log.contains(u"Unable to create bookmark data from URL: " + root + u"/missing"));
    EXPECT_TRUE(log.contains(QStringLiteral("Error:\n")));
    EXPECT_EQ(helper.numberOfUrls(), 0);

    // The path is cleaned before it is stored: "one/../two" becomes "two".
    EXPECT_TRUE(helper.addUrlThatIsAlreadyInSandbox(root + u"/one/../two"));
    EXPECT_EQ(helper.entries().at(0).toList().at(1), QVariant(root + u"/two"));
    helper.removeEntryAtIndex(0);
    EXPECT_EQ(helper.numberOfUrls(), 0);
    EXPECT_EQ(helper.array(), QVariantList());
}

// Each block builds its own helper because a death test runs it in a separate process. With one
// entry the only valid index is 0, so 1 is already out of bounds.
TEST_F(FolderListTest, RemovingFromAnEmptyListOrOutOfBoundsEndsTheProgram)
{
    EXPECT_DEATH(
        {
            Helper helper(QVariantList{});
            helper.removeEntryAtIndex(0);
        },
        "data expected when calling this method");
    EXPECT_DEATH(
        {
            Helper helper(QVariantList{entryFor(root + u"/one")});
            helper.removeEntryAtIndex(1);
        },
        "index out of bounds");
}

} // namespace
