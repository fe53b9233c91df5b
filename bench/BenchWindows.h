#pragma once

// What the benchmarks that open library windows share: their main function.

#include "BenchLibrary.h"
#include "platform/Alert.h"
#include "platform/widgets/WidgetAlertPresenter.h"
#include "platform/widgets/WindowEvents.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <functional>

namespace benchwindows {

// No display unless QT_QPA_PLATFORM names one, the program's folders in a temporary home of
// their own, the application object, the window events and the program's alerts (a question is
// a box on its window, as in the program); then the benchmarks.
// `registerBenchmarks` runs with the application object there, before the benchmarks' arguments
// are read; `beforeRunning` after them (false ends the program with 1 at once); `afterRunning`
// once the benchmarks ran, while the application object still exists.
inline int main(int argc, char **argv, const std::function<void()> &registerBenchmarks,
                const std::function<bool()> &beforeRunning = {},
                const std::function<void()> &afterRunning = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir base;
    benchlibrary::useTemporaryHome(base);
    QApplication application(argc, argv);
    platform::widgets::WindowEvents::install();
    platform::widgets::WidgetAlertPresenter presenter;
    platform::Alerts::setPresenter(&presenter);
    const auto unsetPresenter = qScopeGuard([] { platform::Alerts::setPresenter(nullptr); });
    if (registerBenchmarks) {
        registerBenchmarks();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (beforeRunning && !beforeRunning()) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (afterRunning) {
        afterRunning();
    }
    return 0;
}

} // namespace benchwindows
