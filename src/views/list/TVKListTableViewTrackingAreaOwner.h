#pragma once

#include "platform/NotificationCenter.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class TVKListTableView;

// Keeps the one flag that says whether Option (Alt) is held with the pointer over the visible
// part of the item list's Type column, while which the column shows raw file extensions instead
// of type-group names. The flag is computed again on every mouse movement over the table's rows
// (entering and leaving included), every change of the modifier keys in the table's own library
// window (kTVKLibraryWindowAltKeyDownNotification, kTVKLibraryWindowAltKeyUpNotification) and
// every scroll; each time, the visible Type cells are reloaded. Made once by the table and owned
// by it. Main thread only.
class TVKListTableViewTrackingAreaOwner final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TVKListTableViewTrackingAreaOwner)

public:
    // initWithTableView: — a child of `tableView`.
    explicit TVKListTableViewTrackingAreaOwner(TVKListTableView *tableView);
    ~TVKListTableViewTrackingAreaOwner() override;

    TVKListTableView *tableView() const { return m_tableView.data(); }

    bool weCurrentlyHaveAltMouseOverTypesColumn() const { return m_flag; }
    void setWeCurrentlyHaveAltMouseOverTypesColumn(bool flag) { m_flag = flag; }

    // The flag for a pointer at `globalPointer` (screen coordinates) with `modifiers` held:
    // Option is held, and the pointer lies in the Type column ("lastResolvedFileExtension")
    // within the rows' visible area (never over the header). False without such a column and
    // while it is hidden.
    static bool altMouseOverTypesColumn(const TVKListTableView *tableView,
                                        const QPoint &globalPointer,
                                        Qt::KeyboardModifiers modifiers);

    // Computes the flag for the pointer and modifier keys now, stores it and reloads the visible
    // Type cells (every time, changed or not).
    void refreshWeCurrentlyHaveAltMouseOverTypesColumnIvarAndReloadTable();

    // Where the pointer is now (screen coordinates); QCursor::pos() unless a test gives another.
    void setPointerLocationForTesting(std::function<QPoint()> pointerLocation);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<TVKListTableView> m_tableView;
    bool m_flag = false;
    std::function<QPoint()> m_pointerLocation;
    platform::NotificationToken m_altKeyDown;
    platform::NotificationToken m_altKeyUp;
};
