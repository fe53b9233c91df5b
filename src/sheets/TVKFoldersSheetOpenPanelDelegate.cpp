#include "sheets/TVKFoldersSheetOpenPanelDelegate.h"

#include "services/TVKFolderAccessPreferencesOpenPanelDelegate.h"

// A folder that may receive imported files is one that access may be granted to: the same rules
// serve both choosers, each refusal in the words of library folders.

bool TVKFoldersSheetOpenPanelDelegate::shouldEnableUrl(const QString &path) const
{
    return TVKFolderAccessPreferencesOpenPanelDelegate(TVKRefusedLocationText::Use::LibraryFolder)
        .shouldEnableUrl(path);
}

bool TVKFoldersSheetOpenPanelDelegate::validateUrl(const QString &path,
                                                   platform::Error *error) const
{
    return TVKFolderAccessPreferencesOpenPanelDelegate(TVKRefusedLocationText::Use::LibraryFolder)
        .validateUrl(path, error);
}
