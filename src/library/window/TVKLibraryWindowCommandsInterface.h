#pragma once

#include <QString>

#include <memory>

class QAction;
class TVKLibraryWindowController;

// The library window's commands whose work belongs to other parts of the program: the editor
// sheets and the library's deletion (the inner library controller's), and the location sheet.
// The window controller sends them here, so that each part replaces its own share without
// touching the controller's menu, toolbar or validation.
class TVKLibraryWindowCommandsInterface
{
public:
    virtual ~TVKLibraryWindowCommandsInterface();

    // The editor sheets.
    virtual void libraryEditSmartList(TVKLibraryWindowController *controller) = 0;
    virtual void showFoldersSheet(TVKLibraryWindowController *controller) = 0;
    virtual void showAttributesSheet(TVKLibraryWindowController *controller) = 0;
    virtual void showTypesSheet(TVKLibraryWindowController *controller) = 0;
    // Whether deleting the library asks first (it holds items or stored lists); false with
    // `error` set when that cannot be told.
    virtual bool libraryDeletionWillShowSheet(TVKLibraryWindowController *controller,
                                              bool *willShow, QString *error)
        = 0;
    virtual void
    deleteAndCloseLibraryAfterPotentiallyShowingSheet(TVKLibraryWindowController *controller)
        = 0;

    // The location sheet.
    virtual void libraryLocation(TVKLibraryWindowController *controller) = 0;

    // Whether the menu item or shortcut of `action` (the controller's action name) is enabled; the
    // commands keep theirs disabled while their library is missing or not ready for them.
    virtual bool validateCommand(TVKLibraryWindowController *controller, const QString &action) = 0;

    // The commands of every library window: TVKLibraryWindowCommands until replaced (a null
    // replacement puts it back).
    static TVKLibraryWindowCommandsInterface *shared();
    static void setShared(std::unique_ptr<TVKLibraryWindowCommandsInterface> commands);
};
