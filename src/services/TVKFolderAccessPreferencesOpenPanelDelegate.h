#pragma once

#include "platform/Error.h"
#include "services/TVKRefusedLocationText.h"

#include <QString>

// The delegate of the Folder Access pane's open panel: the system's locations, the virtual file
// systems and packages are shown disabled, and neither they nor "/" can be confirmed: the panel
// then stays open and says why, naming the refused place (TVKRefusedLocationText). The
// library-folders sheet's panel keeps the same rules with its own words (`use`).
class TVKFolderAccessPreferencesOpenPanelDelegate final
{
public:
    explicit TVKFolderAccessPreferencesOpenPanelDelegate(
        TVKRefusedLocationText::Use use = TVKRefusedLocationText::Use::FolderAccess);

    // NO for a refused location (platform::RefusedLocations) and for a package.
    bool shouldEnableUrl(const QString &path) const;
    // NO for a refused location and for "/" itself, with the error that the panel shows.
    bool validateUrl(const QString &path, platform::Error *error) const;

private:
    TVKRefusedLocationText::Use m_use;
};
