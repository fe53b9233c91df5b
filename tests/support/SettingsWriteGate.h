#pragma once

// Holds the writes of settings files on their thread, just before each begins, until the gate
// opens: when the test opens it or, unless told otherwise, as soon as anyone waits for the writes
// (a close, a move). For tests of what the program reads and does while a write is under way.

#include "storage/settings/TVKDictionaryFileWriter.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace testsupport {

class SettingsWriteGate
{
public:
    enum class WhenWaitedFor { Opens, StaysShut };

    explicit SettingsWriteGate(WhenWaitedFor whenWaitedFor = WhenWaitedFor::Opens)
        : m_state(std::make_shared<State>())
    {
        // The hooks hold the state, not the gate: a writing thread may still be on its way out
        // of the hook when the gate goes.
        TVKDictionaryFileWriter::setBeforeWriteHookForTesting([state = m_state](const QString &) {
            std::unique_lock locker(state->mutex);
            ++state->reached;
            state->mostAtOnce = std::max(state->mostAtOnce, ++state->inside);
            state->changed.notify_all();
            state->changed.wait(locker, [&state] { return state->open; });
            --state->inside;
        });
        if (whenWaitedFor == WhenWaitedFor::Opens) {
            TVKDictionaryFileWriter::setWaitHookForTesting([state = m_state] {
                std::lock_guard locker(state->mutex);
                state->waitedFor = true;
                state->open = true;
                state->changed.notify_all();
            });
        }
    }
    ~SettingsWriteGate()
    {
        open();
        TVKDictionaryFileWriter::setBeforeWriteHookForTesting({});
        TVKDictionaryFileWriter::setWaitHookForTesting({});
    }
    SettingsWriteGate(const SettingsWriteGate &) = delete;
    SettingsWriteGate &operator=(const SettingsWriteGate &) = delete;

    void open()
    {
        std::lock_guard locker(m_state->mutex);
        m_state->open = true;
        m_state->changed.notify_all();
    }

    // Waits until `count` writes have reached the gate; false after five seconds.
    bool waitUntilReached(int count = 1)
    {
        std::unique_lock locker(m_state->mutex);
        return m_state->changed.wait_for(locker, std::chrono::seconds(5),
                                         [&] { return m_state->reached >= count; });
    }

    // The writes that reached the gate so far.
    int reached() const
    {
        std::lock_guard locker(m_state->mutex);
        return m_state->reached;
    }
    // The most writes that were at the gate at one time.
    int mostAtOnce() const
    {
        std::lock_guard locker(m_state->mutex);
        return m_state->mostAtOnce;
    }
    // Whether someone waited for writes under way.
    bool waitedFor() const
    {
        std::lock_guard locker(m_state->mutex);
        return m_state->waitedFor;
    }

private:
    struct State
    {
        mutable std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        bool waitedFor = false;
        int reached = 0;
        int inside = 0;
        int mostAtOnce = 0;
    };
    std::shared_ptr<State> m_state;
};

} // namespace testsupport
