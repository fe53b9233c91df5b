#pragma once

#include "library/name/TVKLibraryNameWindowController.h"
#include "library/window/TVKLibraryHelper.h"

#include <QPointer>
#include <QString>

// Names a library through the name sheet, and acts on how the sheet ended.
//
// A new library: confirming saves the name (the observer does), then its folder moves from the
// temporary folder into the application's Libraries folder under a file-name-safe form of the
// name (" 2", " 3"... when taken), the library is prepared and listed in the File menu;
// cancelling deletes the new library and closes its window.
//
// A rename: confirming saves the name; a library inside the Libraries folder has its folder
// renamed to match, unless the names differ only in letter case; the title becomes the name.
class TVKLibraryNameHelper final : public TVKLibraryHelper
{
public:
    // The name of a new library, and the extension of the folders named after libraries.
    static inline const QString kNewLibraryName = QStringLiteral("New Library");
    static inline const QString kLibraryFolderExtension = QStringLiteral(".tqlib");
    // A name that leaves nothing for a folder name.
    static inline const QString kUntitledFolderName = QStringLiteral("Untitled");

    // How the name sheet ended.
    enum ReturnCode { Cancelled = 0, NewLibraryNameSaved = 1, NameChanged = 2, NameNotSaved = 3 };

    using TVKLibraryHelper::TVKLibraryHelper;
    ~TVKLibraryNameHelper() override;

    // Shows the name sheet on the library window; a second one while it is up is a broken
    // invariant.
    void showNameSheetWithNewLibrary(bool newLibrary);
    // The sheet's controller while the sheet is up, else null.
    TVKLibraryNameWindowController *libraryNameWindowController() const
    {
        return m_libraryNameWindowController.data();
    }

    // The folder name for a library name: made file-name safe, trimmed, without leading dots (a
    // dot folder is hidden, and the File menu skips hidden folders), with ".tqlib"; "Untitled"
    // when nothing is left.
    static QString folderNameForLibraryName(const QString &name);
    // The library folder's last known place, or "(not found)", for log lines.
    static QString lastKnownUrl(const TVKLibraryWindowController *controller);
    // Whether two paths name the same place for a rename: standardized, decomposed and compared
    // without regard to letter case.
    static bool pathsAreTheSameIgnoringCase(const QString &path, const QString &otherPath);

private:
    void newLibrarySheetDidEndWithReturnCode(int returnCode);
    void renameSheetDidEndWithReturnCode(int returnCode);
    // The name in info.plist, reported on failure; null then.
    QString readName() const;
    void endSheet();

    QPointer<TVKLibraryNameWindowController> m_libraryNameWindowController;
};
