#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// The desktop's workspace services that the program asks for: opening an address in the
// application the user chose for it (a web page in the browser, a mailto: address in the mail
// program, a file or folder in its application), revealing a file in the file manager and moving
// files to the Trash. Main thread only, except recycle() and putBackFromTrash(), which any thread
// may call (the deletion of items moves their files on its background thread).
namespace platform::widgets::Workspace {

// Hands `url` to the desktop (QDesktopServices::openUrl, which a test may intercept per scheme
// with QDesktopServices::setUrlHandler). False, logged, when the URL is not valid or the desktop
// has no application for it.
bool openUrl(const QUrl &url);

// Shows the file or folder at `path` selected in the desktop's file manager (the freedesktop
// FileManager1.ShowItems call on the session bus); without such a file manager, opens the folder
// that holds it. False, logged, when neither worked.
bool activateFileViewerSelectingPath(const QString &path);

// Shows all of `paths` selected in one file manager window where the file manager allows it (one
// FileManager1.ShowItems call with every path); without such a file manager, opens each folder
// that holds one of them, once per folder. False, logged, when that failed for any of them; true
// for no paths.
bool activateFileViewerSelectingPaths(const QStringList &paths);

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
// order. A failure is logged with its path and leaves that file where it was.
//
// Callable from any thread. A test handler (setRecycleHandlerForTesting) answers instead; a path
// for which it gives no result counts as not moved.
QList<RecycleResult> recycle(const QStringList &paths);

// Moves a file that recycle() put into the Trash back to where it was (FileSystem::moveItem,
// which never replaces what is there) and removes its ".trashinfo" record. False, logged, with
// `error` (may be null) set, when the result is not one of a moved file, or when the file cannot
// go back (its place is taken, it is no longer in the Trash). Callable from any thread.
bool putBackFromTrash(const RecycleResult &result, QString *error = nullptr);

// Tests: the reveal requests are handed to `handler` instead of the desktop; null ends that.
// activateFileViewerSelectingPaths() hands its paths to it once per call.
void setRevealHandlerForTesting(std::function<void(const QString &path)> handler);
void setRevealPathsHandlerForTesting(std::function<void(const QStringList &paths)> handler);
// Tests: recycle() hands its paths to `handler` (which may call recycleWithTheDesktop) and
// answers its results; null ends that. CI runs as root, where no file refuses to move: a handler
// stands in for such refusals.
using RecycleHandler = std::function<QList<RecycleResult>(const QStringList &paths)>;
void setRecycleHandlerForTesting(RecycleHandler handler);
// What recycle() does without a test handler.
QList<RecycleResult> recycleWithTheDesktop(const QStringList &paths);

} // namespace platform::widgets::Workspace
