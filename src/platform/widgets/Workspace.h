#pragma once

#include <QUrl>

// The desktop's workspace services that the program asks for: opening an address in the
// application the user chose for it (a web page in the browser, a mailto: address in the mail
// program, a file or folder in its application). Main thread only.
namespace platform::widgets::Workspace {

// Hands `url` to the desktop (QDesktopServices::openUrl, which a test may intercept per scheme
// with QDesktopServices::setUrlHandler). False, logged, when the URL is not valid or the desktop
// has no application for it.
bool openUrl(const QUrl &url);

} // namespace platform::widgets::Workspace
