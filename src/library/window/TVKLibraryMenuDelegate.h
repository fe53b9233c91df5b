#pragma once

#include "storage/AlertCustom.h"

#include <QMenu>
#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class TVKLibraryWindowController;

// The delegate of the application's Library menu: each time the menu opens it brings its items
// in line with the library of the frontmost library window. The delete item reads "Delete…" when
// deleting asks first, else "Delete"; "Open at Startup" and "Show in File Menu" carry a check
// mark while the library is in their list; a library inside the application's Libraries folder
// (listed in the File menu anyway) has no "Show in File Menu", and its reveal item is an Alt
// alternate, shown only while Alt is held.
//
// The check state that the menu showed is kept on the two checkable items (stateWhenShown), since
// a checkable QAction has already flipped its check mark when it fires.
class TVKLibraryMenuDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKLibraryMenuDelegate)

public:
    // A child of `libraryMenu`.
    TVKLibraryMenuDelegate(QMenu *libraryMenu, QAction *deleteMenuItem,
                           QAction *revealInFinderMenuItem, QAction *showInFileMenuMenuItem,
                           QAction *openAtStartupMenuItem);
    ~TVKLibraryMenuDelegate() override;

    QMenu *libraryMenu() const { return m_libraryMenu.data(); }
    QAction *deleteMenuItem() const { return m_deleteMenuItem.data(); }
    QAction *revealInFinderMenuItem() const { return m_revealInFinderMenuItem.data(); }
    QAction *showInFileMenuMenuItem() const { return m_showInFileMenuMenuItem.data(); }
    QAction *openAtStartupMenuItem() const { return m_openAtStartupMenuItem.data(); }
    // Whether the reveal item is the Alt alternate now.
    bool revealItemIsAlternate() const { return m_revealIsAlternate; }

    // Any menu but the Library menu is a broken invariant ("invalid menu"). A failure is logged at
    // once; its alert waits until the menu has closed.
    void menuNeedsUpdate(QMenu *menu);

    // The delegate of the application's Library menu, or null before the menu was made.
    static TVKLibraryMenuDelegate *shared();
    // The controller of the main window when it is a library window, or null.
    static TVKLibraryWindowController *frontmostLibraryWindowController();
    // Whether a checkable item was on when its menu last showed it (its current state when it was
    // never shown).
    static bool stateWhenShown(const QAction *item);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRevealItemAlternate(bool alternate);
    void showPendingAlertLater();
    static void setItemChecked(QAction *item, bool checked);

    QPointer<QMenu> m_libraryMenu;
    QPointer<QAction> m_deleteMenuItem;
    QPointer<QAction> m_revealInFinderMenuItem;
    QPointer<QAction> m_showInFileMenuMenuItem;
    QPointer<QAction> m_openAtStartupMenuItem;
    bool m_revealIsAlternate = false;
    // What the last update of the menu could not read, told once the menu has closed.
    std::optional<AlertCustom::Failure> m_pendingFailure;
};
