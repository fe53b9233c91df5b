/*
 * Runs a linear animation as a loop on the main thread. runBlocking() waits until a frame is due,
 * turns the elapsed time into a progress and passes it to the virtual setCurrentProgress(), where
 * subclasses show the frame. The frame rate is read once, before the first frame.
 */
#include "controls/TVKBlockingAnimation.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cmath>

TVKBlockingAnimation::TVKBlockingAnimation(double duration) : m_duration(duration) { }

TVKBlockingAnimation::~TVKBlockingAnimation() = default;

void TVKBlockingAnimation::setFrameRate(double frameRate)
{
    m_frameRate = frameRate > 0 ? frameRate : 60.0;
}

void TVKBlockingAnimation::setCurrentProgress(double progress)
{
    m_currentProgress = std::clamp(progress, 0.0, 1.0);
}

namespace {
bool s_steppedFrames = false;
} // namespace

void TVKBlockingAnimation::setSteppedFramesForTesting(bool on)
{
    s_steppedFrames = on;
}

void TVKBlockingAnimation::runBlocking()
{
    qlm_assert(platform::Dispatch::isMainThread(), QStringLiteral("main thread expected"));
    // Written as a negation so that NaN also goes straight to the last frame.
    if (!(m_duration > 0)) {
        setCurrentProgress(1.0);
        return;
    }
    const qint64 durationNs = qint64(std::llround(m_duration * 1e9));
    const qint64 frameNs = qint64(std::llround(1e9 / m_frameRate));
    QElapsedTimer clock;
    clock.start();
    for (qint64 frame = 1;; ++frame) {
        // The cap ends the run on time: 0.1 s at 60 frames has its sixth frame due at 100000002
        // ns, cut to 100000000.
        const qint64 due = std::min(frame * frameNs, durationNs);
        if (!s_steppedFrames) {
            const qint64 early = due - clock.nsecsElapsed();
            if (early > 0) {
                // The wait between frames is the blocking: nothing else runs on the main thread.
                QThread::usleep(std::max<qint64>(1, early / 1000));
            }
        }
        const qint64 elapsed = s_steppedFrames ? due : clock.nsecsElapsed();
        if (elapsed >= durationNs) {
            setCurrentProgress(1.0);
            return;
        }
        setCurrentProgress(double(elapsed) / double(durationNs));
    }
}
