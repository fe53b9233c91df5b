#pragma once

#include "platform/Alert.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <mutex>

// Shared fixtures of the test programs.
namespace testsupport {

// The private folder that the test main made for this process; $XDG_CONFIG_HOME,
// $XDG_DATA_HOME, $XDG_CACHE_HOME, $XDG_RUNTIME_DIR and $HOME point inside it.
QString processTemporaryFolder();

// Where tests leave files for a person to look at (rendered widgets), created on demand.
QString outputFolder();

// Collects the log lines written while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString &text) const;
    // The captured lines that hold a "Warning: ", in order, each from that text on.
    QStringList warnings() const;
    void clear();

private:
    struct Private;
    Private *d;
};

// An alert presenter that records each alert and answers from a queue of return codes
// (1000 when the queue is empty). Installed while it lives.
class RecordingAlertPresenter final : public platform::AlertPresenter
{
public:
    RecordingAlertPresenter();
    ~RecordingAlertPresenter() override;

    int runModalNestedEventLoop(const platform::Alert &alert) override;
    void beginSheet(const platform::Alert &alert, QObject *window,
                    std::function<void(int returnCode)> completion) override;
    void beep() override;

    std::deque<int> answers;
    std::vector<platform::Alert> alerts;
    std::vector<bool> shownAsSheet;
    int beeps = 0;

private:
    platform::AlertPresenter *m_previous;
};

// Runs the event loop until `condition` holds or `timeoutMs` passes; answers the condition.
bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 5000);

// Lets everything that is under way happen before a test checks that nothing else did: runs the
// event loop until no delayed main-thread work is due within a second and `stillBusy` (when
// given) answers false, then once more for what they posted. Answers false when that takes more
// than `timeoutMs`.
bool drainEventLoop(const std::function<bool()> &stillBusy = {}, int timeoutMs = 5000);

} // namespace testsupport
