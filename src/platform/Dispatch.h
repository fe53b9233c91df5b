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

// Runs `work` on the shared pool of background threads (QThreadPool::globalInstance()), the one
// pool of the program's background work.
void globalAsync(std::function<void()> work);

// Runs `work` on a thread of its own, after the works queued there before it: for letting go of
// large data (a million items take a tenth of a second), which on the shared pool would keep
// apply() from its helpers while someone waits for it.
void releaseAsync(std::function<void()> work);

// Runs `body(0)` .. `body(count - 1)` in parallel and returns when all have run. The loop runs on
// the same pool as globalAsync, and the calling thread takes part, so that a loop started from
// inside another loop or from pool work completes even when no pool thread is free. `body` must be
// safe to call from several threads at once.
void apply(std::size_t count, const std::function<void(std::size_t index)> &body);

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
