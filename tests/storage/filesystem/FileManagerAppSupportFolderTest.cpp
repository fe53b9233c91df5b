/*
 * Checks where the application's data folders are placed and created, which log lines a failure
 * leaves at each level, and when a path counts as lying in the libraries folder. The fixture
 * points XDG_DATA_HOME at a folder of the test before each case and puts the old value back
 * afterwards, so the folders asked for appear below the test's own tree.
 */
#include "storage/filesystem/FileManagerAppSupportFolder.h"

#include "FileManagerTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Points $XDG_DATA_HOME at a folder of the test while it lives.
class AppSupportFolderTest : public filetree::Fixture
{
protected:
    void SetUp() override { setDataHome(path(u"data"_s)); }
    void TearDown() override
    {
        qputenv("XDG_DATA_HOME", m_old);
        filetree::Fixture::TearDown();
    }
    static void setDataHome(const QString &folder)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
    }

    // Read while the fixture object is built, before SetUp() changes the variable, so this is the
    // value from outside the test.
    QByteArray m_old = qgetenv("XDG_DATA_HOME");
};

TEST_F(AppSupportFolderTest, TheFoldersAreCreatedOnDemandOwnerOnly)
{
    platform::Error error;
    EXPECT_EQ(FileManagerAppSupportFolder::appSupportFolderWithError(&error),
              path(u"data/Tamsel"_s));
    EXPECT_EQ(FileManagerAppSupportFolder::appSupportAppLevelFolderWithError(&error),
              path(u"data/Tamsel/AppLevel"_s));
    EXPECT_EQ(FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error),
              path(u"data/Tamsel/Libraries"_s));
    // The list starts with "data" itself: SetUp() only names it, so it too must have been created
    // by the calls above.
    for (const QString &folder :
         {u"data"_s, u"data/Tamsel"_s, u"data/Tamsel/AppLevel"_s, u"data/Tamsel/Libraries"_s}) {
        const auto facts = platform::FileSystem::facts(
            path(folder), platform::FileSystem::Links::DontFollow, nullptr);
        ASSERT_TRUE(facts && facts->isDirectory()) << folder.toStdString();
        EXPECT_EQ(facts->permissions, 0700u) << folder.toStdString();
    }
    // Asking again finds them.
    EXPECT_EQ(FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error),
              path(u"data/Tamsel/Libraries"_s));
}

TEST_F(AppSupportFolderTest, AFileInTheWayFailsWithTheLogLinesOfEachLevel)
{
    QDir().mkpath(path(u"data"_s));
    // A regular file takes the name the app support folder needs, so the failure starts there and
    // passes up to the libraries call.
    filetree::writeFile(path(u"data/Tamsel"_s));
    testsupport::LogCapture log;
    platform::Error error;
    EXPECT_TRUE(FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(&error).isEmpty());
    EXPECT_FALSE(error.isNull());
    for (const QString &line :
         {u"Unable to create app support folder"_s, u"Unable to obtain app support folder"_s,
          u"Unable to obtain libraries folder"_s}) {
        EXPECT_TRUE(log.contains(line)) << line.toStdString();
    }

    bool within = true;
    EXPECT_FALSE(FileManagerAppSupportFolder::url(path(u"x"_s), &within, &error));
    EXPECT_TRUE(log.contains(u"Unable to obtain libraries folder."_s));

    log.clear();
    setDataHome(path(u"data/Tamsel/below-a-file"_s));
    EXPECT_TRUE(FileManagerAppSupportFolder::appSupportFolderWithError(&error).isEmpty());
    EXPECT_TRUE(log.contains(u"Unable to obtain app support root folder"_s));
}

TEST_F(AppSupportFolderTest, WithinTheLibrariesFolderIsByWholeComponents)
{
    const QString libraries = path(u"data/Tamsel/Libraries"_s);
    struct Case
    {
        QString url;
        bool within;
    };
    // A text prefix is not enough: "Libraries2" starts with the same letters but is another
    // component. ".." is resolved first, so "Libraries/../Temporary/x.tqlib" is outside although
    // it begins with the folder's path.
    const Case cases[] = {
        {libraries, true},
        {libraries + u'/', true},
        {libraries + u"/My.tqlib", true},
        {libraries + u"/a/../My.tqlib", true},
        {libraries + u"2/My.tqlib", false},
        {path(u"data/Tamsel/AppLevel"_s), false},
        {path(u"data/Tamsel/Libraries/../Temporary/x.tqlib"_s), false},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of the expected answer, so a call that leaves it untouched fails
        // the case.
        bool within = !c.within;
        EXPECT_TRUE(FileManagerAppSupportFolder::url(c.url, &within, nullptr));
        EXPECT_EQ(within, c.within) << c.url.toStdString();
    }
}

TEST_F(AppSupportFolderTest, AMissingAnswerPointerIsABrokenInvariant)
{
    EXPECT_DEATH(FileManagerAppSupportFolder::url(path(u"x"_s), nullptr, nullptr),
                 "pointer expected");
}

} // namespace
