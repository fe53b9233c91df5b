/*
 * Makes bookmark data for real files in a temporary folder, then moves, deletes or damages what
 * the data stands for and resolves it again. Three outcomes are told apart: a path with no new
 * data, a path with replacement data because the item moved, and a failure carried by an error.
 * The later tests put the wrapper on top, which keeps the current data itself and hands
 * replacements to a callback. Refusing creation is a static switch on Bookmark, so it is turned on
 * after the first data exists and turned off after each test.
 */
#include "storage/bookmarks/UrlBookmarkData.h"

#include "platform/Bookmark.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/TVKBookmarkDataWrapper.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using platform::Bookmark;

namespace {

class UrlBookmarkDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        ASSERT_TRUE(QDir().mkpath(root + u"/folder"));
        file = root + u"/folder/file.pdf";
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("pdf");
    }
    // The switch outlives the test object, so leaving it on would make later tests in the same
    // process fail to create bookmarks.
    void TearDown() override { Bookmark::setCreationRefusedForTesting(false); }

    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/url-bookmark-XXXXXX"};
    QString root;
    QString file;
};

TEST_F(UrlBookmarkDataTest, FreshDataResolvesWithoutNewData)
{
    platform::Error error;
    // The path goes in with a "/./" step and is expected back as the plain path in file.
    const QByteArray data
        = UrlBookmarkData::bookmarkDataWithError(root + u"/folder/./file.pdf", &error);
    ASSERT_FALSE(data.isNull());
    // Filled beforehand so that the null check proves the call cleared it, rather than never
    // having touched it.
    QByteArray newData("left over");
    EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(data, &newData, &error), file);
    EXPECT_TRUE(newData.isNull());
    EXPECT_TRUE(error.isNull());
}

TEST_F(UrlBookmarkDataTest, StaleDataIsRenewedWhenAskedAndAccessIsLeftStopped)
{
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(file, nullptr);
    const QString renamed = root + u"/folder/renamed.pdf";
    ASSERT_TRUE(QFile::rename(file, renamed));
    // Counts are kept per path, so the baseline is taken for the new name, before either
    // resolution below.
    const Bookmark::AccessCount before = Bookmark::accessCount(renamed);

    // Without an out for new data the URL comes back and the data stays stale.
    EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(data, nullptr, nullptr), renamed);

    QByteArray newData;
    platform::Error error;
    EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(data, &newData, &error), renamed);
    ASSERT_FALSE(newData.isNull());
    const Bookmark::AccessCount after = Bookmark::accessCount(renamed);
    // Both resolutions lie between the two counts, so together they may start access just once,
    // and that start must have been matched by a stop.
    EXPECT_EQ(after.starts - before.starts, 1);
    EXPECT_TRUE(after.isBalanced());

    QByteArray newerData;
    EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(newData, &newerData, &error), renamed);
    EXPECT_TRUE(newerData.isNull());
}

TEST_F(UrlBookmarkDataTest, EveryFailedResolutionIsTheSpecificErrorZero)
{
    // Both pieces of data have to be made while their files exist; the original is removed only
    // after its copy has been taken.
    const QByteArray deletedData = UrlBookmarkData::bookmarkDataWithError(file, nullptr);
    const QString keptName = root + u"/folder/kept-private.pdf";
    ASSERT_TRUE(QFile::copy(file, keptName));
    QByteArray forged = UrlBookmarkData::bookmarkDataWithError(keptName, nullptr);
    // One bit changes in the third byte from the end and the length stays the same. The copy
    // remains on disk, so this case fails because of the data and not because its file is gone.
    forged[forged.size() - 3] = char(forged[forged.size() - 3] ^ 0x40);
    ASSERT_TRUE(QFile::remove(file));

    const std::vector<std::pair<const char *, QByteArray>> cases = {
        {"item deleted", deletedData},
        {"bad signature", forged},
        {"not bookmark data", QByteArray("bplist00 something else entirely")},
        {"empty", QByteArray()},
    };
    testsupport::LogCapture log;
    for (const auto &[name, data] : cases) {
        SCOPED_TRACE(name);
        QByteArray newData("left over");
        platform::Error error;
        EXPECT_TRUE(UrlBookmarkData::urlFromBookmarkData(data, &newData, &error).isNull());
        EXPECT_TRUE(newData.isNull());
        EXPECT_TRUE(
            ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::BookmarkNotResolved));
        // The specific error is an outer layer; the platform's own error travels inside userInfo,
        // and callers that want the cause must unpack it there.
        const QVariant actual
            = error.userInfo.value(ErrorCustom::kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey);
        ASSERT_TRUE(actual.canConvert<platform::Error>());
        EXPECT_EQ(actual.value<platform::Error>().domain, platform::ErrorDomain::Platform);
        // A refused bookmark must not give away the name of the file it was made for, neither in
        // this message nor in the log captured across the whole loop.
        EXPECT_FALSE(actual.value<platform::Error>().message.contains(u"kept-private"));
    }
    EXPECT_FALSE(log.contains(QStringLiteral("kept-private")));
}

TEST_F(UrlBookmarkDataTest, FailedRenewalIsARealFailureAndIsLogged)
{
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(file, nullptr);
    const QString renamed = root + u"/folder/renamed.pdf";
    ASSERT_TRUE(QFile::rename(file, renamed));
    // Turned on after the first data was made, so resolving still finds the renamed file and the
    // renewal is the step that fails.
    Bookmark::setCreationRefusedForTesting(true);
    testsupport::LogCapture log;
    QByteArray newData;
    platform::Error error;
    EXPECT_TRUE(UrlBookmarkData::urlFromBookmarkData(data, &newData, &error).isNull());
    EXPECT_FALSE(error.isNull());
    // The item was found, so callers must not mistake this for a bookmark that leads nowhere.
    EXPECT_FALSE(
        ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::BookmarkNotResolved));
    EXPECT_TRUE(log.contains(u"Unable to create bookmark data from URL(self): " + renamed));
    EXPECT_TRUE(log.contains(u"Unable to create bookmark data. URL: " + renamed));
    EXPECT_TRUE(log.contains(
        u"Unable to create new bookmark data to replace old stale bookmark data, from URL: "
        + renamed));
    // Access has to be stopped on the failing path too.
    EXPECT_TRUE(Bookmark::accessCount(renamed).isBalanced());
}

TEST_F(UrlBookmarkDataTest, CreationLogsOnlyWhenAsked)
{
    testsupport::LogCapture log;
    platform::Error error;
    EXPECT_TRUE(
        UrlBookmarkData::bookmarkDataLogOnError(root + u"/missing", false, &error).isNull());
    EXPECT_EQ(error.code, ENOENT);
    // Must be checked before the next call, which logs into the same capture.
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(UrlBookmarkData::bookmarkDataWithError(root + u"/missing", &error).isNull());
    EXPECT_TRUE(
        log.contains(u"Unable to create bookmark data from URL(self): " + root + u"/missing"));
}

TEST_F(UrlBookmarkDataTest, WrapperRenewsAndReportsItsData)
{
    struct Case
    {
        const char *name;
        bool createNewDataAfterEveryResolution;
        int callbacksWhenFresh;
        // Counts the callbacks added by the move, not the total: the second case expects 1 after
        // the first resolution and 1 + 1 = 2 after the move.
        int callbacksWhenStale;
    };
    for (const Case &c : {Case{"only stale data renewed", false, 0, 1},
                          Case{"fresh data after every resolution", true, 1, 1}}) {
        SCOPED_TRACE(c.name);
        // The case name doubles as the file name, which keeps the two rounds apart in the shared
        // folder.
        const QString path = root + u"/folder/" + QString::fromLatin1(c.name);
        ASSERT_TRUE(QFile::copy(file, path));
        const QByteArray data = UrlBookmarkData::bookmarkDataWithError(path, nullptr);
        QList<QByteArray> reported;
        TVKBookmarkDataWrapper wrapper(
            data, c.createNewDataAfterEveryResolution,
            [&](const QByteArray &newData) { reported.append(newData); });
        EXPECT_EQ(wrapper.resolveUrlWithError(nullptr), path);
        EXPECT_EQ(reported.size(), c.callbacksWhenFresh);

        ASSERT_TRUE(QFile::rename(path, path + u" moved"));
        EXPECT_EQ(wrapper.resolveUrlWithError(nullptr), path + u" moved");
        // An assertion that stops the test, because last() below needs a list that is not empty.
        ASSERT_EQ(reported.size(), c.callbacksWhenFresh + c.callbacksWhenStale);
        EXPECT_EQ(wrapper.bookmarkData(), reported.last());
        // The new data leads straight to the new place.
        QByteArray newData;
        EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(reported.last(), &newData, nullptr),
                  path + u" moved");
        EXPECT_TRUE(newData.isNull());

        ASSERT_TRUE(QFile::remove(path + u" moved"));
        // A failed resolution must keep the data in hand and report nothing, so the wrapper can be
        // asked again later.
        const QByteArray before = wrapper.bookmarkData();
        platform::Error error;
        EXPECT_TRUE(wrapper.resolveUrlWithError(&error).isNull());
        EXPECT_TRUE(
            ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::BookmarkNotResolved));
        EXPECT_EQ(wrapper.bookmarkData(), before);
        EXPECT_EQ(reported.size(), c.callbacksWhenFresh + c.callbacksWhenStale);
    }
}

TEST_F(UrlBookmarkDataTest, WrapperFailsWhenFreshDataCannotBeMade)
{
    const QByteArray data = UrlBookmarkData::bookmarkDataWithError(file, nullptr);
    int reported = 0;
    TVKBookmarkDataWrapper wrapper(data, true, [&](const QByteArray &) { ++reported; });
    // The file has not moved, so its data is not stale. The wrapper was told to make fresh data
    // after every resolution, though, and a refusal there fails the whole call.
    Bookmark::setCreationRefusedForTesting(true);
    testsupport::LogCapture log;
    platform::Error error;
    EXPECT_TRUE(wrapper.resolveUrlWithError(&error).isNull());
    EXPECT_TRUE(log.contains(u"Unable to recreate data. URL: " + file));
    EXPECT_EQ(reported, 0);
    EXPECT_EQ(wrapper.bookmarkData(), data);
}

} // namespace
