#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>

// The desktop's workspace services that the program asks for: opening an address in the
// application the user chose for it (a web page in the browser, a mailto: address in the mail
// program, a file or folder in its application), revealing a file in the file manager and moving
// files to the Trash. Main thread only.
namespace platform::widgets::Workspace {

// Hands `url` to the desktop (QDesktopServices::openUrl, which a test may intercept per scheme
// with QDesktopServices::setUrlHandler). False, logged, when the URL is not valid or the desktop
// has no application for it.
bool openUrl(const QUrl &url);

// Shows the file or folder at `path` selected in the desktop's file manager (the freedesktop
// FileManager1.ShowItems call on the session bus); without such a file manager, opens the folder
// that holds it. False, logged, when neither worked.
bool activateFileViewerSelectingPath(const QString &path);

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
QList<RecycleResult> recycle(const QStringList &paths);

// Tests: the reveal requests are handed to `handler` instead of the desktop; null ends that.
void setRevealHandlerForTesting(std::function<void(const QString &path)> handler);

} // namespace platform::widgets::Workspace
