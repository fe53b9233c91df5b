// The program's own launch (main interface, application delegate, platform::Application) with
// alerts answered by their first button and printed on standard output, one line each:
//   alert <message text>
//   informative <informative text>   (when the alert has one)
// "open <paths>" for each request to open files, and "did-finish" once launching has finished.
// Used by the launch tests, which start it twice.
// With TAMSEL_LAUNCH_HELPER_ALERTS=wait in the environment an alert is printed and then waits,
// in a nested event loop, for what would end it with nobody there to click: the program's end.

#include "app/TVKMainInterface.h"
#include "platform/Alert.h"
#include "platform/Application.h"

#include <QApplication>
#include <QEventLoop>

#include <cstdio>
#include <memory>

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
        if (!alert.informativeText.isEmpty()) {
            say(u"informative " + alert.informativeText);
        }
        if (qEnvironmentVariable("TAMSEL_LAUNCH_HELPER_ALERTS") == u"wait") {
            QEventLoop nobodyClicks;
            nobodyClicks.exec();
        }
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

// The program's delegate, saying "did-finish" once its own step for the end of launching returned.
class SayingDelegate final : public platform::ApplicationDelegate
{
public:
    explicit SayingDelegate(std::unique_ptr<platform::ApplicationDelegate> delegate)
        : m_delegate(std::move(delegate))
    {
    }
    void applicationWillFinishLaunching() override { m_delegate->applicationWillFinishLaunching(); }
    void applicationDidFinishLaunching() override
    {
        m_delegate->applicationDidFinishLaunching();
        say(QStringLiteral("did-finish"));
    }
    void applicationOpenFiles(const QStringList &paths) override
    {
        say(u"open " + paths.join(u' '));
        m_delegate->applicationOpenFiles(paths);
    }
    TerminateReply applicationShouldTerminate() override
    {
        return m_delegate->applicationShouldTerminate();
    }

private:
    std::unique_ptr<platform::ApplicationDelegate> m_delegate;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    PrintingPresenter presenter;
    platform::Alerts::setPresenter(&presenter);
    int code = 0;
    {
        SayingDelegate delegate(TVKMainInterface::load());
        code = platform::Application::run(app, delegate, app.arguments().mid(1),
                                          QStringLiteral("com.quillmarsh.Tamsel"));
    }
    platform::Alerts::setPresenter(nullptr);
    return code;
}
