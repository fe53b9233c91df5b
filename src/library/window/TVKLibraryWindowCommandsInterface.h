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
    // commands that this interface does not yet carry out keep theirs disabled.
    virtual bool validateCommand(TVKLibraryWindowController *controller, const QString &action) = 0;

    // The commands of every library window; the stand-in until replaced.
    static TVKLibraryWindowCommandsInterface *shared();
    static void setShared(std::unique_ptr<TVKLibraryWindowCommandsInterface> commands);
};

// The editor sheets, Edit Smart List and Delete go to the window's inner library controller and
// are enabled while it can carry them out: the sheets and Edit Smart List once the library is
// ready, Delete as soon as there is an inner controller (a library that failed to load can still
// be deleted). Location… shows the location sheet once the library is ready, keeping its
// controller in the window controller while it is up.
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
