#pragma once

#include "platform/Error.h"

#include <QString>

// The delegate of the two relocation panels: nothing in the system's locations (and the virtual
// file systems, platform::RefusedLocations) is enabled or accepted: the panel says why, naming the
// refused place (TVKRefusedLocationText). Packages are shown disabled
// unless `allowPackages` is set: relocating one file may pick a package as the file, relocating
// by name picks a folder, never a package.
class TVKInnerLibraryOpenPanelDelegate final
{
public:
    TVKInnerLibraryOpenPanelDelegate() = default;
    Q_DISABLE_COPY_MOVE(TVKInnerLibraryOpenPanelDelegate)

    bool allowPackages() const { return m_allowPackages; }
    void setAllowPackages(bool allowPackages) { m_allowPackages = allowPackages; }

    // panel:shouldEnableURL:
    bool shouldEnableUrl(const QString &path) const;
    // panel:validateURL:error: — refuses only what lies in a refused location, with the error
    // that the panel shows.
    bool validateUrl(const QString &path, platform::Error *error) const;

private:
    bool m_allowPackages = false;
};
