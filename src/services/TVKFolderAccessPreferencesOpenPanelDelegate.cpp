#include "services/TVKFolderAccessPreferencesOpenPanelDelegate.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/RefusedLocations.h"

bool TVKFolderAccessPreferencesOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    return !platform::RefusedLocations::isRefused(path) && !platform::FileSystem::isPackage(path);
}

bool TVKFolderAccessPreferencesOpenPanelDelegate::validateUrl(const QString &path,
                                                              platform::Error *error) const
{
    Q_UNUSED(error);
    return !platform::RefusedLocations::isRefused(path)
        && platform::Paths::standardizedPath(path) != u"/";
}
