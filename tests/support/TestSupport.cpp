/*
 * Captures log output, answers alerts and waits on the event loop for the tests. The two fixtures
 * hook into the platform layer in their constructors and unhook in their destructors, so a test
 * sees only what happens during their scope. Both waiting functions pump events on the calling
 * thread: drainEventLoop hands waitUntil a condition of its own.
 */
#include "support/TestSupport.h"

#include "platform/Dispatch.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMutex>
#include <QThread>

#include <cstdlib>
#include <memory>

namespace testsupport {

QString processTemporaryFolder()
{
    return QString::fromLocal8Bit(qgetenv("TAMSEL_TEST_PROCESS_FOLDER"));
}

QString outputFolder()
{
    const QString folder = QStringLiteral(TAMSEL_TEST_OUTPUT_DIR);
    QDir().mkpath(folder);
    return folder;
}

struct LogCapture::Private
{
    mutable QMutex mutex;
    QStringList lines;
    std::unique_ptr<platform::Log::ScopedCapture> capture;
};

LogCapture::LogCapture() : d(new Private)
{
    // The callback uses this object's d, so the capture must never outlive it.
    d->capture = std::make_unique<platform::Log::ScopedCapture>([this](const QString &line) {
        QMutexLocker locker(&d->mutex);
        d->lines.append(line);
    });
}

LogCapture::~LogCapture()
{
    // The capture ends before d is deleted, since its callback locks d->mutex and appends to
    // d->lines.
    d->capture.reset();
    delete d;
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&d->mutex);
    return d->lines;
}

QStringList LogCapture::warnings() const
{
    QStringList result;
    // lines() returns a copy and releases the mutex, so the scan holds no lock.
    for (const QString &line : lines()) {
        const qsizetype at = line.indexOf(QStringLiteral("Warning: "));
        if (at >= 0) {
            result.append(line.mid(at));
        }
    }
    return result;
}

bool LogCapture::contains(const QString &text) const
{
    QMutexLocker locker(&d->mutex);
    for (const QString &line : d->lines) {
        if (line.contains(text)) {
            return true;
        }
    }
    return false;
}

void LogCapture::clear()
{
    QMutexLocker locker(&d->mutex);
    d->lines.clear();
}

// The previous presenter is read before this one replaces it; nested recorders must therefore be
// destroyed in reverse order.
RecordingAlertPresenter::RecordingAlertPresenter() : m_previous(platform::Alerts::presenter())
{
    platform::Alerts::setPresenter(this);
}

RecordingAlertPresenter::~RecordingAlertPresenter()
{
    platform::Alerts::setPresenter(m_previous);
}

int RecordingAlertPresenter::runModalNestedEventLoop(const platform::Alert &alert)
{
    alerts.push_back(alert);
    shownAsSheet.push_back(false);
    if (answers.empty()) {
        return platform::AlertFirstButtonReturn;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

void RecordingAlertPresenter::beginSheet(const platform::Alert &alert, QObject *window,
                                         std::function<void(int returnCode)> completion)
{
    Q_UNUSED(window);
    const int answer = runModalNestedEventLoop(alert);
    // The shared path has just recorded false. It is corrected before the completion runs, because
    // a completion that shows another alert would change which entry is last.
    shownAsSheet.back() = true;
    if (completion) {
        completion(answer);
    }
}

void RecordingAlertPresenter::beep()
{
    ++beeps;
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            // One last check, as the condition may have come true since the loop tested it.
            return condition();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);
    }
    return true;
}

bool drainEventLoop(const std::function<bool()> &stillBusy, int timeoutMs)
{
    const bool settled = waitUntil(
        [&] {
            // waitUntil tests its condition before it pumps, so events already posted are handled
            // here first.
            QCoreApplication::processEvents();
            return !platform::Dispatch::hasDelayedWorkDueWithin(1.0) && !(stillBusy && stillBusy());
        },
        timeoutMs);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return settled;
}

} // namespace testsupport
