#include "sheets/TVKFoldersSheetOpenPanelDelegate.h"

#include "services/TVKFolderAccessPreferencesOpenPanelDelegate.h"

// A folder that may receive imported files is one that access may be granted to: the same rules
// serve both choosers.

bool TVKFoldersSheetOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    return TVKFolderAccessPreferencesOpenPanelDelegate().shouldEnableUrl(path);
}

bool TVKFoldersSheetOpenPanelDelegate::validateUrl(const QString &path,
                                                   platform::Error *error) const
{
    return TVKFolderAccessPreferencesOpenPanelDelegate().validateUrl(path, error);
}
