/*
 * Checks an object that keeps hold of a file or folder while it is renamed, moved or deleted,
 * using real changes in a temporary directory. A tracker combines bookmark data, which can be
 * resolved again on demand, with a presenter that hears of changes on disk, and it posts one
 * notification for a new location and another for a lost item. Changes on disk are reported
 * asynchronously, so the tests wait for a count before looking at the result, while direct calls
 * from the main thread are checked at once. Most tests end by comparing the starts and stops of
 * access for the paths involved.
 */
#include "storage/bookmarks/TVKFileOrFolderTracker.h"

#include "platform/Bookmark.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "storage/ErrorCustom.h"
#include "storage/bookmarks/UrlBookmarkData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <atomic>
#include <thread>

using platform::Bookmark;
using platform::NotificationCenter;
using platform::NotificationQueue;
using testsupport::waitUntil;

namespace {

// Counts the tracker's two notifications for one tracker.
struct NotificationCounts
{
    // Both observers are bound to this one tracker, so notifications of other trackers do not
    // count. The lambdas keep the address of this object, which therefore must not be moved or
    // copied while they are registered.
    explicit NotificationCounts(const TVKFileOrFolderTracker *tracker)
    {
        auto *center = NotificationCenter::defaultCenter();
        m_updated = center->addObserver(kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification,
                                        tracker, NotificationQueue::Main,
                                        [this](const platform::Notification &) { ++updated; });
        m_lost = center->addObserver(kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification,
                                     tracker, NotificationQueue::Main,
                                     [this](const platform::Notification &n) {
                                         // Counted before the callback runs, so a callback that
                                         // reads the count finds its own notification included.
                                         ++lost;
                                         if (onLost) {
                                             onLost(n);
                                         }
                                     });
    }

    int updated = 0;
    int lost = 0;
    std::function<void(const platform::Notification &)> onLost;

private:
    platform::NotificationToken m_updated;
    platform::NotificationToken m_lost;
};

class TVKFileOrFolderTrackerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        root = m_dir.path();
        ASSERT_TRUE(QDir().mkpath(root + u"/Libraries/My Library.tqlib"));
        ASSERT_TRUE(QDir().mkpath(root + u"/Elsewhere"));
        library = root + u"/Libraries/My Library.tqlib";
    }

    // Every path the tracker held access to must have as many stops as starts.
    void expectAccessBalanced(const QStringList &paths)
    {
        for (const QString &path : paths) {
            const Bookmark::AccessCount count = Bookmark::accessCount(path);
            EXPECT_TRUE(count.isBalanced()) << path.toStdString() << ": " << count.starts
                                            << " starts, " << count.stops << " stops";
        }
    }

    QTemporaryDir m_dir{testsupport::processTemporaryFolder() + u"/tracker-XXXXXX"};
    QString root;
    QString library;
};

TEST_F(TVKFileOrFolderTrackerTest, FollowsALibraryRenamedThenMovedAndReportsItsDeletion)
{
    const QString renamed = root + u"/Libraries/Renamed.tqlib";
    const QString moved = root + u"/Elsewhere/Renamed.tqlib";
    {
        platform::Error error;
        auto tracker = TVKFileOrFolderTracker::initWithUrl(library, &error);
        ASSERT_TRUE(tracker) << error.description().toStdString();
        NotificationCounts counts(tracker.get());
        EXPECT_EQ(tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil(), library);
        // The tracker holds exactly one access while it follows the item. The difference is
        // compared, not the starts alone, so pairs already started and stopped do not matter.
        EXPECT_EQ(Bookmark::accessCount(library).starts - Bookmark::accessCount(library).stops, 1);

        ASSERT_TRUE(QDir().rename(library, renamed));
        ASSERT_TRUE(waitUntil([&] { return counts.updated == 1; }));
        EXPECT_EQ(tracker->presentedItemURL(), renamed);
        // Resolving again must agree with what the presenter reported and must not post an update
        // of its own, as the total of 2 checked at the end shows.
        EXPECT_EQ(tracker->currentUrlAfterUpdatingWithError(&error), renamed);

        ASSERT_TRUE(QDir().rename(renamed, moved));
        ASSERT_TRUE(waitUntil([&] { return counts.updated == 2; }));
        EXPECT_EQ(tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil(), moved);
        EXPECT_EQ(tracker->currentUrlAfterUpdatingWithError(&error), moved);
        EXPECT_EQ(counts.lost, 0);

        ASSERT_TRUE(QDir(moved).removeRecursively());
        ASSERT_TRUE(waitUntil([&] { return counts.lost == 1; }));
        EXPECT_TRUE(tracker->currentUrlIsNil());
        // Access is already given back when the item is lost, not only when the tracker is
        // destroyed. The same check after the block shows that destruction does not stop it a
        // second time.
        expectAccessBalanced({library, renamed, moved});

        testsupport::LogCapture log;
        // Filled beforehand to show that the call clears it: an empty URL with a null error means
        // the item was lost earlier, which is not a new failure.
        error = ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::BookmarkNotResolved);
        EXPECT_TRUE(tracker->currentUrlAfterUpdatingWithError(&error).isNull());
        EXPECT_TRUE(error.isNull());
        EXPECT_TRUE(log.contains(QStringLiteral("URL is already nil")));
        tracker->removeFromFilePresenters();
        EXPECT_EQ(counts.updated, 2);
        EXPECT_EQ(counts.lost, 1);
    }
    expectAccessBalanced({library, renamed, moved});
}

TEST_F(TVKFileOrFolderTrackerTest, AMoveToWhereTheBookmarkDoesNotLeadLosesTheItem)
{
    auto tracker = TVKFileOrFolderTracker::initWithUrl(library, nullptr);
    ASSERT_TRUE(tracker);
    NotificationCounts counts(tracker.get());
    testsupport::LogCapture log;

    // Nothing has moved on disk; only the presenter's message claims it. The bookmark still leads
    // to the library, and when the two disagree the tracker gives the item up instead of choosing
    // one of them.
    tracker->presentedItemDidMoveToURL(root + u"/Elsewhere");
    EXPECT_EQ(counts.lost, 1);
    EXPECT_TRUE(tracker->currentUrlIsNil());
    EXPECT_TRUE(log.contains(u"checkUrl is different from resolvedUrl.\ncheckUrl: " + root
                             + u"/Elsewhere\nresolvedUrl: " + library));
    platform::Error error;
    EXPECT_TRUE(tracker->currentUrlAfterUpdatingWithError(&error).isNull());
    EXPECT_TRUE(error.isNull());
    // A lost item stays lost: the library still exists, yet the manual update does not pick it up
    // again and reports the loss a second time.
    tracker->manuallyUpdateUrl();
    EXPECT_EQ(counts.lost, 2);
    EXPECT_EQ(counts.updated, 0);
    tracker->removeFromFilePresenters();
    tracker.reset();
    expectAccessBalanced({library});
}

TEST_F(TVKFileOrFolderTrackerTest, ManualUpdatesReportBothOutcomes)
{
    // Collects the bookmark data handed out for storing: once on creation and once more when the
    // item is found under its new name.
    QList<QByteArray> freshData;
    auto tracker = TVKFileOrFolderTracker::initWithBookmarkData(
        UrlBookmarkData::bookmarkDataWithError(library, nullptr),
        [&](const QByteArray &data) { freshData.append(data); }, nullptr);
    ASSERT_TRUE(tracker);
    EXPECT_EQ(freshData.size(), 1);
    NotificationCounts counts(tracker.get());

    // Renamed while nobody presents it: the bookmark finds it again.
    tracker->removeFromFilePresenters();
    EXPECT_FALSE(tracker->isPresented());
    const QString renamed = root + u"/Libraries/Renamed.tqlib";
    ASSERT_TRUE(QDir().rename(library, renamed));
    tracker->manuallyUpdateUrl();
    EXPECT_EQ(counts.updated, 1);
    EXPECT_EQ(tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil(), renamed);
    // A successful manual update also registers the presenter again, which is why it has to be
    // removed once more before the deletion below.
    EXPECT_TRUE(tracker->isPresented());
    EXPECT_EQ(freshData.size(), 2);
    // The data handed out last must lead to the new place by itself, since a later start would
    // have nothing else to go by.
    EXPECT_EQ(UrlBookmarkData::urlFromBookmarkData(freshData.last(), nullptr, nullptr), renamed);

    tracker->removeFromFilePresenters();
    // With the presenter gone, the deletion goes unnoticed until the manual update, so the single
    // loss counted comes from that call.
    ASSERT_TRUE(QDir(renamed).removeRecursively());
    testsupport::LogCapture log;
    tracker->manuallyUpdateUrl();
    EXPECT_EQ(counts.lost, 1);
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to resolve URL from bookmark data")));
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to update URL. Error: ")));
    EXPECT_TRUE(tracker->currentUrlIsNil());
    tracker.reset();
    expectAccessBalanced({library, renamed});
}

TEST_F(TVKFileOrFolderTrackerTest, ObserversOfTheDeletionMayCallBackIntoTheTracker)
{
    auto tracker = TVKFileOrFolderTracker::initWithUrl(library, nullptr);
    ASSERT_TRUE(tracker);
    NotificationCounts counts(tracker.get());
    bool sawNil = false;
    counts.onLost = [&](const platform::Notification &notification) {
        EXPECT_EQ(notification.object, tracker.get());
        EXPECT_EQ(notification.sender, tracker.get());
        // Calls back into the tracker from within its own notification. If it posted while holding
        // a non-recursive lock, these calls would never return; they must also see the item as
        // gone already.
        sawNil = tracker->currentUrlIsNil()
            && tracker->currentUrlAfterUpdatingWithError(nullptr).isNull();
    };
    bool completed = false;
    // Only announces a deletion, the folder stays on disk. Notification and completion both happen
    // before the call returns, so no waiting is needed, and success is reported as a null error.
    tracker->accommodatePresentedItemDeletionWithCompletionHandler(
        [&](const platform::Error *error) { completed = error == nullptr; });
    EXPECT_TRUE(completed);
    EXPECT_TRUE(sawNil);
    EXPECT_EQ(counts.lost, 1);
    tracker.reset();
    expectAccessBalanced({library});
}

// Collects Qt's own warnings (a mutex destroyed while locked says so there) while it lives, and
// passes every message on.
class QtWarningCapture
{
public:
    // Only one may live at a time, because the state is static. A second one would get this
    // class's own handler back as the previous one, and the handler would then call itself without
    // end.
    QtWarningCapture()
    {
        s_lines = &m_lines;
        s_previous = qInstallMessageHandler(&QtWarningCapture::handle);
    }
    ~QtWarningCapture()
    {
        // The previous handler comes back before the pointer is cleared, and both before the list
        // it points to is destroyed.
        qInstallMessageHandler(s_previous);
        s_lines = nullptr;
    }
    QtWarningCapture(const QtWarningCapture &) = delete;
    QtWarningCapture &operator=(const QtWarningCapture &) = delete;

    QStringList lines() const { return m_lines; }

private:
    // Qt takes a plain function pointer, hence a static function and static state. Messages of
    // every type are recorded, not just warnings.
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (s_lines) {
            s_lines->append(message);
        }
        if (s_previous) {
            s_previous(type, context, message);
        }
    }

    QStringList m_lines;
    static inline QStringList *s_lines = nullptr;
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(TVKFileOrFolderTrackerTest, AnObserverOfTheDeletionMayReplaceTheTracker)
{
    auto tracker = TVKFileOrFolderTracker::initWithUrl(library, nullptr);
    ASSERT_TRUE(tracker);
    const void *identity = tracker.get();
    QtWarningCapture warnings;
    int lost = 0;
    // As the library window does: a lost tracker is dropped at once, before a new one is made.
    // Destroying it while its lock is held frees a locked mutex, which Qt reports.
    auto observer = NotificationCenter::defaultCenter()->addObserver(
        kTVKFileOrFolderTrackerUrlDeletedOrUpdateFailedNotification, identity,
        NotificationQueue::Main, [&](const platform::Notification &) {
            ++lost;
            tracker.reset();
        });

    // Works because the library folder is empty; rmdir refuses a folder with content.
    ASSERT_TRUE(QDir().rmdir(library));
    ASSERT_TRUE(waitUntil([&] { return lost == 1; }));
    EXPECT_FALSE(tracker);
    EXPECT_FALSE(warnings.lines().contains(QStringLiteral("QMutex: destroying locked mutex")))
        << warnings.lines().join(u'\n').toStdString();
    expectAccessBalanced({library});
}

TEST_F(TVKFileOrFolderTrackerTest, WorksFromBackgroundThreadsWithEventsOnTheMainThread)
{
    std::unique_ptr<TVKFileOrFolderTracker> tracker;
    // Joined before the pointer is read, so the main thread sees the finished tracker without
    // further locking.
    std::thread maker([&] { tracker = TVKFileOrFolderTracker::initWithUrl(library, nullptr); });
    maker.join();
    ASSERT_TRUE(tracker);
    NotificationCounts counts(tracker.get());
    // Atomic because the observer below runs on whichever thread posts. An observer on the main
    // queue could not show that the posting itself stays on the main thread.
    std::atomic<bool> offMainThread = false;
    auto observer = NotificationCenter::defaultCenter()->addObserver(
        kTVKFileOrFolderTrackerUrlSuccessfullyUpdatedNotification, tracker.get(),
        NotificationQueue::Posting, [&](const platform::Notification &) {
            offMainThread = offMainThread || !platform::Dispatch::isMainThread();
        });

    const QString renamed = root + u"/Libraries/Renamed.tqlib";
    ASSERT_TRUE(QDir().rename(library, renamed));
    // A background re-resolution already sees where the presenter says the item went.
    QString fromBackground;
    std::thread reader(
        [&] { fromBackground = tracker->currentUrlAfterUpdatingWithError(nullptr); });
    // The join blocks the main thread, so no event is handled there between the rename and the
    // answer: the reader has to find the new name without waiting for the update notification.
    reader.join();
    EXPECT_EQ(fromBackground, renamed);

    const QString moved = root + u"/Elsewhere/Renamed.tqlib";
    ASSERT_TRUE(QDir().rename(renamed, moved));
    // At least one, not exactly two: the main thread has handled no events since the first rename,
    // so both changes may be reported together. What counts is that the tracker ends at the last
    // place.
    ASSERT_TRUE(waitUntil([&] { return counts.updated >= 1; }));
    EXPECT_EQ(tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil(), moved);
    EXPECT_FALSE(offMainThread);

    // Removal and destruction on another thread must work too, and must give back the access that
    // was started elsewhere.
    std::thread remover([&] {
        tracker->removeFromFilePresenters();
        tracker.reset();
    });
    remover.join();
    expectAccessBalanced({library, renamed, moved});
}

TEST_F(TVKFileOrFolderTrackerTest, FollowsAMoveOutOfReachOfTheBookmarkSearch)
{
    auto tracker = TVKFileOrFolderTracker::initWithUrl(library, nullptr);
    ASSERT_TRUE(tracker);
    NotificationCounts counts(tracker.get());
    // The target is made only after the tracker and lies several levels down. The presenter's
    // report has to lead there, and resolving afterwards has to give the same path instead of
    // losing the item.
    ASSERT_TRUE(QDir().mkpath(root + u"/Far/Away/Deep"));
    const QString far = root + u"/Far/Away/Deep/My Library.tqlib";
    ASSERT_TRUE(QDir().rename(library, far));
    ASSERT_TRUE(waitUntil([&] { return counts.updated == 1; }));
    EXPECT_EQ(tracker->currentUrlAfterUpdatingWithError(nullptr), far);
    EXPECT_EQ(counts.lost, 0);
}

TEST_F(TVKFileOrFolderTrackerTest, ADestroyedTrackerHearsNothingMore)
{
    // Made first, so that it cannot take the destroyed tracker's address.
    auto witness = TVKFileOrFolderTracker::initWithUrl(root + u"/Elsewhere", nullptr);
    ASSERT_TRUE(witness);
    NotificationCounts witnessCounts(witness.get());
    auto tracker = TVKFileOrFolderTracker::initWithUrl(library, nullptr);
    ASSERT_TRUE(tracker);
    const void *identity = tracker.get();
    int posted = 0;
    // An empty name with the tracker as object catches whatever it posts, not just the two
    // notifications counted elsewhere.
    auto observer = NotificationCenter::defaultCenter()->addObserver(
        {}, identity, NotificationQueue::Main, [&](const platform::Notification &) { ++posted; });
    // Dropped without removeFromFilePresenters: the presenter goes with it.
    tracker.reset();
    ASSERT_TRUE(QDir().rename(library, root + u"/Libraries/Renamed.tqlib"));
    ASSERT_TRUE(QDir().rename(root + u"/Elsewhere", root + u"/Elsewhere2"));
    // That nothing arrives cannot be waited for, so the witness's own rename, made after the
    // library's, serves as the sign that events have been delivered.
    ASSERT_TRUE(waitUntil([&] { return witnessCounts.updated == 1; }));
    EXPECT_EQ(posted, 0);
    expectAccessBalanced({library});
}

TEST_F(TVKFileOrFolderTrackerTest, CreationFailsForAnItemThatCannotBeReached)
{
    testsupport::LogCapture log;
    platform::Error error;
    EXPECT_FALSE(TVKFileOrFolderTracker::initWithUrl(root + u"/missing.tqlib", &error));
    EXPECT_EQ(error.code, ENOENT);
    EXPECT_TRUE(
        log.contains(u"Unable to create bookmark data for URL: " + root + u"/missing.tqlib"));

    QByteArray forged = UrlBookmarkData::bookmarkDataWithError(library, nullptr);
    // Flips the lowest bit of the last byte, for example 0x41 to 0x40. The library still exists,
    // so the refusal can only come from the changed data.
    forged[forged.size() - 1] = char(forged[forged.size() - 1] ^ 1);
    EXPECT_FALSE(TVKFileOrFolderTracker::initWithBookmarkData(forged, nullptr, &error));
    EXPECT_TRUE(
        ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::BookmarkNotResolved));
    EXPECT_TRUE(log.contains(QStringLiteral("Unable to update current URL")));
    // A failed creation must not leave access started on the path either.
    expectAccessBalanced({library});
}

// Asking without an update requires an item that is not lost; the program ends otherwise. The
// tracker is made inside the block because a death test runs it in a separate process, and the
// deletion is announced without a completion handler.
TEST_F(TVKFileOrFolderTrackerTest, ALostItemHasNoCurrentUrlToAssume)
{
    EXPECT_DEATH(
        {
            auto tracker = TVKFileOrFolderTracker::initWithUrl(library, nullptr);
            tracker->accommodatePresentedItemDeletionWithCompletionHandler(nullptr);
            tracker->currentUrlWithoutUpdatingAssumingCurrentUrlIsNotNil();
        },
        "current url expected");
}

} // namespace
