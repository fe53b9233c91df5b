#pragma once

#include "services/TVKAppLevelQuickLookHelper.h"
#include "views/TVKLibraryWindowAltKeyNotifications.h"

#include <QMainWindow>
#include <QPointer>

class TVKLibraryWindowController;
class TVKLibraryWindowDelegate;

// The library window, made by its controller: a QMainWindow whose close requests go through the
// window's delegate (TVKLibraryWindowDelegate), and which knows its controller.
//
// The title bar is the window manager's, so the window's own strip is its toolbar: a right-click
// or a Ctrl+click there (outside the filter field) asks for the toolbar menu
// (kTVKLibraryWindowRequestingToolbarMenuNotification). Return or Enter in an editor of the item
// list ends the editing and leaves the focus in the list. Every change of the modifier keys, and
// every time the window becomes main, posts whether Alt is held
// (kTVKLibraryWindowAltKeyDownNotification, kTVKLibraryWindowAltKeyUpNotification; object: the
// window). These come from one application event filter, since keys reach the focus widget
// before its window.
class TVKLibraryWindow final
    : public QMainWindow
    , public TVKPreviewPanelControllerWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryWindow)

public:
    explicit TVKLibraryWindow(TVKLibraryWindowController *libraryWindowController);
    ~TVKLibraryWindow() override;

    TVKLibraryWindowController *libraryWindowController() const
    {
        return m_libraryWindowController.data();
    }
    platform::widgets::PreviewPanelController *previewPanelController() const override;
    TVKLibraryWindowDelegate *windowDelegate() const { return m_windowDelegate.data(); }
    void setWindowDelegate(TVKLibraryWindowDelegate *windowDelegate);

    // Return or Enter while an editor inside the item list's table has the focus: the table
    // takes the focus (the editor commits its value as it loses it); true then.
    bool potentiallyPerformCustomEnterOrReturnKeyStuff();
    // Posts Alt down or up for the modifier keys held now.
    void postAltKeyState();

    // Installs the application event filter once (the window controller does).
    static void installApplicationEventFilter();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<TVKLibraryWindowController> m_libraryWindowController;
    QPointer<TVKLibraryWindowDelegate> m_windowDelegate;
};
