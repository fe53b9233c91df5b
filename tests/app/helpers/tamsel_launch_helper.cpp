// The program's own launch (main interface, application delegate, platform::Application) with
// alerts answered by their first button and printed on standard output, one line each:
//   alert <message text>
// and "did-finish" once launching has finished. Used by the launch tests, which start it twice.

#include "app/TVKMainInterface.h"
#include "platform/Alert.h"
#include "platform/Application.h"
#include "platform/Dispatch.h"

#include <QApplication>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class PrintingPresenter final : public platform::AlertPresenter
{
public:
    int runModalNestedEventLoop(const platform::Alert &alert) override
    {
        say(u"alert " + alert.messageText);
        return platform::AlertFirstButtonReturn;
    }
    void beginSheet(const platform::Alert &alert, QObject *,
                    std::function<void(int)> completion) override
    {
        const int code = runModalNestedEventLoop(alert);
        if (completion) {
            completion(code);
        }
    }
    void beep() override { say(QStringLiteral("beep")); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PrintingPresenter presenter;
    platform::Alerts::setPresenter(&presenter);
    std::unique_ptr<platform::ApplicationDelegate> delegate = TVKMainInterface::load();
    // Queued twice so that it comes after the delegate's own did-finish step, which run() queues
    // for the first turn of the loop too.
    platform::Dispatch::mainAsync(
        [] { platform::Dispatch::mainAsync([] { say(QStringLiteral("did-finish")); }); });
    const int code = platform::Application::run(app, *delegate, app.arguments().mid(1),
                                                QStringLiteral("com.quillmarsh.Tamsel"));
    platform::Alerts::setPresenter(nullptr);
    return code;
}
