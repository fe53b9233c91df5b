/*
 * Checks when the Type column shows the plain type instead of its replacement: while Option is
 * held and the pointer is over a visible Type cell. altMouseOverTypesColumn() answers that from a
 * table, a point and modifiers alone; the owner keeps the answer as a flag, renewed on pointer
 * moves, scrolls and the key notifications of its own window, and the cells' text follows the
 * flag. Pointer and keys are replaced by test values. A new value has no effect by itself, so
 * tests set it first and then cause a refresh.
 */
#include "views/list/TVKListTableViewTrackingAreaOwner.h"

// The window's header needs its controller and delegate whole.
#include "library/window/TVKLibraryWindowController.h"
#include "library/window/TVKLibraryWindowDelegate.h"

#include "ListTestSupport.h"
#include "library/window/TVKLibraryWindow.h"
#include "platform/widgets/Modifiers.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Owner = TVKListTableViewTrackingAreaOwner;

namespace {

// A shown list of 40 rows: Name, Type and File Name, 90 points each, in a table 230 wide, so
// that File Name starts outside the visible area. Type groups show as "Documents".
struct ShownList
{
    ShownList()
        : list(40,
               {{TVKItemKeys::name, u"Name"_s},
                {TVKItemKeys::lastResolvedFileExtension, u"Type"_s},
                {TVKItemKeys::lastResolvedFileName, u"File Name"_s}})
    {
        // Whatever the type, the replacement is the same text, so "Documents" and "pdf" tell the
        // two states of the flag apart.
        list.dataSource->setTypeReplacement(
            [](const QString &) -> std::optional<QString> { return u"Documents"_s; });
        list.view.resize(230, 300);
        list.view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list.view));
        // The function reads the member each time it is called, so assigning to pointer is enough
        // to move the pointer. It captures this, so the object must stay where it was built.
        owner()->setPointerLocationForTesting([this] { return pointer; });
    }
    // The modifiers set for a test are shared by the whole program, so they are dropped here and
    // do not reach the next test.
    ~ShownList() { platform::widgets::Modifiers::setForTesting(std::nullopt); }

    Owner *owner() const { return list.view.trackingAreaOwner(); }
    int type() const { return list.column(TVKItemKeys::lastResolvedFileExtension); }
    // A point of the rows' area in screen coordinates.
    QPoint rowsPoint(int x, int y) const { return list.view.viewport()->mapToGlobal(QPoint(x, y)); }
    // Near the right edge of a column, which a scroll to the right takes away first.
    QPoint inColumn(int column, int y = 30) const
    {
        // With Type starting at 90 and 90 wide, the point lies at 90 + 90 - 10 = 170.
        return rowsPoint(
            list.view.columnViewportPosition(column) + list.view.columnWidth(column) - 10, y);
    }
    // Reads the text through the model, as the view does when it draws the cell.
    QString typeText(int row) const
    {
        return list.dataSource->index(row, type()).data().toString();
    }

    listtest::ListTable list;
    QPoint pointer;
};

TEST(TVKListTableViewTrackingAreaOwner, TheFlagNeedsOptionAndThePointerOverTheVisibleTypeColumn)
{
    ShownList shown;
    TVKListTableView &table = shown.list.view;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    const int name = shown.list.column(TVKItemKeys::name);
    const int fileName = shown.list.column(TVKItemKeys::lastResolvedFileName);
    const QPoint overType = shown.inColumn(shown.type());
    const QPoint header = table.horizontalHeader()->mapToGlobal(
        QPoint(table.columnViewportPosition(shown.type()) + 10, 5));
    // Right of the rows' area, where File Name would go on.
    const QPoint rightOfRows = shown.rowsPoint(table.viewport()->width() + 2, 30);
    // Confirms that File Name really continues beyond the visible area; otherwise the point to the
    // right of the rows would test nothing.
    ASSERT_GT(table.columnViewportPosition(fileName) + table.columnWidth(fileName),
              table.viewport()->width());

    struct Case
    {
        const char *name;
        QPoint pointer;
        Qt::KeyboardModifiers modifiers;
        bool expected;
    };
    // The first case is the one that holds. Shift beside Option changes nothing, and each later
    // case takes away one condition, the key or the place.
    const Case cases[] = {
        {"Option over a Type cell", overType, alt, true},
        {"Option with Shift over a Type cell", overType, alt | Qt::ShiftModifier, true},
        {"no Option", overType, Qt::NoModifier, false},
        {"Command instead of Option", overType, Qt::ControlModifier, false},
        {"over the Name column", shown.inColumn(name), alt, false},
        {"over the Type column's header", header, alt, false},
        {"outside the rows' area", rightOfRows, alt, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Owner::altMouseOverTypesColumn(&table, c.pointer, c.modifiers), c.expected)
            << c.name;
    }

    // Scrolled so that File Name lies where Type was.
    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    // A scroll of more than 50 moves the right edge of Type from 180 to below 130, left of the
    // pointer at 170, which has not moved.
    ASSERT_GT(table.horizontalScrollBar()->value(), 50);
    EXPECT_FALSE(Owner::altMouseOverTypesColumn(&table, overType, alt)) << "scrolled away";
    // Scrolled back, so that the next check fails for the hidden column and not because of the
    // scroll.
    table.horizontalScrollBar()->setValue(0);

    shown.list.columns->setHidden(shown.type(), true);
    EXPECT_FALSE(Owner::altMouseOverTypesColumn(&table, overType, alt)) << "hidden column";

    // A table that never had the column must answer false too.
    listtest::ListTable withoutType(3, {{TVKItemKeys::name, u"Name"_s}});
    EXPECT_FALSE(Owner::altMouseOverTypesColumn(&withoutType.view, overType, alt)) << "no column";
}

TEST(TVKListTableViewTrackingAreaOwner, RefreshesOnMovesScrollsAndOwnWindowsAltKeyOnly)
{
    ShownList shown;
    TVKListTableView &table = shown.list.view;
    // Key and pointer already fit, but nothing has told the owner, so the text below is still the
    // replacement.
    platform::widgets::Modifiers::setForTesting(Qt::AltModifier);
    shown.pointer = shown.inColumn(shown.type());
    EXPECT_EQ(shown.typeText(0), u"Documents"_s);

    // Another window's Option changes nothing here.
    QWidget otherWindow;
    platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
    center->post(kTVKLibraryWindowAltKeyDownNotification, static_cast<QObject *>(&otherWindow));
    EXPECT_FALSE(shown.owner()->weCurrentlyHaveAltMouseOverTypesColumn());

    // The notification only prompts a refresh; the owner then reads the key and the pointer for
    // itself and finds both in place.
    center->post(kTVKLibraryWindowAltKeyDownNotification, static_cast<QObject *>(table.window()));
    EXPECT_TRUE(shown.owner()->weCurrentlyHaveAltMouseOverTypesColumn());
    EXPECT_EQ(shown.typeText(0), u"pdf"_s);

    // The key's state changes before the notification is posted, because the refresh reads the
    // state at that moment.
    platform::widgets::Modifiers::setForTesting(Qt::NoModifier);
    center->post(kTVKLibraryWindowAltKeyUpNotification, static_cast<QObject *>(table.window()));
    EXPECT_FALSE(shown.owner()->weCurrentlyHaveAltMouseOverTypesColumn());
    EXPECT_EQ(shown.typeText(0), u"Documents"_s);

    // The pointer moves onto the Name column with Option held, then back onto Type.
    platform::widgets::Modifiers::setForTesting(Qt::AltModifier);
    shown.pointer = shown.inColumn(shown.list.column(TVKItemKeys::name));
    QTest::mouseMove(table.viewport(), table.viewport()->mapFromGlobal(shown.pointer));
    EXPECT_FALSE(shown.owner()->weCurrentlyHaveAltMouseOverTypesColumn());
    shown.pointer = shown.inColumn(shown.type());
    // Sent straight to the viewport, so it is handled before sendEvent() returns and does not
    // depend on the real cursor.
    QMouseEvent move(QEvent::MouseMove, QPointF(table.viewport()->mapFromGlobal(shown.pointer)),
                     QPointF(shown.pointer), Qt::NoButton, Qt::NoButton, Qt::AltModifier);
    QApplication::sendEvent(table.viewport(), &move);
    EXPECT_TRUE(shown.owner()->weCurrentlyHaveAltMouseOverTypesColumn());

    // A scroll that takes the column away from under the pointer.
    table.horizontalScrollBar()->setValue(table.horizontalScrollBar()->maximum());
    // The pointer and the key are as before; the scroll alone has to renew the flag.
    EXPECT_FALSE(shown.owner()->weCurrentlyHaveAltMouseOverTypesColumn());
}

TEST(TVKListTableViewTrackingAreaOwner, ARefreshReloadsTheVisibleTypeCellsOnly)
{
    ShownList shown;
    TVKListTableView &table = shown.list.view;
    // Scrolled so that rows are out of sight at both ends. A reload of the whole column could
    // otherwise look the same as one of the visible rows.
    table.verticalScrollBar()->setValue(5);
    const TVKListTableView::RowRange visible = table.visibleRows();
    ASSERT_GT(visible.location, 0);
    ASSERT_LT(visible.location + visible.length, 40);

    // Created after the scroll, which causes a refresh of its own that must not be counted.
    QSignalSpy changed(shown.list.dataSource, &QAbstractItemModel::dataChanged);
    shown.owner()->refreshWeCurrentlyHaveAltMouseOverTypesColumnIvarAndReloadTable();
    ASSERT_EQ(changed.count(), 1);
    // The first two arguments of dataChanged are the corners of the changed area.
    const auto topLeft = changed.at(0).at(0).value<QModelIndex>();
    const auto bottomRight = changed.at(0).at(1).value<QModelIndex>();
    EXPECT_EQ(topLeft.row(), visible.location);
    // The last row is included, hence the - 1: a range at 5 with a length of 9 covers rows 5 to
    // 13.
    EXPECT_EQ(bottomRight.row(), visible.location + visible.length - 1);
    EXPECT_EQ(topLeft.column(), shown.type());
    EXPECT_EQ(bottomRight.column(), shown.type());

    // A hidden Type column has nothing to reload.
    changed.clear();
    shown.list.columns->setHidden(shown.type(), true);
    shown.owner()->refreshWeCurrentlyHaveAltMouseOverTypesColumnIvarAndReloadTable();
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
