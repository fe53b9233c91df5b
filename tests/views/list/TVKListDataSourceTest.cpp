/*
 * Drives the list's data source through a real table view and column set over a plain vector of
 * items. A test changes the vector, asks for a reload and reads the outcome through model indexes,
 * mime data, the selection or a picture. The model keeps its row count between reloads, so rows
 * follow the vector only after one. A column's identifier is also the key of its values, and a
 * cell is found by its row and the identifier's current index. The last tests turn to the view
 * itself: its drag images and the fixed place of the existence column.
 */
#include "views/list/TVKListDataSource.h"

#include "ListItemsProvider.h"
#include "companion/TVKItemKeys.h"
#include "platform/KeyedArchive.h"
#include "platform/NotificationCenter.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "support/TestSupport.h"
#include "views/list/TVKListTableColumnSet.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListViewControllerInterface.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The key of a custom attribute. makeItem stores a note under it, so a column with this identifier
// reads from the item's attribute map.
const QString kAttribute = u"8D5A3C0E-6F41-4E0B-9B7A-2C1D3E4F5A6B"_s;

// The values follow from the id, so a test can tell which item a cell shows: id 103 gives "Item
// 103", the size 10300 and "note 103".
std::shared_ptr<TVKItem> makeItem(quint64 itemId, const QString &extension = u"pdf"_s,
                                  bool exists = true)
{
    const QString name = u"Item "_s + QString::number(itemId);
    const TVKFileSystemAttributes file(QDateTime(), QDateTime(), extension, name + u'.' + extension,
                                       u"/tmp"_s, qint64(itemId) * 100);
    return std::make_shared<TVKItem>(
        itemId, name, QDateTime::fromSecsSinceEpoch(qint64(itemId)), exists, file,
        QVariantMap{{kAttribute, QString(u"note "_s + QString::number(itemId))}});
}

// A list with the name, Type, existence and one attribute column over `items`.
struct List
{
    // Row i holds the id 100 + i, so row 3 is item 103. The columns come last, when the model
    // already has its view and its tester.
    explicit List(int count = 10)
    {
        for (int i = 0; i < count; ++i) {
            items.push_back(makeItem(quint64(100 + i)));
        }
        columns = view.columns();
        dataSource = new TVKListDataSource(columns, listtest::providerOf(&items), &view);
        // Fatal ends the run at the first broken rule of the model contract, where the fault
        // arises, instead of only logging it.
        tester = std::make_unique<QAbstractItemModelTester>(
            dataSource, QAbstractItemModelTester::FailureReportingMode::Fatal);
        view.setModel(dataSource);
        for (const QString &identifier : {TVKItemKeys::name, TVKItemKeys::lastResolvedFileExtension,
                                          TVKItemKeys::lastResolvedExistenceStatus, kAttribute}) {
            columns->appendColumn({.identifier = identifier,
                                   .title = identifier,
                                   .sortDescriptorPrototype = TVKSortDescriptor{
                                       identifier, true, TVKSortComparison::Plain}});
        }
    }

    // Looks the column up at each call, because indexes shift when a column is removed.
    QVariant display(int row, const QString &identifier) const
    {
        return dataSource->index(row, columns->indexOfIdentifier(identifier)).data();
    }

    // Declared before the view and so destroyed after it: the data source, made with the view as
    // its parent, reads the items through this vector's address.
    listtest::Items items;
    TVKListTableView view;
    TVKListTableColumnSet *columns;
    TVKListDataSource *dataSource;
    // Declared last so that it goes first, while the model it watches still exists.
    std::unique_ptr<QAbstractItemModelTester> tester;
};

} // namespace

TEST(TVKListDataSource, CellsShowTheItemsValuesForTheColumnsKeys)
{
    List list;
    EXPECT_EQ(list.dataSource->rowCount(), 10);
    EXPECT_EQ(list.display(3, TVKItemKeys::name).toString(), u"Item 103");
    EXPECT_EQ(list.display(3, kAttribute).toString(), u"note 103");
    // The existence column draws an icon from the raw flag and shows no text.
    const int existence = list.columns->indexOfIdentifier(TVKItemKeys::lastResolvedExistenceStatus);
    EXPECT_FALSE(list.display(3, TVKItemKeys::lastResolvedExistenceStatus).isValid());
    EXPECT_EQ(list.dataSource->index(3, existence).data(TVKListDataSource::kCellValueRole),
              QVariant(true));

    // A column added later reads its own key, and one removed takes its key with it.
    list.columns->appendColumn({.identifier = TVKItemKeys::lastResolvedFileSize});
    // Row 2 is item 102, whose size is 102 * 100 = 10200.
    EXPECT_EQ(list.display(2, TVKItemKeys::lastResolvedFileSize).toLongLong(), 10200);
    // The name column was appended first, so removing it shifts the columns behind it. A key left
    // at its old index would make the next two reads return another column's value.
    list.columns->removeColumn(list.columns->indexOfIdentifier(TVKItemKeys::name));
    EXPECT_EQ(list.display(2, TVKItemKeys::lastResolvedFileSize).toLongLong(), 10200);
    EXPECT_EQ(list.display(2, kAttribute).toString(), u"note 102");
}

TEST(TVKListDataSource, TheTypeColumnShowsGroupNamesUnlessRawExtensionsAreAsked)
{
    // Starts empty, so the ids are 1, 2 and 3 and the rows hold a known extension in upper case,
    // an unknown one and none.
    List list(0);
    for (const QString &extension : {u"PDF"_s, u"xyz"_s, QString()}) {
        list.items.push_back(makeItem(quint64(list.items.size() + 1), extension));
    }
    // The model still counts no rows here; without the reload, row 0 would be out of bounds.
    list.dataSource->reloadTableView();
    const QString type = TVKItemKeys::lastResolvedFileExtension;

    // Without a types helper (file-extensions mode) the extension shows as stored.
    EXPECT_EQ(list.display(0, type).toString(), u"PDF");

    bool optionOverTypeColumn = false;
    list.dataSource->setTypeReplacement([](const QString &extension) -> std::optional<QString> {
        if (extension.isEmpty()) {
            return u"None"_s;
        }
        return extension.compare(u"pdf"_s, Qt::CaseInsensitive) == 0 ? u"Documents"_s : u"Other"_s;
    });
    // Holds the flag by reference, so that flipping it changes what the next read shows, with no
    // reload in between.
    list.dataSource->setShowsRawExtensions([&] { return optionOverTypeColumn; });
    struct Case
    {
        int row;
        bool option;
        QString shown;
    };
    // Each row is read in both modes. The item without an extension reads "None" as a group and is
    // empty when raw.
    const Case cases[] = {{0, false, u"Documents"_s}, {1, false, u"Other"_s}, {2, false, u"None"_s},
                          {0, true, u"PDF"_s},        {1, true, u"xyz"_s},    {2, true, QString()}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        optionOverTypeColumn = c.option;
        EXPECT_EQ(list.display(c.row, type).toString(), c.shown);
    }
    // Editing and sorting see the raw extension in both modes.
    const QModelIndex cell = list.dataSource->index(0, list.columns->indexOfIdentifier(type));
    // With the option off the cell displays "Documents", so getting "PDF" below shows that the
    // edit role passes the replacement by.
    optionOverTypeColumn = false;
    EXPECT_EQ(cell.data(Qt::EditRole).toString(), u"PDF");
}

TEST(TVKListDataSource, ADragWritesOnlyTheItemIdsInAscendingRowOrder)
{
    List list;
    // Row 2 comes twice and the order is mixed; the ids must still come out once each and
    // ascending, as 102, 104 and 107.
    std::unique_ptr<QMimeData> mimeData(list.dataSource->mimeDataForRows({7, 2, 4, 2}));
    ASSERT_TRUE(mimeData);
    EXPECT_EQ(mimeData->formats(), QStringList{kTVKMainTableViewDraggingPasteboardType});
    const std::optional<platform::KeyedArchive::UnsignedIntegers> archived
        = platform::KeyedArchive::unarchivedUnsignedIntegers(
            mimeData->data(kTVKMainTableViewDraggingPasteboardType));
    ASSERT_TRUE(archived);
    // A set would not keep the row order that the next line checks.
    EXPECT_FALSE(platform::KeyedArchive::isSet(archived->collection));
    EXPECT_EQ(archived->values, (std::vector<quint64>{102, 104, 107}));

    // The view hands over one index per cell: each row still counts once.
    QModelIndexList cells;
    // Two rows of four columns make eight indexes, row 4 first. They must shrink to two ids, 102
    // before 104.
    for (int row : {4, 2}) {
        for (int column = 0; column < list.dataSource->columnCount(); ++column) {
            cells.append(list.dataSource->index(row, column));
        }
    }
    mimeData.reset(list.dataSource->mimeData(cells));
    EXPECT_EQ(platform::KeyedArchive::unarchivedUnsignedIntegers(
                  mimeData->data(kTVKMainTableViewDraggingPasteboardType))
                  ->values,
              (std::vector<quint64>{102, 104}));
    // No rows give null and not an empty archive, so a caller has to test the result before using
    // it.
    EXPECT_EQ(list.dataSource->mimeDataForRows({}), nullptr);
}

TEST(TVKListDataSource, ReloadsFollowTheShownItemsOnlyWhenAsked)
{
    List list;
    QItemSelectionModel *selection = list.view.selectionModel();
    selection->select(list.dataSource->index(2, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // The library replaces its items first; until it reloads, the old rows stay and a row past
    // the new end reads as nothing, with a warning.
    list.items.resize(4);
    // Set up before the read past the end, so that it catches the warning which that read logs.
    testsupport::LogCapture log;
    EXPECT_EQ(list.dataSource->rowCount(), 10);
    EXPECT_FALSE(list.display(8, TVKItemKeys::name).isValid());
    EXPECT_TRUE(log.contains(u"WARNING: Out of bounds. Should never occur."_s));

    QSignalSpy changes(list.dataSource, &QAbstractItemModel::dataChanged);
    QSignalSpy resets(list.dataSource, &QAbstractItemModel::modelReset);
    // Ten rows become four without a model reset, which would clear the selection. The rows that
    // remain are reported by a single dataChanged, and row 2, still within the new end, stays
    // selected.
    list.dataSource->reloadTableViewPreservingSelection();
    EXPECT_EQ(list.dataSource->rowCount(), 4);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(resets.size(), 0);
    EXPECT_TRUE(selection->isRowSelected(2));

    // Growing keeps the selection as well: the fifth row appears with the item 500 while row 2
    // stays selected.
    list.items.push_back(makeItem(500));
    list.dataSource->reloadTableViewPreservingSelection();
    EXPECT_EQ(list.dataSource->rowCount(), 5);
    EXPECT_EQ(list.display(4, TVKItemKeys::name).toString(), u"Item 500");
    EXPECT_TRUE(selection->isRowSelected(2));

    list.items.clear();
    // The plain reload does reset the model, for the first time since the spy was made.
    list.dataSource->reloadTableView();
    EXPECT_EQ(list.dataSource->rowCount(), 0);
    EXPECT_EQ(resets.size(), 1);
}

TEST(TVKListDataSource, WithoutShownItemsTheListIsEmpty)
{
    QTableView view;
    // The column set sits on a plain QTableView here, so the data source also has to work without
    // the list's own view class.
    auto *columns = new TVKListTableColumnSet(&view);
    // The provider is default-constructed and so has no items to give; the reload below must cope
    // with that and leave zero rows.
    auto *dataSource = new TVKListDataSource(columns, TVKListDataSource::ItemsProvider(), &view);
    QAbstractItemModelTester tester(dataSource,
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.setModel(dataSource);
    columns->appendColumn({.identifier = TVKItemKeys::name});
    dataSource->reloadTableView();
    EXPECT_EQ(dataSource->rowCount(), 0);
    // Row 0 is already past the end. It has no item, and a drag made of such rows alone gives
    // null, just as one of no rows does.
    EXPECT_FALSE(dataSource->itemAtRow(0));
    EXPECT_EQ(dataSource->mimeDataForRows({0}), nullptr);
}

TEST(TVKListDataSource, TheListRendersItsColumnsAndSortIndicator)
{
    List list(30);
    // Row 2 gets an item whose file is flagged as missing, so the picture has both states of the
    // existence column.
    list.items[2] = makeItem(102, u"pdf"_s, false);
    list.columns->moveColumn(
        list.columns->indexOfIdentifier(TVKItemKeys::lastResolvedExistenceStatus), 0);
    list.columns->setWidth(
        list.columns->indexOfIdentifier(TVKItemKeys::lastResolvedExistenceStatus), 24);
    list.columns->appendColumn(
        {.identifier = TVKItemKeys::lastResolvedFileSize, .title = u"Size"_s, .width = 90});
    list.view.resize(640, 360);
    list.columns->setSortDescriptors(
        {{TVKItemKeys::name, false, TVKSortComparison::LocalizedStandard}});
    // Index 0 is still the name column: moving the existence column to the front changed the table
    // order, not the logical indexes.
    list.columns->setWidth(0, 200);
    list.columns->setTitle(list.columns->indexOfIdentifier(kAttribute), u"Note"_s);
    list.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.view));
    // Only the saving is checked; the picture itself is there to be looked at.
    EXPECT_TRUE(list.view.grab().save(testsupport::outputFolder() + u"/item-list-columns.png"_s));
}

TEST(TVKListDataSource, OnlyTheUsersSortChangesArePosted)
{
    List list;
    // A plain object is enough, since it serves only as the sender whose notifications the
    // observer below counts.
    QObject listViewController;
    list.dataSource->setListViewController(&listViewController);
    int posts = 0;
    platform::NotificationToken token = platform::NotificationCenter::defaultCenter()->addObserver(
        kTVKListTableViewSortDescriptorsChangedByUserNotification, &listViewController,
        platform::NotificationQueue::Main, [&](const platform::Notification &) { ++posts; });
    list.view.resize(600, 300);
    list.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list.view));

    // A sort change between the two calls of this setter counts as the program's own. The flag has
    // to be lowered again, or the click below would not be posted either.
    list.view.setSortDescriptorsAreChangingNotBecauseOfUserAction(true);
    list.columns->setSortDescriptors({{TVKItemKeys::name, true, TVKSortComparison::Plain}});
    list.view.setSortDescriptorsAreChangingNotBecauseOfUserAction(false);
    EXPECT_EQ(posts, 0);

    QHeaderView *header = list.view.horizontalHeader();
    const int column = list.columns->indexOfIdentifier(kAttribute);
    // Ten points in from the section's left edge, clear of the divider, where a press would start
    // a resize and not a sort.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    EXPECT_EQ(posts, 1);
    // The clicked column now leads the sort, ahead of the name set before.
    EXPECT_EQ(list.columns->sortDescriptors().first().key, kAttribute);
}

TEST(TVKListTableView, ADragOfSelectedRowsCarriesTheirIdsAndACountedImage)
{
    List list;
    QItemSelectionModel *selection = list.view.selectionModel();
    for (int row : {7, 2, 4}) {
        selection->select(list.dataSource->index(row, 0),
                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The rows were selected in the order 7, 2, 4; the view gives them back ascending.
    EXPECT_EQ(list.view.selectedRows(), (QList<int>{2, 4, 7}));
    std::unique_ptr<QMimeData> mimeData(list.view.mimeDataForSelectedRows());
    ASSERT_TRUE(mimeData);
    EXPECT_EQ(platform::KeyedArchive::unarchivedUnsignedIntegers(
                  mimeData->data(kTVKMainTableViewDraggingPasteboardType))
                  ->values,
              (std::vector<quint64>{102, 104, 107}));

    // One row: the document alone, 32 points square; twelve: the stack with a red badge.
    const QImage one = TVKListTableView::dragImageForRows(1, 2);
    // Measured in points, so the check does not depend on the image's pixel ratio.
    EXPECT_EQ(one.deviceIndependentSize(), QSizeF(32, 32));
    const QImage twelve = TVKListTableView::dragImageForRows(12, 2);
    EXPECT_GT(twelve.deviceIndependentSize().width(), 32);
    bool red = false;
    // Searches device pixels, which is what width() and height() count, and stops at the first
    // hit. An opaque (200, 50, 50) counts as red; a pink (255, 128, 128) has too much green.
    for (int y = 0; y < twelve.height() && !red; ++y) {
        for (int x = 0; x < twelve.width() && !red; ++x) {
            const QColor pixel = twelve.pixelColor(x, y);
            red = pixel.alpha() > 200 && pixel.red() > 180 && pixel.green() < 80;
        }
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(one.save(testsupport::outputFolder() + u"/item-list-drag-one.png"_s));
    EXPECT_TRUE(twelve.save(testsupport::outputFolder() + u"/item-list-drag-twelve.png"_s));
}

TEST(TVKListTableView, TheExistenceColumnStaysInFrontWhileShown)
{
    List list;
    TVKListTableColumnSet *columns = list.columns;
    const int existence = columns->indexOfIdentifier(TVKItemKeys::lastResolvedExistenceStatus);
    columns->moveColumn(existence, 0);
    // Made after the move above, so that it counts only the moves that follow.
    QSignalSpy moves(columns, &TVKListTableColumnSet::columnDidMove);
    QHeaderView *header = list.view.horizontalHeader();
    // The order is now existence, name, Type, attribute. The positions passed to moveSection below
    // are places in this order, not logical indexes.
    const QStringList inFront = columns->identifiersInTableOrder();

    // The user drags the existence column away, or another column before it: both go back.
    header->moveSection(0, 2);
    EXPECT_EQ(columns->identifiersInTableOrder(), inFront);
    header->moveSection(2, 0);
    EXPECT_EQ(columns->identifiersInTableOrder(), inFront);
    // A move that is taken back is not announced, neither on its way out nor on its way back.
    EXPECT_EQ(moves.size(), 0);
    // Other moves stay.
    header->moveSection(3, 1);
    EXPECT_EQ(columns->identifiersInTableOrder().at(1), inFront.at(3));
    EXPECT_EQ(moves.size(), 1);

    // Hidden, it holds no place: any column may go to the front.
    columns->setHidden(existence, true);
    // The order is now existence, attribute, name, Type. The hidden column still counts as
    // position 0, so position 2 is the name column, and it lands in front.
    header->moveSection(2, 0);
    EXPECT_EQ(columns->identifiersInTableOrder().at(0), inFront.at(1));
    EXPECT_EQ(moves.size(), 2);
}
