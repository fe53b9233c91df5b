#pragma once

#include <QElapsedTimer>
#include <QLineF>
#include <QTimer>
#include <QWidget>

#include <functional>

// The program's indeterminate progress indicator: twelve grey spokes around the centre whose
// shading turns once every half second while work goes on. It can stop at once, or gracefully:
// then it finishes at least one turn, comes back near its starting phase and only then runs the
// caller's block, which closes the sheet or window that shows it.
//
// The animation is driven by a timer on the main thread that computes the phase from the time
// since the start (late steps do not slow the turning). A loop on a background thread, which
// would keep the widget alive from another thread, would outlive the sheet that holds it. The
// timer dies with the widget, and so does a block not yet run.
//
// Main thread only.
class TVKKvProgressIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKKvProgressIndicator)

public:
    explicit TVKKvProgressIndicator(QWidget *parent = nullptr);
    ~TVKKvProgressIndicator() override;

    // Starts turning (or keeps a stopping indicator turning).
    void startAnimation();
    // Asks for a graceful stop; `block` (may be empty) then runs once on the main queue. When the
    // indicator is not turning at all, the block is queued at once, so that a caller waiting for
    // it is never left waiting. A later request replaces a block that has not run yet.
    void stopAnimationWithBlock(std::function<void()> block);
    // Ends the turning after the current step; a stored block still runs.
    void stopAnimationImmediately();

    // The phase, 0 up to (not including) 100 units a turn. Setting it repaints.
    double currentValue() const { return m_currentValue; }
    void setCurrentValue(double currentValue);

    // From startAnimation() until a stop is asked for.
    bool animationRunning() const { return m_animationRunning; }
    // Set once a whole turn has passed since a start; never cleared, so a later run may end its
    // graceful stop within its first turn.
    bool oneRoundDone() const { return m_oneRoundDone; }
    // The timer runs: the indicator is turning or stopping.
    bool isLoopRunning() const { return m_timer.isActive(); }

    // The length of a turn, 0.5 s unless changed (tests shorten it).
    double secondsPerTurn() const { return m_secondsPerTurn; }
    void setSecondsPerTurn(double seconds);

    // The phase `seconds` after the start: 100 units a turn, restarting every turn.
    static double phaseAt(double seconds, double secondsPerTurn);
    // Spoke `spoke` (0 points up, then counter-clockwise every 30 degrees) of a view of `size`:
    // its line in view coordinates, its pen width and its grey level at `phase`.
    static QLineF spokeLine(int spoke, const QSizeF &size);
    static double spokeWidth(int spoke, const QSizeF &size);
    static double spokeLevel(int spoke, double phase);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void step();
    void endLoop();

    QTimer m_timer;
    QElapsedTimer m_clock;
    double m_currentValue = 0.0;
    double m_secondsPerTurn = 0.5;
    bool m_animationRunning = false;
    bool m_stopAnimationImmediately = false;
    bool m_oneRoundDone = false;
    std::function<void()> m_endBlock;
};
