/*
 * Carries settings writes from the calling thread to one serial queue and brings their result
 * back. A write puts its request into the state the writer shares with the queue, and starts a
 * queue block only if none is working for that writer. The block takes requests until none is
 * left, records the outcome, wakes the waiting threads and posts the handler to the main thread.
 * The state's mutex guards what both sides touch.
 */
#include "storage/settings/TVKDictionaryFileWriter.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"
#include "storage/settings/TVKDictionaryFileHelper.h"

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The one thread of every settings file's writes.
platform::Dispatch::SerialQueue &settingsQueue()
{
    // Made on first use and never deleted, so no static destructor can end the queue while blocks
    // remain. The empty block handed to sync runs after those queued earlier, which makes its
    // return the sign that they are done.
    static platform::Dispatch::SerialQueue *const queue = [] {
        auto *made = new platform::Dispatch::SerialQueue(u"Settings files"_s);
        // What is queued is on disk before the program ends.
        qAddPostRoutine([] { settingsQueue().sync([] {}); });
        return made;
    }();
    return *queue;
}

// The writers with writes queued or running.
std::atomic<int> g_busyWriters{0};

// Process-wide, and set from other threads than the one that runs beforeWrite, hence its own
// mutex.
struct Hooks
{
    std::mutex mutex;
    std::function<void(const QString &path)> beforeWrite;
    std::function<void()> waitBegins;
};

Hooks &hooks()
{
    static Hooks instance;
    return instance;
}

void runBeforeWriteHook(const QString &path)
{
    // The hook is copied under the lock and called outside it, so a hook that blocks does not hold
    // up the setters.
    std::function<void(const QString &)> hook;
    {
        std::lock_guard locker(hooks().mutex);
        hook = hooks().beforeWrite;
    }
    if (hook) {
        hook(path);
    }
}

void runWaitHook()
{
    std::function<void()> hook;
    {
        std::lock_guard locker(hooks().mutex);
        hook = hooks().waitBegins;
    }
    if (hook) {
        hook();
    }
}

} // namespace

// Owned jointly by the writer and the queue's block, so queued writes outlive the writer.
struct TVKDictionaryFileWriter::State
{
    struct Request
    {
        QString path;
        QVariantMap root;
        quint64 tag = 0;
    };

    // Guards queued, running, outcome and latest; endedHandler is left to the main thread.
    std::mutex mutex;
    std::condition_variable ended;
    // The write asked for and not begun yet: a later one replaces it.
    std::optional<Request> queued;
    // A block of the queue works on this file's writes.
    bool running = false;
    // Overwritten by each write: if tag 1 fails and tag 2 then succeeds before the block ends,
    // only the success of tag 2 remains.
    std::optional<Outcome> outcome;
    // The content of the last write asked for.
    std::optional<QVariantMap> latest;
    // Main thread only.
    std::function<void()> endedHandler;

    // The caller must hold the mutex.
    bool busy() const { return queued.has_value() || running; }

    // On the queue's thread: the writes queued until none is left.
    static void writeQueued(const std::shared_ptr<State> &state)
    {
        // If tags 2 and 3 are asked for while tag 1 is being written, 3 replaces 2 and the next
        // round writes 3.
        for (;;) {
            Request request;
            {
                std::lock_guard locker(state->mutex);
                // Finding nothing queued and clearing running must happen under one lock.
                // Otherwise a write asked for in between would see a running block, start none,
                // and stay queued.
                if (!state->queued) {
                    state->running = false;
                    state->latest.reset();
                    --g_busyWriters;
                    break;
                }
                request = std::move(*state->queued);
                state->queued.reset();
            }
            // From here the file work runs without the mutex, so the main thread can queue newer
            // content meanwhile.
            runBeforeWriteHook(request.path);
            platform::Error error;
            if (!TVKDictionaryFileHelper::writeFile(request.path, request.root, &error)) {
                QLM_ERROR(u"Unable to write new dictionary to URL: "_s + request.path);
                // A null error in an outcome means success, so a failure without a cause is given
                // one.
                if (error.isNull()) {
                    error = {platform::ErrorDomain::Platform,
                             0,
                             u"The file could not be written: "_s + request.path,
                             {}};
                }
            }
            std::lock_guard locker(state->mutex);
            state->outcome = Outcome{request.tag, error};
        }
        state->ended.notify_all();
        // Held weakly, so a handler call still pending does not keep the state of a finished
        // writer alive.
        platform::Dispatch::mainAsync([weak = std::weak_ptr<State>(state)] {
            const std::shared_ptr<State> alive = weak.lock();
            // A copy: the handler may end the writer that holds it.
            const std::function<void()> handler = alive ? alive->endedHandler : nullptr;
            if (handler) {
                handler();
            }
        });
    }
};

TVKDictionaryFileWriter::TVKDictionaryFileWriter() : m_state(std::make_shared<State>()) { }

TVKDictionaryFileWriter::~TVKDictionaryFileWriter()
{
    // The queue's block may keep the state alive after this; clearing the handler is what stops a
    // later call into the owner.
    m_state->endedHandler = nullptr;
}

void TVKDictionaryFileWriter::write(const QString &path, const QVariantMap &root, quint64 tag)
{
    bool start = false;
    {
        std::lock_guard locker(m_state->mutex);
        m_state->queued = State::Request{path, root, tag};
        m_state->latest = root;
        // The exchange returns the old value, so only the call that finds no block running starts
        // one and counts the writer as busy. The block undoes both when it ends.
        start = !std::exchange(m_state->running, true);
        if (start) {
            ++g_busyWriters;
        }
    }
    if (start) {
        settingsQueue().async([state = m_state] { State::writeQueued(state); });
    }
}

std::optional<QVariantMap> TVKDictionaryFileWriter::contentBeingWritten() const
{
    std::lock_guard locker(m_state->mutex);
    return m_state->busy() ? m_state->latest : std::nullopt;
}

bool TVKDictionaryFileWriter::waitForWrites(double seconds) const
{
    {
        std::lock_guard locker(m_state->mutex);
        if (!m_state->busy()) {
            return true;
        }
    }
    // Called without the mutex, so that a hook may let the blocked write go on and finish.
    runWaitHook();
    // The writes may have ended since the first check; the predicate is tested before sleeping, so
    // that wake-up is not missed.
    std::unique_lock locker(m_state->mutex);
    return m_state->ended.wait_for(locker, std::chrono::duration<double>(seconds),
                                   [this] { return !m_state->busy(); });
}

std::optional<TVKDictionaryFileWriter::Outcome> TVKDictionaryFileWriter::takeOutcome()
{
    std::lock_guard locker(m_state->mutex);
    if (m_state->busy()) {
        return std::nullopt;
    }
    // Empties the stored outcome, so the same one is not handed out twice.
    return std::exchange(m_state->outcome, std::nullopt);
}

void TVKDictionaryFileWriter::setWritesEndedHandler(std::function<void()> handler)
{
    m_state->endedHandler = std::move(handler);
}

bool TVKDictionaryFileWriter::anyWritesUnderWay()
{
    // Counts writers, not requests: a writer with one write running and another queued adds one.
    return g_busyWriters.load() > 0;
}

void TVKDictionaryFileWriter::setBeforeWriteHookForTesting(
    std::function<void(const QString &path)> hook)
{
    std::lock_guard locker(hooks().mutex);
    hooks().beforeWrite = std::move(hook);
}

void TVKDictionaryFileWriter::setWaitHookForTesting(std::function<void()> hook)
{
    std::lock_guard locker(hooks().mutex);
    hooks().waitBegins = std::move(hook);
}
