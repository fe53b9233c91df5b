// The table, column and outline helpers of the item list and the sidebar.

#include "storage/widgets/OutlineViewTVKAncestors.h"
#include "storage/widgets/TableColumnTVKAdjacent.h"
#include "storage/widgets/TableColumnTVKStatus.h"
#include "storage/widgets/TableViewTVKReloadData.h"
#include "storage/widgets/TableViewTVKSortDescriptors.h"
#include "storage/widgets/TableViewTVKVerticalGridFix.h"

#include <QAbstractItemModelTester>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using namespace Qt::StringLiterals;
using TableViewTVKSortDescriptors::kSortDescriptorPrototypeRole;

// Checks helper functions that take a table or tree view and either answer a question about it or
// act on it. The sorting tests share a fixture whose model keeps sort prototypes in its horizontal
// header data; the helpers match descriptors to columns through those. The remaining tests build
// their own model and view. Where a result depends on a window being shown or active, the test
// waits for that state before checking. This printer makes failed descriptor comparisons readable,
// and stands outside the unnamed namespace so that googletest finds it by argument-dependent
// lookup.
void PrintTo(const TVKSortDescriptor &descriptor, std::ostream *os)
{
    *os << '{' << descriptor.key.toStdString() << ", " << descriptor.ascending << ", "
        << int(descriptor.comparison) << '}';
}

namespace {

const QString kAttribute = u"6B1F3C2E-9A0D-4E5B-8C7F-2D4A1B3C5E6F"_s;

// The item list's columns in small: the existence column sorts by nothing, the others by their
// key; the attribute column compares in the user's language.
class ItemColumns : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The columns must exist before the prototypes are set: QStandardItemModel refuses header
        // data for a section out of range.
        model.setColumnCount(4);
        model.setRowCount(3);
        setPrototype(1, {u"name"_s, true, TVKSortComparison::Plain});
        setPrototype(2, {u"dateAdded"_s, false, TVKSortComparison::Plain});
        setPrototype(3, {kAttribute, true, TVKSortComparison::Localized});
        table.setModel(&model);
    }

    void setPrototype(int column, const TVKSortDescriptor &prototype)
    {
        // Stored per section, so removing a column from the model takes its prototype along.
        model.setHeaderData(column, Qt::Horizontal, QVariant::fromValue(prototype),
                            kSortDescriptorPrototypeRole);
    }

    // Declared before the table and so destroyed after it: the view never outlives its model.
    QStandardItemModel model;
    QTableView table;
};

TEST_F(ItemColumns, CleanSortDescriptorsKeepsKnownKeysInOrder)
{
    // Direction and comparison differ on purpose from the prototypes of the date and name columns,
    // so the match can rest on the key alone.
    const TVKSortDescriptor byDate{u"dateAdded"_s, true, TVKSortComparison::Plain};
    const TVKSortDescriptor byName{u"name"_s, false, TVKSortComparison::LocalizedStandard};
    const TVKSortDescriptor byAttribute{kAttribute, true, TVKSortComparison::Localized};
    // No column has a prototype with this key, so of the four descriptors passed below three come
    // back, in the order given.
    const TVKSortDescriptor byExistence{u"lastResolvedExistenceStatus"_s};
    EXPECT_EQ(TableViewTVKSortDescriptors::cleanSortDescriptors(
                  &table, {byAttribute, byExistence, byDate, byName}),
              (QList<TVKSortDescriptor>{byAttribute, byDate, byName}))
        << "descriptors keep their own direction and comparison";

    // The attribute was deleted: its column goes, and so does its descriptor.
    model.removeColumn(3);
    EXPECT_EQ(
        TableViewTVKSortDescriptors::cleanSortDescriptors(&table, {byAttribute, byDate, byName}),
        (QList<TVKSortDescriptor>{byDate, byName}));
    EXPECT_TRUE(TableViewTVKSortDescriptors::cleanSortDescriptors(&table, {}).isEmpty());
}

TEST_F(ItemColumns, PrototypeWithKeyFollowsTheColumnOrderOnScreen)
{
    // The result is the column's own prototype, here with its descending direction.
    EXPECT_EQ(TableViewTVKSortDescriptors::sortDescriptorPrototypeWithKey(&table, u"dateAdded"_s),
              (TVKSortDescriptor{u"dateAdded"_s, false, TVKSortComparison::Plain}));
    EXPECT_FALSE(TableViewTVKSortDescriptors::sortDescriptorPrototypeWithKey(&table, u"size"_s));
    // A null key must not match column 0, which has no prototype at all.
    EXPECT_FALSE(TableViewTVKSortDescriptors::sortDescriptorPrototypeWithKey(&table, QString()));

    // Two columns with one key: the first on screen wins, hidden or not.
    const TVKSortDescriptor other{u"name"_s, false, TVKSortComparison::LocalizedStandard};
    // Replaces the attribute prototype, so columns 1 and 3 now both answer to the name key.
    setPrototype(3, other);
    EXPECT_EQ(
        TableViewTVKSortDescriptors::sortDescriptorPrototypeWithKey(&table, u"name"_s)->comparison,
        TVKSortComparison::Plain);
    // moveSection takes visual positions; nothing has moved yet, so visual 3 is still column 3.
    // The screen order becomes 3, 0, 1, 2, and column 3 is met before column 1.
    table.horizontalHeader()->moveSection(3, 0);
    table.setColumnHidden(3, true);
    EXPECT_EQ(TableViewTVKSortDescriptors::sortDescriptorPrototypeWithKey(&table, u"name"_s),
              other);
}

TEST_F(ItemColumns, FirstSortingAndMainWindowHighlight)
{
    EXPECT_FALSE(TableColumnTVKStatus::hasFirstSorting(&table, 1)) << "no sort descriptors";
    // The name descriptor is descending while the prototype of column 1 is ascending.
    TableViewTVKSortDescriptors::setSortDescriptors(
        &table, {{u"name"_s, false, TVKSortComparison::Plain}, {u"dateAdded"_s}});
    ASSERT_EQ(TableViewTVKSortDescriptors::sortDescriptors(&table).size(), 2);
    EXPECT_TRUE(TableColumnTVKStatus::hasFirstSorting(&table, 1))
        << "the direction does not matter, only the key";
    EXPECT_FALSE(TableColumnTVKStatus::hasFirstSorting(&table, 2)) << "second sort";
    EXPECT_FALSE(TableColumnTVKStatus::hasFirstSorting(&table, 0)) << "no prototype";
    EXPECT_FALSE(TableColumnTVKStatus::hasFirstSorting(nullptr, 1));

    QWidget other;
    // Two top-level windows are needed so that activation can later move away from the table. Both
    // are exposed first, since activation is requested and awaited below.
    for (QWidget *window : {static_cast<QWidget *>(&table), &other}) {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    table.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&table));
    // Both conditions hold for column 1: its key leads the sort and its window is active. Column 2
    // fails the first one.
    EXPECT_TRUE(TableColumnTVKStatus::hasAquaOrGraphiteThing(&table, 1));
    EXPECT_FALSE(TableColumnTVKStatus::hasAquaOrGraphiteThing(&table, 2));

    // The table's window stays the main one while its sheet is active.
    QDialog sheet(&table);
    // Set before show, because a change of modality does not take effect on a window already
    // visible.
    sheet.setWindowModality(Qt::WindowModal);
    sheet.show();
    sheet.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    EXPECT_TRUE(TableColumnTVKStatus::hasAquaOrGraphiteThing(&table, 1));
    sheet.close();

    // The sort is unchanged, so only the loss of activation to an unrelated window can turn the
    // highlight off.
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(TableColumnTVKStatus::hasAquaOrGraphiteThing(&table, 1));
}

TEST(TableColumnTVKAdjacent, NextVisibleColumnInScreenOrder)
{
    QStandardItemModel model(1, 5);
    QTableView table;
    table.setModel(&model);
    table.setColumnHidden(2, true);
    // With column 2 hidden, 1 leads to 3. A hidden column is still a valid start, so 2 also leads
    // to 3, and the last column has no next one.
    const struct
    {
        int column;
        std::optional<int> next;
    } cases[] = {{0, 1}, {1, 3}, {2, 3}, {3, 4}, {4, std::nullopt}};
    for (const auto &c : cases) {
        EXPECT_EQ(TableColumnTVKAdjacent::nextVisibleTableColumn(&table, c.column), c.next)
            << c.column;
    }

    // On screen: 0 4 1 2 3, with 3 hidden too.
    table.horizontalHeader()->moveSection(4, 1);
    table.setColumnHidden(3, true);
    EXPECT_EQ(TableColumnTVKAdjacent::nextVisibleTableColumn(&table, 0), 4);
    EXPECT_EQ(TableColumnTVKAdjacent::nextVisibleTableColumn(&table, 4), 1);
    // Only 2 and 3 follow column 1 on screen and both are hidden, so the search runs out.
    EXPECT_EQ(TableColumnTVKAdjacent::nextVisibleTableColumn(&table, 1), std::nullopt);

    // Valid columns here are 0 to 4. The death checks run in a child process, so the failed
    // assertion does not end this test.
    EXPECT_DEATH(TableColumnTVKAdjacent::nextVisibleTableColumn(&table, 5),
                 "QLMAssert failed .*: column expected");
    EXPECT_DEATH(TableColumnTVKAdjacent::nextVisibleTableColumn(&table, -1),
                 "QLMAssert failed .*: column expected");
}

// A data source like the item list's: it reads rows it does not own, so a change of them is not
// announced to the view.
class SilentModel : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex &parent) const override
    {
        // Cells have no children, as the model tester expects of a flat table.
        return parent.isValid() ? 0 : int(rows.size());
    }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // The edit role is answered too, because the delegate fills an editor from it.
        if (role != Qt::DisplayRole && role != Qt::EditRole) {
            return {};
        }
        return QString(rows.at(index.row()) + u'/' + QString::number(index.column()));
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const Qt::ItemFlags flags = QAbstractTableModel::flags(index);
        // The invalid index keeps the base flags: the model tester rejects an editable root.
        return index.isValid() ? flags | Qt::ItemIsEditable : flags;
    }

    // Replaced directly by the test, without any model signal. The number of rows has to stay the
    // same, as no insertion or removal is announced.
    std::vector<QString> rows{u"a"_s, u"b"_s, u"c"_s};
};

TEST(TableViewTVKReloadData, ReloadsCellsInPlaceKeepingTheSelection)
{
    SilentModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QTableView table;
    table.setModel(&model);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    table.selectRow(2);
    // An open editor holds its own copy of the cell's text, which shows whether the view was told
    // of a change.
    table.openPersistentEditor(model.index(1, 1));
    auto *editor = qobject_cast<QLineEdit *>(table.indexWidget(model.index(1, 1)));
    ASSERT_TRUE(editor);
    ASSERT_EQ(editor->text(), u"b/1"_s);

    model.rows = {u"x"_s, u"y"_s, u"z"_s};
    EXPECT_EQ(editor->text(), u"b/1"_s) << "the view was told nothing yet";
    // The editor pointer is used again afterwards, so the reload has to refresh the cells without
    // a model reset, which would discard the editor and the selection.
    TableViewTVKReloadData::reloadDataPreservingRowIndexSelection(&table);
    EXPECT_EQ(editor->text(), u"y/1"_s);
    const QModelIndexList selected = table.selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().row(), 2);

    // An empty table is left alone.
    QTableView empty;
    QStandardItemModel none;
    empty.setModel(&none);
    TableViewTVKReloadData::reloadDataPreservingRowIndexSelection(&empty);
}

TEST(TableViewTVKVerticalGridFix, RelaysOutAndKeepsTheWidth)
{
    QStandardItemModel model(2, 2);
    QTableView table;
    table.setModel(&model);
    table.resize(300, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));

    struct ResizeCounter : QObject
    {
        bool eventFilter(QObject *, QEvent *event) override
        {
            // Adds one for a resize event and zero for others; returning false lets the event
            // reach the table.
            resizes += event->type() == QEvent::Resize;
            return false;
        }
        int resizes = 0;
    } counter;
    // Installed once the window is exposed, so the resizes of its first showing are not counted.
    table.installEventFilter(&counter);
    TableViewTVKVerticalGridFix::fixVerticalGridGlitchInBottomElasticArea(&table);
    // One resize away from the size and one back give at least two; the size check then proves
    // that the original was restored.
    EXPECT_GE(counter.resizes, 2);
    EXPECT_EQ(table.size(), QSize(300, 200));
}

TEST(OutlineViewTVKAncestors, ParentsNearestFirst)
{
    // Library > Folder > Subfolder > List, and a second top-level item.
    QStandardItemModel model;
    auto *library = new QStandardItem(u"Library"_s);
    auto *folder = new QStandardItem(u"Folder"_s);
    auto *subfolder = new QStandardItem(u"Subfolder"_s);
    auto *list = new QStandardItem(u"List"_s);
    // Appending hands the items to the model, which deletes them.
    model.appendRow(library);
    model.appendRow(new QStandardItem(u"Other"_s));
    library->appendRow(folder);
    folder->appendRow(subfolder);
    subfolder->appendRow(list);
    QTreeView outline;
    outline.setModel(&model);

    using OutlineViewTVKAncestors::ancestorsOfItem;
    // The item itself is not part of its ancestors.
    EXPECT_EQ(ancestorsOfItem(&outline, list->index()),
              (QModelIndexList{subfolder->index(), folder->index(), library->index()}));
    EXPECT_EQ(ancestorsOfItem(&outline, subfolder->index()),
              (QModelIndexList{folder->index(), library->index()}));
    EXPECT_TRUE(ancestorsOfItem(&outline, library->index()).isEmpty());
    EXPECT_TRUE(ancestorsOfItem(&outline, model.index(1, 0)).isEmpty());
    EXPECT_TRUE(ancestorsOfItem(&outline, QModelIndex()).isEmpty());

    // With the library as the view's root, folders are its top level.
    outline.setRootIndex(library->index());
    // The walk up stops below the view's root index, so the library drops out of the list.
    EXPECT_EQ(ancestorsOfItem(&outline, list->index()),
              (QModelIndexList{subfolder->index(), folder->index()}));
    EXPECT_TRUE(ancestorsOfItem(&outline, folder->index()).isEmpty());
}

} // namespace
