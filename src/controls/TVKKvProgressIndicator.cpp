#include "controls/TVKKvProgressIndicator.h"

#include "platform/Dispatch.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// One step every 0.01 s, as smooth as a display needs.
constexpr int kStepMilliseconds = 10;
// The graceful stop waits until the phase is back within this many units of the start.
constexpr double kStopPhase = 5.0;
constexpr int kSpokes = 12;

double spokeDegrees(int spoke)
{
    return spoke * 30.0;
}

// Scales the spokes into 80 % of a square view, less along the longer side of an oblong one.
QTransform spokeTransform(const QSizeF &size)
{
    const double w = size.width();
    const double h = size.height();
    QTransform transform;
    transform.translate(w / 2, h / 2);
    transform.scale(1.0 - 0.2 * h / w, 1.0 - 0.2 * w / h);
    return transform;
}

// In the coordinates after spokeTransform(): y-down, the spoke's direction measured
// counter-clockwise on screen.
QLineF unscaledSpokeLine(int spoke, const QSizeF &size)
{
    const double angle = (90.0 + spokeDegrees(spoke)) * std::numbers::pi / 180.0;
    const double w = size.width();
    const double h = size.height();
    const QPointF inner(0.275 * w * std::cos(angle), -0.275 * h * std::sin(angle));
    const QPointF outer(0.5 * w * std::cos(angle), -0.5 * h * std::sin(angle));
    return QLineF(inner, outer);
}

double unscaledSpokeWidth(int spoke, const QSizeF &size)
{
    const double v = spokeDegrees(spoke);
    double r = 0.0;
    if (v < 90.0) {
        r = v / 90.0;
    } else if (v < 180.0) {
        r = 1.0 - (v - 90.0) / 90.0;
    } else if (v < 270.0) {
        r = (v - 180.0) / 90.0;
    } else {
        r = 1.0 - (v - 270.0) / 90.0;
    }
    // A vertical spoke is a tenth of the width thick, a horizontal one a tenth of the height.
    return (1.0 - r) * 0.1 * size.width() + r * 0.1 * size.height();
}

} // namespace

TVKKvProgressIndicator::TVKKvProgressIndicator(QWidget *parent) : QWidget(parent)
{
    m_timer.setInterval(kStepMilliseconds);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TVKKvProgressIndicator::step);
}

TVKKvProgressIndicator::~TVKKvProgressIndicator() = default;

void TVKKvProgressIndicator::startAnimation()
{
    m_animationRunning = true;
    m_stopAnimationImmediately = false;
    if (!m_timer.isActive()) {
        m_clock.start();
        m_timer.start();
    }
}

void TVKKvProgressIndicator::stopAnimationWithBlock(std::function<void()> block)
{
    m_endBlock = std::move(block);
    m_animationRunning = false;
    if (!m_timer.isActive()) {
        endLoop();
    }
}

void TVKKvProgressIndicator::stopAnimationImmediately()
{
    m_stopAnimationImmediately = true;
}

void TVKKvProgressIndicator::setCurrentValue(double currentValue)
{
    m_currentValue = currentValue;
    update();
}

void TVKKvProgressIndicator::setSecondsPerTurn(double seconds)
{
    m_secondsPerTurn = seconds > 0 ? seconds : 0.5;
}

double TVKKvProgressIndicator::phaseAt(double seconds, double secondsPerTurn)
{
    const double turns = std::floor(seconds / secondsPerTurn);
    return 100.0 * (seconds - turns * secondsPerTurn) / secondsPerTurn;
}

void TVKKvProgressIndicator::step()
{
    const double seconds = double(m_clock.nsecsElapsed()) / 1e9;
    if (!m_oneRoundDone && seconds >= m_secondsPerTurn) {
        m_oneRoundDone = true;
    }
    const double phase = phaseAt(seconds, m_secondsPerTurn);
    // The graceful stop ends only after a whole turn and once the shading is back at the start:
    // near it, or past it since the last step (a step that comes late must not miss it, or the
    // stop would wait for a lucky turn).
    if (!m_animationRunning && m_oneRoundDone && (phase <= kStopPhase || phase < m_currentValue)) {
        setCurrentValue(std::min(phase, kStopPhase));
        endLoop();
        return;
    }
    setCurrentValue(phase);
    if (m_stopAnimationImmediately) {
        endLoop();
    }
}

void TVKKvProgressIndicator::endLoop()
{
    m_timer.stop();
    if (!m_endBlock) {
        return;
    }
    // On the main queue, never from inside the caller's own stop request or this step; the
    // block is dropped with the indicator.
    platform::Dispatch::mainAsync(this, std::exchange(m_endBlock, nullptr));
}

QLineF TVKKvProgressIndicator::spokeLine(int spoke, const QSizeF &size)
{
    return spokeTransform(size).map(unscaledSpokeLine(spoke, size));
}

double TVKKvProgressIndicator::spokeWidth(int spoke, const QSizeF &size)
{
    const QTransform transform = spokeTransform(size);
    // Along the spoke's thickness the scales of both axes mix; for the square views the
    // indicator is placed as they are equal.
    return unscaledSpokeWidth(spoke, size) * std::sqrt(std::abs(transform.determinant()));
}

double TVKKvProgressIndicator::spokeLevel(int spoke, double phase)
{
    const double f = std::fmod(spokeDegrees(spoke) + 360.0 * phase / 100.0, 360.0) / 360.0;
    return std::clamp(0.737 * f + 0.074 * (f - 1.0), 0.0, 1.0);
}

QSize TVKKvProgressIndicator::sizeHint() const
{
    return QSize(32, 32);
}

void TVKKvProgressIndicator::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    const QSizeF size = this->size();
    if (size.isEmpty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(spokeTransform(size));
    for (int spoke = 0; spoke < kSpokes; ++spoke) {
        const float level = float(spokeLevel(spoke, m_currentValue));
        QPen pen(QColor::fromRgbF(level, level, level));
        pen.setCapStyle(Qt::RoundCap);
        pen.setWidthF(unscaledSpokeWidth(spoke, size));
        painter.setPen(pen);
        painter.drawLine(unscaledSpokeLine(spoke, size));
    }
}
