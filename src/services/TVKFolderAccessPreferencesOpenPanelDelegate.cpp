#include "services/TVKFolderAccessPreferencesOpenPanelDelegate.h"

#include "platform/FileSystem.h"
#include "platform/Paths.h"
#include "platform/RefusedLocations.h"

using namespace Qt::StringLiterals;

TVKFolderAccessPreferencesOpenPanelDelegate::TVKFolderAccessPreferencesOpenPanelDelegate(
    TVKRefusedLocationText::Use use)
    : m_use(use)
{
}

bool TVKFolderAccessPreferencesOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    return !platform::RefusedLocations::isRefused(path) && !platform::FileSystem::isPackage(path);
}

bool TVKFolderAccessPreferencesOpenPanelDelegate::validateUrl(const QString &path,
                                                              platform::Error *error) const
{
    using Text = TVKRefusedLocationText;
    if (platform::Paths::standardizedPath(path) == u"/"_s) {
        platform::setError(error, Text::refusal(Text::rootText(m_use), m_use));
        return false;
    }
    return Text::validate(path, m_use, error);
}
