/*
 * Exercises the notification centre's rules for matching, ordering, threads and lifetime by
 * registering small handlers that count or record, posting, and comparing the result. A post from
 * the main thread calls handlers of both queues before it returns. A post from another thread
 * calls Posting handlers there at once and queues Main deliveries, which run only when the test
 * lets the event loop turn. A registration lasts as long as its token, so tests keep tokens in
 * locals and end registrations by resetting, moving or destroying them.
 */
#include "platform/NotificationCenter.h"

#include "platform/Dispatch.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using platform::Notification;
using platform::NotificationCenter;
using platform::NotificationQueue;
using platform::NotificationToken;
using testsupport::waitUntil;

namespace {

const QString kName = QStringLiteral("TestNotification");
const QString kOtherName = QStringLiteral("OtherTestNotification");

// Joins before returning, so the work has finished and its writes are visible to the caller; plain
// locals captured by reference need no lock. The caller is blocked meanwhile, so deliveries queued
// for the main thread are still pending when a test continues.
void onOtherThread(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

// Runs everything queued for the main thread so far: queued work runs in the order it was
// queued, so once this marker has run, every earlier delivery has run or been dropped.
bool drainMainThreadQueue()
{
    bool reached = false;
    platform::Dispatch::mainAsync([&reached] { reached = true; });
    return waitUntil([&reached] { return reached; });
}

} // namespace

TEST(NotificationCenterTest, MainThreadPostDeliversAtOnceInRegistrationOrder)
{
    NotificationCenter center;
    // Only the address matters: it serves as the identity of the posting object.
    const int poster = 0;
    std::vector<int> calls;
    std::vector<Notification> received;
    // Builds handlers that share the two vectors but carry their own number. The number is
    // captured by value because it is a parameter of the outer lambda and is gone once that
    // returns.
    auto record = [&](int which) {
        return [&, which](const Notification &notification) {
            calls.push_back(which);
            received.push_back(notification);
        };
    };
    // Observers of the name and of any name, interleaved, and one of another name.
    auto first = center.addObserver(kName, nullptr, NotificationQueue::Main, record(1));
    auto anyName = center.addObserver({}, nullptr, NotificationQueue::Main, record(2));
    auto second = center.addObserver(kName, nullptr, NotificationQueue::Posting, record(3));
    // Its 9 must not turn up in the recorded calls, since the post uses the first name.
    auto other = center.addObserver(kOtherName, nullptr, NotificationQueue::Main, record(9));
    auto anyNameAgain = center.addObserver({}, nullptr, NotificationQueue::Main, record(4));
    auto third = center.addObserver(kName, nullptr, NotificationQueue::Main, record(5));

    center.post(kName, &poster, {{QStringLiteral("key"), 7}});

    // Checked before any event processing: the delivery happened inside post().
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4, 5}));
    ASSERT_EQ(received.size(), 5u);
    EXPECT_EQ(received[0].name, kName);
    EXPECT_EQ(received[0].object, &poster);
    EXPECT_EQ(received[0].userInfo.value(QStringLiteral("key")).toInt(), 7);
    // The object was given as a plain pointer, so there is no QObject sender to record.
    EXPECT_TRUE(received[0].sender.isNull());
}

// An observer's empty name or null object matches anything, while a set filter must match exactly.
// A post with a null object is therefore missed by an observer that asks for a particular object.
TEST(NotificationCenterTest, NameAndObjectFilters)
{
    // Both hold the same value, so a filter that compared contents instead of addresses would fail
    // the "other object" cases.
    const int a = 0;
    const int b = 0;
    struct Case
    {
        const char *label;
        QString observedName;
        const void *observedObject;
        QString postedName;
        const void *postedObject;
        bool delivered;
    };
    const Case cases[] = {
        {"same name and object", kName, &a, kName, &a, true},
        {"same name, other object", kName, &a, kName, &b, false},
        {"object filter, posted without object", kName, &a, kName, nullptr, false},
        {"any object, posted by one", kName, nullptr, kName, &b, true},
        {"any object, posted without object", kName, nullptr, kName, nullptr, true},
        {"other name", kName, nullptr, kOtherName, nullptr, false},
        {"any name", {}, nullptr, kOtherName, &a, true},
        {"any name, same object", {}, &a, kOtherName, &a, true},
        {"any name, other object", {}, &a, kOtherName, &b, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // A new centre for each row keeps registrations of one case out of the next.
        NotificationCenter center;
        int calls = 0;
        auto token = center.addObserver(c.observedName, c.observedObject, NotificationQueue::Main,
                                        [&calls](const Notification &) { ++calls; });
        center.post(c.postedName, c.postedObject);
        EXPECT_EQ(calls, c.delivered ? 1 : 0);
    }
}

// A post remembers where the observers of its name are; observers added or removed later, and
// a name with the same text in another string, must still be found.
TEST(NotificationCenterTest, ObserversComeAndGoBetweenPostsOfOneName)
{
    NotificationCenter center;
    int calls = 0;
    const auto count = [&calls](const Notification &) { ++calls; };
    // Posting before anyone observes lets the centre remember that the name has no observers; the
    // registration that follows must override that.
    center.post(kName);
    auto first = center.addObserver(kName, nullptr, NotificationQueue::Main, count);
    center.post(kName);
    EXPECT_EQ(calls, 1) << "an observer added after a post of its name without observers";

    // The same text in a buffer of its own, and a prefix of another string's characters.
    const QString copied = QString(kName.constData(), kName.size());
    const QString longer = kName + QStringLiteral("Longer");
    // This string has the same text at a different address, so a lookup that relied on the data
    // pointer alone would miss the observer.
    center.post(copied);
    center.post(longer.first(kName.size()));
    center.post(longer);
    // The copy and the cut-off prefix match, giving 1 + 2 = 3. The longer string does not,
    // although it begins with the same characters.
    EXPECT_EQ(calls, 3);

    auto second = center.addObserver(kName, nullptr, NotificationQueue::Main, count);
    // Other names come and go, which may move the lists of every name.
    std::vector<NotificationToken> others;
    for (int i = 0; i < 100; ++i) {
        others.push_back(center.addObserver(kOtherName + QString::number(i), nullptr,
                                            NotificationQueue::Main, count));
    }
    center.post(kName);
    // Two observers of the name are registered now, so one post takes the count from 3 to 5; the
    // hundred others share the handler but not the name.
    EXPECT_EQ(calls, 5);
    others.clear();
    first.reset();
    center.post(kName);
    // Only the second observer remains, so the post adds one: 5 + 1 = 6.
    EXPECT_EQ(calls, 6);
    second.reset();
    center.post(kName);
    center.post(copied);
    EXPECT_EQ(calls, 6) << "no observer is left";
}

TEST(NotificationCenterTest, QObjectPostRecordsTheSender)
{
    NotificationCenter center;
    QObject object;
    std::vector<Notification> received;
    auto token = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                    [&](const Notification &n) { received.push_back(n); });

    // Passing a QObject pointer selects the overload that also tracks the sender.
    center.post(kName, &object);
    // The cast selects the plain pointer overload: the address is the same, but no sender is
    // recorded.
    center.post(kName, static_cast<const void *>(&object));
    center.post(kName, nullptr, {{QStringLiteral("k"), true}});

    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].object, &object);
    EXPECT_EQ(received[0].sender.data(), &object);
    EXPECT_EQ(received[1].object, &object);
    EXPECT_TRUE(received[1].sender.isNull());
    EXPECT_EQ(received[2].object, nullptr);
    EXPECT_TRUE(received[2].userInfo.value(QStringLiteral("k")).toBool());
}

// Covers removal through the centre, through another handler's token, and through destroying the
// token itself, all while one post is being delivered. A removed observer that has not had its
// turn is skipped, and those after it are still called.
TEST(NotificationCenterTest, ObserverRemovedDuringDeliveryIsNotCalledAfterwards)
{
    NotificationCenter center;
    std::vector<QString> calls;
    // The tokens are declared before their handlers exist because the handlers capture them by
    // reference.
    NotificationToken removesItself;
    NotificationToken removesLater;
    NotificationToken removedByEarlier;
    // The optional lets the handler destroy the token object as a whole, not merely reset it.
    std::optional<NotificationToken> destroyedInItsHandler;

    removesItself = center.addObserver(kName, nullptr, NotificationQueue::Main, [&](const auto &) {
        calls.push_back(QStringLiteral("self"));
        center.removeObserver(removesItself);
    });
    removesLater = center.addObserver(kName, nullptr, NotificationQueue::Main, [&](const auto &) {
        calls.push_back(QStringLiteral("remover"));
        // This observer comes before the one it removes, so "x" must be missing even from the post
        // in progress. In the second post the token is already empty and the reset changes
        // nothing.
        removedByEarlier.reset();
    });
    removedByEarlier
        = center.addObserver(kName, nullptr, NotificationQueue::Main,
                             [&](const auto &) { calls.push_back(QStringLiteral("x")); });
    destroyedInItsHandler.emplace(
        center.addObserver(kName, nullptr, NotificationQueue::Main, [&](const auto &) {
            // The handler's captures must outlive this call, because the next statement still uses
            // them.
            destroyedInItsHandler.reset();
            // The handler keeps running after its own token is gone.
            calls.push_back(QStringLiteral("destroyed"));
        }));
    auto last = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                   [&](const auto &) { calls.push_back(QStringLiteral("last")); });

    center.post(kName);
    EXPECT_EQ(calls,
              (std::vector<QString>{QStringLiteral("self"), QStringLiteral("remover"),
                                    QStringLiteral("destroyed"), QStringLiteral("last")}));
    EXPECT_FALSE(removesItself.isValid());
    EXPECT_FALSE(destroyedInItsHandler.has_value());

    calls.clear();
    center.post(kName);
    // Three of the five registrations ended during the first post, which leaves the remover and
    // the last one.
    EXPECT_EQ(calls, (std::vector<QString>{QStringLiteral("remover"), QStringLiteral("last")}));
}

TEST(NotificationCenterTest, RemovalReleasesTheHandlerAndItsCaptures)
{
    NotificationCenter center;
    auto captured = std::make_shared<int>(0);
    // The weak pointer expires only when no copy of the handler holds the integer any more, which
    // makes the release observable.
    std::weak_ptr<int> watch = captured;
    auto token = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                    [captured](const Notification &) { ++*captured; });
    // From here on the handler's own copies are the only owners.
    captured.reset();

    // A delivery queued for the main thread must not keep the captures alive either.
    onOtherThread([&] { center.post(kName); });
    // The delivery is still waiting in the queue at this point, so the check below fails if that
    // delivery holds the handler itself.
    token.reset();
    EXPECT_TRUE(watch.expired());
    // Runs the stale delivery, which must cope with a registration that has ended.
    EXPECT_TRUE(drainMainThreadQueue());
}

TEST(NotificationCenterTest, HandlerWhoseCapturesOwnTokensRemovesItself)
{
    // The handler owns its own token and another observer's token, so releasing it after it
    // removed itself destroys a token (a second removal): no lock may be held at that moment.
    NotificationCenter center;
    int otherCalls = 0;
    int selfCalls = 0;
    auto other = std::make_shared<NotificationToken>(center.addObserver(
        kOtherName, nullptr, NotificationQueue::Main, [&](const auto &) { ++otherCalls; }));
    // Starts out empty so that the handler can capture the pointer; the assignment below then
    // fills in the token. This makes a cycle: the token keeps the registration, whose handler
    // keeps the token.
    auto self = std::make_shared<NotificationToken>();
    *self = center.addObserver(kName, nullptr, NotificationQueue::Main,
                               [&selfCalls, self, other](const Notification &) {
                                   ++selfCalls;
                                   // Breaks the cycle. The handler goes away after this call, and
                                   // with it the last owner of the other token.
                                   self->reset();
                               });
    std::weak_ptr<NotificationToken> watchSelf = self;
    // Drops the local owners, leaving the handler's captures to keep both tokens alive.
    self.reset();
    other.reset();

    center.post(kName);
    center.post(kName);
    center.post(kOtherName);
    EXPECT_EQ(selfCalls, 1);
    // The other registration ended along with the handler that owned its token, so the last post
    // finds nobody.
    EXPECT_EQ(otherCalls, 0);
    EXPECT_TRUE(watchSelf.expired());
}

TEST(NotificationCenterTest, ObserverAddedDuringDeliveryWaitsForTheNextPost)
{
    NotificationCenter center;
    std::vector<NotificationToken> added;
    int addedCalls = 0;
    auto adder = center.addObserver(kName, nullptr, NotificationQueue::Main, [&](const auto &) {
        // Adds one observer only; otherwise the second post would register another.
        if (added.empty()) {
            // The vector keeps the token after the handler returns; as a local it would end the
            // new registration at once.
            added.push_back(center.addObserver(kName, nullptr, NotificationQueue::Main,
                                               [&](const auto &) { ++addedCalls; }));
        }
    });

    center.post(kName);
    // The new observer matches the name but joined after this post had begun.
    EXPECT_EQ(addedCalls, 0);
    center.post(kName);
    EXPECT_EQ(addedCalls, 1);
}

// A post made inside a handler is delivered completely before the outer post goes on, so "nested"
// lands between the two observers of the first name.
TEST(NotificationCenterTest, HandlerMayPostAnotherNotification)
{
    NotificationCenter center;
    std::vector<QString> calls;
    auto first = center.addObserver(kName, nullptr, NotificationQueue::Main, [&](const auto &) {
        calls.push_back(QStringLiteral("first"));
        center.post(kOtherName);
    });
    auto nested
        = center.addObserver(kOtherName, nullptr, NotificationQueue::Main,
                             [&](const auto &) { calls.push_back(QStringLiteral("nested")); });
    auto second = center.addObserver(kName, nullptr, NotificationQueue::Main, [&](const auto &) {
        calls.push_back(QStringLiteral("second"));
    });

    center.post(kName);
    EXPECT_EQ(calls,
              (std::vector<QString>{QStringLiteral("first"), QStringLiteral("nested"),
                                    QStringLiteral("second")}));

    // The same from a Posting-queue handler on another thread: it must not deadlock either.
    calls.clear();
    int postingCalls = 0;
    auto onPostingThread = center.addObserver(
        kOtherName, nullptr, NotificationQueue::Posting, [&](const Notification &n) {
            ++postingCalls;
            // Stops the recursion: the outer post carries no user info and triggers one more,
            // whose user info is not empty. That makes two calls in all.
            if (n.userInfo.isEmpty()) {
                center.post(kOtherName, nullptr, {{QStringLiteral("nested"), true}});
            }
        });
    onOtherThread([&] { center.post(kOtherName); });
    EXPECT_EQ(postingCalls, 2);
}

// One post serves both queues: the Posting observer runs on the poster's thread before post()
// returns, and the Main observer runs later, in posting order, on the main thread.
TEST(NotificationCenterTest, PostFromAnotherThreadReachesMainObserversOnTheMainThread)
{
    NotificationCenter center;
    std::vector<int> mainOrder;
    std::vector<bool> mainOnMainThread;
    auto mainObserver
        = center.addObserver(kName, nullptr, NotificationQueue::Main, [&](const Notification &n) {
              mainOrder.push_back(n.userInfo.value(QStringLiteral("i")).toInt());
              mainOnMainThread.push_back(QThread::currentThread()
                                         == QCoreApplication::instance()->thread());
          });
    // Written on the posting thread and read by the test, hence atomic; the vectors above are
    // touched on the main thread only.
    std::atomic<int> postingCalls = 0;
    std::atomic<QThread *> postingThread = nullptr;
    auto postingObserver
        = center.addObserver(kName, nullptr, NotificationQueue::Posting, [&](const Notification &) {
              ++postingCalls;
              postingThread = QThread::currentThread();
          });

    QThread *poster = nullptr;
    bool postingRanBeforeReturn = true;
    constexpr int kPosts = 20;
    onOtherThread([&] {
        poster = QThread::currentThread();
        for (int i = 0; i < kPosts; ++i) {
            center.post(kName, nullptr, {{QStringLiteral("i"), i}});
            // Checked right after each post: after the first the count must be 1, after the
            // twentieth 20. A late delivery turns the flag false for good.
            postingRanBeforeReturn = postingRanBeforeReturn && postingCalls == i + 1;
        }
    });
    EXPECT_TRUE(postingRanBeforeReturn);
    // Only the addresses are compared, because Qt's object for the finished thread must not be
    // used any more.
    EXPECT_EQ(postingThread.load(), poster);
    // Nothing reaches the main thread before its event loop runs.
    EXPECT_TRUE(mainOrder.empty());

    // All deliveries must be in before the loop below indexes the vectors.
    ASSERT_TRUE(waitUntil([&] { return mainOrder.size() == kPosts; }));
    for (int i = 0; i < kPosts; ++i) {
        EXPECT_EQ(mainOrder[i], i);
        EXPECT_TRUE(mainOnMainThread[i]);
    }
}

TEST(NotificationCenterTest, QueuedDeliveryChecksTheRegistrationWhenItRuns)
{
    NotificationCenter center;
    int removedCalls = 0;
    int keptCalls = 0;
    auto removed = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                      [&](const auto &) { ++removedCalls; });
    auto kept = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                   [&](const auto &) { ++keptCalls; });

    onOtherThread([&] { center.post(kName); });
    // Falls between the post and its delivery, so only a check made when the delivery runs can
    // stop the call.
    removed.reset();
    ASSERT_TRUE(drainMainThreadQueue());
    EXPECT_EQ(removedCalls, 0);
    // Shows that the delivery did run, so the zero above is not just an empty queue.
    EXPECT_EQ(keptCalls, 1);
}

TEST(NotificationCenterTest, QueuedDeliveryTellsThatTheSenderIsGone)
{
    NotificationCenter center;
    std::vector<Notification> received;
    auto token = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                    [&](const Notification &n) { received.push_back(n); });
    auto *object = new QObject;
    onOtherThread([&] { center.post(kName, object); });
    // The post has returned, but its delivery has not run, since the event loop has not turned
    // yet.
    delete object;

    ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
    // The address still identifies the object but must not be dereferenced; the null sender below
    // is how a handler learns that the object is gone.
    EXPECT_EQ(received[0].object, static_cast<const void *>(object));
    EXPECT_TRUE(received[0].sender.isNull());
}

TEST(NotificationCenterTest, DestroyedCentreDropsQueuedDeliveriesAndIgnoresTokens)
{
    auto center = std::make_unique<NotificationCenter>();
    int calls = 0;
    auto token = center->addObserver(kName, nullptr, NotificationQueue::Main,
                                     [&](const auto &) { ++calls; });
    onOtherThread([&] { center->post(kName); });
    // Destroys the centre with a delivery still queued, which must then find neither the centre
    // nor the handler.
    center.reset();

    ASSERT_TRUE(drainMainThreadQueue());
    EXPECT_EQ(calls, 0);
    token.reset(); // outlives its centre: does nothing
    EXPECT_FALSE(token.isValid());
}

TEST(NotificationCenterTest, MovedTokensKeepOrEndTheRightRegistration)
{
    NotificationCenter center;
    int firstCalls = 0;
    int secondCalls = 0;
    auto first = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                    [&](const auto &) { ++firstCalls; });
    // Moving hands over the registration without ending it, so the handler still answers the next
    // post.
    NotificationToken moved(std::move(first));
    EXPECT_FALSE(first.isValid());
    first.reset(); // a moved-from token ends nothing
    center.post(kName);
    EXPECT_EQ(firstCalls, 1);

    // The new observer is registered first, then the assignment ends the registration the token
    // held before.
    moved = center.addObserver(kName, nullptr, NotificationQueue::Main,
                               [&](const auto &) { ++secondCalls; });
    center.post(kName);
    EXPECT_EQ(firstCalls, 1); // replaced by the assignment
    EXPECT_EQ(secondCalls, 1);

    // The name's last registration ended, and a new one of the same name.
    moved.reset();
    center.post(kName);
    EXPECT_EQ(secondCalls, 1);
    int thirdCalls = 0;
    auto again = center.addObserver(kName, nullptr, NotificationQueue::Main,
                                    [&](const auto &) { ++thirdCalls; });
    center.post(kName);
    EXPECT_EQ(thirdCalls, 1);

    // An empty handler could not be called, so it yields an invalid token instead of a
    // registration.
    EXPECT_FALSE(center.addObserver(kName, nullptr, NotificationQueue::Main, {}).isValid());
}

// Threads register, post and remove at the same time on one centre. The object filter keeps them
// apart, so exact counts can be expected despite the shared name.
TEST(NotificationCenterTest, RegistrationAndPostingFromManyThreads)
{
    NotificationCenter center;
    std::atomic<int> mainCalls = 0;
    // Matches any name and object, so it sees the posts of all threads: 4 * 200 = 800.
    auto mainObserver = center.addObserver({}, nullptr, NotificationQueue::Main,
                                           [&](const auto &) { ++mainCalls; });
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    // Sized up front and never resized, because the elements' addresses serve as the posting
    // objects. Each element is changed only by its own thread, so plain integers are enough.
    std::vector<int> ownCalls(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const void *identity = &ownCalls[t];
            for (int round = 0; round < kRounds; ++round) {
                // The token ends with the round, leaving one live observer per thread. If a
                // registration survived, later posts would push the count above 200.
                auto token = center.addObserver(kName, identity, NotificationQueue::Posting,
                                                [&ownCalls, t](const auto &) { ++ownCalls[t]; });
                center.post(kName, identity);
            }
        });
    }
    for (auto &thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(ownCalls[t], kRounds) << "thread " << t;
    }
    // These deliveries were queued from other threads, so they arrive only while the event loop
    // runs.
    EXPECT_TRUE(waitUntil([&] { return mainCalls == kThreads * kRounds; }));
}

TEST(NotificationCenterTest, DefaultCenterIsOneForTheProcess)
{
    NotificationCenter *fromOtherThread = nullptr;
    onOtherThread([&] { fromOtherThread = NotificationCenter::defaultCenter(); });
    // Without this check, two null pointers would compare equal below.
    ASSERT_NE(NotificationCenter::defaultCenter(), nullptr);
    EXPECT_EQ(NotificationCenter::defaultCenter(), fromOtherThread);
}
