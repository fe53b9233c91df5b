#pragma once

// The longest time that the main thread stays away from its event loop while a meter is on, as a
// user sees it: a window that does not answer. A thread of the meter posts a ping to the main
// thread every 5 ms, one at a time, and the main thread answers it at its next turn of the event
// loop; a ping that waits tells a stall of that length, less up to the 5 ms between pings. This is
// how a window manager finds a window that does not answer, and it keeps the main thread as idle
// as it would be without the meter (a timer of 0 ms would keep its loop spinning).
//
//   benchstall::StallMeter stalls;   // after the application object exists
//   stalls.start();                  // on the main thread, as the user's action begins
//   ...                              // the action, up to its result shown
//   stalls.stop();
//   state.counters["max_stall_ms"] = stalls.maxStallMs();
//
// runInBackground(work) runs a user's action as a sheet's run does it: on the program's pool of
// background threads while the main thread turns its event loop.
//
// CompetingLoad keeps every processor that the process may use busy while it lives, as other
// programs do on a user's machine: with TAMSEL_BENCH_COMPETING_LOAD=1 the benchmarks of a user's
// actions run each timed action beside one (competingLoadIfAsked()), and their max_stall_ms tells
// whether the window still answers then.

#include "platform/Dispatch.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <sched.h>
#include <string_view>
#include <thread>
#include <vector>

namespace benchstall {

class StallMeter
{
public:
    StallMeter() : d(std::make_shared<State>())
    {
        m_thread = std::thread([d = d] { d->ping(); });
    }
    ~StallMeter()
    {
        {
            std::lock_guard locker(d->mutex);
            d->quit = true;
        }
        d->wake.notify_all();
        m_thread.join();
    }
    StallMeter(const StallMeter &) = delete;
    StallMeter &operator=(const StallMeter &) = delete;

    // Begins a measured span. Main thread.
    void start()
    {
        {
            std::lock_guard locker(d->mutex);
            d->on = true;
            d->waiting = false;
        }
        d->wake.notify_all();
    }
    // Ends the span; a ping still waiting counts up to now. Main thread.
    void stop()
    {
        std::lock_guard locker(d->mutex);
        if (d->waiting) {
            d->record(Clock::now());
        }
        d->on = false;
    }
    // The longest stall of the spans so far, in milliseconds.
    double maxStallMs() const
    {
        std::lock_guard locker(d->mutex);
        return d->longestMs;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{5};

    // Shared with the pinging thread and the pings in the main thread's queue, which may outlive
    // the meter.
    struct State : std::enable_shared_from_this<State>
    {
        std::mutex mutex;
        std::condition_variable wake;
        bool quit = false;
        bool on = false;
        // A ping posted and not answered yet; its number and when it was posted.
        bool waiting = false;
        std::uint64_t number = 0;
        Clock::time_point postedAt;
        double longestMs = 0;

        void record(Clock::time_point now)
        {
            const double ms = std::chrono::duration<double, std::milli>(now - postedAt).count();
            longestMs = std::max(longestMs, ms);
            waiting = false;
            if (ms > 40 && std::getenv("TAMSEL_BENCH_PERF_CONTROL")) {
                // The steady clock is CLOCK_MONOTONIC: for `perf record -k CLOCK_MONOTONIC` and
                // `perf report --time from,to`.
                const auto seconds = [](Clock::time_point at) {
                    return std::chrono::duration<double>(at.time_since_epoch()).count();
                };
                std::printf("stall %.1f ms: --time %.6f,%.6f\n", ms, seconds(postedAt),
                            seconds(now));
                std::fflush(stdout);
            }
        }

        void ping()
        {
            std::unique_lock locker(mutex);
            while (!quit) {
                wake.wait_for(locker, kInterval);
                if (quit || !on || waiting) {
                    continue;
                }
                waiting = true;
                postedAt = Clock::now();
                const std::uint64_t posted = ++number;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [self = shared_from_this(), posted] {
                        std::lock_guard answered(self->mutex);
                        if (self->on && self->waiting && self->number == posted) {
                            self->record(Clock::now());
                        }
                    },
                    Qt::QueuedConnection);
            }
        }
    };

    std::shared_ptr<State> d;
    std::thread m_thread;
};

// Busy threads at normal priority, one per processor in the process's affinity mask, from
// construction to destruction.
class CompetingLoad
{
public:
    CompetingLoad()
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        const int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
            ? CPU_COUNT(&allowed)
            : int(std::max(1u, std::thread::hardware_concurrency()));
        for (int i = 0; i < processors; ++i) {
            m_threads.emplace_back([this] {
                // Work the optimiser cannot drop, touching no memory that others use.
                std::uint64_t spin = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    spin = spin * 6364136223846793005u + 1442695040888963407u;
                }
                m_sink.fetch_add(spin, std::memory_order_relaxed);
            });
        }
    }
    ~CompetingLoad()
    {
        m_stop = true;
        for (std::thread &thread : m_threads) {
            thread.join();
        }
    }
    CompetingLoad(const CompetingLoad &) = delete;
    CompetingLoad &operator=(const CompetingLoad &) = delete;

private:
    std::atomic<bool> m_stop{false};
    std::atomic<std::uint64_t> m_sink{0};
    std::vector<std::thread> m_threads;
};

inline bool competingLoadAsked()
{
    const char *asked = std::getenv("TAMSEL_BENCH_COMPETING_LOAD");
    return asked && *asked && std::string_view(asked) != "0";
}

// A competing load for the time an action is timed, when TAMSEL_BENCH_COMPETING_LOAD asks for one.
inline void competingLoadIfAsked(std::optional<CompetingLoad> *load)
{
    if (competingLoadAsked()) {
        load->emplace();
    }
}

// Runs `work` on the program's pool of background threads while the main thread turns its event
// loop; returns on the main thread once the end of `work` has reached it there.
template<typename Work>
void runInBackground(Work &&work)
{
    QEventLoop loop;
    platform::Dispatch::globalAsync([&loop, &work] {
        work();
        platform::Dispatch::mainAsync([&loop] { loop.quit(); });
    });
    loop.exec();
}

} // namespace benchstall
