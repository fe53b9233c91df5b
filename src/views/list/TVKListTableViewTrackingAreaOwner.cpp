/*
 * Watches the pointer, the Option key and the scroll bars of the item list, and recomputes from
 * them whether Option is held over the Type column. Mouse events arrive through an event filter on
 * the viewport, key changes as notifications of the library window, and scrolling as signals.
 * These paths end in one refresh method, which stores the flag and then has the table reload its
 * visible Type cells. The test itself is a static function of table, pointer and modifiers.
 */
#include "views/list/TVKListTableViewTrackingAreaOwner.h"

#include "companion/TVKItemKeys.h"
#include "platform/widgets/Modifiers.h"
#include "views/TVKLibraryWindowAltKeyNotifications.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"

#include <QCursor>
#include <QEvent>
#include <QScrollBar>

TVKListTableViewTrackingAreaOwner::TVKListTableViewTrackingAreaOwner(TVKListTableView *tableView)
    : QObject(tableView), m_tableView(tableView)
{
    // The pointer is followed over the rows alone: the header is no part of the Type column's
    // visible area.
    tableView->viewport()->setMouseTracking(true);
    tableView->viewport()->installEventFilter(this);

    // The callbacks hold a guarded pointer, so one that runs when this object is gone does
    // nothing.
    const QPointer<TVKListTableViewTrackingAreaOwner> self(this);
    const auto altKey = [self](const platform::Notification &notification) {
        const TVKListTableView *table = self ? self->tableView() : nullptr;
        // Only the table's own window: Option in another library window changes nothing here.
        if (table && notification.object == static_cast<const QObject *>(table->window())) {
            self->refreshWeCurrentlyHaveAltMouseOverTypesColumnIvarAndReloadTable();
        }
    };
    platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
    // Registered for any sender, because the table can be put into its window after this
    // constructor has run. The callback compares with the window the table has at that moment.
    m_altKeyDown = center->addObserver(kTVKLibraryWindowAltKeyDownNotification, nullptr,
                                       platform::NotificationQueue::Main, altKey);
    m_altKeyUp = center->addObserver(kTVKLibraryWindowAltKeyUpNotification, nullptr,
                                     platform::NotificationQueue::Main, altKey);
    // A scroll (wheel, trackpad, keys, scroll bar) moves other cells under a pointer that stays.
    for (QScrollBar *scrollBar :
         {tableView->verticalScrollBar(), tableView->horizontalScrollBar()}) {
        connect(scrollBar, &QScrollBar::valueChanged, this,
                &TVKListTableViewTrackingAreaOwner::
                    refreshWeCurrentlyHaveAltMouseOverTypesColumnIvarAndReloadTable);
    }
}

TVKListTableViewTrackingAreaOwner::~TVKListTableViewTrackingAreaOwner() = default;

void TVKListTableViewTrackingAreaOwner::setPointerLocationForTesting(
    std::function<QPoint()> pointerLocation)
{
    // An empty function brings QCursor::pos() back.
    m_pointerLocation = std::move(pointerLocation);
}

bool TVKListTableViewTrackingAreaOwner::altMouseOverTypesColumn(const TVKListTableView *tableView,
                                                                const QPoint &globalPointer,
                                                                Qt::KeyboardModifiers modifiers)
{
    if (!tableView || !modifiers.testFlag(Qt::AltModifier)) {
        return false;
    }
    const int column
        = tableView->columns()->indexOfIdentifier(TVKItemKeys::lastResolvedFileExtension);
    if (column < 0 || tableView->columns()->isHidden(column)) {
        return false;
    }
    const QWidget *viewport = tableView->viewport();
    const QRect columnRect(tableView->columnViewportPosition(column), 0,
                           tableView->columnWidth(column), viewport->height());
    // Cuts off what is scrolled out of view. A column at x = -30 that is 100 wide covers -30 to
    // 69, so 0 to 69 remains: a pointer at 69 is inside, one at 70 is not. A column scrolled away
    // completely leaves an empty rectangle.
    const QRect visible = columnRect.intersected(viewport->rect());
    return visible.width() != 0 && visible.contains(viewport->mapFromGlobal(globalPointer));
}

void TVKListTableViewTrackingAreaOwner::
    refreshWeCurrentlyHaveAltMouseOverTypesColumnIvarAndReloadTable()
{
    TVKListTableView *table = m_tableView.data();
    if (!table) {
        return;
    }
    const QPoint pointer = m_pointerLocation ? m_pointerLocation() : QCursor::pos();
    // The flag is stored before the reload, so that the cells are read again with the new value.
    m_flag = altMouseOverTypesColumn(table, pointer, platform::widgets::Modifiers::current());
    table->reloadDataForCurrentlyVisibleRowsInTypeColumn();
}

bool TVKListTableViewTrackingAreaOwner::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter: // mouseEntered:
    case QEvent::MouseMove: // mouseMoved:
    case QEvent::Leave: // mouseExited:
        refreshWeCurrentlyHaveAltMouseOverTypesColumnIvarAndReloadTable();
        break;
    default:
        break;
    }
    // The event is watched, not consumed: the base class returns false and the viewport still
    // handles it.
    return QObject::eventFilter(watched, event);
}
