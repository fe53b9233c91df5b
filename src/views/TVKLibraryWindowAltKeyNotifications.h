#pragma once

#include <QString>

// Posted by a library window at every change of the modifier keys, and when it becomes main,
// saying whether Alt is held (object: the window). The item list's table follows them.
inline const QString kTVKLibraryWindowAltKeyDownNotification
    = QStringLiteral("kTVKLibraryWindowAltKeyDownNotification");
inline const QString kTVKLibraryWindowAltKeyUpNotification
    = QStringLiteral("kTVKLibraryWindowAltKeyUpNotification");
