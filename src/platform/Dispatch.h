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

bool isMainThread();

// Runs `work` on the main thread at a later turn of the event loop.
void mainAsync(std::function<void()> work);
// The same, dropped when `context` is destroyed before it runs.
void mainAsync(QObject *context, std::function<void()> work);

// Runs `work` on the main thread after `seconds`.
void mainAfter(double seconds, std::function<void()> work);
void mainAfter(double seconds, QObject *context, std::function<void()> work);

// Runs `work` on the shared pool of background threads.
void globalAsync(std::function<void()> work);

// Runs `body(0)` .. `body(count - 1)` in parallel and returns when all have run. The loop uses a
// pool of its own, so that a loop started from inside pool work cannot starve.
void apply(std::size_t count, const std::function<void(std::size_t index)> &body);

// Runs `work` exactly once per flag, for all threads.
inline void once(std::once_flag &flag, const std::function<void()> &work)
{
    std::call_once(flag, work);
}

// A queue that runs its blocks one after another, in order, on a thread of its own.
class SerialQueue
{
public:
    explicit SerialQueue(const QString &name);
    // Waits for the blocks already queued, then stops the thread.
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    QString name() const;
    void async(std::function<void()> work);
    // Runs `work` on the queue after everything queued before it, and waits for it. Calling
    // sync from a block of the same queue is a broken invariant (it would wait for itself).
    void sync(const std::function<void()> &work);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace platform::Dispatch
