#include "actions/list/TVKInnerLibraryOpenPanelDelegate.h"

#include "platform/FileSystem.h"
#include "platform/RefusedLocations.h"

bool TVKInnerLibraryOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    if (platform::RefusedLocations::isRefused(path)) {
        return false;
    }
    return m_allowPackages || !platform::FileSystem::isPackage(path);
}

bool TVKInnerLibraryOpenPanelDelegate::validateUrl(const QString &path,
                                                   platform::Error *error) const
{
    Q_UNUSED(error);
    return !platform::RefusedLocations::isRefused(path);
}
