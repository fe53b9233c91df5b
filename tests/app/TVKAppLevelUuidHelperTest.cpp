/*
 * Checks how the preferences and bookmarks identities are read from, or created in, two files of
 * one folder, and when the welcome window default turns to no. Each fixture test prepares files in
 * its own emptied folder, calls the factory or the file reader, and then looks at the result, the
 * files and the captured log. The preferences identity comes first: when it fails, the factory
 * returns null and no bookmarks file is made. The last test needs no folder and works on the
 * standard user defaults.
 */
#include "services/TVKAppLevelUuidHelper.h"
#include "app/TVKAppLevelPreferencesGlobal.h"
#include "companion/QLMUuid.h"
#include "platform/UserDefaults.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class TVKAppLevelUuidHelperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = testsupport::processTemporaryFolder() + u"/AppLevel-"
            + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by a repeated run would be taken as existing identities, and the first-run
        // test would no longer see any created.
        QDir(m_folder).removeRecursively();
        QDir().mkpath(m_folder);
    }

    QString file(const QString &name) const { return m_folder + u'/' + name; }
    void write(const QString &name, const QByteArray &content) const
    {
        QFile f(file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content reaches the disk when f is destroyed at the end of this function, before the
        // helper reads it.
        f.write(content);
    }
    QByteArray read(const QString &name) const
    {
        QFile f(file(name));
        // A missing file and an empty one both give an empty array, so a test that has to tell
        // them apart asks QFile::exists().
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString m_folder;
};

} // namespace

TEST_F(TVKAppLevelUuidHelperTest, FirstRunCreatesTwoDifferentIdentitiesKeptForLaterRuns)
{
    // The factory hands over a raw pointer that the caller owns.
    std::unique_ptr<TVKAppLevelUuidHelper> first(
        TVKAppLevelUuidHelper::makeForAppLevelFolder(m_folder));
    ASSERT_NE(first, nullptr);
    const QString preferences = first->appLevelPreferencesUuid();
    const QString bookmarks = first->appLevelBookmarksUuid();
    EXPECT_TRUE(QLMUuid::isUuidString(preferences));
    EXPECT_EQ(preferences, preferences.toUpper());
    EXPECT_NE(preferences, bookmarks);
    // Nothing but the string, without a line end.
    EXPECT_EQ(read(QStringLiteral("preferences-uuid")), preferences.toUtf8());
    EXPECT_EQ(read(QStringLiteral("bookmarks-uuid")), bookmarks.toUtf8());

    // A second object on the same folder stands for a later run; equal values show that the files
    // were read back, not generated again.
    std::unique_ptr<TVKAppLevelUuidHelper> second(
        TVKAppLevelUuidHelper::makeForAppLevelFolder(m_folder));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->appLevelPreferencesUuid(), preferences);
    EXPECT_EQ(second->appLevelBookmarksUuid(), bookmarks);
}

TEST_F(TVKAppLevelUuidHelperTest, ContentIsTakenUnchangedAndOnlyAMissingFileIsCreated)
{
    // Neither a UUID nor trimmed: the text has to come back with its line end, so no format check
    // or clean-up is applied to it.
    write(QStringLiteral("preferences-uuid"), "my-own-id\n");
    std::unique_ptr<TVKAppLevelUuidHelper> helper(
        TVKAppLevelUuidHelper::makeForAppLevelFolder(m_folder));
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->appLevelPreferencesUuid(), QStringLiteral("my-own-id\n"));
    EXPECT_TRUE(QLMUuid::isUuidString(QString::fromUtf8(read(QStringLiteral("bookmarks-uuid")))));
}

TEST_F(TVKAppLevelUuidHelperTest, TooShortPreferencesIdentityFailsAndCreatesNothing)
{
    // Has to exist before the factory call, or the messages would not be captured.
    testsupport::LogCapture log;
    write(QStringLiteral("preferences-uuid"), "ab");
    EXPECT_EQ(TVKAppLevelUuidHelper::makeForAppLevelFolder(m_folder), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("The uuid that was read from file was invalid.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Read uuid: 'ab'")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to obtain preferences uuid")));
    // Its absence shows that the factory stopped at the preferences identity.
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("bookmarks-uuid"))));
    EXPECT_EQ(read(QStringLiteral("preferences-uuid")), QByteArray("ab"));
}

TEST_F(TVKAppLevelUuidHelperTest, ThreeCharacterBookmarksIdentityIsReplaced)
{
    testsupport::LogCapture log;
    // A short bookmarks identity is not fatal, unlike a short preferences one: a new UUID takes
    // its place and the factory succeeds.
    write(QStringLiteral("bookmarks-uuid"), "abc");
    std::unique_ptr<TVKAppLevelUuidHelper> helper(
        TVKAppLevelUuidHelper::makeForAppLevelFolder(m_folder));
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(QLMUuid::isUuidString(helper->appLevelBookmarksUuid()));
    // The replacement must be on disk too, or the next run would get a different identity.
    EXPECT_EQ(read(QStringLiteral("bookmarks-uuid")), helper->appLevelBookmarksUuid().toUtf8());
    EXPECT_TRUE(log.contains(QStringLiteral("Warning: The bookmarks uuid 'abc'")));
}

TEST_F(TVKAppLevelUuidHelperTest, UnreadableOrUnwritableIdentityFails)
{
    testsupport::LogCapture log;
    // A folder where the file is expected: it can be neither read nor replaced.
    QDir().mkpath(file(QStringLiteral("preferences-uuid")));
    EXPECT_EQ(TVKAppLevelUuidHelper::makeForAppLevelFolder(m_folder), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to read uuid from file.")));

    // Drops the messages of the first half, so that the next check can only be met by the call
    // below.
    log.clear();
    // With the parent folder missing there is no file to read, and creating one fails as well; the
    // failure is reported as a null string.
    EXPECT_TRUE(
        TVKAppLevelUuidHelper::uuidFromFile(m_folder + u"/missing/bookmarks-uuid").isNull());
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to write uuid to file.")));
}

TEST(TVKAppLevelPreferencesGlobal, WelcomeWindowDefaultIsYesUnlessABooleanSaysNo)
{
    platform::UserDefaults *defaults = platform::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("1.0-showWelcomeWindowAtStartup");
    defaults->removeObject(key);
    EXPECT_TRUE(TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
    // A string is no boolean, so even NO leaves the default at yes.
    defaults->setObject(QStringLiteral("NO"), key);
    EXPECT_TRUE(TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
    TVKAppLevelPreferencesGlobal::setShowWelcomeWindowAtStartup(false);
    EXPECT_FALSE(TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
    EXPECT_EQ(defaults->objectForKey(key), QVariant(false));
    // A stored number counts, unlike the string above: 0 reads as no.
    defaults->setInteger(0, key);
    EXPECT_FALSE(TVKAppLevelPreferencesGlobal::showWelcomeWindowAtStartup());
}
