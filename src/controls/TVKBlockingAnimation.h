#pragma once

// The base of the row stack's animations: a linear animation that runs all its frames on the
// main thread before runBlocking() returns.
//
// Blocking means that no event is processed meanwhile: the frames are computed in a plain loop
// that waits for the next frame time, and each frame paints synchronously (repaint()) and flushes
// only the layout requests of the widgets it resized. User input, timers, work queued with
// Dispatch::mainAsync and deferred deletions therefore wait until the animation has ended, so
// nothing can reach the row stack while its rows are between two states; a nested event loop,
// even one that excludes user input, would run that queued work in the middle of an animation.
// The last frame always has the progress 1 exactly.
class TVKBlockingAnimation
{
public:
    explicit TVKBlockingAnimation(double duration);
    virtual ~TVKBlockingAnimation();
    TVKBlockingAnimation(const TVKBlockingAnimation &) = delete;
    TVKBlockingAnimation &operator=(const TVKBlockingAnimation &) = delete;

    // In seconds; 0 or less runs the last frame only.
    double duration() const { return m_duration; }
    // Frames per second; 60 unless changed.
    double frameRate() const { return m_frameRate; }
    void setFrameRate(double frameRate);

    // The progress of the last frame, 0 to 1, and the value of the linear curve at it.
    double currentProgress() const { return m_currentProgress; }
    double currentValue() const { return m_currentProgress; }

    // The per-frame hook; overrides call the base first, then show the frame.
    virtual void setCurrentProgress(double progress);

    // Runs the frames on the calling thread, which must be the main thread, and returns after
    // the last one.
    void runBlocking();

    // Tests that check every frame switch this on: each frame then comes exactly one frame
    // interval after the one before, without waiting, so a busy machine cannot make an animation
    // skip its frames between the first and the last.
    static void setSteppedFramesForTesting(bool on);

private:
    double m_duration;
    double m_frameRate = 60.0;
    double m_currentProgress = 0.0;
};
