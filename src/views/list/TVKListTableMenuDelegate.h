#pragma once

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>

class TVKListTableView;

// The contextual menu of the item list's rows, rebuilt each time it opens from a template menu
// that holds the list commands (Open, Show in File Manager, refresh, the two name syncs, the two
// relocations, delete). The copies send their actions to the table, which validates them for
// the selection as the menu opens. A secondary click on a row that is not selected selects that
// row alone first; a click inside a selection keeps it. On empty space below the rows, and
// while a sheet is attached to the window, the menu is empty and does not show. Main thread
// only.
class TVKListTableMenuDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListTableMenuDelegate)

public:
    // Held weakly (the table belongs to its view); the template menu is made here.
    explicit TVKListTableMenuDelegate(TVKListTableView *tableView, QObject *parent = nullptr);
    ~TVKListTableMenuDelegate() override;

    // The list commands, in order, each bound to the table action it sends; separators between
    // the groups. Never shown: the contextual menu shows copies.
    QMenu *templateMenu() const { return m_templateMenu; }
    // The contextual menu (a child of the table).
    QMenu *menu() const { return m_menu; }

    // Makes a secondary click in the table's rows open the menu.
    void attachToTableView();
    // Opens the menu for a secondary click at `point`, in the coordinates of the table's
    // viewport; the row there (-1 for none) is the clicked row.
    void popUpMenuForViewportPoint(const QPoint &point);
    int clickedRow() const { return m_clickedRow; }

    // menuNeedsUpdate: — runs when the menu is about to show.
    void menuNeedsUpdate(QMenu *menu);

private:
    QPointer<TVKListTableView> m_tableView;
    QPointer<QMenu> m_templateMenu;
    QPointer<QMenu> m_menu;
    int m_clickedRow = -1;
};
