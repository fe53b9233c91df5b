#pragma once

#include <QString>

#include <memory>

class QAction;
class TVKLibraryWindowController;

// The library window's commands whose work belongs to parts of the program built elsewhere:
// the editor sheets and the library's deletion, and the location sheet. The window controller
// sends them here, so that each part replaces its own share without touching the controller's menu, toolbar or validation.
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
    // commands that this interface does not yet carry out keep theirs disabled.
    virtual bool validateCommand(TVKLibraryWindowController *controller, const QString &action) = 0;

    // The commands of every library window; the stand-in until replaced.
    static TVKLibraryWindowCommandsInterface *shared();
    static void setShared(std::unique_ptr<TVKLibraryWindowCommandsInterface> commands);
};

// Logs one line for each command, answers no to will-show and keeps the commands' menu items
// disabled.
class TVKLibraryWindowCommandsStandIn final : public TVKLibraryWindowCommandsInterface
{
public:
    void libraryEditSmartList(TVKLibraryWindowController *controller) override;
    void showFoldersSheet(TVKLibraryWindowController *controller) override;
    void showAttributesSheet(TVKLibraryWindowController *controller) override;
    void showTypesSheet(TVKLibraryWindowController *controller) override;
    bool libraryDeletionWillShowSheet(TVKLibraryWindowController *controller, bool *willShow,
                                      QString *error) override;
    void deleteAndCloseLibraryAfterPotentiallyShowingSheet(
        TVKLibraryWindowController *controller) override;
    void libraryLocation(TVKLibraryWindowController *controller) override;
    bool validateCommand(TVKLibraryWindowController *controller, const QString &action) override;
};
