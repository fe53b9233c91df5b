#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;

namespace platform::widgets {

// The application's one menu model. Its menus are shared by the menu bar of every window: each
// window hosts a QMenuBar that shows the same QMenu objects, so that an item added, removed or
// disabled appears in all of them. Menus that change with the program's state refresh
// themselves in aboutToShow.
class MainMenu final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainMenu)

public:
    static MainMenu *sharedMenu();

    // Appends a top-level menu (owned by the model).
    QMenu *addMenu(const QString &title);
    QList<QMenu *> menus() const;
    // The top-level menu or submenu holding `item`, or null.
    QMenu *menuContainingItem(const QAction *item) const;

    // Gives `menuBar` the model's menus, now and whenever a menu is added.
    void installInto(QMenuBar *menuBar);

    // Items whose shortcuts also work while a sheet is the active window (Quit, Close): Qt gives
    // a window that a sheet blocks no shortcut, and a sheet has no menu bar of its own, so they
    // were dropped without a word there. Every sheet begun later takes them (Sheet::begin).
    void setItemsReachableFromSheets(const QList<QAction *> &items);
    QList<QAction *> itemsReachableFromSheets() const;

    // Removes every menu (tests).
    void clear();

private:
    MainMenu() = default;
    ~MainMenu() override;

    QList<QMenu *> m_menus;
    QList<QPointer<QMenuBar>> m_menuBars;
    QList<QPointer<QAction>> m_itemsReachableFromSheets;
};

} // namespace platform::widgets
