#pragma once

#include "platform/SingleInstance.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QCoreApplication;
class QEvent;
class QSocketNotifier;

namespace platform {

// What the application object asks of the program at each phase of its life.
class ApplicationDelegate
{
public:
    enum class TerminateReply { Now, Cancel };

    virtual ~ApplicationDelegate() = default;
    // Before the event loop runs; a terminate() here ends run() with its exit code.
    virtual void applicationWillFinishLaunching() { }
    // From the first turn of the event loop.
    virtual void applicationDidFinishLaunching() { }
    // Files named on the command line of this launch, or handed over by a later launch.
    virtual void applicationOpenFiles(const QStringList &paths) { Q_UNUSED(paths); }
    // The one decision every quit path goes through (menu, window manager, session end,
    // SIGTERM, a terminating alert).
    virtual TerminateReply applicationShouldTerminate() { return TerminateReply::Now; }
};

// Another process of this user that runs the same bundle.
struct RunningApplication
{
    QString bundleIdentifier;
    qint64 processIdentifier = 0;
    // False for an instance that took the connection but answered nothing in time: not its
    // greeting, or not the files this launch was to hand it (its main thread is stuck). The user
    // must be told, since it holds the single-instance socket until it ends; its process id is
    // then the kernel's.
    bool answers = true;
    // True when this launch named files that the instance did not take.
    bool refusedFiles = false;
};

// The application object: the single-instance rule, the launch phases, the event loop and the
// termination decision.
class Application final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Application)

public:
    // The running application object; null outside run().
    static Application *sharedApplication();

    // Runs the program on `app` (which the caller made, with or without widgets):
    //  1. looks for an instance of `bundleIdentifier` that this user runs already, through a
    //     local socket in $XDG_RUNTIME_DIR whose peer's uid is checked;
    //  2. when one runs (it answers, or it accepts the connection but is too busy to answer)
    //     and `filesToOpen` is not empty, hands the files to it as open-file requests and
    //     returns 0; when one runs and no file is named, or it does not take the files in time
    //     (each wait is bounded by the reply timeout), the delegate's launch steps see it in
    //     runningApplications(), with `answers` false in the second case and whenever it did
    //     not answer the greeting (the program shows its alert and terminates); otherwise this
    //     process becomes the instance that later launches talk to, or, when the runtime folder
    //     or the socket cannot be used, runs without the rule;
    //  3. applicationWillFinishLaunching; a terminate() there returns its exit code at once;
    //  4. on the first turn of the event loop: applicationOpenFiles with `filesToOpen` (when
    //     any), then applicationDidFinishLaunching;
    //  5. the event loop, until a terminate() is allowed. Returns the exit code.
    // `instanceReplyTimeoutMs` is how long step 1 waits for a running instance to answer.
    static int run(QCoreApplication &app, ApplicationDelegate &delegate,
                   const QStringList &filesToOpen, const QString &bundleIdentifier,
                   int instanceReplyTimeoutMs = SingleInstance::DefaultReplyTimeoutMs);

    ApplicationDelegate &delegate() const { return m_delegate; }
    QString bundleIdentifier() const { return m_bundleIdentifier; }
    qint64 processIdentifier() const;
    // This process and any other instance found at launch; the other one's process id is 0
    // when it was too busy to tell it.
    QList<RunningApplication> runningApplications() const;

    // Asks the delegate whether to terminate; when it answers Now, the program ends with
    // `exitCode`: every event loop that runs ends at once, the nested loop of an alert too, and
    // run() returns (before the event loop runs, as soon as the launch step returns). A loop
    // started after the decision returns at once. A request made while the delegate is
    // deciding, or after the decision to end, changes nothing, with one exception: see
    // requestTermination().
    void terminate(int exitCode = 0);
    // A quit request from outside the program (a termination signal, the session's end, the
    // platform's quit event): the same decision as terminate(0). When it is accepted while the
    // program's own code runs a nested loop (an alert before the event loop), that code goes on
    // once its loop ended; the first terminate() it then makes gives the exit code, so that a
    // start-up failure still ends with its own code when a SIGTERM cut its alert short.
    void requestTermination();
    bool isTerminating() const { return m_terminating; }
    bool isEventLoopRunning() const { return m_eventLoopRunning; }

Q_SIGNALS:
    // Emitted when the program is about to leave the event loop.
    void willTerminate();

protected:
    // Turns QEvent::Quit (QCoreApplication::quit(), the platform's own quit requests) into
    // requestTermination(), so that no quit path passes the delegate's decision by.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Application(ApplicationDelegate &delegate, const QString &bundleIdentifier);
    ~Application() override;
    void installSignalHandlers();
    void removeSignalHandlers();
    void handleSignal();
    void decideTermination(int exitCode, bool exitCodeIsFinal);
    void finishLaunching(const QStringList &filesToOpen);
    void openFilesFromAnotherLaunch(const QStringList &paths);

    ApplicationDelegate &m_delegate;
    QString m_bundleIdentifier;
    std::unique_ptr<SingleInstance> m_instance;
    bool m_otherInstanceRuns = false;
    bool m_otherInstanceAnswers = true;
    bool m_otherInstanceRefusedFiles = false;
    qint64 m_otherProcessIdentifier = 0;
    bool m_terminating = false;
    // False while a termination requested from outside may still get its exit code from the
    // program's own terminate().
    bool m_exitCodeIsFinal = true;
    bool m_deciding = false;
    bool m_eventLoopRunning = false;
    bool m_didFinishLaunching = false;
    QStringList m_pendingOpenFiles;
    int m_exitCode = 0;
    int m_signalPipe[2] = {-1, -1};
    QSocketNotifier *m_signalNotifier = nullptr;
};

} // namespace platform
