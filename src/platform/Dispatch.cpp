#include "platform/Dispatch.h"

#include "platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <set>
#include <vector>

namespace platform::Dispatch {

namespace {

// The queues whose blocks the current thread runs, directly or on behalf of a thread waiting in
// sync(). sync() on one of them would wait for itself.
thread_local std::vector<const void *> t_heldQueues;

qint64 delayMilliseconds(double seconds)
{
    if (!(seconds > 0)) { // also NaN
        return 0;
    }
    const double ms = std::ceil(seconds * 1000.0);
    return ms >= double(INT_MAX) ? INT_MAX : qint64(ms);
}

// The deadlines of the delayed works not run yet, read and changed on the main thread only.
std::multiset<qint64> &pendingDeadlines()
{
    static std::multiset<qint64> deadlines;
    return deadlines;
}

void startTimer(qint64 ms, std::function<void()> work)
{
    const qint64 due = QDeadlineTimer(ms).deadline();
    pendingDeadlines().insert(due);
    QTimer::singleShot(std::chrono::milliseconds(ms), QCoreApplication::instance(),
                       [due, work = std::move(work)] {
                           auto &deadlines = pendingDeadlines();
                           if (const auto found = deadlines.find(due); found != deadlines.end()) {
                               deadlines.erase(found);
                           }
                           work();
                       });
}

// Called on the main thread. The delay counts from the call of mainAfter, so a hop from another
// thread does not lengthen it.
void startTimer(const QDeadlineTimer &deadline, std::function<void()> work)
{
    startTimer(std::max<qint64>(0, deadline.remainingTime()), std::move(work));
}

std::function<void()> guarded(QObject *context, std::function<void()> work)
{
    return [guard = QPointer<QObject>(context), work = std::move(work)] {
        if (guard) {
            work();
        }
    };
}

// Shared by the calling thread and the helpers of one apply(). A helper that starts after the
// loop is done only reads `next`, so the state lives on with it while `body` may not.
struct ApplyState
{
    std::size_t count = 0;
    std::size_t chunk = 1;
    const std::function<void(std::size_t)> *body = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable allFinished;

    void run()
    {
        for (;;) {
            const std::size_t begin = next.fetch_add(chunk);
            if (begin >= count) {
                return;
            }
            const std::size_t end = std::min(count, begin + chunk);
            for (std::size_t index = begin; index < end; ++index) {
                (*body)(index);
            }
            if (finished.fetch_add(end - begin) + (end - begin) == count) {
                std::lock_guard locker(mutex);
                allFinished.notify_all();
            }
        }
    }

    void wait()
    {
        std::unique_lock locker(mutex);
        allFinished.wait(locker, [this] { return finished.load() == count; });
    }
};

// The pool of the program's background work, with a thread per usable processor. Not Qt's global
// pool (QThreadPool::globalInstance), which Qt paints large areas with and waits for on the main
// thread: behind loops that kept every thread of it, a keystroke in the filter field over a
// million items waited 270 ms to paint a scroll bar. Qt sizes its pools by the machine's
// processors (QThread::idealThreadCount), which for a process pinned to a few of them makes
// threads that only take turns, and a loop that waits for all of its helpers waits for one that
// is not running. Destroyed at the end of the process once the work it runs has ended.
//
// The pool's threads run at a lower priority (a nice value kWorkerNiceIncrement above the thread
// that made the pool) than the main thread and Qt's X event thread, which otherwise wait for a
// processor behind the pool's loops: 30 header clicks at a million items, with a busy loop beside
// the program on each of its 5 processors, held the window at most 43, 49, 103, 132 and 172 ms in
// five runs at the same priority, 36, 39, 41, 41, 45 and 147 ms lowered by 5 (15-17 ms and
// 11-14 ms without the busy loops). Lowered by 10 was no better (36 to 405 ms) and would starve
// the work longer on a busy machine. The main thread waits for pool threads only for a slice or a
// chunk that one has begun (apply, BackgroundLoop::finish) or for work that it hands over whole
// and rarely (the list's ordering when items change under it): lowered, those take longer only
// on a busy machine.
// The price is paid by the work the user waits for behind a progress sheet, and only on a busy
// machine: at a million items beside a busy thread on each processor (bench_library_roads with
// TAMSEL_BENCH_COMPETING_LOAD=1, two runs each), an import of 100 files shows in 1.67-1.72 s
// lowered against 1.11-1.13 s, the opening in 3.0-4.0 s against 2.7-2.8 s, a Delete of 1,111
// rows in 0.90-0.96 s against 0.77-0.81 s, the window answering within 30 ms throughout either
// way. A window that answers comes first.
// Qt's thread priorities do not serve: under SCHED_OTHER, Qt 6 leaves LowPriority and
// LowestPriority as they were, and IdlePriority is SCHED_IDLE, which a busy machine starves (the
// sort would wait for minutes, and the main thread with it where it waits for a slice).
constexpr int kWorkerNiceIncrement = 5;

struct Pool
{
    Pool() : workerNice(std::min(19, threadNice() + kWorkerNiceIncrement))
    {
        threads.setMaxThreadCount(usableProcessorCount());
    }

    // The nice value of the calling thread (Linux keeps one per thread).
    static int threadNice()
    {
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(gettid()));
        return errno == 0 ? nice : 0;
    }

    // Lowers the calling pool thread once. A thread that the pool made from one of its own
    // threads inherits the lowered value, so the target is absolute. A failure is logged once:
    // the work runs as well at the higher priority.
    void lowerCurrentThread() const
    {
        thread_local bool lowered = false;
        if (lowered) {
            return;
        }
        lowered = true;
        if (threadNice() >= workerNice
            || setpriority(PRIO_PROCESS, id_t(gettid()), workerNice) == 0) {
            return;
        }
        const int error = errno;
        static std::once_flag logged;
        std::call_once(logged, [error, this] {
            QLM_WARNING(QStringLiteral("Background threads keep the main thread's priority: "
                                       "setting nice %1 failed (%2)")
                            .arg(workerNice)
                            .arg(QString::fromLocal8Bit(strerror(error))));
        });
    }

    QThreadPool threads;
    const int workerNice;
    // The pieces of work handed to the threads and not yet ended.
    std::mutex runningMutex;
    std::condition_variable runningEnded;
    std::size_t running = 0;
};

// The pool lives until the process ends: at its end the work still running is waited for, and its
// idle threads are left as they are. Destroying the pool there took its threads down while the
// process went on ending, and a thread still in its last steps held the only reference to its
// Qt thread data: the leak checker of the test builds saw it as lost (1 run in 12 of a test
// suite on two busy processors).
Pool &pool()
{
    static Pool *const shared = new Pool;
    static const struct WaitAtTheEnd
    {
        ~WaitAtTheEnd()
        {
            std::unique_lock lock(shared->runningMutex);
            shared->runningEnded.wait(lock, [] { return shared->running == 0; });
        }
    } waitAtTheEnd;
    return *shared;
}

int poolThreadCount()
{
    return pool().threads.maxThreadCount();
}

void startOnPool(std::function<void()> work)
{
    Pool &shared = pool();
    {
        const std::lock_guard lock(shared.runningMutex);
        ++shared.running;
    }
    shared.threads.start([&shared, work = std::move(work)]() mutable {
        shared.lowerCurrentThread();
        work();
        // What the work captured goes before its end is told.
        work = nullptr;
        const std::lock_guard lock(shared.runningMutex);
        if (--shared.running == 0) {
            shared.runningEnded.notify_all();
        }
    });
}

} // namespace

int usableProcessorCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        return std::max(1, CPU_COUNT(&set));
    }
    return std::max(1, QThread::idealThreadCount());
}

bool isMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void mainAsync(std::function<void()> work)
{
    if (!work) {
        return;
    }
    QCoreApplication *application = QCoreApplication::instance();
    if (!application) {
        QLM_ERROR(QStringLiteral("No application object: work for the main thread is dropped"));
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

void mainAsync(QObject *context, std::function<void()> work)
{
    if (!work) {
        return;
    }
    mainAsync(guarded(context, std::move(work)));
}

void mainAfter(double seconds, std::function<void()> work)
{
    if (!work) {
        return;
    }
    const qint64 ms = delayMilliseconds(seconds);
    if (isMainThread()) {
        startTimer(ms, std::move(work));
        return;
    }
    mainAsync([deadline = QDeadlineTimer(ms), work = std::move(work)]() mutable {
        startTimer(deadline, std::move(work));
    });
}

void mainAfter(double seconds, QObject *context, std::function<void()> work)
{
    if (!work) {
        return;
    }
    mainAfter(seconds, guarded(context, std::move(work)));
}

bool hasDelayedWorkDueWithin(double seconds)
{
    const auto &deadlines = pendingDeadlines();
    return !deadlines.empty()
        && *deadlines.begin() <= QDeadlineTimer(delayMilliseconds(seconds)).deadline();
}

void globalAsync(std::function<void()> work)
{
    if (!work) {
        return;
    }
    startOnPool(std::move(work));
}

void apply(std::size_t count, const std::function<void(std::size_t index)> &body)
{
    if (count == 0) {
        return;
    }
    if (count == 1) {
        body(0);
        return;
    }
    const std::size_t threads = std::size_t(std::max(1, poolThreadCount()));
    auto state = std::make_shared<ApplyState>();
    state->count = count;
    state->body = &body;
    // About eight chunks per thread balances uneven iterations against the cost of claiming one.
    state->chunk = std::max<std::size_t>(1, count / ((threads + 1) * 8));
    const std::size_t chunks = (count + state->chunk - 1) / state->chunk;
    const std::size_t helpers = std::min(threads, chunks - 1);
    for (std::size_t i = 0; i < helpers; ++i) {
        startOnPool([state] { state->run(); });
    }
    // The calling thread works too: when every pool thread is busy (a loop inside a loop, or
    // long work of globalAsync), it runs all the iterations itself rather than wait for helpers
    // that cannot start. A helper that starts late finds no iteration left and ends.
    state->run();
    state->wait();
}

struct BackgroundLoop::State
{
    std::mutex mutex;
    std::condition_variable endedCondition;
    std::size_t count = 0;
    std::size_t next = 0;
    std::size_t running = 0;
    std::size_t finished = 0;
    bool started = false;
    bool cancelled = false;
    bool ending = false;
    bool ended = false;
    std::function<void(std::size_t)> body;
    std::function<void(bool)> onEnd;

    // The next index for the calling thread, or none.
    bool claim(std::size_t *index)
    {
        std::lock_guard locker(mutex);
        if (cancelled || ending || next >= count) {
            return false;
        }
        *index = next++;
        ++running;
        return true;
    }

    // Called with the lock held; ends the loop when nothing runs or will.
    void endIfIdle(std::unique_lock<std::mutex> &locker)
    {
        if (ending || running > 0 || (finished < count && !cancelled)) {
            return;
        }
        ending = true;
        const bool completed = finished == count;
        std::function<void(bool)> end = std::move(onEnd);
        std::function<void(std::size_t)> done = std::move(body);
        locker.unlock();
        done = nullptr;
        if (end) {
            end(completed);
            end = nullptr;
        }
        locker.lock();
        ended = true;
        endedCondition.notify_all();
    }

    void runIndices()
    {
        std::size_t index = 0;
        while (claim(&index)) {
            body(index);
            std::unique_lock locker(mutex);
            --running;
            ++finished;
            endIfIdle(locker);
        }
    }
};

BackgroundLoop::BackgroundLoop(std::size_t count, std::function<void(std::size_t index)> body,
                               std::function<void(bool completed)> ended)
    : d(std::make_shared<State>())
{
    d->count = count;
    d->body = std::move(body);
    d->onEnd = std::move(ended);
}

BackgroundLoop::~BackgroundLoop()
{
    cancel();
}

void BackgroundLoop::start()
{
    std::size_t threads = 0;
    {
        std::unique_lock locker(d->mutex);
        if (d->started || d->ending) {
            return;
        }
        d->started = true;
        threads = std::min(d->count - d->next, std::size_t(poolThreadCount()));
        d->endIfIdle(locker);
    }
    for (std::size_t i = 0; i < threads; ++i) {
        startOnPool([state = d] { state->runIndices(); });
    }
}

void BackgroundLoop::cancel()
{
    std::unique_lock locker(d->mutex);
    d->cancelled = true;
    d->endIfIdle(locker);
}

void BackgroundLoop::finish()
{
    d->runIndices();
    std::unique_lock locker(d->mutex);
    d->endIfIdle(locker);
    d->endedCondition.wait(locker, [this] { return d->ended; });
}

bool BackgroundLoop::hasEnded() const
{
    std::lock_guard locker(d->mutex);
    return d->ending;
}

struct SerialQueue::Private
{
    struct Block
    {
        std::function<void()> work;
        // For sync(): the caller's held queues, and the flag it waits on.
        std::vector<const void *> heldByCaller;
        bool *done = nullptr;
    };

    QString name;
    std::mutex mutex;
    std::condition_variable blockQueued;
    std::condition_variable syncDone;
    std::deque<Block> blocks;
    bool stopping = false;
    std::unique_ptr<QThread> thread;

    void enqueue(Block block)
    {
        {
            std::lock_guard locker(mutex);
            blocks.push_back(std::move(block));
        }
        blockQueued.notify_one();
    }

    bool isHeldByCurrentThread() const
    {
        return std::find(t_heldQueues.begin(), t_heldQueues.end(), this) != t_heldQueues.end();
    }

    void runBlocks()
    {
        for (;;) {
            Block block;
            {
                std::unique_lock locker(mutex);
                blockQueued.wait(locker, [this] { return stopping || !blocks.empty(); });
                if (blocks.empty()) {
                    return;
                }
                block = std::move(blocks.front());
                blocks.pop_front();
            }
            t_heldQueues = std::move(block.heldByCaller);
            t_heldQueues.push_back(this);
            block.work();
            t_heldQueues.clear();
            block.work = nullptr; // its captures die before the waiting caller goes on
            if (block.done) {
                std::lock_guard locker(mutex);
                *block.done = true;
                syncDone.notify_all();
            }
        }
    }
};

SerialQueue::SerialQueue(const QString &name) : d(std::make_unique<Private>())
{
    d->name = name;
    d->thread.reset(QThread::create([d = d.get()] { d->runBlocks(); }));
    d->thread->setObjectName(name); // the thread's name in debuggers and `top -H`
    d->thread->start();
}

SerialQueue::~SerialQueue()
{
    QLM_ASSERT(!d->isHeldByCurrentThread(),
               u"SerialQueue \"" + d->name + u"\" destroyed from one of its own blocks");
    {
        std::lock_guard locker(d->mutex);
        d->stopping = true;
    }
    d->blockQueued.notify_one();
    d->thread->wait();
}

QString SerialQueue::name() const
{
    return d->name;
}

void SerialQueue::async(std::function<void()> work)
{
    if (!work) {
        return;
    }
    d->enqueue({std::move(work), {}, nullptr});
}

void SerialQueue::sync(const std::function<void()> &work)
{
    QLM_ASSERT(!d->isHeldByCurrentThread(),
               u"SerialQueue::sync on queue \"" + d->name + u"\" from one of its own blocks");
    if (!work) {
        return;
    }
    bool done = false;
    d->enqueue({[&work] { work(); }, t_heldQueues, &done});
    std::unique_lock locker(d->mutex);
    d->syncDone.wait(locker, [&done] { return done; });
}

} // namespace platform::Dispatch
