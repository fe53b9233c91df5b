#pragma once

#include "storage/AlertCustom.h"

#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStringList>

#include <optional>

class QAction;
class TVKListTableView;
class TVKListViewControllerInterface;

// The menu of the item list's column header, rebuilt each time it opens: the built-in columns
// in two groups ("name" and "dateAdded"; then the six file columns) and, after a third
// separator, one item per custom attribute in the order of the attributes' names, each item
// checked while its column is shown. The existence column is never offered. Choosing a checked
// item hides its column; choosing an unchecked one moves its column next to the header column
// that was clicked and shows it, the existence column staying first.
//
// Hiding and showing go through the table's column set, so each posts the hidden-status
// notification that the list stores as the user's layout change; the move is the program's
// (the table's layout flag is set around it) and reports nothing. Without a list controller the
// attribute items are left out. Main thread only.
class TVKListHeaderMenuDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListHeaderMenuDelegate)

public:
    // The built-in columns the menu offers, by group.
    static const QStringList &firstGroupIdentifiers();
    static const QStringList &secondGroupIdentifiers();

    // Both held weakly; `listViewController` may be null.
    TVKListHeaderMenuDelegate(TVKListTableView *tableView,
                              TVKListViewControllerInterface *listViewController,
                              QObject *parent = nullptr);
    ~TVKListHeaderMenuDelegate() override;

    // The header menu (a child of the table).
    QMenu *menu() const { return m_menu; }

    // Makes a secondary click on the table's header open the menu.
    void attachToTableView();
    // Opens the menu for a secondary click at `point`, in the coordinates of the header's
    // viewport, which it records as the clicked point.
    void popUpMenuForHeaderPoint(const QPoint &point);
    QPoint clickedPoint() const { return m_clickedPoint; }

    // menuNeedsUpdate: — runs when the menu is about to show.
    void menuNeedsUpdate(QMenu *menu);
    // menuItemSelected: — the action of every column item, read with the state the menu showed.
    void menuItemSelected(QAction *sender);

private:
    void addColumnItem(QMenu *menu, const QString &identifier);
    // The alert of a failure seen while the menu opened: once the menu is closed.
    void showFailureOnceTheMenuIsClosed(const AlertCustom::Failure &failure);

    QPointer<TVKListTableView> m_tableView;
    QPointer<TVKListViewControllerInterface> m_listViewController;
    QPointer<QMenu> m_menu;
    QPoint m_clickedPoint;
    std::optional<AlertCustom::Failure> m_failureAfterClosing;
};
