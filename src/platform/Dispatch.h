#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

class QObject;

// Queues and loops in the manner of the program's original dispatch library.
//
// Rule of the code base: background work computes; it changes in-memory items or widgets only
// through the main thread, slice by slice, because the views read those items while they paint.
namespace platform::Dispatch {

// True on the thread of the application object (false while there is none).
bool isMainThread();

// Runs `work` on the main thread at a later turn of the event loop, never before this returns;
// callable from any thread. Works queued one after another run in that order. Without an
// application object there is no main event loop: the work is dropped with a logged error.
void mainAsync(std::function<void()> work);
// The same, dropped when `context` is destroyed before it runs. `context` must be alive when
// this is called and should live on the main thread, where the check is made.
void mainAsync(QObject *context, std::function<void()> work);

// Runs `work` on the main thread once `seconds` have passed since the call; callable from any
// thread. Zero, negative and NaN delays mean "at a later turn", as mainAsync.
void mainAfter(double seconds, std::function<void()> work);
void mainAfter(double seconds, QObject *context, std::function<void()> work);
// Whether a work of mainAfter that has reached the main thread's timers has not run yet and is
// due within `seconds` from now (also when it is overdue). Main thread only; for tests that let
// pending work happen before they check that nothing else did.
bool hasDelayedWorkDueWithin(double seconds);

// The processors that this process may run on (its affinity mask, sched_getaffinity), at least
// one; the machine's count when the mask cannot be read. A process pinned to 6 of 15 processors
// (taskset, a container's cpuset) counts 6: more threads than that only take turns on them.
int usableProcessorCount();

// Runs `work` on the shared pool of background threads, the one pool of the program's background
// work (not Qt's global pool, which Qt paints with), which has a thread per usable processor.
// Its threads run at a lower priority (a higher nice value) than the thread that first used the
// pool, the main thread in the program, so that they give way to it.
void globalAsync(std::function<void()> work);

// Runs `body(0)` .. `body(count - 1)` in parallel and returns when all have run. The loop runs on
// the same pool as globalAsync, and the calling thread takes part, so that a loop started from
// inside another loop or from pool work completes even when no pool thread is free; the calling
// thread's share runs at its own priority. `body` must be safe to call from several threads at
// once.
void apply(std::size_t count, const std::function<void(std::size_t index)> &body);

// A parallel loop that its caller does not wait for: body(0) .. body(count - 1) run on the pool's
// threads (one per usable processor at most, and at most one per index), each index once, and
// `ended` runs once no index runs any more or ever will: with true when every index ran, with
// false when the loop was cancelled first. It runs on the thread that ended the last index (or on
// the one that cancelled a loop with none running), so it only hands on what it needs to (a
// mainAsync); what it captures is let go of when it returns, and so is `body`.
//
// The caller never waits for a pool thread that may not have begun: finish() runs on the calling
// thread whatever no thread has begun yet, and waits only for the indices already running, which
// the callers keep short (a slice of a few thousand items).
class BackgroundLoop
{
public:
    BackgroundLoop(std::size_t count, std::function<void(std::size_t index)> body,
                   std::function<void(bool completed)> ended);
    // Cancels the loop.
    ~BackgroundLoop();
    BackgroundLoop(const BackgroundLoop &) = delete;
    BackgroundLoop &operator=(const BackgroundLoop &) = delete;

    // Hands the loop to the pool. A loop of no index ends at once (`ended` runs within).
    void start();
    // No index begins after this; those running go on, and `ended(false)` follows them (within
    // this call when none runs). Nothing once the loop has ended.
    void cancel();
    // Runs the indices that no thread has begun on the calling thread, then waits until the loop
    // has ended and `ended` has returned. Also for a loop not started, or cancelled (which only
    // waits for the indices running).
    void finish();
    // Whether no index runs any more or ever will: what the indices did is seen by the caller
    // from here on (`ended` may still be running).
    bool hasEnded() const;

private:
    struct State;
    std::shared_ptr<State> d;
};

// Runs `work` exactly once per flag, for all threads.
inline void once(std::once_flag &flag, const std::function<void()> &work)
{
    std::call_once(flag, work);
}

// A queue that runs its blocks one after another, in order, on a thread of its own (named after
// the queue). Blocks may be queued from any thread.
class SerialQueue
{
public:
    explicit SerialQueue(const QString &name);
    // Waits for the blocks already queued (and those they queue), then stops the thread. Must not
    // be called from one of the queue's own blocks.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString name() const;
    void async(std::function<void()> work);
    // Runs `work` on the queue after everything queued before it, and waits for it. Calling
    // sync from a block of the same queue is a broken invariant (it would wait for itself) and
    // ends the program, also when the block reached this queue through sync on another queue.
    void sync(const std::function<void()> &work);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::Dispatch
