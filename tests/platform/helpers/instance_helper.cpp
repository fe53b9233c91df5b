// A launch of the program reduced to platform::Application, for the single-instance tests. Its
// delegate prints what it sees on standard output, one line per event:
//   running <pid>...   applicationWillFinishLaunching: runningApplications(), this process first;
//                      an instance that does not answer is followed by "not-answering"
//   open <path>        applicationOpenFiles, one line per path
//   did-finish         applicationDidFinishLaunching
//   should-terminate   applicationShouldTerminate (always answered Now)
// Usage: tamsel_instance_helper <bundle identifier> [--quit-if-another]
//                               [--reply-timeout <milliseconds>] [--slow-quit <milliseconds>]
//                               [--] [file...]
// With --quit-if-another the launch terminates with exit code 2 when another instance runs, as
// the program does after its "already running" alert. --reply-timeout shortens how long it waits
// for a running instance to answer, for tests that make that instance too busy to answer.
// --slow-quit keeps the main thread that long in applicationShouldTerminate, away from its event
// loop, as the program is while it saves its libraries at a quit.

#include "platform/Application.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class PrintingDelegate final : public platform::ApplicationDelegate
{
public:
    PrintingDelegate(bool quitIfAnother, int slowQuitMs)
        : m_quitIfAnother(quitIfAnother), m_slowQuitMs(slowQuitMs)
    {
    }

    void applicationWillFinishLaunching() override
    {
        platform::Application *application = platform::Application::sharedApplication();
        QStringList pids;
        for (const platform::RunningApplication &running : application->runningApplications()) {
            pids.append(QString::number(running.processIdentifier));
            if (!running.answers) {
                pids.append(QStringLiteral("not-answering"));
            }
        }
        say(u"running " + pids.join(u' '));
        if (m_quitIfAnother && pids.size() > 1) {
            application->terminate(2);
        }
    }

    void applicationDidFinishLaunching() override { say(QStringLiteral("did-finish")); }

    void applicationOpenFiles(const QStringList &paths) override
    {
        for (const QString &path : paths) {
            say(u"open " + path);
        }
    }

    TerminateReply applicationShouldTerminate() override
    {
        say(QStringLiteral("should-terminate"));
        QThread::msleep(m_slowQuitMs);
        return TerminateReply::Now;
    }

private:
    bool m_quitIfAnother;
    int m_slowQuitMs;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fputs("usage: tamsel_instance_helper <bundle identifier> [--quit-if-another] "
                   "[--reply-timeout <milliseconds>] [--slow-quit <milliseconds>] [--] [file...]\n",
                   stderr);
        return 64;
    }
    const QString identifier = arguments.takeFirst();
    const bool quitIfAnother = arguments.removeOne(QStringLiteral("--quit-if-another"));
    int replyTimeout = platform::SingleInstance::DefaultReplyTimeoutMs;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--reply-timeout"));
        at >= 0 && at + 1 < arguments.size()) {
        replyTimeout = arguments.at(at + 1).toInt();
        arguments.remove(at, 2);
    }
    int slowQuit = 0;
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--slow-quit"));
        at >= 0 && at + 1 < arguments.size()) {
        slowQuit = arguments.at(at + 1).toInt();
        arguments.remove(at, 2);
    }
    arguments.removeOne(QStringLiteral("--"));
    PrintingDelegate delegate(quitIfAnother, slowQuit);
    return platform::Application::run(app, delegate, arguments, identifier, replyTimeout);
}
