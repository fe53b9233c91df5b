#pragma once

#include "platform/Error.h"

#include <QString>

// The delegate of the library-folders sheet's open panel. Library folders receive the files that
// imports move or copy, so the system's locations and the virtual file systems
// (platform::RefusedLocations) and packages are shown disabled, and neither they nor "/" can be
// confirmed; the panel then stays open and says why (TVKRefusedLocationText).
class TVKFoldersSheetOpenPanelDelegate final
{
public:
    // panel:shouldEnableURL: — NO for a refused location and for a package.
    bool shouldEnableUrl(const QString &path) const;
    // panel:validateURL:error: — NO for a refused location and for "/" itself, with the error that
    // the panel shows.
    bool validateUrl(const QString &path, platform::Error *error) const;
};
