#include "platform/Dispatch.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cerrno>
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

// Work that holds every thread of the shared pool until released.
class PoolHold
{
public:
    ~PoolHold() { release(); }

    bool holdEveryThread()
    {
        const int threads = Dispatch::usableProcessorCount();
        for (int i = 0; i < threads; ++i) {
            Dispatch::globalAsync([this] {
                ++m_holding;
                std::unique_lock locker(m_mutex);
                m_released.wait(locker, [this] { return m_release; });
                --m_holding;
            });
        }
        return waitUntil([&] { return m_holding == threads; }, 20000);
    }

    bool release()
    {
        {
            std::lock_guard locker(m_mutex);
            m_release = true;
        }
        m_released.notify_all();
        return waitUntil([this] { return m_holding == 0; }, 20000);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_release = false;
    std::atomic<int> m_holding = 0;
};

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

int currentThreadNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
    EXPECT_EQ(errno, 0);
    return nice;
}

// The pool's threads give way to the thread that uses the pool (the main thread in the
// program), whichever of globalAsync, apply or a background loop brought them; the share of
// apply that runs on the calling thread keeps the caller's priority.
TEST(DispatchTest, PoolThreadsRunAtALowerPriorityThanTheirCaller)
{
    const int callerNice = currentThreadNice();
    if (callerNice >= 19) {
        GTEST_SKIP() << "the test runs at the lowest priority already";
    }
    std::atomic<int> asyncNice = -100;
    Dispatch::globalAsync([&] { asyncNice = currentThreadNice(); });
    ASSERT_TRUE(waitUntil([&] { return asyncNice != -100; }));
    EXPECT_GT(asyncNice, callerNice);

    std::mutex mutex;
    std::vector<int> helperNices;
    Dispatch::apply(1000, [&](std::size_t) {
        const int nice = currentThreadNice();
        if (QThread::currentThread() != mainThread()) {
            std::lock_guard locker(mutex);
            helperNices.push_back(nice);
        }
    });
    for (const int nice : helperNices) {
        EXPECT_GT(nice, callerNice);
    }
    EXPECT_EQ(currentThreadNice(), callerNice);

    std::atomic<int> loopNice = -100;
    Dispatch::BackgroundLoop loop(
        1, [&](std::size_t) { loopNice = currentThreadNice(); }, [](bool) {});
    loop.start();
    ASSERT_TRUE(waitUntil([&] { return loop.hasEnded(); }));
    EXPECT_GT(loopNice, callerNice);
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
    PoolHold hold;
    ASSERT_TRUE(hold.holdEveryThread());
    std::atomic<std::size_t> runs = 0;
    Dispatch::apply(1000, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs, 1000u);
    ASSERT_TRUE(hold.release());
}

// Thread counts follow the processors the process may use, not the machine's: a process pinned to
// one processor gets a count of one.
TEST(DispatchTest, UsableProcessorsFollowTheAffinityMask)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    EXPECT_EQ(Dispatch::usableProcessorCount(), CPU_COUNT(&all));
    int first = 0;
    while (!CPU_ISSET(first, &all)) {
        ++first;
    }
    // On a thread of its own, whose mask is its own.
    int pinned = 0;
    onOtherThread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        pinned = Dispatch::usableProcessorCount();
    });
    EXPECT_EQ(pinned, 1);
}

// The pool has a thread per usable processor, and is not Qt's global pool, which Qt paints large
// areas with while the main thread waits: with every thread of the pool held, more work waits for
// one, and work on Qt's pool runs.
TEST(DispatchTest, ThePoolHasAThreadPerUsableProcessorApartFromQtsPool)
{
    PoolHold hold;
    ASSERT_TRUE(hold.holdEveryThread());
    std::atomic<bool> ranOnOurs = false;
    Dispatch::globalAsync([&ranOnOurs] { ranOnOurs = true; });
    std::atomic<bool> ranOnQts = false;
    QThreadPool::globalInstance()->start([&ranOnQts] { ranOnQts = true; });
    EXPECT_TRUE(waitUntil([&ranOnQts] { return ranOnQts.load(); }));
    EXPECT_FALSE(ranOnOurs) << "a thread more than the usable processors";
    ASSERT_TRUE(hold.release());
    EXPECT_TRUE(waitUntil([&ranOnOurs] { return ranOnOurs.load(); }));
}

// A background loop runs every index once on the pool and ends once, on its own; finish() does
// what no thread has begun on the calling thread, so it completes while every pool thread is
// held, and a cancelled loop ends once the indices already running have returned.
TEST(DispatchTest, BackgroundLoopRunsEveryIndexOnceAndEndsOnce)
{
    for (const std::size_t count : {std::size_t(0), std::size_t(1), std::size_t(5000)}) {
        SCOPED_TRACE(count);
        std::vector<std::atomic<int>> hits(count);
        std::atomic<int> ends = 0;
        std::atomic<bool> completed = false;
        Dispatch::BackgroundLoop loop(
            count, [&](std::size_t index) { ++hits[index]; },
            [&](bool all) {
                completed = all;
                ++ends;
            });
        loop.start();
        ASSERT_TRUE(waitUntil([&] { return ends == 1; }, 20000));
        EXPECT_TRUE(loop.hasEnded());
        EXPECT_TRUE(completed);
        EXPECT_EQ(std::count_if(hits.begin(), hits.end(), [](const auto &hit) { return hit != 1; }),
                  0);
        loop.finish();
        EXPECT_EQ(ends, 1);
    }

    // Every pool thread held: finish() runs the loop here.
    PoolHold hold;
    ASSERT_TRUE(hold.holdEveryThread());
    std::atomic<std::size_t> runs = 0;
    bool endedHere = false;
    {
        Dispatch::BackgroundLoop loop(
            100, [&](std::size_t) { ++runs; },
            [&](bool all) { endedHere = all && QThread::currentThread() == mainThread(); });
        loop.start();
        loop.finish();
        EXPECT_TRUE(loop.hasEnded());
    }
    EXPECT_EQ(runs, 100u);
    EXPECT_TRUE(endedHere);

    // Cancelled while its pool tasks wait behind the held threads: it ends at once, and they
    // run nothing when they come.
    std::atomic<int> cancelledEnds = 0;
    bool cancelledCompleted = true;
    {
        Dispatch::BackgroundLoop loop(
            100, [&](std::size_t) { ++runs; },
            [&](bool all) {
                cancelledCompleted = all;
                ++cancelledEnds;
            });
        loop.start();
        loop.cancel();
        EXPECT_TRUE(loop.hasEnded());
        loop.finish();
    }
    EXPECT_EQ(cancelledEnds, 1);
    EXPECT_FALSE(cancelledCompleted);
    ASSERT_TRUE(hold.release());
    std::atomic<bool> drained = false;
    Dispatch::globalAsync([&] { drained = true; });
    ASSERT_TRUE(waitUntil([&] { return drained.load(); }, 20000));
    EXPECT_EQ(runs, 100u);
}

TEST(DispatchTest, OnceRunsOnceAcrossThreads)
{
    std::once_flag flag;
    std::atomic<int> runs = 0;
    Dispatch::apply(16, [&](std::size_t) { Dispatch::once(flag, [&] { ++runs; }); });
    EXPECT_EQ(runs, 1);
}
