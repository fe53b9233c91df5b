/*
 * Filters what a relocation panel shows as enabled, then checks the chosen path against the
 * refused locations with an error text.
 */
#include "actions/list/TVKInnerLibraryOpenPanelDelegate.h"

#include "platform/FileSystem.h"
#include "platform/RefusedLocations.h"
#include "services/TVKRefusedLocationText.h"

bool TVKInnerLibraryOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    // Tested before the package flag, so allowing packages never enables a refused location.
    if (platform::RefusedLocations::isRefused(path)) {
        return false;
    }
    return m_allowPackages || !platform::FileSystem::isPackage(path);
}

bool TVKInnerLibraryOpenPanelDelegate::validateUrl(const QString &path,
                                                   platform::Error *error) const
{
    return TVKRefusedLocationText::validate(path, TVKRefusedLocationText::Use::Relocation, error);
}
