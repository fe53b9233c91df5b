#pragma once

#include "platform/Error.h"

#include <QString>

// The delegate of File > Open Library…'s panel, the road to a library kept anywhere (copied from
// another computer, on another disk) that this desktop's file manager cannot hand over: it opens
// every folder itself, and there is no program icon to drop one on.
//
// A library is a folder whose name ends in one of platform::FileSystem::libraryExtensions(),
// compared case-sensitively, as the open operation compares them. Library folders are shown as
// the files they stand for and are taken; plain folders stay enabled, to be entered; files and
// other packages are shown disabled. Anything else that is confirmed all the same (a plain folder
// chosen with the button, a file typed in) is refused on the panel with "Not a library", which
// names it and says what a library is, and the panel stays open.
class TVKOpenLibraryOpenPanelDelegate final
{
public:
    TVKOpenLibraryOpenPanelDelegate() = delete;

    static bool isLibraryFolder(const QString &path);

    // panel:shouldEnableURL:
    static bool shouldEnableUrl(const QString &path);
    // panel:validateURL:error: (`error` may be null).
    static bool validateUrl(const QString &path, platform::Error *error);

    // Why `path` cannot be opened as a library; empty for a library folder.
    static QString refusalText(const QString &path);
    static QString refusalTitle(); // "Not a library"
};
