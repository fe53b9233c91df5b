/*
 * Tests the column set that stands between a table view, its header and its model: sorting by
 * header clicks, hiding, order, widths and delegates. The fixture shows a real table, and the
 * tests act either on the header, as a user would, or on the set, as the program would, and then
 * check that both agree. Signal spies and a notification counter check how often a change is
 * reported. Columns are addressed by logical index, which stays put when a column moves but shifts
 * when an earlier one is removed.
 */
#include "views/list/TVKListTableColumnSet.h"

#include "platform/NotificationCenter.h"
#include "storage/widgets/TableViewTVKSortDescriptors.h"
#include "views/list/TVKListColumnsModel.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

TVKSortDescriptor descriptor(const QString &key, bool ascending = true)
{
    return {key, ascending, TVKSortComparison::Plain};
}

// Three rows of "row,identifier" texts under the set's columns.
class RowsModel final : public TVKListColumnsModel
{
public:
    using TVKListColumnsModel::TVKListColumnsModel;
    // A table's cells have no children, so a valid parent has no rows; the model tester checks the
    // model's structure and would object to a model that repeats its rows under each cell.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid) || role != Qt::DisplayRole) {
            return {};
        }
        // The identifier is looked up at each call, so the text follows the column when its
        // logical index changes. The outer QString gives the variant a plain string even where +
        // yields a string builder.
        return QString(QString::number(index.row()) + u',' + columns()->identifier(index.column()));
    }
};

// A shown table with the columns A, B and C, which sort by "a", "b" and "c", and X, which does
// not sort.
struct Table
{
    Table()
    {
        columns = new TVKListTableColumnSet(&view);
        model = new RowsModel(columns, &view);
        // The tester is attached before any column is appended, so it also watches the insertions,
        // and in Fatal mode a broken model rule ends the test run. As the last member it is
        // destroyed first, before the view deletes the model.
        tester = std::make_unique<QAbstractItemModelTester>(
            model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        view.setModel(model);
        for (const QString &identifier : {u"A"_s, u"B"_s, u"C"_s}) {
            // The sort key is the lower-case identifier, so a mix-up of key and identifier shows
            // as a failure.
            columns->appendColumn({.identifier = identifier,
                                   .title = identifier,
                                   .width = 80,
                                   .sortDescriptorPrototype = descriptor(identifier.toLower())});
        }
        columns->appendColumn({.identifier = u"X"_s, .title = u"X"_s, .width = 80});
        view.resize(600, 200);
        view.show();
    }

    // The middle of the section keeps clear of its edges, where a press would grab the resize
    // handle instead of clicking. An unmoved column 1 among columns 80 wide starts at 80, so its
    // centre is at x = 120.
    QPoint centreOfHeader(int column) const
    {
        const QHeaderView *header = columns->header();
        return {header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                header->height() / 2};
    }
    void clickHeader(int column)
    {
        QTest::mouseClick(columns->header()->viewport(), Qt::LeftButton, {},
                          centreOfHeader(column));
    }

    QTableView view;
    TVKListTableColumnSet *columns;
    RowsModel *model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST(TVKListTableColumnSet, AClickPutsTheColumnFirstAndOnTheFirstSortingColumnReversesIt)
{
    // The middle key is descending while its prototype is ascending, so the cases can tell a key
    // that keeps its current direction from one that takes the prototype's.
    const QList<TVKSortDescriptor> current{descriptor(u"a"_s), descriptor(u"b"_s, false),
                                           descriptor(u"c"_s)};
    struct Case
    {
        const char *name;
        TVKSortDescriptor prototype;
        QList<TVKSortDescriptor> expected;
    };
    const Case cases[] = {
        {"the first key reverses, the others stay",
         descriptor(u"a"_s),
         {descriptor(u"a"_s, false), descriptor(u"b"_s, false), descriptor(u"c"_s)}},
        {"a middle key moves first as its prototype",
         descriptor(u"b"_s),
         {descriptor(u"b"_s), descriptor(u"a"_s), descriptor(u"c"_s)}},
        {"the last key moves first",
         descriptor(u"c"_s, false),
         {descriptor(u"c"_s, false), descriptor(u"a"_s), descriptor(u"b"_s, false)}},
        {"a new key goes before all three",
         descriptor(u"d"_s),
         {descriptor(u"d"_s), descriptor(u"a"_s), descriptor(u"b"_s, false), descriptor(u"c"_s)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TVKListTableColumnSet::sortDescriptorsAfterClick(current, c.prototype),
                  c.expected);
    }
    // With nothing sorted yet there is no first key to reverse, so the prototype is taken as it
    // is.
    EXPECT_EQ(TVKListTableColumnSet::sortDescriptorsAfterClick({}, descriptor(u"a"_s)),
              QList{descriptor(u"a"_s)});
}

TEST(TVKListTableColumnSet, HeaderClicksSortThroughTheTablesSortDescriptors)
{
    Table table;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.view));
    // With the view's own sorting on, a header click would make the view sort the model, which
    // must not happen here.
    ASSERT_FALSE(table.view.isSortingEnabled());
    table.columns->setSortDescriptors(
        {descriptor(u"a"_s), descriptor(u"b"_s, false), descriptor(u"c"_s)});
    // The spy is created after the initial order is set, so it counts the clicks alone.
    QSignalSpy changes(table.columns, &TVKListTableColumnSet::sortDescriptorsDidChange);

    // From a, b descending, c, the first click moves b to the front as ascending, its prototype.
    // Now that b is first, the second click reverses it to descending.
    table.clickHeader(1);
    EXPECT_EQ(TableViewTVKSortDescriptors::sortDescriptors(&table.view),
              (QList{descriptor(u"b"_s), descriptor(u"a"_s), descriptor(u"c"_s)}));
    EXPECT_EQ(table.columns->header()->sortIndicatorSection(), 1);
    EXPECT_EQ(table.columns->header()->sortIndicatorOrder(), Qt::AscendingOrder);
    table.clickHeader(1);
    EXPECT_EQ(table.columns->sortDescriptors().first(), descriptor(u"b"_s, false));
    EXPECT_EQ(table.columns->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    ASSERT_EQ(changes.size(), 2);

    // A column without a prototype sorts nothing, and the indicator stays where it was.
    table.clickHeader(3);
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(table.columns->header()->sortIndicatorSection(), 1);
    // The model was never asked to sort: its rows are in their own order.
    EXPECT_EQ(table.model->index(0, 0).data().toString(), u"0,A");
}

TEST(TVKListTableColumnSet, HidingAndShowingPostOnceForEachChange)
{
    Table table;
    int posts = 0;
    // The counter is compared straight after each call without running the event loop, so the test
    // also requires the notification to be delivered before setHidden returns.
    platform::NotificationToken token = platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKListTableViewTableColumnHiddenStatusChangedNotification, &table.view,
        platform::NotificationQueue::Main, [&](const platform::Notification &) { ++posts; });

    table.columns->setWidth(1, 120);
    table.columns->setHidden(1, true);
    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(table.columns->header()->isSectionHidden(1));
    // Setting the state the column already has must not post again.
    table.columns->setHidden(1, true);
    EXPECT_EQ(posts, 1);
    // The width is kept while hidden and can be changed then.
    EXPECT_EQ(table.columns->width(1), 120);
    // The header reports a size of 0 for a hidden section, so a width set meanwhile has to be kept
    // elsewhere until the column is shown; the section then gets 140, not the earlier 120.
    table.columns->setWidth(1, 140);
    table.columns->setHidden(1, false);
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(table.columns->header()->sectionSize(1), 140);
    // A new column that starts hidden is not a change.
    table.columns->appendColumn({.identifier = u"D"_s, .hidden = true});
    EXPECT_EQ(posts, 2);
    EXPECT_TRUE(table.columns->isHidden(4));
}

TEST(TVKListTableColumnSet, TheTableOrderIsTheHeadersVisualOrder)
{
    Table table;
    QSignalSpy moves(table.columns, &TVKListTableColumnSet::columnDidMove);
    // The user drags C to the front.
    table.columns->header()->moveSection(2, 0);
    EXPECT_EQ(table.columns->identifiersInTableOrder(),
              (QStringList{u"C"_s, u"A"_s, u"B"_s, u"X"_s}));
    EXPECT_EQ(moves.size(), 1);
    // Here the first argument is a logical index and the second a visual position: A, logical 0,
    // goes from second place to last, although C is the one at the front.
    table.columns->moveColumn(0, 3);
    EXPECT_EQ(table.columns->identifiersInTableOrder(),
              (QStringList{u"C"_s, u"B"_s, u"X"_s, u"A"_s}));
    EXPECT_EQ(moves.size(), 2);

    // New columns join at the end whatever moved before; removing one keeps the others' order.
    table.columns->appendColumn({.identifier = u"D"_s});
    EXPECT_EQ(table.columns->identifiersInTableOrder().last(), u"D");
    table.columns->removeColumn(table.columns->indexOfIdentifier(u"B"_s));
    EXPECT_EQ(table.columns->identifiersInTableOrder(),
              (QStringList{u"C"_s, u"X"_s, u"A"_s, u"D"_s}));

    // A rebuild by the program reports no move; an order that is not a permutation is refused.
    table.columns->setTableOrder({0, 1, 2, 3});
    EXPECT_EQ(table.columns->identifiersInTableOrder(),
              (QStringList{u"A"_s, u"C"_s, u"X"_s, u"D"_s}));
    table.columns->setTableOrder({0, 0, 1, 2});
    EXPECT_EQ(table.columns->identifiersInTableOrder(),
              (QStringList{u"A"_s, u"C"_s, u"X"_s, u"D"_s}));
    // Still two: appending, removing and setting the order emitted no move.
    EXPECT_EQ(moves.size(), 2);
}

TEST(TVKListTableColumnSet, DelegatesStayWithTheirColumnsWhenAnEarlierOneGoes)
{
    QTableView view;
    auto *columns = new TVKListTableColumnSet(&view);
    auto *model = new RowsModel(columns, &view);
    view.setModel(model);
    QStyledItemDelegate first;
    QStyledItemDelegate second;
    columns->appendColumn({.identifier = u"A"_s, .delegate = &first});
    columns->appendColumn({.identifier = u"B"_s});
    columns->appendColumn({.identifier = u"C"_s, .delegate = &second});
    // The view keeps column delegates by number and does not shift them when a column goes, so the
    // set has to. C's delegate must move from 2 to 1, B must not inherit A's, and 2 must be
    // cleared or the next column appended there would get C's.
    columns->removeColumn(0);
    EXPECT_EQ(view.itemDelegateForColumn(0), nullptr);
    EXPECT_EQ(view.itemDelegateForColumn(1), &second);
    EXPECT_EQ(view.itemDelegateForColumn(2), nullptr);

    // The column now at 0 is B; its new title shows through the model's header data while its
    // identifier stays the same.
    columns->setTitle(0, u"Bee"_s);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), u"Bee");
    EXPECT_EQ(model->headerData(0, Qt::Horizontal, TVKListTableColumnSet::kColumnIdentifierRole)
                  .toString(),
              u"B");
}

TEST(TVKListTableColumnSet, AResizeDragReportsOnceWhenTheMouseIsReleased)
{
    Table table;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table.view));
    table.columns->appendColumn(
        {.identifier = u"N"_s, .width = 80, .minimumWidth = 40, .maximumWidth = 200});
    const int column = 4;
    QSignalSpy resizes(table.columns, &TVKListTableColumnSet::columnDidResize);
    QHeaderView *header = table.columns->header();
    QWidget *viewport = header->viewport();
    const int y = header->height() / 2;
    // The last pixel inside the section lies within the header's grip zone, so a press there
    // starts a resize of this column.
    const int edge = header->sectionViewportPosition(column) + header->sectionSize(column) - 1;

    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(edge, y));
    // The drag adds 50 in all, which takes 80 to about 130 and stays below the maximum of 200, so
    // the limits play no part yet.
    for (int step = 1; step <= 5; ++step) {
        QTest::mouseMove(viewport, QPoint(edge + 10 * step, y));
    }
    // The section already follows the mouse, but nothing is reported until the button is released.
    EXPECT_EQ(resizes.size(), 0);
    EXPECT_GT(header->sectionSize(column), 80);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(edge + 50, y));
    ASSERT_EQ(resizes.size(), 1);
    EXPECT_EQ(resizes.at(0).at(0).toInt(), column);
    EXPECT_EQ(table.columns->width(column), header->sectionSize(column));

    // The column's own limits hold for drags and for the program alike.
    header->resizeSection(column, 10);
    EXPECT_EQ(header->sectionSize(column), 40);
    table.columns->setWidth(column, 500);
    EXPECT_EQ(table.columns->width(column), 200);
    EXPECT_EQ(header->sectionSize(column), 200);
    // One report for the whole drag and one for each of the two later changes, which come with no
    // button held and so are reported at once.
    EXPECT_EQ(resizes.size(), 3);
}
