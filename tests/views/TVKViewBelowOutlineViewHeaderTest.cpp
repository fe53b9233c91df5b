/*
 * Tests the outline through a real, exposed window, since row heights, cell frames and painted
 * pixels depend on its layout. ShownOutline builds the controller around a first inner view and
 * owns both inner views; the tests then compare the outline's own cell frames with the plain
 * QTreeView geometry. The data source and delegate are also called directly with foreign views, to
 * check that they answer only for their own outline.
 */
#include "views/TVKViewBelowOutlineViewHeaderDataSource.h"
#include "views/TVKViewBelowOutlineViewHeaderDelegate.h"
#include "views/TVKViewBelowOutlineViewHeaderOutlineView.h"
#include "views/TVKViewBelowOutlineViewHeaderViewController.h"

#include "support/TestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// The header-and-view outline: two rows, the header and the inner view, with the inner view's
// cell widened to the left, no background and an optional shadow along the top.

namespace {

using Controller = TVKViewBelowOutlineViewHeaderViewController;
using DataSource = TVKViewBelowOutlineViewHeaderDataSource;

// The view has no parent, so the caller must delete it; its height is what the second row is
// expected to take.
QWidget *innerView(int height)
{
    auto *view = new QWidget;
    view->resize(200, height);
    return view;
}

struct ShownOutline
{
    explicit ShownOutline(double innerViewXOffset = -8, bool shadow = false)
        : first(innerView(60))
        , controller(first, u"ATTRIBUTES"_s, shadow, innerViewXOffset, 8, true, true, 0, 0)
    {
        window.resize(240, 300);
        controller.view()->setParent(&window);
        controller.view()->resize(240, 300);
        window.show();
        // An EXPECT, because GoogleTest's ASSERT macros return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Runs before the members are destroyed. Deleting a widget takes it out of its parent, so this
    // holds both for a view still inside the outline and for one that was handed back; deleting a
    // null second does nothing.
    ~ShownOutline()
    {
        delete first;
        delete second;
    }
    TVKViewBelowOutlineViewHeaderOutlineView *outline() const { return controller.outlineView(); }
    int rowHeight(int row) const
    {
        // The qualified call bypasses any override in the outline and measures the row as
        // QTreeView lays it out.
        return outline()->QTreeView::visualRect(outline()->model()->index(row, 0)).height();
    }

    QWidget window;
    // The member order matters: first must be set before controller, which receives it, and
    // controller is destroyed before window, into which its view was placed.
    QWidget *first;
    QWidget *second = nullptr;
    Controller controller;
};

TEST(ViewBelowOutlineViewHeader, TwoRowsWhoseSecondFollowsTheInnerView)
{
    ShownOutline shown;
    EXPECT_EQ(shown.outline()->model()->rowCount(), 2);
    // The fixture passes 8 as the vertical offset, so 8 + 20 gives 28.
    EXPECT_EQ(shown.rowHeight(0), 28) << "innerViewYOffset + 20";
    EXPECT_EQ(shown.rowHeight(1), 60);
    const auto *header = shown.outline()->indexWidget(shown.outline()->model()->index(0, 0));
    ASSERT_NE(header, nullptr);
    const auto *text = header->findChild<QLabel *>(u"textField"_s);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), u"ATTRIBUTES"_s);
    EXPECT_EQ(text->pos(), QPoint(2, 4));

    shown.second = innerView(130);
    shown.controller.setInnerView(shown.second);
    // The height is measured after the reload, when the row should have gone from 60 to 130.
    shown.controller.reloadOutlineView();
    EXPECT_EQ(shown.rowHeight(1), 130);
    EXPECT_TRUE(shown.outline()->isAncestorOf(shown.second));
    EXPECT_EQ(shown.first->parent(), nullptr) << "handed back, not deleted";

    // Nothing is selectable, not even by a click.
    EXPECT_FALSE(shown.outline()->model()->flags(shown.outline()->model()->index(1, 0))
                 & Qt::ItemIsSelectable);
    // A y of 10 falls in the header row, which is 28 high, so the click covers the row whose flags
    // were not checked above.
    QTest::mouseClick(shown.outline()->viewport(), Qt::LeftButton, {}, QPoint(100, 10));
    EXPECT_TRUE(shown.outline()->selectionModel()->selectedIndexes().isEmpty());
}

TEST(ViewBelowOutlineViewHeader, TheInnerViewsCellStartsFurtherLeft)
{
    struct Case
    {
        double innerViewXOffset;
        int shift;
    };
    // Both shifts equal 6 minus the offset: 6 - (-8) = 14, and 6 - 6 = 0.
    for (const Case &c : {Case{-8, 14}, Case{6, 0}}) {
        SCOPED_TRACE(c.innerViewXOffset);
        ShownOutline shown(c.innerViewXOffset);
        const QModelIndex row1 = shown.outline()->model()->index(1, 0);
        const QRect tree = shown.outline()->QTreeView::visualRect(row1);
        const QRect cell = shown.outline()->frameOfCellAtColumn(0, 1);
        EXPECT_EQ(cell.left(), tree.left() - c.shift);
        // The right edge stays put, so the cell grows wider by the shift instead of moving; the
        // header row below keeps its plain frame.
        EXPECT_EQ(cell.right(), tree.right());
        EXPECT_EQ(shown.outline()->frameOfCellAtColumn(0, 0),
                  shown.outline()->QTreeView::visualRect(shown.outline()->model()->index(0, 0)));
        if (c.shift == 14) {
            // With a shift of 14 this also means that the tree's own cell starts at 14.
            EXPECT_EQ(cell.left(), 0) << "the inner view spans the outline";
        }
    }
}

TEST(ViewBelowOutlineViewHeader, AnotherOutlineViewGetsNoRows)
{
    ShownOutline shown;
    QTreeView other;
    const DataSource *dataSource = shown.controller.dataSource();
    const TVKViewBelowOutlineViewHeaderDelegate *delegate = shown.controller.delegate();
    EXPECT_EQ(dataSource->outlineViewNumberOfChildrenOfItem(&other, QString()), 0);
    EXPECT_TRUE(dataSource->outlineViewChildOfItem(&other, 0, QString()).isNull());
    EXPECT_EQ(dataSource->outlineViewChildOfItem(shown.outline(), 1, QString()), u"viewItem"_s);
    // Index 1 is the last of the two rows, so index 2 is out of range and yields a null item.
    EXPECT_TRUE(dataSource->outlineViewChildOfItem(shown.outline(), 2, QString()).isNull());
    EXPECT_FALSE(delegate->outlineViewIsGroupItem(&other, u"rootItem"_s));
    EXPECT_TRUE(delegate->outlineViewIsGroupItem(shown.outline(), u"rootItem"_s));
    EXPECT_EQ(delegate->outlineViewHeightOfRowByItem(&other, u"viewItem"_s), 0);
    EXPECT_EQ(delegate->outlineViewViewForTableColumn(&other, 0, u"rootItem"_s, nullptr), nullptr);
    // Even another outline of the same class gets its rectangle back unchanged: the delegate tells
    // outlines apart by instance, not by type.
    TVKViewBelowOutlineViewHeaderOutlineView otherOutline;
    EXPECT_EQ(delegate->outlineView(&otherOutline, QRect(10, 10, 50, 20), 0, 1),
              QRect(10, 10, 50, 20));
}

TEST(ViewBelowOutlineViewHeader, TheTopShadowFadesOutIn40Points)
{
    for (bool shadow : {true, false}) {
        SCOPED_TRACE(shadow);
        ShownOutline shown(-8, shadow);
        QWidget *viewport = shown.outline()->viewport();
        QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
        // Starting from alpha 0 makes each alpha read below the outline's own paint.
        image.fill(Qt::transparent);
        // The rows' widgets are left out: only what the outline itself draws.
        viewport->render(&image, {}, {}, QWidget::RenderFlags());
        const int x = viewport->width() - 3;
        // The shadow starts at an alpha of about 13 of 255, give or take 1 for rounding, and is
        // gone at y = 40.
        EXPECT_NEAR(qAlpha(image.pixel(x, 0)), shadow ? 13 : 0, 1);
        EXPECT_EQ(qAlpha(image.pixel(x, 40)), 0);
        // Halfway down, the shadow must be weaker than 13 yet still above 0; without a shadow,
        // below 1 means exactly 0.
        EXPECT_LT(qAlpha(image.pixel(x, 20)), shadow ? 13 : 1);
        if (shadow) {
            EXPECT_GT(qAlpha(image.pixel(x, 20)), 0);
        }
    }
}

} // namespace
