#pragma once

#include <QString>

// The notifications of the program's text fields, posted on the default center (object: the
// field, no user info) by the fields that others follow: after each change of the text by the
// user (never one made by the program), and when an edit is to be committed (not when it is
// cancelled with Escape).
namespace platform::widgets {

inline const QString kControlTextDidChangeNotification
    = QStringLiteral("NSControlTextDidChangeNotification");
inline const QString kControlTextDidEndEditingNotification
    = QStringLiteral("NSControlTextDidEndEditingNotification");

} // namespace platform::widgets
