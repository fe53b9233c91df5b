#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

class QDBusMessage;

// The desktop's workspace services that the program asks for: opening an address in the
// application the user chose for it (a web page in the browser, a mailto: address in the mail
// program, a file or folder in its application), revealing a file in the file manager and moving
// files to the Trash. Main thread only, except recycle() and putBackFromTrash(), which any thread
// may call (the deletion of items moves their files on its background thread). Opening files and
// revealing them never wait on the main thread for the program or the file manager: they answer
// through a completion.
namespace platform::widgets::Workspace {

// Hands `url` to the desktop (QDesktopServices::openUrl, which a test may intercept per scheme
// with QDesktopServices::setUrlHandler). False, logged, when the URL is not valid or the desktop
// has no application for it. For web pages and mail: a file goes through openFile(), which
// learns whether it opened.
bool openUrl(const QUrl &url);

// What the desktop did with one file that it was asked to open or to show: `error` says why not,
// in words for the user.
struct OpenResult
{
    QString path;
    bool opened = false;
    QString error;
};
using OpenDone = std::function<void(const OpenResult &result)>;

// Opens the file or folder at `path` in the application the desktop chose for it, through the
// freedesktop opener (xdg-open), never a shell. `done` gets the outcome once, on the main thread:
// opened when the opener ended successfully or is still running
// after kOpenerAnswerMilliseconds (some applications keep it running until they quit), not
// opened when it could not start or ended with a failure. Main thread; `done` may come before
// this returns (a test opener's answer).
void openFile(const QString &path, OpenDone done);
// Opens each of `paths` as openFile() does; `completion` gets, once all have answered, those that
// did not open, in the order of `paths` (none when all opened; before this returns for no
// paths).
void openFiles(const QStringList &paths,
               std::function<void(const QList<OpenResult> &notOpened)> completion);

// How long an opener that has not ended yet is waited for before it counts as showing the file.
inline constexpr int kOpenerAnswerMilliseconds = 5000;
// What openFile() does without a test opener: runs `command` (a program and its first
// arguments) with `path` appended, and answers as openFile() says, waiting at most
// `answerMilliseconds` for the program to end. A program still running then is left to run:
// quitting Tamsel does not end it, nor the application it started.
void openFileWithProgram(const QStringList &command, const QString &path, int answerMilliseconds,
                         OpenDone done);

// Shows all of `paths` selected in one file manager window (one freedesktop
// FileManager1.ShowItems call on the session bus with every path), without waiting for the
// answer. Only when no file manager answers the bus (no bus, nothing owns or provides the name,
// or it knows no such method) does it open each folder that holds one of the paths instead,
// once per folder; a file manager that answers late has shown them, and one that answers with
// an error has not. `completion` gets, once it is known, the paths that nothing showed, each
// with the reason, in the order of `paths` (none when all were shown; before this returns for no
// paths). Main thread.
using RevealCompletion = std::function<void(const QList<OpenResult> &notShown)>;
void activateFileViewerSelectingPaths(const QStringList &paths, RevealCompletion completion = {});
void activateFileViewerSelectingPath(const QString &path, RevealCompletion completion = {});

// What became of one file handed to recycle(): moved to the Trash (where it now is), or not (why).
struct RecycleResult
{
    QString path;
    bool recycled = false;
    QString pathInTrash;
    QString error;
};

// Moves each file or folder of `paths` to the desktop's Trash (QFile::moveToTrash, the
// freedesktop Trash of the user's data folder or of the file's volume); one result per path, in
// order. A failure is logged with its path and leaves that file where it was. The Trash's record
// of a moved file ("info/<name>.trashinfo") is written again as the freedesktop Trash
// specification has it, its Path escaped as in URLs (Qt 6.4 writes it raw, so that a name with
// "%" would be put back elsewhere and one with a line break would break the record), keeping its
// DeletionDate.
//
// Callable from any thread. A test handler (setRecycleHandlerForTesting) answers instead; a path
// for which it gives no result counts as not moved.
QList<RecycleResult> recycle(const QStringList &paths);

// Moves a file that recycle() put into the Trash back to where it was (FileSystem::moveItem,
// which never replaces what is there) and removes its ".trashinfo" record. False, logged, with
// `error` (may be null) set, when the result is not one of a moved file, or when the file cannot
// go back (its place is taken, it is no longer in the Trash). Callable from any thread.
bool putBackFromTrash(const RecycleResult &result, QString *error = nullptr);

// Tests: the reveal requests are handed to `handler` instead of the desktop, and count as shown;
// null ends that. activateFileViewerSelectingPaths() hands its paths to it once per call.
void setRevealHandlerForTesting(std::function<void(const QString &path)> handler);
void setRevealPathsHandlerForTesting(std::function<void(const QStringList &paths)> handler);
// Tests: the session bus of the reveal. `bus` gets the ShowItems call and hands its answer (a
// reply or an error message, QDBusMessage::createError) to `answer` on the main thread, at once
// or later; null ends that.
using FileManagerBus = std::function<void(const QDBusMessage &call,
                                          std::function<void(const QDBusMessage &reply)> answer)>;
void setFileManagerBusForTesting(FileManagerBus bus);
// Tests: openFile() hands its paths to `opener` instead of the desktop's; `opener` answers on the
// main thread, at once or later. Null ends that.
using Opener = std::function<void(const QString &path, OpenDone done)>;
void setOpenerForTesting(Opener opener);
// Tests: recycle() hands its paths to `handler` (which may call recycleWithTheDesktop) and
// answers its results; null ends that. CI runs as root, where no file refuses to move: a handler
// stands in for such refusals.
using RecycleHandler = std::function<QList<RecycleResult>(const QStringList &paths)>;
void setRecycleHandlerForTesting(RecycleHandler handler);
// What recycle() does without a test handler.
QList<RecycleResult> recycleWithTheDesktop(const QStringList &paths);

} // namespace platform::widgets::Workspace
