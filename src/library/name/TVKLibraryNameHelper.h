#pragma once

#include "library/window/TVKLibraryHelper.h"

#include <QString>

// Names a library. A new library is completed here: its name is saved into info.plist, its
// folder moves from the temporary folder into the application's Libraries folder under a
// file-name-safe form of the name (" 2", " 3"... when taken), the library is prepared and it is
// listed in the File menu.
//
// For now no sheet is shown: a new library gets the name "New Library" as if the user had
// confirmed it, and renaming does nothing until the name sheet comes with the window's chrome.
class TVKLibraryNameHelper final : public TVKLibraryHelper
{
public:
    // The name of a new library, and the extension of the folders named after libraries.
    static inline const QString kNewLibraryName = QStringLiteral("New Library");
    static inline const QString kLibraryFolderExtension = QStringLiteral(".tqlib");

    // How the name sheet ended.
    enum ReturnCode { Cancelled = 0, NewLibraryNameSaved = 1, NameChanged = 2, NameNotSaved = 3 };

    using TVKLibraryHelper::TVKLibraryHelper;
    ~TVKLibraryNameHelper() override;

    void showNameSheetWithNewLibrary(bool newLibrary);

    // The folder name for a library name: made file-name safe, trimmed, with ".tqlib".
    static QString folderNameForLibraryName(const QString &name);

private:
    void newLibrarySheetDidEndWithReturnCode(int returnCode);
};
