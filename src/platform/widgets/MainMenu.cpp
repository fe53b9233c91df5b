/*
 * Keeps one set of top-level menus and shows it in any number of menu bars. The model owns the
 * menus, while bars and sheet items are held by weak pointers and may be destroyed at any time.
 * addMenu reaches the bars already installed, and installInto gives a new bar the menus already
 * added, so either order of calls ends in the same state.
 */
#include "platform/widgets/MainMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace platform::widgets {

namespace {

MainMenu *g_sharedMenu = nullptr;

// Looks through the menu's own actions before going down into submenus. The visited set ends the
// search in a submenu that was already searched, including one that leads back to itself.
QMenu *searchMenu(QMenu *menu, const QAction *item, QSet<const QMenu *> &visited)
{
    if (!menu || visited.contains(menu)) {
        return nullptr;
    }
    visited.insert(menu);
    const QList<QAction *> actions = menu->actions();
    for (const QAction *action : actions) {
        if (action == item) {
            return menu;
        }
    }
    for (const QAction *action : actions) {
        if (QMenu *found = searchMenu(action->menu<QMenu *>(), item, visited)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

MainMenu *MainMenu::sharedMenu()
{
    if (!g_sharedMenu) {
        g_sharedMenu = new MainMenu;
        // Menus are widgets: they must go while the QApplication still exists, and its
        // destructor calls the post routines first.
        qAddPostRoutine([] {
            delete g_sharedMenu;
            g_sharedMenu = nullptr;
        });
    }
    return g_sharedMenu;
}

MainMenu::~MainMenu()
{
    clear();
}

QMenu *MainMenu::addMenu(const QString &title)
{
    // Made without a parent: clear() deletes it, not a menu bar.
    auto *menu = new QMenu(title);
    m_menus.append(menu);
    for (const QPointer<QMenuBar> &menuBar : std::as_const(m_menuBars)) {
        if (menuBar) {
            menuBar->addMenu(menu);
        }
    }
    return menu;
}

QList<QMenu *> MainMenu::menus() const
{
    return m_menus;
}

QMenu *MainMenu::menuContainingItem(const QAction *item) const
{
    if (!item) {
        return nullptr;
    }
    // Shared by all the top-level menus, so a submenu that hangs in two of them is searched once.
    QSet<const QMenu *> visited;
    for (QMenu *menu : m_menus) {
        if (QMenu *found = searchMenu(menu, item, visited)) {
            return found;
        }
    }
    return nullptr;
}

void MainMenu::installInto(QMenuBar *menuBar)
{
    if (!menuBar) {
        return;
    }
    // Dropping dead bars and this same bar before appending keeps one entry for each bar, so
    // installing twice does not make addMenu add a menu twice.
    m_menuBars.removeIf(
        [menuBar](const QPointer<QMenuBar> &known) { return !known || known == menuBar; });
    m_menuBars.append(menuBar);
    // The menu bar shows the shared menus' own actions; it does not own the menus.
    for (QMenu *menu : std::as_const(m_menus)) {
        if (!menuBar->actions().contains(menu->menuAction())) {
            menuBar->addMenu(menu);
        }
    }
}

void MainMenu::setItemsReachableFromSheets(const QList<QAction *> &items)
{
    m_itemsReachableFromSheets.clear();
    for (QAction *item : items) {
        m_itemsReachableFromSheets.append(item);
    }
}

QList<QAction *> MainMenu::itemsReachableFromSheets() const
{
    QList<QAction *> items;
    for (const QPointer<QAction> &item : m_itemsReachableFromSheets) {
        if (item) {
            items.append(item);
        }
    }
    return items;
}

void MainMenu::clear()
{
    for (const QPointer<QMenuBar> &menuBar : std::as_const(m_menuBars)) {
        if (!menuBar) {
            continue;
        }
        // The menus leave the bars before they are deleted. The bars stay known, so a menu added
        // after clear() appears in them again.
        for (QMenu *menu : std::as_const(m_menus)) {
            menuBar->removeAction(menu->menuAction());
        }
    }
    qDeleteAll(m_menus);
    m_menus.clear();
}

} // namespace platform::widgets
