/*
 * Forwards alerts and beeps to one process-wide presenter, falling back to a log line and a fixed
 * answer while none is set.
 */
#include "platform/Alert.h"

#include "platform/Log.h"

#include <atomic>

namespace platform::Alerts {

namespace {
std::atomic<AlertPresenter *> g_presenter{nullptr};
} // namespace

AlertPresenter *presenter()
{
    return g_presenter.load();
}

void setPresenter(AlertPresenter *presenter)
{
    g_presenter.store(presenter);
}

int runModalNestedEventLoop(const Alert &alert)
{
    // Loaded once, so the null check and the call use the same pointer even if setPresenter() runs
    // in between.
    if (AlertPresenter *p = presenter()) {
        return p->runModalNestedEventLoop(alert);
    }
    Log::write(u"Alert not shown (no presenter): " + alert.messageText + u" "
               + alert.informativeText);
    return AlertFirstButtonReturn;
}

void beginSheet(const Alert &alert, QObject *window, std::function<void(int returnCode)> completion)
{
    if (AlertPresenter *p = presenter()) {
        p->beginSheet(alert, window, std::move(completion));
        return;
    }
    // Here the completion runs before beginSheet() returns; an empty one is skipped, since calling
    // it would throw.
    const int code = runModalNestedEventLoop(alert);
    if (completion) {
        completion(code);
    }
}

void beep()
{
    if (AlertPresenter *p = presenter()) {
        p->beep();
    }
}

} // namespace platform::Alerts
