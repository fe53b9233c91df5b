/*
 * Exercises the snapshots a list table paints from while its surroundings move. One test checks
 * the arithmetic that picks the rows to snapshot; the others use a shown list or an opened library
 * and switch fast drawing directly, by a live resize, or by the notifications of a pane animation.
 * Grabbed cell images show whether the old or the new content is painted, and the cache size shows
 * how much was captured. Timing matters: a resize starts the snapshots, and an animation's end
 * stops them, only after the event loop has run.
 */
#include "views/list/TVKListMainSplitViewNotificationObserver.h"

#include "ListTestSupport.h"
#include "library/LibraryTestSupport.h"
#include "platform/widgets/WindowEvents.h"
#include "support/TestSupport.h"
#include "views/TVKInnerLibraryMainSplitView.h"
#include "views/list/TVKListTableView.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

using namespace Qt::StringLiterals;
using Range = TVKListTableView::RowRange;
using Geometry = TVKListTableView::LiveResizeGeometry;

namespace {

TEST(TVKListFastDrawing, RowsSnapshottedForALiveResize)
{
    // Rows 20 high; a window 100 taller than its scroll area unless said otherwise.
    const auto geometry = [](Range visible, int rows, std::optional<double> screen,
                             std::optional<double> scrollView = 400, double window = 500) {
        // The window is 100 taller than its scroll area by default, so on a screen of 1000 the
        // scroll area can grow to 900, which is 45 rows of 20. Cases that move one input away from
        // this show which of them limits the result.
        return Geometry{.visible = visible,
                        .rowHeight = 20,
                        .numberOfRows = rows,
                        .windowFrameHeight = window,
                        .scrollViewHeight = scrollView,
                        .screenVisibleHeight = screen};
    };
    struct Case
    {
        const char *name;
        Geometry geometry;
        Range expected;
    };
    // Starting at row 100, 45 rows fit below, giving {100, 45}. Starting at row 980 of 1000, only
    // 20 rows are left, so the range is filled upward to 955. With 25 rows in all, 45 is capped to
    // {0, 25}. On a screen of 300 with a window of 900 and a scroll area of 800, only 200 would
    // fit, less than is already there, so the visible range comes back unchanged.
    const Case cases[] = {
        {"10 rows all visible from row 0", geometry({0, 10}, 10, 1000), {0, 10}},
        {"middle of a long list: downward by the extra height (900 - 400 = 25 rows)",
         geometry({100, 20}, 1000, 1000),
         {100, 45}},
        {"near the end: every row below, none above yet",
         geometry({970, 20}, 1000, 1000),
         {955, 45}},
        {"scrolled to the end: rows above as the extra height holds",
         geometry({980, 20}, 1000, 1000),
         {955, 45}},
        {"scrolled to the end of a short list: never more than the rows above",
         geometry({20, 5}, 25, 1000),
         {0, 25}},
        {"window taller than the screen's visible area",
         geometry({0, 20}, 1000, 300, 800, 900),
         {0, 20}},
        {"no screen", geometry({100, 20}, 1000, std::nullopt), {100, 20}},
        {"no scroll area", geometry({100, 20}, 1000, 1000, std::nullopt), {100, 20}},
        {"scroll area taller than the window",
         geometry({100, 20}, 1000, 1000, 600, 500),
         {100, 20}},
        {"empty list", geometry({0, 0}, 0, 1000), {0, 0}},
    };
    for (const Case &c : cases) {
        const Range got = TVKListTableView::rowsToSnapshotDuringLiveResize(c.geometry);
        EXPECT_EQ(got.location, c.expected.location) << c.name;
        EXPECT_EQ(got.length, c.expected.length) << c.name;
    }
    Geometry flat = geometry({3, 4}, 10, 1000);
    // A height of 0 can't be divided into the extra space, so the visible range has to come back
    // as it is.
    flat.rowHeight = 0;
    EXPECT_EQ(TVKListTableView::rowsToSnapshotDuringLiveResize(flat), (Range{3, 4})) << "no height";
}

// A shown list of 30 rows with Name and Size.
struct ShownList
{
    // Leaves the table exposed and outside any live resize, which the tests rely on when they
    // assert that fast drawing or a resize starts from nothing.
    ShownList()
        : list(30, {{TVKItemKeys::name, u"Name"_s}, {TVKItemKeys::lastResolvedFileSize, u"Size"_s}})
    {
        list.view.resize(260, 200);
        list.view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&list.view));
        // Showing may resize the window: that is no resize of the user's to wait for.
        QCoreApplication::processEvents();
        if (list.view.inLiveResize()) {
            list.view.viewDidEndLiveResize();
        }
    }

    // Grabs through the viewport, so the picture comes from the table's own painting, whether that
    // uses snapshots or live cells. The rectangle from visualRect is in viewport coordinates,
    // which is why the viewport and not the table is grabbed.
    QImage cellImage(int row, int column) const
    {
        const QRect rect = list.view.visualRect(list.dataSource->index(row, column));
        return list.view.viewport()->grab(rect).toImage();
    }
    TVKListTableView &table() { return list.view; }

    listtest::ListTable list;
};

// Both reference images are taken after the selection is set and before fast drawing starts. Row 3
// is outside the selection {1, 2}, so its image can differ later only through its changed name.
TEST(TVKListFastDrawing, AnEditShowsTheOldSnapshotUntilFastDrawingEndsAndTheSelectionSurvives)
{
    ShownList shown;
    TVKListTableView &table = shown.table();
    const int name = shown.list.column(TVKItemKeys::name);
    shown.list.selectRows({1, 2});
    const QImage selectedBefore = shown.cellImage(1, name);
    const QImage before = shown.cellImage(3, name);

    table.turnOnFastDrawingForCurrentlyVisibleRows();
    const Range visible = table.visibleRows();
    ASSERT_TRUE(table.isFastDrawing());
    // Row 3 is edited below and must have a snapshot, so more than three rows have to be visible.
    ASSERT_GT(visible.length, 3);
    // One cached view for each visible row in each of the two columns: 8 visible rows would make
    // 16.
    EXPECT_EQ(table.cachedCellViews()->size(), std::size_t(visible.length) * 2);
    // Background and selection belong to the snapshot.
    EXPECT_EQ(shown.cellImage(1, name), selectedBefore);

    shown.list.items[3]->setName(u"Renamed while sliding"_s);
    // The reload makes the table take up the new name and could also drop the snapshots or the
    // selection. The old image must survive it here, and the selection is checked once fast
    // drawing is off.
    shown.list.dataSource->reloadTableViewPreservingSelection();
    EXPECT_EQ(shown.cellImage(3, name), before);

    table.turnOffFastDrawing();
    EXPECT_FALSE(table.isFastDrawing());
    EXPECT_NE(shown.cellImage(3, name), before);
    EXPECT_EQ(table.selectedRows(), (QList<int>{1, 2}));
    EXPECT_EQ(shown.cellImage(1, name), selectedBefore);
}

// Covers calls made in the wrong state or out of range, which must log a warning and carry on, and
// cells too small to capture.
TEST(TVKListFastDrawing, CellsWithoutPixelsGetNoSnapshotAndMisusesAreLogged)
{
    ShownList shown;
    TVKListTableView &table = shown.table();
    testsupport::LogCapture log;
    table.addRowsToCachedCellViewsDictionary({0, 2});
    EXPECT_TRUE(log.contains(u"WARNING: No dictionary."_s));

    table.turnOnFastDrawingForCurrentlyVisibleRows();
    EXPECT_EQ(table.cachedCellViewForTableColumn(7, 0), nullptr);
    EXPECT_TRUE(log.contains(u"WARNING: Column not found."_s));
    // The list has rows 0 to 29, so rows 30 and 31 of this range don't exist.
    table.addRowsToCachedCellViewsDictionary({29, 3});
    EXPECT_TRUE(log.contains(u"WARNING: Row view not found."_s));

    // Rows one pixel high are all grid line: nothing to snapshot, nothing drawn into.
    table.verticalHeader()->setMinimumSectionSize(0);
    // The header doesn't let a default size go below its minimum, so the minimum has to be lowered
    // first for a height of 1 to hold.
    table.verticalHeader()->setDefaultSectionSize(1);
    ASSERT_EQ(table.rowHeight(0), 1);
    // Fast drawing is still on from above. Turning it on again must start from an empty cache, or
    // the earlier snapshots would still be counted below.
    table.turnOnFastDrawingForCurrentlyVisibleRows();
    EXPECT_TRUE(table.isFastDrawing());
    EXPECT_TRUE(table.cachedCellViews()->empty());
    // Runs the paint code with fast drawing on and no snapshot to paint.
    table.viewport()->grab();
    table.turnOffFastDrawing();
}

TEST(TVKListFastDrawing, ALiveResizeSnapshotsUntilItsEndOrTheWindowHides)
{
    ShownList shown;
    TVKListTableView &table = shown.table();
    table.resize(280, 220);
    ASSERT_TRUE(table.inLiveResize());
    // The snapshots follow at the next turn, with the table at its new size.
    EXPECT_FALSE(table.isFastDrawing());
    ASSERT_TRUE(testsupport::waitUntil([&] { return table.isFastDrawing(); }));
    const Range rows = TVKListTableView::rowsToSnapshotDuringLiveResize(table.liveResizeGeometry());
    // More rows than fit now: the window could grow to the screen's height.
    EXPECT_GT(rows.length, table.visibleRows().length);
    EXPECT_EQ(table.cachedCellViews()->size(), std::size_t(rows.length) * 2);

    // The rest of the burst changes nothing; another window's end neither.
    const TVKImageView *first = table.cachedCellViewForTableColumn(0, 0);
    table.resize(300, 240);
    // The same pointer means the snapshot was kept and not made again for the second size.
    EXPECT_EQ(table.cachedCellViewForTableColumn(0, 0), first);
    QWidget other;
    platform::NotificationCenter::defaultCenter()->post(
        platform::widgets::WindowEvents::kWindowDidEndLiveResizeNotification,
        static_cast<QObject *>(&other));
    EXPECT_TRUE(table.isFastDrawing());

    // The table is a top-level widget, so window() is the table itself, and this end counts as its
    // own.
    platform::NotificationCenter::defaultCenter()->post(
        platform::widgets::WindowEvents::kWindowDidEndLiveResizeNotification,
        static_cast<QObject *>(table.window()));
    EXPECT_FALSE(table.isFastDrawing());
    EXPECT_FALSE(table.inLiveResize());

    // A window hidden in the middle of a resize gets no end from the window events.
    table.resize(260, 200);
    ASSERT_TRUE(testsupport::waitUntil([&] { return table.isFastDrawing(); }));
    table.hide();
    EXPECT_FALSE(table.isFastDrawing());
    EXPECT_FALSE(table.inLiveResize());
}

TEST(TVKListFastDrawing, TheRightPaneAnimationOfItsOwnLibrarySwitchesFastDrawing)
{
    librarytest::SheetPresenter presenter;
    librarytest::ShortDelays delays;
    const librarytest::OpenedLibrary opened = librarytest::openReadyLibrary(u"Fast Drawing"_s);
    ASSERT_TRUE(opened.controller && opened.controller->isReady());
    auto *inner = dynamic_cast<TVKInnerLibraryViewController *>(
        opened.controller->innerLibraryViewController());
    ASSERT_NE(inner, nullptr);
    auto *table = qobject_cast<TVKListTableView *>(inner->listViewController()->tableView());
    ASSERT_NE(table, nullptr);
    platform::NotificationCenter *center = platform::NotificationCenter::defaultCenter();
    // The animation notifications carry the split view as sender, and the observer tells its own
    // library's animation from others by it.
    const QObject *split = inner->view();

    QWidget otherSplit;
    center->post(kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification, &otherSplit);
    EXPECT_FALSE(table->isFastDrawing());

    center->post(kTVKInnerLibraryMainSplitViewAnimationWillBeginNotification, split);
    EXPECT_TRUE(table->isFastDrawing());
    center->post(kTVKInnerLibraryMainSplitViewAnimationDidEndNotification, split);
    // One turn later, after the end's other work.
    EXPECT_TRUE(table->isFastDrawing());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !table->isFastDrawing(); }));
}

} // namespace
