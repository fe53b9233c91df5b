#pragma once

#include <QUrl>

#include <functional>

// The desktop's workspace services that the program asks for: opening an address in the
// application the user chose for it (a web page in the browser, a mailto: address in the mail
// program, a file or folder in its application). Main thread only.
namespace platform::widgets::Workspace {

// Hands `url` to the desktop (QDesktopServices::openUrl, which a test may intercept per scheme
// with QDesktopServices::setUrlHandler). False, logged, when the URL is not valid or the desktop
// has no application for it.
bool openUrl(const QUrl &url);

// Shows the file or folder at `path` selected in the desktop's file manager (the freedesktop
// FileManager1.ShowItems call on the session bus); without such a file manager, opens the folder
// that holds it. False, logged, when neither worked.
bool activateFileViewerSelectingPath(const QString &path);

// Tests: the reveal requests are handed to `handler` instead of the desktop; null ends that.
void setRevealHandlerForTesting(std::function<void(const QString &path)> handler);

} // namespace platform::widgets::Workspace
