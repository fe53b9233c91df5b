#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class TVKLibraryWindowController;

// The delegate of the application's Library menu: each time the menu opens it brings its items in
// line with the library of the frontmost library window (none: the items that need a library are
// disabled), and it sends their commands to that library's window controller. For now the menu
// holds "Open at Startup", checked while the library is in the startup list.
class TVKLibraryMenuDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryMenuDelegate)

public:
    // A child of `libraryMenu`.
    TVKLibraryMenuDelegate(QMenu *libraryMenu, QAction *openAtStartupMenuItem);
    ~TVKLibraryMenuDelegate() override;

    QMenu *libraryMenu() const { return m_libraryMenu.data(); }
    QAction *openAtStartupMenuItem() const { return m_openAtStartupMenuItem.data(); }

    // Any menu but the Library menu is a broken invariant ("invalid menu").
    void menuNeedsUpdate(QMenu *menu);

    // The controller of the main window when it is a library window, or null.
    static TVKLibraryWindowController *frontmostLibraryWindowController();

private:
    QPointer<QMenu> m_libraryMenu;
    QPointer<QAction> m_openAtStartupMenuItem;
};
