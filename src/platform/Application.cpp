#include "platform/Application.h"

#include "platform/Log.h"
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QEvent>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <iterator>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

Application *g_sharedApplication = nullptr;

// The signals a session or a terminal sends to end a program; each becomes
// requestTermination().
constexpr int TerminationSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int TerminationSignalCount = int(std::size(TerminationSignals));
struct sigaction g_previousActions[TerminationSignalCount];

// Written from the signal handler, which may only call async-signal-safe functions.
volatile sig_atomic_t g_signalWriteFd = -1;

extern "C" void onTerminationSignal(int signalNumber)
{
    const int savedErrno = errno;
    const int fd = g_signalWriteFd;
    if (fd >= 0) {
        const char byte = char(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

Application *Application::sharedApplication()
{
    return g_sharedApplication;
}

Application::Application(ApplicationDelegate &delegate, const QString &bundleIdentifier)
    : m_delegate(delegate), m_bundleIdentifier(bundleIdentifier)
{
}

Application::~Application()
{
    removeSignalHandlers();
}

qint64 Application::processIdentifier() const
{
    return QCoreApplication::applicationPid();
}

QList<RunningApplication> Application::runningApplications() const
{
    QList<RunningApplication> running{{m_bundleIdentifier, processIdentifier()}};
    if (m_otherInstanceRuns) {
        running.append({m_bundleIdentifier, m_otherProcessIdentifier, m_otherInstanceAnswers,
                        m_otherInstanceRefusedFiles});
    }
    return running;
}

int Application::run(QCoreApplication &app, ApplicationDelegate &delegate,
                     const QStringList &filesToOpen, const QString &bundleIdentifier,
                     int instanceReplyTimeoutMs)
{
    QLM_ASSERT(!g_sharedApplication, QStringLiteral("The application runs already"));
    Application application(delegate, bundleIdentifier);
    g_sharedApplication = &application;
    const auto clearShared = qScopeGuard([] { g_sharedApplication = nullptr; });

    application.m_instance = std::make_unique<SingleInstance>(bundleIdentifier);
    application.m_instance->setReplyTimeout(instanceReplyTimeoutMs);
    Error error;
    switch (application.m_instance->claim(&error)) {
    case SingleInstance::Role::Secondary:
        application.m_otherInstanceRuns = true;
        application.m_otherProcessIdentifier = application.m_instance->primaryProcessIdentifier();
        // One too busy to greet this launch (stuck for good, perhaps) is told as one that does
        // not answer, whether or not files were named: it holds the single-instance socket until
        // it ends, and the user must learn which process that is.
        application.m_otherInstanceAnswers = application.m_instance->primaryAnswered();
        if (!filesToOpen.isEmpty()) {
            if (application.m_instance->sendOpenFiles(filesToOpen, &error)) {
                return 0;
            }
            // An instance whose main thread is stuck keeps its socket until it ends, and every
            // later launch would end here without a word: the delegate is told, so that the user
            // learns that it runs and does not answer.
            QLM_ERROR(u"Could not hand the files to the running instance: " + error.description());
            application.m_otherInstanceAnswers = false;
            application.m_otherInstanceRefusedFiles = true;
            application.m_otherProcessIdentifier
                = application.m_instance->primaryProcessIdentifier();
        }
        // The delegate sees the other instance in runningApplications() and decides.
        application.m_instance.reset();
        break;
    case SingleInstance::Role::Failed:
        QLM_ERROR(u"Running without the single-instance rule: " + error.description());
        application.m_instance.reset();
        break;
    case SingleInstance::Role::Primary:
        connect(application.m_instance.get(), &SingleInstance::openFilesRequested, &application,
                &Application::openFilesFromAnotherLaunch);
        break;
    }

    application.installSignalHandlers();
    app.installEventFilter(&application);
    const auto removeFilter
        = qScopeGuard([&app, &application] { app.removeEventFilter(&application); });

    delegate.applicationWillFinishLaunching();
    // QCoreApplication::exit() before exec() is lost, so a start-up failure must end here.
    if (application.m_terminating) {
        return application.m_exitCode;
    }

    QTimer::singleShot(0, &application,
                       [&application, filesToOpen] { application.finishLaunching(filesToOpen); });
    application.m_eventLoopRunning = true;
    const int loopCode = app.exec();
    application.m_eventLoopRunning = false;
    return application.m_terminating ? application.m_exitCode : loopCode;
}

void Application::finishLaunching(const QStringList &filesToOpen)
{
    if (m_terminating) {
        return;
    }
    // Files handed over by a later launch while this one was still starting go with ours.
    const QStringList files = filesToOpen + std::exchange(m_pendingOpenFiles, {});
    m_didFinishLaunching = true;
    if (!files.isEmpty()) {
        m_delegate.applicationOpenFiles(files);
    }
    if (!m_terminating) {
        m_delegate.applicationDidFinishLaunching();
    }
}

void Application::openFilesFromAnotherLaunch(const QStringList &paths)
{
    if (!m_didFinishLaunching) {
        m_pendingOpenFiles += paths;
        return;
    }
    // Not from inside the socket's signal: opening may show alerts and run nested loops.
    QTimer::singleShot(0, this, [this, paths] {
        if (!m_terminating) {
            m_delegate.applicationOpenFiles(paths);
        }
    });
}

void Application::terminate(int exitCode)
{
    if (m_terminating) {
        // The code whose alert a request from outside ended says why the program ends.
        if (!m_exitCodeIsFinal) {
            m_exitCode = exitCode;
            m_exitCodeIsFinal = true;
        }
        return;
    }
    decideTermination(exitCode, true);
}

void Application::requestTermination()
{
    if (!m_terminating) {
        // Only code that runs a loop of its own is still to go on after the decision.
        const int ownLevel = m_eventLoopRunning ? 1 : 0;
        decideTermination(0, thread()->loopLevel() <= ownLevel);
    }
}

void Application::decideTermination(int exitCode, bool exitCodeIsFinal)
{
    if (m_deciding) {
        return;
    }
    m_deciding = true;
    // The delegate saves every library before it answers, and a later launch meanwhile is to
    // wait for the end rather than be told of an instance that does not answer.
    if (m_instance) {
        m_instance->setQuitting(true);
    }
    const ApplicationDelegate::TerminateReply reply = m_delegate.applicationShouldTerminate();
    m_deciding = false;
    if (reply == ApplicationDelegate::TerminateReply::Cancel) {
        if (m_instance) {
            m_instance->setQuitting(false);
        }
        return;
    }
    m_terminating = true;
    m_exitCode = exitCode;
    m_exitCodeIsFinal = exitCodeIsFinal;
    Q_EMIT willTerminate();
    // Leaves nested loops (a modal alert) too, as the original's termination does, also while
    // the launch steps run an alert before the event loop: nobody may be there to answer it. Qt
    // then also returns at once from any loop started later. With no loop running at all the
    // call would only leave that state behind; run() returns the exit code by itself.
    if (thread()->loopLevel() > 0) {
        QCoreApplication::exit(exitCode);
    }
}

bool Application::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        requestTermination();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void Application::installSignalHandlers()
{
    if (::pipe2(m_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        QLM_ERROR(posixError(errno, QStringLiteral("Could not watch for termination signals"))
                      .description());
        m_signalPipe[0] = m_signalPipe[1] = -1;
        return;
    }
    g_signalWriteFd = m_signalPipe[1];
    m_signalNotifier = new QSocketNotifier(m_signalPipe[0], QSocketNotifier::Read, this);
    connect(m_signalNotifier, &QSocketNotifier::activated, this, &Application::handleSignal);

    struct sigaction action
    {
    };
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < TerminationSignalCount; ++i) {
        ::sigaction(TerminationSignals[i], &action, &g_previousActions[i]);
    }
}

void Application::removeSignalHandlers()
{
    if (m_signalPipe[0] < 0) {
        return;
    }
    for (int i = 0; i < TerminationSignalCount; ++i) {
        ::sigaction(TerminationSignals[i], &g_previousActions[i], nullptr);
    }
    g_signalWriteFd = -1;
    delete m_signalNotifier;
    m_signalNotifier = nullptr;
    ::close(m_signalPipe[0]);
    ::close(m_signalPipe[1]);
    m_signalPipe[0] = m_signalPipe[1] = -1;
}

void Application::handleSignal()
{
    char bytes[64];
    bool received = false;
    while (::read(m_signalPipe[0], bytes, sizeof(bytes)) > 0) {
        received = true;
    }
    if (received) {
        requestTermination();
    }
}

} // namespace platform
