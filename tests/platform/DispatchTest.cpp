#include "platform/Dispatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Dispatch = platform::Dispatch;
using testsupport::waitUntil;

namespace {

void onOtherThread(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

QThread *mainThread()
{
    return QCoreApplication::instance()->thread();
}

// Work queued for the main thread runs in order, so once this marker has run every earlier
// mainAsync has run or been dropped.
bool drainMainThreadQueue()
{
    bool reached = false;
    Dispatch::mainAsync([&reached] { reached = true; });
    return waitUntil([&reached] { return reached; });
}

} // namespace

TEST(DispatchTest, IsMainThreadOnlyOnTheApplicationThread)
{
    EXPECT_TRUE(Dispatch::isMainThread());
    bool onStdThread = true;
    onOtherThread([&] { onStdThread = Dispatch::isMainThread(); });
    EXPECT_FALSE(onStdThread);

    std::atomic<int> inPool = -1;
    Dispatch::globalAsync([&] { inPool = Dispatch::isMainThread() ? 1 : 0; });
    ASSERT_TRUE(waitUntil([&] { return inPool != -1; }));
    EXPECT_EQ(inPool, 0);
}

TEST(DispatchTest, MainAsyncRunsLaterOnTheMainThreadInOrder)
{
    bool ranAtOnce = false;
    Dispatch::mainAsync([&] { ranAtOnce = true; });
    EXPECT_FALSE(ranAtOnce);
    ASSERT_TRUE(drainMainThreadQueue());
    EXPECT_TRUE(ranAtOnce);

    constexpr int kWorks = 100;
    std::vector<int> order;
    bool allOnMainThread = true;
    onOtherThread([&] {
        for (int i = 0; i < kWorks; ++i) {
            Dispatch::mainAsync([&, i] {
                order.push_back(i);
                allOnMainThread = allOnMainThread && QThread::currentThread() == mainThread();
            });
        }
    });
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(waitUntil([&] { return order.size() == kWorks; }));
    EXPECT_TRUE(allOnMainThread);
    for (int i = 0; i < kWorks; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(DispatchTest, MainAsyncIsDroppedWhenItsContextIsDestroyed)
{
    auto *doomed = new QObject;
    QObject kept;
    int doomedRuns = 0;
    int keptRuns = 0;
    Dispatch::mainAsync(doomed, [&] { ++doomedRuns; });
    onOtherThread([&] {
        Dispatch::mainAsync(doomed, [&] { ++doomedRuns; });
        Dispatch::mainAsync(&kept, [&] { ++keptRuns; });
    });
    delete doomed;

    ASSERT_TRUE(drainMainThreadQueue());
    EXPECT_EQ(doomedRuns, 0);
    EXPECT_EQ(keptRuns, 1);
}

TEST(DispatchTest, MainAfterRunsOnTheMainThreadAfterItsDelay)
{
    std::vector<QString> order;
    std::vector<bool> onMainThread;
    auto record = [&](const QString &what) {
        return [&, what] {
            order.push_back(what);
            onMainThread.push_back(QThread::currentThread() == mainThread());
        };
    };
    // Scheduled longest first: the shorter delays still run first.
    Dispatch::mainAfter(0.2, record(QStringLiteral("main 0.2")));
    onOtherThread([&] { Dispatch::mainAfter(0.1, record(QStringLiteral("thread 0.1"))); });
    Dispatch::mainAfter(0.02, record(QStringLiteral("main 0.02")));
    Dispatch::mainAfter(-1, record(QStringLiteral("negative")));
    EXPECT_TRUE(order.empty());

    ASSERT_TRUE(waitUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order,
              (std::vector<QString>{QStringLiteral("negative"), QStringLiteral("main 0.02"),
                                    QStringLiteral("thread 0.1"), QStringLiteral("main 0.2")}));
    EXPECT_EQ(onMainThread, std::vector<bool>(4, true));
}

TEST(DispatchTest, MainAfterIsDroppedWhenItsContextIsDestroyed)
{
    auto *doomed = new QObject;
    QObject kept;
    int doomedRuns = 0;
    int keptRuns = 0;
    Dispatch::mainAfter(0.01, doomed, [&] { ++doomedRuns; });
    onOtherThread([&] { Dispatch::mainAfter(0.01, doomed, [&] { ++doomedRuns; }); });
    Dispatch::mainAfter(std::numeric_limits<double>::quiet_NaN(), &kept, [&] { ++keptRuns; });
    delete doomed;

    bool marker = false;
    Dispatch::mainAfter(0.1, [&] { marker = true; });
    ASSERT_TRUE(waitUntil([&] { return marker; }));
    EXPECT_EQ(doomedRuns, 0);
    EXPECT_EQ(keptRuns, 1);
}

TEST(DispatchTest, GlobalAsyncRunsOnAPoolThread)
{
    std::atomic<QThread *> thread = nullptr;
    Dispatch::globalAsync([&] { thread = QThread::currentThread(); });
    ASSERT_TRUE(waitUntil([&] { return thread != nullptr; }));
    EXPECT_NE(thread.load(), mainThread());
}

// Letting go runs off the main thread, one work after another, and leaves the shared pool to
// the work that someone waits for: a loop finds pool threads while a release is under way.
TEST(DispatchTest, ReleaseAsyncRunsInOrderBesideThePool)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::vector<int> order;
    std::atomic<QThread *> thread = nullptr;
    Dispatch::releaseAsync([&] {
        thread = QThread::currentThread();
        std::unique_lock locker(mutex);
        released.wait(locker, [&] { return release; });
        order.push_back(1);
    });
    std::atomic<bool> second = false;
    Dispatch::releaseAsync([&] {
        std::lock_guard locker(mutex);
        order.push_back(2);
        second = true;
    });
    ASSERT_TRUE(waitUntil([&] { return thread != nullptr; }));
    EXPECT_NE(thread.load(), mainThread());
    // Every pool thread takes a work of its own at once, each holding its thread until all have
    // begun: a release on the pool would keep one of them from beginning.
    const int threads = QThreadPool::globalInstance()->maxThreadCount();
    std::atomic<int> begun = 0;
    std::atomic<int> ended = 0;
    for (int i = 0; i < threads; ++i) {
        Dispatch::globalAsync([&] {
            ++begun;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(6);
            while (begun.load() < threads && std::chrono::steady_clock::now() < until) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ++ended;
        });
    }
    EXPECT_TRUE(waitUntil([&] { return begun.load() == threads; }));
    ASSERT_TRUE(waitUntil([&] { return ended.load() == threads; }, 10000));
    {
        std::lock_guard locker(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitUntil([&] { return second.load(); }));
    std::lock_guard locker(mutex);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST(DispatchTest, SerialQueueRunsBlocksOneAtATimeInOrder)
{
    Dispatch::SerialQueue queue(QStringLiteral("test.serial"));
    EXPECT_EQ(queue.name(), QStringLiteral("test.serial"));

    constexpr int kProducers = 3;
    constexpr int kBlocks = 300;
    std::vector<std::vector<int>> order(kProducers); // touched only by the queue's blocks
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    std::atomic<QThread *> firstThread = nullptr;
    std::atomic<bool> oneThread = true;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < kBlocks; ++i) {
                queue.async([&, p, i] {
                    if (++running != 1) {
                        overlapped = true;
                    }
                    QThread *expected = nullptr;
                    if (!firstThread.compare_exchange_strong(expected, QThread::currentThread())
                        && expected != QThread::currentThread()) {
                        oneThread = false;
                    }
                    order[p].push_back(i);
                    --running;
                });
            }
        });
    }
    for (auto &producer : producers) {
        producer.join();
    }

    // sync() returns after the blocks queued before it, and after its own work.
    QThread *syncThread = nullptr;
    queue.sync([&] { syncThread = QThread::currentThread(); });
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(oneThread);
    EXPECT_EQ(syncThread, firstThread.load());
    EXPECT_NE(syncThread, mainThread());
    for (int p = 0; p < kProducers; ++p) {
        ASSERT_EQ(order[p].size(), std::size_t(kBlocks));
        for (int i = 0; i < kBlocks; ++i) {
            EXPECT_EQ(order[p][i], i);
        }
    }
}

TEST(DispatchTest, SerialQueueSyncFromAnotherQueuesBlock)
{
    Dispatch::SerialQueue outer(QStringLiteral("test.outer"));
    Dispatch::SerialQueue inner(QStringLiteral("test.inner"));
    std::vector<QString> steps;
    outer.sync([&] {
        inner.async([&] { steps.push_back(QStringLiteral("inner async")); });
        inner.sync([&] { steps.push_back(QStringLiteral("inner sync")); });
        steps.push_back(QStringLiteral("outer"));
    });
    EXPECT_EQ(steps,
              (std::vector<QString>{QStringLiteral("inner async"), QStringLiteral("inner sync"),
                                    QStringLiteral("outer")}));
}

TEST(DispatchTest, SerialQueueDestructorRunsWhatIsQueued)
{
    std::atomic<int> runs = 0;
    std::atomic<bool> release = false;
    {
        Dispatch::SerialQueue queue(QStringLiteral("test.drain"));
        // Holds the queue so that everything below is still waiting when the destructor starts.
        queue.async([&] {
            while (!release) {
                std::this_thread::yield();
            }
        });
        for (int i = 0; i < 50; ++i) {
            queue.async([&] {
                ++runs;
                // Queued while draining: runs too.
                queue.async([&] { ++runs; });
            });
        }
        release = true;
    }
    EXPECT_EQ(runs, 100);
}

TEST(DispatchDeathTest, SerialQueueSyncFromItsOwnBlockEndsTheProgram)
{
    EXPECT_DEATH(
        {
            Dispatch::SerialQueue queue(QStringLiteral("test.self"));
            queue.sync([&] { queue.sync([] {}); });
        },
        "QLMAssert failed.*test.self");
    // Through another queue: the first queue's thread is waiting in sync() for the second.
    EXPECT_DEATH(
        {
            Dispatch::SerialQueue first(QStringLiteral("test.first"));
            Dispatch::SerialQueue second(QStringLiteral("test.second"));
            first.async([&] { second.sync([&] { first.sync([] {}); }); });
            first.sync([] {});
        },
        "QLMAssert failed.*test.first");
}

TEST(DispatchTest, ApplyRunsEveryIndexOnce)
{
    Dispatch::apply(0, [](std::size_t) { ADD_FAILURE() << "apply(0) ran its body"; });

    for (const std::size_t count : {std::size_t(1), std::size_t(2), std::size_t(10007)}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> hits(count);
        Dispatch::apply(count, [&](std::size_t index) { ++hits[index]; });
        std::size_t wrong = 0;
        for (const auto &hit : hits) {
            wrong += hit != 1;
        }
        EXPECT_EQ(wrong, 0u);
    }
}

TEST(DispatchTest, NestedApplyCompletes)
{
    // More outer iterations than threads: every pool thread is inside an outer body when the
    // inner loops start, so they complete only because their callers take part.
    const std::size_t outer = std::size_t(std::max(2, QThread::idealThreadCount())) * 4;
    constexpr std::size_t kInner = 64;
    std::atomic<std::size_t> runs = 0;
    Dispatch::apply(outer,
                    [&](std::size_t) { Dispatch::apply(kInner, [&](std::size_t) { ++runs; }); });
    EXPECT_EQ(runs, outer * kInner);
}

TEST(DispatchTest, ApplyInsideGlobalWorkCompletes)
{
    const int works = std::max(2, QThread::idealThreadCount()) * 2;
    std::atomic<int> done = 0;
    std::atomic<int> runs = 0;
    for (int w = 0; w < works; ++w) {
        Dispatch::globalAsync([&] {
            Dispatch::apply(100, [&](std::size_t) { ++runs; });
            ++done;
        });
    }
    ASSERT_TRUE(waitUntil([&] { return done == works; }, 20000));
    EXPECT_EQ(runs, works * 100);
}

// Loops and background work share one pool: a loop started while long work holds every pool
// thread runs on the calling thread alone rather than wait for a thread to come free.
TEST(DispatchTest, ApplyCompletesWhileLongWorkHoldsEveryPoolThread)
{
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    std::atomic<int> holding = 0;
    const int threads = std::max(1, QThreadPool::globalInstance()->maxThreadCount());
    for (int i = 0; i < threads; ++i) {
        Dispatch::globalAsync([&] {
            ++holding;
            std::unique_lock locker(mutex);
            released.wait(locker, [&] { return release; });
            --holding;
        });
    }
    ASSERT_TRUE(waitUntil([&] { return holding == threads; }, 20000));
    std::atomic<std::size_t> runs = 0;
    Dispatch::apply(1000, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs, 1000u);
    {
        std::lock_guard locker(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(waitUntil([&] { return holding == 0; }, 20000));
}

TEST(DispatchTest, OnceRunsOnceAcrossThreads)
{
    std::once_flag flag;
    std::atomic<int> runs = 0;
    Dispatch::apply(16, [&](std::size_t) { Dispatch::once(flag, [&] { ++runs; }); });
    EXPECT_EQ(runs, 1);
}
