#pragma once

#include "platform/Error.h"

#include <QString>

// The delegate of the Folder Access pane's open panel: the system's locations, the virtual file
// systems and packages are shown disabled, and neither they nor "/" can be confirmed (the panel
// then stays open, with no message).
class TVKFolderAccessPreferencesOpenPanelDelegate final
{
public:
    // NO for a refused location (platform::RefusedLocations) and for a package.
    bool shouldEnableUrl(const QString &path) const;
    // NO for a refused location and for "/" itself; sets no error.
    bool validateUrl(const QString &path, platform::Error *error) const;
};
