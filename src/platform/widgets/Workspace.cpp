/*
 * Asks the desktop to open files and URLs, to show files in the file manager, and to move files to
 * the Trash and back. Opening a file runs xdg-open as a child process, and showing one sends a
 * D-Bus call, which falls back on opening the folders when no file manager is there. Both answer
 * through completions, which may run before the call returns or later from the event loop, while
 * the Trash functions return their results directly. Replaceable handlers stand in front of these
 * steps; an empty one means the real desktop is used.
 */
#include "platform/widgets/Workspace.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

namespace platform::widgets::Workspace {

namespace {

// The static inside the function is built on first use, and the reference lets the setter and the
// readers share one slot. The accessors below work the same way.
std::function<void(const QString &path)> &revealHandler()
{
    static std::function<void(const QString &path)> handler;
    return handler;
}

std::function<void(const QStringList &paths)> &revealPathsHandler()
{
    static std::function<void(const QStringList &paths)> handler;
    return handler;
}

// recycle() runs on background threads too; the handler is read under the lock and called
// outside it.
std::mutex g_recycleHandlerLock;
RecycleHandler &recycleHandler()
{
    static RecycleHandler handler;
    return handler;
}

// While this is empty, activateFileViewerSelectingPaths() calls callFileManagerOnTheSessionBus()
// instead.
FileManagerBus &fileManagerBus()
{
    static FileManagerBus bus;
    return bus;
}

Opener &opener()
{
    static Opener handler;
    return handler;
}

// <trash>/files/<name> has its record at <trash>/info/<name>.trashinfo.
QString trashInfoPathOf(const QString &pathInTrash)
{
    const QFileInfo inTrash(pathInTrash);
    // The path is worked out as text, so it holds even after the item has left the Trash:
    // /t/files/a.txt gives /t/files/../info/a.txt.trashinfo, cleaned to /t/info/a.txt.trashinfo.
    return QDir::cleanPath(
        inTrash.dir().absoluteFilePath(u"../info/" + inTrash.fileName() + u".trashinfo"));
}

// The record of `originalPath`, moved to `pathInTrash`, as the freedesktop Trash specification
// has it: the path's bytes escaped as in URLs (all but the unreserved characters and "/"), and
// the DeletionDate that Qt wrote. Qt writes one line "Path=<raw path>", which a name with a line
// break splits: its DeletionDate line is the last one that starts so.
bool rewriteTrashInfo(const QString &originalPath, const QString &pathInTrash)
{
    const QString infoPath = trashInfoPathOf(pathInTrash);
    QFile written(infoPath);
    if (!written.open(QIODevice::ReadOnly)) {
        QLM_ERROR(u"Warning: Unable to read the Trash record " + infoPath);
        return false;
    }
    QByteArray deletionDate;
    // Each match overwrites the one before, so the last line wins. A file whose name is "a", a
    // line break and "DeletionDate=x" yields "x" first and then the real date, which stays.
    for (const QByteArray &line : written.readAll().split('\n')) {
        if (line.startsWith("DeletionDate=")) {
            deletionDate = line.mid(int(qstrlen("DeletionDate=")));
        }
    }
    written.close();
    if (deletionDate.isEmpty()) {
        QLM_ERROR(u"Warning: The Trash record " + infoPath
                  + u" has no deletion date; it gets the current one");
        deletionDate
            = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8();
    }
    // The absolute path in the file system's own bytes is what gets escaped: with UTF-8 names,
    // /home/a b/ü becomes /home/a%20b/%C3%BC. A line break turns into %0A, which keeps the path on
    // one line of the record.
    const QByteArray path = QFile::encodeName(QFileInfo(originalPath).absoluteFilePath());
    const QByteArray contents = QByteArray("[Trash Info]\nPath=") + path.toPercentEncoding("/")
        + QByteArray("\nDeletionDate=") + deletionDate + QByteArray("\n");
    // QSaveFile writes to a temporary file and replaces the record only in commit(), so a failed
    // open or write leaves the record that Qt wrote in place.
    QSaveFile record(infoPath);
    if (!record.open(QIODevice::WriteOnly) || record.write(contents) != contents.size()
        || !record.commit()) {
        QLM_ERROR(u"Warning: Unable to write the Trash record " + infoPath + u": "
                  + record.errorString());
        return false;
    }
    return true;
}

// Qt 6.4 answers success when it could establish no Trash folder at all (the user's is a file, or
// cannot be made), with a path relative to the working folder, into whose "files" folder it has
// moved the item (and its record into "info"). The item goes back where it was; false then.
bool putBackItemMovedIntoWorkingFolder(const QString &path, const QString &movedTo)
{
    const QDir working = QDir::current();
    // With /w as the working folder, "files/a" becomes /w/files/a, and its record is then found at
    // /w/info/a.trashinfo. The record is removed only after the item is back, so a failed move
    // keeps both.
    const QString moved = working.absoluteFilePath(movedTo);
    if (!QDir().rename(moved, path)) {
        QLM_ERROR(u"Unable to move back from " + moved + u" to " + path);
        return false;
    }
    QFile::remove(trashInfoPathOf(moved));
    // Made for this item only when empty now.
    working.rmdir(QStringLiteral("files"));
    working.rmdir(QStringLiteral("info"));
    return true;
}

// The openers whose program has not ended. They are never deleted while it runs, not even when
// Tamsel quits: deleting a QProcess kills its program, and the freedesktop opener may be the
// application itself. A pointer that is never destroyed keeps them reachable.
QSet<QProcess *> &runningOpeners()
{
    static auto *running = new QSet<QProcess *>;
    return *running;
}

// Why the freedesktop opener (xdg-open) failed, by its exit status.
QString openerFailure(int exitCode)
{
    // Asked only for a non-zero status of a program that ended normally; openFileWithProgram()
    // words a crash and a failed start itself.
    switch (exitCode) {
    case 1:
        return QStringLiteral("The request to open it was not understood.");
    case 2:
        return QStringLiteral("It could not be found.");
    case 3:
        return QStringLiteral("A program that opening it needs is not installed.");
    default:
        return QStringLiteral("No application could open it.");
    }
}

// The freedesktop opener, when it is installed.
QStringList desktopOpenerCommand()
{
    // Looked up at each call, so an opener installed while the program runs is found. An empty
    // list tells openFile() that there is none.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    return program.isEmpty() ? QStringList() : QStringList{program};
}

// The file manager's answer to ShowItems.
enum class FileManagerAnswer { Shown, NoFileManager, Failed };

// Decides what the caller does next: Shown ends the request, NoFileManager leads to opening the
// folders, and Failed reports an error for the paths. `why` is written only for Failed and must
// not be null.
FileManagerAnswer fileManagerAnswerOf(const QDBusMessage &reply, QString *why)
{
    if (reply.type() == QDBusMessage::ReplyMessage) {
        return FileManagerAnswer::Shown;
    }
    // A message that is neither a reply nor an error carries no answer from a file manager, so the
    // folders are opened instead.
    if (reply.type() != QDBusMessage::ErrorMessage) {
        return FileManagerAnswer::NoFileManager;
    }
    const QString name = reply.errorName();
    // Nothing on the bus is a file manager: nothing owns the name and no service provides it, or
    // what owns it has no such object or method.
    for (const QDBusError::ErrorType none :
         {QDBusError::ServiceUnknown, QDBusError::UnknownMethod, QDBusError::UnknownObject,
          QDBusError::UnknownInterface, QDBusError::Disconnected}) {
        if (name == QDBusError::errorString(none)) {
            return FileManagerAnswer::NoFileManager;
        }
    }
    // Compared as text because QDBusError::ErrorType has no value for this error.
    if (name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
        return FileManagerAnswer::NoFileManager;
    }
    // A file manager that takes long (one that starts first) shows the files when it gets there.
    if (name == QDBusError::errorString(QDBusError::NoReply)
        || name == QDBusError::errorString(QDBusError::Timeout)
        || name == QDBusError::errorString(QDBusError::TimedOut)) {
        // Counted as shown, because falling back now could open the folders as well as the file
        // manager's own window once it is ready.
        QLM_ERROR(u"Warning: The file manager did not answer in time: " + reply.errorMessage());
        return FileManagerAnswer::Shown;
    }
    *why = u"The file manager could not show it: " + reply.errorMessage();
    return FileManagerAnswer::Failed;
}

void callFileManagerOnTheSessionBus(const QDBusMessage &call,
                                    std::function<void(const QDBusMessage &reply)> answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Answers before the function returns. fileManagerAnswerOf() takes this error as
        // NoFileManager, so a session without a bus still gets its folders opened.
        answer(QDBusMessage::createError(QDBusError::Disconnected,
                                         QStringLiteral("There is no session bus")));
        return;
    }
    // The call does not block; the answer comes through the event loop. The application owns the
    // watcher, so one that is still waiting at the end goes with the application and answers
    // nothing.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, answer = std::move(answer)] {
                         // deleteLater() only schedules the deletion, so the reply can still be
                         // read from the watcher in the next statement.
                         watcher->deleteLater();
                         answer(watcher->reply());
                     });
}

// Without a file manager: each folder that holds one of `paths` opens once, in the order of the
// paths; a path whose folder did not open was not shown.
void openFoldersOf(const QStringList &paths, const RevealCompletion &completion)
{
    // For /a/x, /b/y and /a/z the folders are /a and /b. If /a fails to open, both /a/x and /a/z
    // are reported, each with the error of /a.
    QStringList folders;
    for (const QString &path : paths) {
        const QString folder = QFileInfo(path).absolutePath();
        if (!folders.contains(folder)) {
            folders.append(folder);
        }
    }
    openFiles(folders, [paths, completion](const QList<OpenResult> &notOpened) {
        QList<OpenResult> notShown;
        for (const QString &path : paths) {
            const QString folder = QFileInfo(path).absolutePath();
            for (const OpenResult &failed : notOpened) {
                // Results are matched by folder path, so an opener has to answer with the very
                // path it was given.
                if (failed.path == folder) {
                    notShown.append({path, false,
                                     u"No file manager answered, and its folder could not be "
                                     u"opened: "
                                         + failed.error});
                }
            }
        }
        if (completion) {
            completion(notShown);
        }
    });
}

} // namespace

bool openUrl(const QUrl &url)
{
    if (!url.isValid() || url.isEmpty()) {
        QLM_ERROR(u"Unable to open an invalid URL: " + url.toString());
        return false;
    }
    // Success means that the desktop took the request, not that a page or document has appeared.
    if (!QDesktopServices::openUrl(url)) {
        QLM_ERROR(u"The desktop could not open URL: " + url.toString(QUrl::FullyEncoded));
        return false;
    }
    return true;
}

void openFile(const QString &path, OpenDone done)
{
    // A handler that is set takes over the whole request, including the duty to call `done`.
    if (opener()) {
        opener()(path, std::move(done));
        return;
    }
    const QStringList command = desktopOpenerCommand();
    if (command.isEmpty()) {
        QLM_ERROR(u"Unable to open " + path + u": xdg-open is not installed");
        if (done) {
            done({path, false,
                  QStringLiteral("There is no program to open files with (xdg-open is not "
                                 "installed).")});
        }
        return;
    }
    openFileWithProgram(command, path, kOpenerAnswerMilliseconds, std::move(done));
}

// Opens the paths side by side and calls `completion` once, after the last answer, with the
// failures in the order of `paths`. An empty list in the completion means that everything opened.
void openFiles(const QStringList &paths,
               std::function<void(const QList<OpenResult> &notOpened)> completion)
{
    struct Answers
    {
        QList<std::optional<OpenResult>> results;
        qsizetype pending = 0;
        std::function<void(const QList<OpenResult> &notOpened)> completion;
    };
    auto answers = std::make_shared<Answers>();
    answers->results.resize(paths.size());
    // The full count is set before the first openFile(), which may answer within the call.
    // Counting up in the loop instead would let an early answer reach zero and finish while later
    // paths had not been started.
    answers->pending = paths.size();
    answers->completion = std::move(completion);
    const auto finish = [answers] {
        QList<OpenResult> notOpened;
        for (const std::optional<OpenResult> &result : std::as_const(answers->results)) {
            if (result && !result->opened) {
                notOpened.append(*result);
            }
        }
        if (answers->completion) {
            answers->completion(notOpened);
        }
    };
    // With no paths there is no answer to bring `pending` to zero, so the completion is called
    // here.
    if (paths.isEmpty()) {
        finish();
        return;
    }
    for (qsizetype i = 0; i < paths.size(); ++i) {
        openFile(paths.at(i), [answers, finish, i](const OpenResult &result) {
            // A second answer for the same path must not lower `pending` again, or the completion
            // would run before another path had answered.
            if (answers->results[i]) {
                return;
            }
            // Stored by index, so the order of arrival does not matter: answers for paths 2, 0 and
            // 1 are still listed as 0, 1, 2.
            answers->results[i] = result;
            if (--answers->pending == 0) {
                finish();
            }
        });
    }
}

// Runs `command` with `path` as its last argument and answers once, by whichever comes first: the
// program's end, its failure to start, or `answerMilliseconds` going by. With 5000, an exit with
// status 2 after one second answers "not found"; the same exit after six seconds comes when
// success has already been answered, and only cleans up.
void openFileWithProgram(const QStringList &command, const QString &path, int answerMilliseconds,
                         OpenDone done)
{
    // Shared by the copies of `answer` that the connections and the timer hold, so that the first
    // answer silences the others.
    auto answered = std::make_shared<bool>(false);
    const auto answer = [answered, path, program = command.value(0),
                         done = std::move(done)](bool opened, const QString &error) {
        if (*answered) {
            return;
        }
        *answered = true;
        if (!opened) {
            QLM_ERROR(u"Unable to open " + path + u" with " + program + u": " + error);
        }
        if (done) {
            done({path, opened, error});
        }
    };
    if (command.isEmpty()) {
        answer(false, QStringLiteral("There is no program to open files with."));
        return;
    }
    auto *process = new QProcess;
    process->setProgram(command.constFirst());
    // The arguments go to the program directly, without a shell, so spaces and quotes in the path
    // need no escaping. Fixed arguments of the command stay in front of the path.
    process->setArguments(command.mid(1) << path);
    // The program gets no input from this one's terminal, and its output goes straight to this
    // program's own channels rather than piling up unread in the QProcess.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    // Registered, like the connections below, before start(), since a start that fails may report
    // it at once and `ended` then has to find everything in place.
    runningOpeners().insert(process);
    // Runs from a signal of the process itself, so the object is deleted later and not on the
    // spot.
    const auto ended = [process] {
        runningOpeners().remove(process);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process,
                     [answer, ended](int exitCode, QProcess::ExitStatus status) {
                         if (status == QProcess::CrashExit) {
                             answer(false,
                                    QStringLiteral("The program that opens it stopped "
                                                   "unexpectedly."));
                         } else {
                             answer(exitCode == 0,
                                    exitCode == 0 ? QString() : openerFailure(exitCode));
                         }
                         ended();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [answer, ended, process](QProcess::ProcessError error) {
                         // A program that did not start emits no finished(), so the cleanup
                         // happens here. Other errors are left alone: a crash is followed by
                         // finished(), which answers and cleans up, and doing it here too would
                         // come too early.
                         if (error == QProcess::FailedToStart) {
                             answer(false,
                                    u"The program that opens it could not be started: "
                                        + process->errorString());
                             ended();
                         }
                     });
    // Still running: the application is up (xdg-open may wait until it quits).
    QTimer::singleShot(answerMilliseconds, process, [answer] { answer(true, {}); });
    process->start();
}

void activateFileViewerSelectingPath(const QString &path, RevealCompletion completion)
{
    activateFileViewerSelectingPaths({path}, std::move(completion));
}

void activateFileViewerSelectingPaths(const QStringList &paths, RevealCompletion completion)
{
    // Comes before the handlers and the bus, so neither is ever called with an empty list.
    if (paths.isEmpty()) {
        if (completion) {
            completion({});
        }
        return;
    }
    // A test's handler shows everything.
    if (revealPathsHandler() || revealHandler()) {
        // When both handlers are set, the one for whole lists wins and the one for single paths is
        // not called.
        if (revealPathsHandler()) {
            revealPathsHandler()(paths);
        } else {
            for (const QString &path : paths) {
                revealHandler()(path);
            }
        }
        if (completion) {
            completion({});
        }
        return;
    }
    QStringList uris;
    uris.reserve(paths.size());
    for (const QString &path : paths) {
        uris.append(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // The arguments must follow the signature of ShowItems, a list of strings and then one string;
    // another order or type would not match the method.
    call << uris << QString();
    const FileManagerBus bus = fileManagerBus() ? fileManagerBus() : callFileManagerOnTheSessionBus;
    // One reply covers the whole list, so the three answers below apply to all the paths together.
    // Only the fallback to the folders can tell them apart.
    bus(call, [paths, completion = std::move(completion)](const QDBusMessage &reply) {
        QString why;
        switch (fileManagerAnswerOf(reply, &why)) {
        case FileManagerAnswer::Shown:
            if (completion) {
                completion({});
            }
            return;
        case FileManagerAnswer::NoFileManager:
            openFoldersOf(paths, completion);
            return;
        case FileManagerAnswer::Failed: {
            QLM_ERROR(u"Unable to show in the file manager: " + paths.join(u", ") + u"\nError: "
                      + why);
            // The file manager does not say which path it stumbled over, so each one is reported
            // with the same reason.
            QList<OpenResult> notShown;
            for (const QString &path : paths) {
                notShown.append({path, false, why});
            }
            if (completion) {
                completion(notShown);
            }
            return;
        }
        }
    });
}

QList<RecycleResult> recycle(const QStringList &paths)
{
    RecycleHandler handler;
    {
        const std::lock_guard<std::mutex> lock(g_recycleHandlerLock);
        // Copied, so that the call below keeps a valid function even if another thread replaces
        // the handler. With the lock released, a handler may also set a new one without blocking
        // on a mutex that its own thread holds.
        handler = recycleHandler();
    }
    if (!handler) {
        return recycleWithTheDesktop(paths);
    }
    // One result per path, in order, whatever the handler answered: an unanswered path was not
    // moved.
    const QList<RecycleResult> answered = handler(paths);
    QList<RecycleResult> results;
    results.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        RecycleResult result;
        // An answer counts only at its own position. For {a, b}, an answer holding just b leaves
        // both unanswered: position 0 has the wrong path and position 1 has none. Answers beyond
        // the last path are dropped.
        if (i < answered.size() && answered.at(i).path == paths.at(i)) {
            result = answered.at(i);
        } else {
            result.path = paths.at(i);
            result.error = QStringLiteral("No answer for this file");
            QLM_ERROR(u"Unable to move to the Trash: " + result.path + u"\nError: " + result.error);
        }
        results.append(result);
    }
    return results;
}

// Takes the paths one by one; a failure is logged and noted in that path's result, and the rest go
// on. The results match `paths` in number and order.
QList<RecycleResult> recycleWithTheDesktop(const QStringList &paths)
{
    QList<RecycleResult> results;
    results.reserve(paths.size());
    for (const QString &path : paths) {
        RecycleResult result;
        result.path = path;
        QFileInfo info(path);
        // exists() follows links, so it is false for a link whose target is gone. The link itself
        // can still be moved to the Trash, hence the second test.
        if (path.isEmpty() || (!info.exists() && !info.isSymLink())) {
            result.error = QStringLiteral("No such file or folder");
        } else {
            QString inTrash;
            // Success needs an absolute path as well as Qt's word:
            // "/home/u/.local/share/Trash/files/a" is in a Trash folder, while "files/a" lies in
            // the working folder and goes to the branch below.
            if (QFile::moveToTrash(path, &inTrash) && QFileInfo(inTrash).isAbsolute()) {
                result.recycled = true;
                result.pathInTrash = inTrash;
                // The file is in the Trash either way; a record left as Qt wrote it still names
                // an ordinary path rightly.
                rewriteTrashInfo(path, inTrash);
            } else if (!inTrash.isEmpty() && QFileInfo(inTrash).isRelative()) {
                result.error = QStringLiteral("There is no Trash folder to move it to");
                if (!putBackItemMovedIntoWorkingFolder(path, inTrash)) {
                    // The item is in neither its old place nor a Trash folder, so the message
                    // names where it can be found.
                    result.error += u"; it is now at " + QDir::current().absoluteFilePath(inTrash);
                }
            } else {
                result.error = QStringLiteral("The file could not be moved to the Trash");
            }
        }
        if (!result.recycled) {
            QLM_ERROR(u"Unable to move to the Trash: " + path + u"\nError: " + result.error);
        }
        results.append(result);
    }
    return results;
}

// Takes a result of recycle() and moves the item back to where it was. `error` may be null and is
// written only on failure; the log gets the reason in either case.
bool putBackFromTrash(const RecycleResult &result, QString *error)
{
    QString reason;
    if (!result.recycled || result.pathInTrash.isEmpty() || result.path.isEmpty()) {
        reason = QStringLiteral("The file was not moved to the Trash");
    } else {
        platform::Error moveError;
        if (FileSystem::moveItem(result.pathInTrash, result.path, &moveError)) {
            const QString info = trashInfoPathOf(result.pathInTrash);
            // The record goes after the item is back, so a failed move leaves the Trash entry
            // whole. A missing record is no error, and one that cannot be removed is only logged,
            // because the file itself has been restored.
            if (QFileInfo::exists(info) && !QFile::remove(info)) {
                QLM_ERROR(u"Unable to remove the Trash record " + info);
            }
            return true;
        }
        reason = moveError.description();
    }
    QLM_ERROR(u"Unable to put back from the Trash: " + result.pathInTrash + u" to " + result.path
              + u"\nError: " + reason);
    if (error) {
        *error = reason;
    }
    return false;
}

void setRevealHandlerForTesting(std::function<void(const QString &path)> handler)
{
    // In this setter and those below, an empty function switches back to the desktop's own way.
    revealHandler() = std::move(handler);
}

void setRevealPathsHandlerForTesting(std::function<void(const QStringList &paths)> handler)
{
    revealPathsHandler() = std::move(handler);
}

void setFileManagerBusForTesting(FileManagerBus bus)
{
    fileManagerBus() = std::move(bus);
}

void setOpenerForTesting(Opener handler)
{
    opener() = std::move(handler);
}

void setRecycleHandlerForTesting(RecycleHandler handler)
{
    // Needed because recycle() may be copying the handler on a background thread. The other
    // setters take no lock, so they belong on the thread that uses their handlers.
    const std::lock_guard<std::mutex> lock(g_recycleHandlerLock);
    recycleHandler() = std::move(handler);
}

} // namespace platform::widgets::Workspace
