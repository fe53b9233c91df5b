#include "platform/Application.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using platform::Application;
using testsupport::waitUntil;
using Reply = platform::ApplicationDelegate::TerminateReply;

namespace {

const QString TestIdentifier = QStringLiteral("com.quillmarsh.TamselTest");

// Records each phase and answers the termination decisions from a queue (Now when empty).
class ScriptedDelegate final : public platform::ApplicationDelegate
{
public:
    void applicationWillFinishLaunching() override
    {
        events.append(QStringLiteral("will-finish"));
        if (Application *application = Application::sharedApplication()) {
            QObject::connect(application, &Application::willTerminate, application,
                             [this] { events.append(QStringLiteral("will-terminate")); });
        }
        if (onWillFinish) {
            onWillFinish();
        }
    }

    void applicationDidFinishLaunching() override
    {
        events.append(QStringLiteral("did-finish"));
        if (onDidFinish) {
            onDidFinish();
        }
    }

    void applicationOpenFiles(const QStringList &paths) override
    {
        events.append(u"open " + paths.join(u' '));
    }

    Reply applicationShouldTerminate() override
    {
        events.append(QStringLiteral("should-terminate"));
        if (onShouldTerminate) {
            onShouldTerminate();
        }
        if (replies.empty()) {
            return Reply::Now;
        }
        const Reply reply = replies.front();
        replies.pop_front();
        return reply;
    }

    std::function<void()> onWillFinish;
    std::function<void()> onDidFinish;
    std::function<void()> onShouldTerminate;
    std::deque<Reply> replies;
    QStringList events;
};

int run(ScriptedDelegate &delegate, const QStringList &files = {})
{
    // A test that fails to terminate must not hang the run.
    QObject watchdog;
    QTimer::singleShot(10000, &watchdog, [] { QCoreApplication::exit(99); });
    return Application::run(*QCoreApplication::instance(), delegate, files, TestIdentifier);
}

Application *app()
{
    return Application::sharedApplication();
}

// A termination accepted before the event loop leaves Qt's quit state behind, in which every
// event loop returns at once; the next exec() clears it, so a test that made one runs one.
void leaveQuitState()
{
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

} // namespace

TEST(Application, TerminateWhileLaunchingEndsRunWithItsCodeWithoutTheEventLoop)
{
    ScriptedDelegate delegate;
    bool loopWasRunning = true;
    delegate.onWillFinish = [&] {
        loopWasRunning = app()->isEventLoopRunning();
        app()->terminate(3);
        EXPECT_TRUE(app()->isTerminating());
    };
    // Runs only if the event loop turns.
    auto sentinel = std::make_unique<QObject>();
    bool looped = false;
    QTimer::singleShot(0, sentinel.get(), [&looped] { looped = true; });

    EXPECT_EQ(run(delegate, {QStringLiteral("/tmp/a")}), 3);
    EXPECT_FALSE(loopWasRunning);
    EXPECT_FALSE(looped);
    EXPECT_EQ(delegate.events,
              (QStringList{u"will-finish"_s, u"should-terminate"_s, u"will-terminate"_s}));
    EXPECT_EQ(Application::sharedApplication(), nullptr);
}

TEST(Application, LaunchPhasesRunInOrderOnTheFirstTurnOfTheLoop)
{
    ScriptedDelegate delegate;
    delegate.replies = {Reply::Cancel};
    delegate.onWillFinish = [&] {
        EXPECT_EQ(app()->bundleIdentifier(), TestIdentifier);
        ASSERT_EQ(app()->runningApplications().size(), 1);
        EXPECT_EQ(app()->runningApplications().at(0).processIdentifier,
                  QCoreApplication::applicationPid());
        // Refused: the launch goes on.
        app()->terminate(3);
        EXPECT_FALSE(app()->isTerminating());
    };
    delegate.onDidFinish = [&] {
        EXPECT_TRUE(app()->isEventLoopRunning());
        app()->terminate(4);
    };

    EXPECT_EQ(run(delegate, {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b c")}), 4);
    EXPECT_EQ(delegate.events,
              (QStringList{u"will-finish"_s, u"should-terminate"_s, u"open /tmp/a /tmp/b c"_s,
                           u"did-finish"_s, u"should-terminate"_s, u"will-terminate"_s}));
}

TEST(Application, RefusedTerminateKeepsTheLoopRunning)
{
    ScriptedDelegate delegate;
    delegate.replies = {Reply::Cancel};
    bool stillRunning = false;
    int nestedRequests = 0;
    // A request made while the delegate decides (a second Quit while its alert shows) is
    // not a second decision.
    delegate.onShouldTerminate = [&] {
        ++nestedRequests;
        app()->terminate(9);
    };
    delegate.onDidFinish = [&] {
        app()->terminate(5);
        EXPECT_FALSE(app()->isTerminating());
        QTimer::singleShot(20, app(), [&] {
            stillRunning = app()->isEventLoopRunning();
            app()->terminate(7);
        });
    };

    EXPECT_EQ(run(delegate), 7);
    EXPECT_TRUE(stillRunning);
    EXPECT_EQ(nestedRequests, 2);
    EXPECT_EQ(delegate.events.count(QStringLiteral("should-terminate")), 2);
}

TEST(Application, EveryQuitPathGoesThroughTheDecision)
{
    struct Case
    {
        const char *name;
        std::function<void()> request;
        int signalNumber;
    };
    const Case cases[] = {
        {"SIGTERM", [] { ::kill(::getpid(), SIGTERM); }, SIGTERM},
        {"SIGINT", [] { ::kill(::getpid(), SIGINT); }, SIGINT},
        {"SIGHUP", [] { ::kill(::getpid(), SIGHUP); }, SIGHUP},
        {"QCoreApplication::quit", [] { QCoreApplication::quit(); }, 0},
        {"a posted Quit event",
         [] {
             QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction before
        {
        };
        if (c.signalNumber) {
            ::sigaction(c.signalNumber, nullptr, &before);
        }
        ScriptedDelegate delegate;
        delegate.replies = {Reply::Cancel};
        // The first request is refused; once that is seen, the second one is allowed.
        delegate.onDidFinish = [&] {
            c.request();
            auto *poll = new QTimer(app());
            QObject::connect(poll, &QTimer::timeout, poll, [&, poll] {
                if (delegate.events.count(QStringLiteral("should-terminate")) == 1) {
                    poll->stop();
                    EXPECT_FALSE(app()->isTerminating());
                    c.request();
                }
            });
            poll->start(5);
        };

        EXPECT_EQ(run(delegate), 0);
        EXPECT_EQ(delegate.events,
                  (QStringList{u"will-finish"_s, u"did-finish"_s, u"should-terminate"_s,
                               u"should-terminate"_s, u"will-terminate"_s}));
        if (c.signalNumber) {
            // The handler is the process's own again once run() returns.
            struct sigaction after
            {
            };
            ::sigaction(c.signalNumber, nullptr, &after);
            EXPECT_EQ(after.sa_handler, before.sa_handler);
        }
    }
}

// A quit request that comes while the launch steps run an alert's nested loop (before the event
// loop, nobody may be there to answer it) ends that loop at once; the code that showed the alert
// then ends the program with its own exit code.
TEST(Application, AQuitRequestEndsANestedLoopOfTheLaunchStepsAndTheirCodeGivesTheExitCode)
{
    struct Case
    {
        const char *name;
        std::function<void()> request;
        int codeAfterTheLoop; // what the alert's code asks for once its loop ended; -1: nothing
        int exitCode;
    };
    const Case cases[] = {
        {"SIGTERM, a terminating alert", [] { ::kill(::getpid(), SIGTERM); }, 1, 1},
        {"SIGINT, the already-running alert", [] { ::kill(::getpid(), SIGINT); }, 0, 0},
        {"SIGHUP, code that asks for nothing", [] { ::kill(::getpid(), SIGHUP); }, -1, 0},
        {"the platform's quit event",
         [] {
             QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
         },
         1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDelegate delegate;
        int loopResult = 0;
        int laterLoopResult = 0;
        delegate.onWillFinish = [&] {
            // Stands for the alert: only the termination can end it.
            QEventLoop alert;
            QTimer::singleShot(0, &alert, c.request);
            loopResult = alert.exec();
            delegate.events.append(QStringLiteral("alert ended"));
            // A second alert after the decision does not wait for anybody either.
            QEventLoop later;
            laterLoopResult = later.exec();
            if (c.codeAfterTheLoop >= 0) {
                app()->terminate(c.codeAfterTheLoop);
                // Once given, the exit code stays.
                app()->terminate(5);
            }
        };

        EXPECT_EQ(run(delegate), c.exitCode);
        EXPECT_EQ(loopResult, 0);
        EXPECT_EQ(laterLoopResult, -1);
        EXPECT_EQ(delegate.events,
                  (QStringList{u"will-finish"_s, u"should-terminate"_s, u"will-terminate"_s,
                               u"alert ended"_s}));
        leaveQuitState();
    }
}

namespace {

// One launch of the helper program, whose delegate prints each phase on a line of its own.
class Launch
{
public:
    Launch(const QString &runtimeFolder, const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder);
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { m_output += m_process.readAllStandardOutput(); });
        m_process.start(QStringLiteral(TAMSEL_INSTANCE_HELPER),
                        QStringList{TestIdentifier} + arguments);
        // Kept: QProcess forgets the id once the process has ended.
        if (m_process.waitForStarted(5000)) {
            m_pid = QString::number(m_process.processId());
        }
    }

    ~Launch()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QStringList lines()
    {
        m_output += m_process.readAllStandardOutput();
        return QString::fromUtf8(m_output).split(u'\n', Qt::SkipEmptyParts);
    }

    bool waitForLine(const QString &line)
    {
        return waitUntil([&] { return lines().contains(line); }, 15000);
    }

    // The exit code, or -1 when it crashed or did not end in time.
    int waitForExit()
    {
        if (!waitUntil([this] { return m_process.state() == QProcess::NotRunning; }, 15000)) {
            return -1;
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    bool hasExited() const { return m_process.state() == QProcess::NotRunning; }
    QString pid() const { return m_pid; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QByteArray m_output;
    QString m_pid;
};

QString runtimeFolder(const QString &name)
{
    const QString folder = testsupport::processTemporaryFolder() + u"/launches/" + name;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST(ApplicationInstances, ALaterLaunchHandsItsFilesToTheFirstAndEnds)
{
    const QString folder = runtimeFolder(QStringLiteral("files"));
    Launch first(folder, {});
    ASSERT_TRUE(first.waitForLine(QStringLiteral("did-finish"))) << qPrintable(first.errors());
    const QString firstPid = first.pid();
    EXPECT_TRUE(first.lines().contains(u"running " + firstPid));

    const QStringList files{QStringLiteral("/tmp/a b.tamsellibrary"), QStringLiteral("/tmp/é/c")};
    Launch withFiles(folder, QStringList{QStringLiteral("--")} + files);
    EXPECT_EQ(withFiles.waitForExit(), 0) << qPrintable(withFiles.errors());
    // It handed the files over before its own launch steps.
    EXPECT_EQ(withFiles.lines(), QStringList());
    EXPECT_TRUE(first.waitForLine(u"open " + files.at(0)));
    EXPECT_TRUE(first.waitForLine(u"open " + files.at(1)));

    // One that names nothing sees the first and, like the program after its alert, quits.
    Launch withoutFiles(folder, {QStringLiteral("--quit-if-another")});
    EXPECT_EQ(withoutFiles.waitForExit(), 2) << qPrintable(withoutFiles.errors());
    EXPECT_EQ(withoutFiles.lines(),
              (QStringList{u"running " + withoutFiles.pid() + u' ' + firstPid,
                           QStringLiteral("should-terminate")}));

    // SIGTERM asks the first one's delegate, which allows it.
    first.process().terminate();
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_EQ(first.lines().constLast(), QStringLiteral("should-terminate"));
}

// The first one's main thread busy (a long load, a modal alert) or stuck for good: the kernel
// still accepts, and no answer comes. A later launch must see it running all the same, not become
// a second one, and neither wait on it for ever nor end without a word: once the bounded waits
// are over its launch steps see it, marked as not answering and named by the kernel's process id,
// with files or without, so that the program tells the user which process to end.
TEST(ApplicationInstances, ALaunchBesideAFirstOneThatDoesNotAnswerSeesItRunning)
{
    const QString folder = runtimeFolder(QStringLiteral("busy"));
    Launch first(folder, {});
    ASSERT_TRUE(first.waitForLine(QStringLiteral("did-finish"))) << qPrintable(first.errors());
    const pid_t firstPid = pid_t(first.process().processId());
    ASSERT_EQ(::kill(firstPid, SIGSTOP), 0);
    const auto resume = qScopeGuard([firstPid] { ::kill(firstPid, SIGCONT); });

    const struct
    {
        const char *name;
        QStringList files;
    } cases[] = {
        {"without files", {}},
        {"with files", {QStringLiteral("--"), QStringLiteral("/tmp/a.tqlib")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The program waits 5 s for each answer; that it waits at all is what counts here.
        Launch later(folder,
                     QStringList{QStringLiteral("--quit-if-another"),
                                 QStringLiteral("--reply-timeout"), QStringLiteral("200")}
                         + c.files);
        EXPECT_EQ(later.waitForExit(), 2);
        const QString errors = later.errors();
        EXPECT_EQ(later.lines(),
                  (QStringList{u"running " + later.pid() + u' ' + QString::number(firstPid)
                                   + u" not-answering",
                               QStringLiteral("should-terminate")}))
            << qPrintable(errors);
        if (!c.files.isEmpty()) {
            EXPECT_TRUE(errors.contains(u"Could not hand the files to the running instance"))
                << qPrintable(errors);
        }
    }

    ::kill(firstPid, SIGCONT);
    first.process().terminate();
    EXPECT_EQ(first.waitForExit(), 0);
}

// A quit keeps the main thread away from its loop while the libraries are saved (13 s after a
// change to each of a million items). A launch meanwhile waits for the first one to end and then
// runs as the first itself, with its files, rather than name a process that does not answer and
// that the user would end in the middle of its save.
TEST(ApplicationInstances, ALaunchDuringAQuitWaitsAndTakesOver)
{
    const QString folder = runtimeFolder(QStringLiteral("quitting"));
    Launch first(folder, {QStringLiteral("--slow-quit"), QStringLiteral("1500")});
    ASSERT_TRUE(first.waitForLine(QStringLiteral("did-finish"))) << qPrintable(first.errors());
    first.process().terminate();
    ASSERT_TRUE(first.waitForLine(QStringLiteral("should-terminate")));

    Launch later(folder,
                 {QStringLiteral("--reply-timeout"), QStringLiteral("200"), QStringLiteral("--"),
                  QStringLiteral("/tmp/a.tqlib")});
    EXPECT_TRUE(later.waitForLine(QStringLiteral("did-finish"))) << qPrintable(later.errors());
    EXPECT_TRUE(first.hasExited());
    EXPECT_EQ(first.waitForExit(), 0);
    EXPECT_EQ(later.lines(),
              (QStringList{u"running " + later.pid(), QStringLiteral("open /tmp/a.tqlib"),
                           QStringLiteral("did-finish")}))
        << qPrintable(later.errors());
    later.process().terminate();
    EXPECT_EQ(later.waitForExit(), 0);
}

TEST(ApplicationInstances, ALaunchAfterACrashBecomesTheFirst)
{
    const QString folder = runtimeFolder(QStringLiteral("crash"));
    {
        Launch crashed(folder, {});
        ASSERT_TRUE(crashed.waitForLine(QStringLiteral("did-finish")));
        crashed.process().kill();
        EXPECT_EQ(crashed.waitForExit(), -1);
    }
    ASSERT_TRUE(QFileInfo::exists(folder + u'/' + TestIdentifier + u".socket"));

    Launch next(folder, {QStringLiteral("--quit-if-another")});
    ASSERT_TRUE(next.waitForLine(QStringLiteral("did-finish"))) << qPrintable(next.errors());
    EXPECT_TRUE(next.lines().contains(u"running " + next.pid()));
    next.process().terminate();
    EXPECT_EQ(next.waitForExit(), 0);
}

TEST(ApplicationInstances, LaunchesAtTheSameMomentLeaveExactlyOne)
{
    const QString folder = runtimeFolder(QStringLiteral("together"));
    constexpr int Count = 4;
    std::vector<std::unique_ptr<Launch>> launches;
    for (int i = 0; i < Count; ++i) {
        launches.push_back(std::make_unique<Launch>(folder, QStringList{u"--quit-if-another"_s}));
    }
    const auto exitedCount = [&] {
        return std::count_if(launches.begin(), launches.end(),
                             [](const auto &launch) { return launch->hasExited(); });
    };
    ASSERT_TRUE(waitUntil([&] { return exitedCount() == Count - 1; }, 20000));

    Launch *survivor = nullptr;
    for (const auto &launch : launches) {
        if (!launch->hasExited()) {
            survivor = launch.get();
        }
    }
    ASSERT_NE(survivor, nullptr);
    ASSERT_TRUE(survivor->waitForLine(QStringLiteral("did-finish")));
    for (const auto &launch : launches) {
        if (launch.get() != survivor) {
            EXPECT_EQ(launch->waitForExit(), 2) << qPrintable(launch->errors());
            EXPECT_TRUE(
                launch->lines().contains(u"running " + launch->pid() + u' ' + survivor->pid()));
        }
    }
    survivor->process().terminate();
    EXPECT_EQ(survivor->waitForExit(), 0);
}
