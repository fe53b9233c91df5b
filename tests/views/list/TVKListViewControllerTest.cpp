/*
 * Checks a list controller over a handful of made-up items: column layouts, sort descriptors,
 * selection, attribute columns, notifications, dragging and drawing. Most tests build a `List`,
 * which owns the library folder, the items, the controller and a model tester, and then act
 * through the controller, its table or the real header. Layouts and sort orders go in and come
 * back as property lists, which `entry` and `sortBy` put together. `UserChanges` counts what is
 * reported as done by the user, so a test creates it after its setup and compares the counts after
 * each step. Program changes must leave those counts alone.
 */
#include "views/list/TVKListViewController.h"

#include "ListItemsProvider.h"
#include "companion/TVKItemKeys.h"
#include "platform/NotificationCenter.h"
#include "storage/LibraryFolderFixture.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "support/TestSupport.h"
#include "views/list/TVKListTableColumnLayout.h"
#include "views/list/TVKListTableView.h"
#include "views/list/TVKListTableViewNotificationObserver.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QUrl>
#include <QUuid>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// These item keys serve as column identifiers in layouts and as sort keys in sort orders.
const QString kExistence = TVKItemKeys::lastResolvedExistenceStatus;
const QString kName = TVKItemKeys::name;
const QString kDateAdded = TVKItemKeys::dateAdded;
const QString kFileName = TVKItemKeys::lastResolvedFileName;
const QString kSize = TVKItemKeys::lastResolvedFileSize;
const QString kPath = TVKItemKeys::lastResolvedFilePath;
// No plugin provides this type, so a column for it falls back to the plain comparison and logs a
// warning.
const QString kUnavailableType = u"com.quillmarsh.Tamsel.test.noSuchType"_s;

// Derives the values from the id, so that items differ in a predictable way: id 3 gives "Item 3",
// "Item 3.pdf" and a size of 3 * 12345 = 37035.
std::shared_ptr<TVKItem> makeItem(quint64 itemId, bool exists = true)
{
    const QString name = u"Item "_s + QString::number(itemId);
    // One id step is 86400 seconds, a day, in the file's modification date, but a single second in
    // the date added below. The creation date stays null.
    const TVKFileSystemAttributes file(
        QDateTime::fromSecsSinceEpoch(1700000000 + qint64(itemId) * 86400, QTimeZone::utc()),
        QDateTime(), u"pdf"_s, name + u".pdf"_s, u"/home/user/Documents"_s, qint64(itemId) * 12345);
    return std::make_shared<TVKItem>(
        itemId, name, QDateTime::fromSecsSinceEpoch(1600000000 + qint64(itemId), QTimeZone::utc()),
        exists, file, QVariantMap{});
}

// The width is a variant so that a case can pass a whole number or a fraction such as 120.6.
QVariantMap entry(const QString &identifier, bool hidden, const QVariant &width)
{
    return {{u"identifier"_s, identifier}, {u"hidden"_s, hidden}, {u"width"_s, width}};
}

// Both parts are variants so that a test can pass a key that is not a string, such as the number
// 3.
QVariantMap sortBy(const QVariant &key, const QVariant &ascending)
{
    return {{u"key"_s, key}, {u"ascending"_s, ascending}};
}

// A list controller over `count` items, with a library folder for its attributes file.
struct List
{
    // Members are built in the order of their declaration, whatever the initializer list says: the
    // folder must exist before `window` takes its path, and `window` before `inner` takes its
    // address.
    explicit List(int count = 6) : window(folder.path()), inner(&window)
    {
        // An EXPECT because gtest's ASSERT macros do not compile in a constructor.
        EXPECT_TRUE(folder.isValid());
        for (int i = 0; i < count; ++i) {
            // Ids start at 1 and rows at 0, so row 2 holds item 3.
            items.push_back(makeItem(quint64(1 + i)));
        }
        // The provider takes the address of `items`, so a test changes the list's content by
        // assigning to an element and reloading.
        list = std::make_unique<TVKListViewController>(&inner, listtest::providerOf(&items));
        // Through every reload and every column that the attribute refresh adds or removes.
        tester = std::make_unique<QAbstractItemModelTester>(
            list->dataSource(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // Comes after the tester is attached, so that the first load is checked too. In Fatal mode
        // a broken model rule ends the process.
        list->reloadTableView();
    }

    TVKListTableView *table() const { return list->listTableView(); }
    TVKListTableColumnSet *columns() const { return table()->columns(); }
    QHeaderView *header() const { return table()->horizontalHeader(); }
    // Gives the logical index, which stays the same when columns are moved, or -1 when there is no
    // such column.
    int column(const QString &identifier) const { return columns()->indexOfIdentifier(identifier); }

    // The shown and the hidden identifiers in table order, as the real header holds them.
    QStringList shown() const { return onHeader(false); }
    QStringList hidden() const { return onHeader(true); }
    QStringList onHeader(bool hidden) const
    {
        QStringList identifiers;
        // Walks the visual positions and maps each to its logical column, because moving a section
        // changes only the visual order. With logical column 2 moved to the front of three, the
        // walk visits 2, 0, 1.
        for (int visual = 0; visual < header()->count(); ++visual) {
            const int logical = header()->logicalIndex(visual);
            if (header()->isSectionHidden(logical) == hidden) {
                identifiers.append(columns()->identifier(logical));
            }
        }
        return identifiers;
    }

    // Writes to the attributes file; the tests then call the controller's refresh to bring the
    // table in line. A failed ASSERT leaves this helper but not the calling test.
    void addAttribute(const QUuid &uuid, const QString &name, const QString &type)
    {
        platform::Error error;
        ASSERT_TRUE(TVKInnerLibraryAttributesFileWeakHelper(&inner).addAttributesWithUuids(
            {uuid}, {type}, {name}, &error));
    }

    // Destruction runs from the bottom up: the tester goes before the controller whose model it
    // watches, and the controller before the items, the library objects and the folder it works
    // on.
    QTemporaryDir folder{testsupport::processTemporaryFolder() + u"/List-XXXXXX"_s};
    libraryfolder::TestLibraryWindowController window;
    libraryfolder::TestInnerLibraryController inner;
    listtest::Items items;
    std::unique_ptr<TVKListViewController> list;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Counts the list's two user-change notifications for one controller.
struct UserChanges
{
    // Observes one sender, so another controller's notifications are not counted. The handlers
    // hold pointers to `layouts` and `sorts`, so this object must stay where it was built.
    explicit UserChanges(const QObject *list)
    {
        auto *center = platform::NotificationCenter::defaultCenter();
        for (auto [name, counter] :
             {std::pair{kTVKListTableColumnLayoutChangedByUserNotification, &layouts},
              std::pair{kTVKListTableViewSortDescriptorsChangedByUserNotification, &sorts}}) {
            tokens.push_back(
                center->addObserver(name, list, platform::NotificationQueue::Main,
                                    [counter](const platform::Notification &) { ++*counter; }));
        }
    }
    int layouts = 0;
    int sorts = 0;
    // Declared after the counters, so the tokens are destroyed while the counters still exist.
    std::vector<platform::NotificationToken> tokens;
};

} // namespace

// Each case gets a fresh list, so no order or width carries over. What a layout does not name ends
// up hidden, but stays in the table.
TEST(TVKListViewController, LayoutsApplyToTheHeaderWithoutReportingAUserChange)
{
    // This id is not put into the attributes file, so no column has it. Upper case without braces
    // is the form that attribute columns use as identifier.
    const QUuid deleted = QUuid::createUuid();
    const QString deletedString = deleted.toString(QUuid::WithoutBraces).toUpper();
    const QStringList standard{kName,
                               kDateAdded,
                               TVKItemKeys::lastResolvedFileContentModificationDate,
                               TVKItemKeys::lastResolvedFileCreationDate,
                               TVKItemKeys::lastResolvedFileExtension,
                               kFileName,
                               kPath,
                               kSize};
    struct Case
    {
        const char *name;
        // Applied first, to give the table its order.
        QVariantList before;
        // A variant and not a list, since one case passes something that is no array.
        QVariant layout;
        QStringList shown;
        // Leading hidden columns in table order (the others follow).
        QStringList hiddenStart;
    };
    // One bad element spoils a whole array: the valid size entry beside "x" is dropped and the
    // name column shown. An empty array is valid and hides all. In the fourth case the table
    // starts as size, file name, date added, path; the layout reorders the first three and hides
    // the file name, and the path, which it does not name, is hidden behind it. In the duplicate
    // case size stays shown, because its later hidden entry with width 300 does not count.
    const Case cases[] = {
        {"not an array: the name column alone, 250 wide",
         {},
         QVariantMap{{u"identifier"_s, kSize}},
         {kName},
         {kExistence}},
        {"an array holding a string: the name column alone",
         {},
         QVariantList{entry(kSize, false, 80), u"x"_s},
         {kName},
         {kExistence}},
        {"an empty array hides everything", {}, QVariantList{}, {}, {kExistence, kName}},
        {"hidden entries keep their place: [A shown, B hidden, C shown] on C, B, A, D",
         {entry(kSize, false, 90), entry(kFileName, false, 90), entry(kDateAdded, false, 90),
          entry(kPath, false, 90)},
         QVariantList{entry(kDateAdded, false, 120), entry(kFileName, true, 70),
                      entry(kSize, false, 130)},
         {kDateAdded, kSize},
         {kFileName, kPath}},
        {"a duplicate counts at its first entry",
         {},
         QVariantList{entry(kSize, false, 90), entry(kName, false, 200), entry(kSize, true, 300)},
         {kSize, kName},
         {kExistence}},
        {"a deleted attribute's entry is ignored, the others apply",
         {},
         QVariantList{entry(deletedString, false, 90), entry(kPath, false, 200)},
         {kPath},
         {kExistence}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        List list;
        if (!c.before.isEmpty()) {
            list.list->setTableColumnLayoutWithPropertyListRepresentation(c.before);
        }
        UserChanges changes(list.list.get());
        list.list->setTableColumnLayoutWithPropertyListRepresentation(c.layout);
        EXPECT_EQ(list.shown(), c.shown);
        // Compares just as many leading hidden columns as the case lists.
        EXPECT_EQ(list.hidden().mid(0, c.hiddenStart.size()), c.hiddenStart);
        EXPECT_EQ(list.shown().size() + list.hidden().size(), 9) << "no column leaves the table";
        EXPECT_EQ(changes.layouts, 0);
        EXPECT_EQ(changes.sorts, 0);
        // Both flags must be clear again afterwards, or the user's next change would be taken for
        // the program's.
        EXPECT_FALSE(list.table()->columnLayoutIsChangingNotBecauseOfUserAction());
        EXPECT_FALSE(list.table()->sortDescriptorsAreChangingNotBecauseOfUserAction());
    }

    List list;
    // Not a layout: the name column alone, as wide as a name column that no layout sizes.
    list.list->setTableColumnLayoutWithPropertyListRepresentation(QVariant());
    EXPECT_EQ(list.header()->sectionSize(list.column(kName)),
              list.table()->defaultWidthOfColumn(kName));
    list.list->setTableColumnLayoutWithPropertyListRepresentation(
        QVariantList{entry(kFileName, true, 70), entry(kSize, false, 120.6)});
    // 120.6 is rounded to 121, not cut to 120. The hidden column's 70 is read from the column set,
    // because QHeaderView gives a hidden section the size 0.
    EXPECT_EQ(list.header()->sectionSize(list.column(kSize)), 121);
    EXPECT_EQ(list.columns()->width(list.column(kFileName)), 70) << "a hidden entry's width";
}

// Showing and hiding the existence column is the program's doing, so it is neither reported nor
// saved.
TEST(TVKListViewController, TheExistenceColumnGoesFirstAndNeverIntoAWrittenLayout)
{
    List list;
    list.list->setTableColumnLayoutWithPropertyListRepresentation(
        QVariantList{entry(kName, false, 250), entry(kDateAdded, false, 100)});
    UserChanges changes(list.list.get());
    list.list->showIfHiddenExistenceStatusColumn();
    EXPECT_EQ(list.shown(), (QStringList{kExistence, kName, kDateAdded}));
    // A second call while the column is shown must change nothing.
    list.list->showIfHiddenExistenceStatusColumn();
    EXPECT_EQ(list.shown(), (QStringList{kExistence, kName, kDateAdded}));

    const QVariant written = list.list->propertyListRepresentationOfTableColumnLayout();
    QStringList identifiers;
    // The existence column is shown and first at this point, so its absence here shows that
    // writing skips it.
    for (const QVariant &column : written.toList()) {
        identifiers.append(column.toMap().value(u"identifier"_s).toString());
    }
    EXPECT_FALSE(identifiers.contains(kExistence));
    EXPECT_EQ(identifiers.mid(0, 2), (QStringList{kName, kDateAdded}));
    EXPECT_EQ(written.toList().at(0), QVariant(entry(kName, false, 250.0)));

    // Reading the written layout back hides the existence column, since an unnamed column is
    // hidden. The other two return as they were.
    list.list->setTableColumnLayoutWithPropertyListRepresentation(written);
    EXPECT_EQ(list.shown(), (QStringList{kName, kDateAdded}));
    // Showing moves the column to the front and hiding leaves it there, which is why it is the
    // first hidden one below.
    list.list->showIfHiddenExistenceStatusColumn();
    list.list->hideIfShownExistenceStatusColumn();
    EXPECT_EQ(list.shown(), (QStringList{kName, kDateAdded}));
    EXPECT_EQ(list.hidden().first(), kExistence) << "hiding keeps its place";
    EXPECT_EQ(changes.layouts, 0);
}

// A descriptor survives if its key is a string naming a column that can be sorted by. The
// survivors keep their order.
TEST(TVKListViewController, SortOrdersKeepKeysThatAColumnSortsByWithoutReportingThem)
{
    List list;
    UserChanges changes(list.list.get());
    // Two of five remain: "noSuchColumn" has no column, the existence column does not sort, and 3
    // is not a string.
    list.list->setSortDescriptorsWithPropertyListRepresentation(
        QVariantList{sortBy(kDateAdded, false), sortBy(u"noSuchColumn"_s, true),
                     sortBy(kExistence, true), sortBy(qint64(3), true), sortBy(kName, true)});
    // The property list carries only key and direction. The comparison is filled in for the
    // column: plain for the date, localized for the name.
    EXPECT_EQ(list.list->sortDescriptors(),
              (QList<TVKSortDescriptor>{{kDateAdded, false, TVKSortComparison::Plain},
                                        {kName, true, TVKSortComparison::LocalizedStandard}}));
    EXPECT_EQ(list.list->propertyListRepresentationOfSortDescriptors(),
              QVariant(QVariantList{sortBy(kDateAdded, false), sortBy(kName, true)}));
    // The header can mark one section, and it marks the first descriptor's.
    EXPECT_EQ(list.header()->sortIndicatorSection(), list.column(kDateAdded));

    for (const QVariant &none : {QVariant(), QVariant(QVariantList{}),
                                 QVariant(QVariantList{u"name"_s}), QVariant(u"name"_s)}) {
        // Sets a sort order first, so that an empty result shows that the next call cleared it and
        // did not merely ignore its input.
        list.list->setSortDescriptorsWithPropertyListRepresentation(
            QVariantList{sortBy(kName, true)});
        list.list->setSortDescriptorsWithPropertyListRepresentation(none);
        EXPECT_TRUE(list.list->sortDescriptors().isEmpty());
    }
    EXPECT_EQ(changes.sorts, 0);
    EXPECT_EQ(changes.layouts, 0);
}

// Works on the real header with mouse events. What counts as a user change is decided by the
// table's flag, not by who makes the call.
TEST(TVKListViewController, TheUsersColumnChangesAreReportedOnceEach)
{
    List list;
    list.list->setTableColumnLayoutWithPropertyListRepresentation(QVariantList{
        entry(kName, false, 150), entry(kDateAdded, false, 100), entry(kSize, false, 80)});
    list.table()->resize(600, 300);
    list.table()->show();
    // The mouse events below need a laid-out window on screen. The three columns take 150 + 100 +
    // 80 = 330 of the 600 pixels, so the name column's edge can be reached without scrolling.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.table()));
    UserChanges changes(list.list.get());

    // A resize drag: many mouse moves, one change when the mouse is released.
    QHeaderView *header = list.header();
    QWidget *viewport = header->viewport();
    const int name = list.column(kName);
    const int y = header->height() / 2;
    // The last pixel of the name section, where a press grabs the resize handle and does not start
    // a click. A section at 0 that is 150 wide gives 0 + 150 - 1 = 149.
    const int edge = header->sectionViewportPosition(name) + header->sectionSize(name) - 1;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(edge, y));
    // Five moves of 8 pixels each, 40 in all, ending where the button is released.
    for (int step = 1; step <= 5; ++step) {
        QTest::mouseMove(viewport, QPoint(edge + 8 * step, y));
    }
    EXPECT_EQ(changes.layouts, 0);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(edge + 40, y));
    EXPECT_EQ(changes.layouts, 1);
    // Checks that the column grew, not by how many pixels.
    EXPECT_GT(list.columns()->width(name), 150);

    // A column moved by the user, one hidden by the user.
    header->moveSection(header->visualIndex(list.column(kSize)), header->visualIndex(name));
    // The test moves the section by a direct call, yet it counts as the user's change because the
    // flag is clear. The same holds for the hiding below.
    EXPECT_EQ(changes.layouts, 2);
    list.columns()->setHidden(list.column(kDateAdded), true);
    EXPECT_EQ(changes.layouts, 3);

    // A header click sorts; the same changes made by the program say nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(name) + 20, y));
    // The click lands 20 pixels into the section, away from the resize handles at its edges.
    EXPECT_EQ(changes.sorts, 1);
    EXPECT_EQ(list.list->sortDescriptors().value(0).key, kName);
    // Width, visibility and position are all changed while the flag is set, and the count stays at
    // 3. The flag must be cleared afterwards, or later user changes would go unreported.
    list.table()->setColumnLayoutIsChangingNotBecauseOfUserAction(true);
    list.columns()->setWidth(name, 90);
    list.columns()->setHidden(list.column(kDateAdded), false);
    list.columns()->moveColumn(name, 0);
    list.table()->setColumnLayoutIsChangingNotBecauseOfUserAction(false);
    EXPECT_EQ(changes.layouts, 3);
    EXPECT_EQ(changes.sorts, 1);
}

// Row indexes count from 0, so with six items 0 to 5 are valid. Larger ones are dropped without an
// error.
TEST(TVKListViewController, SelectingRowsKeepsThoseBelowTheCountAndReplacesTheSelection)
{
    List list(6);
    QSignalSpy selectionChanges(list.table()->selectionModel(),
                                &QItemSelectionModel::selectionChanged);
    list.list->selectTableViewRowIndexes({0, 1});
    // Replaces {0, 1}: 9 is dropped, and 2 and 5 are left.
    list.list->selectTableViewRowIndexes({9, 2, 5});
    EXPECT_EQ(list.list->selectedTableViewRowIndexes(), (QList<quint64>{2, 5}));
    EXPECT_EQ(list.list->numberOfRowsInTableView(), 6u);

    // A run of rows is one range, whatever its length.
    list.list->selectTableViewRowIndexes({4, 1, 2, 3});
    // The rows came as 4, 1, 2, 3, so they must be sorted before neighbours can be joined into one
    // range from 1 to 4.
    EXPECT_EQ(list.table()->selectionModel()->selection().size(), 1);
    EXPECT_EQ(list.list->selectedTableViewRowIndexes(), (QList<quint64>{1, 2, 3, 4}));

    // Reloading in place keeps the selected indexes and changes the data once.
    QSignalSpy dataChanges(list.list->dataSource(), &QAbstractItemModel::dataChanged);
    // Puts another item into row 2, which is selected. The row count stays the same.
    list.items[2] = makeItem(40);
    list.list->reloadTableViewPreservingSelection();
    EXPECT_EQ(dataChanges.size(), 1);
    // The selection goes by index, not by item, so row 2 stays selected although it now holds item
    // 40.
    EXPECT_EQ(list.list->selectedTableViewRowIndexes(), (QList<quint64>{1, 2, 3, 4}));

    // No index is valid here, and the call still replaces the selection, leaving it empty.
    list.list->selectTableViewRowIndexes({6, 7});
    EXPECT_TRUE(list.list->selectedTableViewRowIndexes().isEmpty());
    // Four calls changed the selection. A lower bound is used because one call may emit the signal
    // more than once.
    EXPECT_GE(selectionChanges.size(), 4);
}

// Takes one attribute through adding, renaming and deleting, then makes the file unreadable. After
// each change to the file the test calls the refresh, and none of it may count as a user change.
TEST(TVKListViewController, AttributeColumnsFollowTheAttributesFile)
{
    List list;
    const QUuid note = QUuid::createUuid();
    const QUuid pages = QUuid::createUuid();
    const QString noteKey = note.toString(QUuid::WithoutBraces).toUpper();
    const QString pagesKey = pages.toString(QUuid::WithoutBraces).toUpper();
    list.addAttribute(note, u"Note"_s, kUnavailableType);
    UserChanges changes(list.list.get());
    // Must exist before the refresh, whose warning it is to catch.
    testsupport::LogCapture log;

    // A new attribute: a hidden column at the end, sorting plainly while its type is missing.
    list.list->refreshTableColumnsWithRespectToCustomAttributes();
    // An ASSERT, because the lines below use this index to fetch the column.
    ASSERT_GE(list.column(noteKey), 0);
    EXPECT_EQ(list.hidden().last(), noteKey);
    EXPECT_EQ(list.columns()->column(list.column(noteKey)).title, u"Note");
    EXPECT_EQ(list.columns()->column(list.column(noteKey)).sortDescriptorPrototype,
              (TVKSortDescriptor{noteKey, true, TVKSortComparison::Plain}));
    EXPECT_TRUE(log.contains(u"Warning: Type plugin for type '"_s + kUnavailableType
                             + u"' is not available. Using default compare: selector."_s));

    // Renamed: the same column, width and place, with the new title.
    list.list->setTableColumnLayoutWithPropertyListRepresentation(
        QVariantList{entry(kName, false, 200), entry(noteKey, false, 140)});
    // Kept to check that renaming reuses this column and does not remove it and add another.
    const int noteColumn = list.column(noteKey);
    platform::Error error;
    TVKInnerLibraryAttributesFileWeakHelper attributes(&list.inner);
    std::optional<QVariantList> file = attributes.arrayFromAttributesFileWithError(&error);
    ASSERT_TRUE(file);
    QVariantMap renamed = file->at(0).toMap();
    // Only the name changes. The uuid stays, and it is what ties the entry to its column.
    renamed.insert(u"name"_s, u"Remark"_s);
    ASSERT_TRUE(attributes.writeArrayToAttributesFile({renamed}, &error));
    // Added after the file was rewritten, since the array written above holds just the renamed
    // entry.
    list.addAttribute(pages, u"Pages"_s, kUnavailableType);
    list.list->refreshTableColumnsWithRespectToCustomAttributes();
    EXPECT_EQ(list.column(noteKey), noteColumn);
    EXPECT_EQ(list.columns()->column(noteColumn).title, u"Remark");
    // The title is also read through the header's model, which is where the header gets the text
    // it draws.
    EXPECT_EQ(list.header()->model()->headerData(noteColumn, Qt::Horizontal).toString(), u"Remark");
    EXPECT_EQ(list.shown(), (QStringList{kName, noteKey}));
    EXPECT_EQ(list.columns()->width(noteColumn), 140);
    EXPECT_EQ(list.hidden().last(), pagesKey);

    // Deleted: the column goes, and layouts still naming it are ignored.
    ASSERT_TRUE(attributes.removeAttributesWithUuids({note}, &error));
    list.list->refreshTableColumnsWithRespectToCustomAttributes();
    // The column itself is gone, not just hidden, so the layout below finds nothing for its entry
    // and applies the size entry alone.
    EXPECT_EQ(list.column(noteKey), -1);
    list.list->setTableColumnLayoutWithPropertyListRepresentation(
        QVariantList{entry(noteKey, false, 140), entry(kSize, false, 90)});
    EXPECT_EQ(list.shown(), (QStringList{kSize}));
    EXPECT_EQ(changes.layouts, 0);
    EXPECT_EQ(changes.sorts, 0);

    // An unreadable attributes file: logged, told, columns as they were.
    const QStringList before = list.columns()->identifiersInTableOrder();
    list.window.unreachable = true;
    // Must be in place before the refresh, so that the alert is recorded.
    testsupport::RecordingAlertPresenter presenter;
    list.list->refreshTableColumnsWithRespectToCustomAttributes();
    EXPECT_TRUE(log.contains(u"Unable to obtain attributes. Error: "_s));
    EXPECT_EQ(list.inner.genericAlerts, 0);
    // An ASSERT, since `front()` on an empty vector is undefined.
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_TRUE(
        presenter.alerts.front().messageText.startsWith(u"The custom attributes of the library"_s));
    EXPECT_EQ(list.columns()->identifiersInTableOrder(), before);
}

// The relay listens to its own table and posts again with the controller as sender, so that
// observers need not know the table.
TEST(TVKListViewController, TheRelayRepostsTheTablesNewsAsTheLists)
{
    List list;
    auto *center = platform::NotificationCenter::defaultCenter();
    QObject *table = list.table();
    QObject *controller = list.list.get();
    // Each pair holds what the table posts and what the controller is expected to post in its
    // place.
    const std::pair<QString, QString> always[] = {
        {kTVKListTableViewRowDoubleClickedNotification,
         kTVKListViewControllerTableViewRowDoubleClickedNotification},
        {kTVKListTableViewRequestingOpenNotification,
         kTVKListViewControllerTableViewRequestingOpenNotification},
        {kTVKListTableViewRequestingShowInFinderNotification,
         kTVKListViewControllerTableViewRequestingShowInFinderNotification},
        {kTVKListTableViewRequestingRefreshFileSystemAttributesNotification,
         kTVKListViewControllerTableViewRequestingRefreshFileSystemAttributesNotification},
        {kTVKListTableViewRequestingSyncNameToFileNameNotification,
         kTVKListViewControllerTableViewRequestingSyncNameToFileNameNotification},
        {kTVKListTableViewRequestingSyncFileNameToNameNotification,
         kTVKListViewControllerTableViewRequestingSyncFileNameToNameNotification},
        {kTVKListTableViewRequestingRelocateFileNotification,
         kTVKListViewControllerTableViewRequestingRelocateFileNotification},
        {kTVKListTableViewRequestingRelocateBasedOnLastKnownFileNameNotification,
         kTVKListViewControllerTableViewRequestingRelocateBasedOnLastKnownFileNameNotification},
        // Only while the layout flag is clear (below).
        {kTVKListTableViewTableColumnHiddenStatusChangedNotification,
         kTVKListTableColumnLayoutChangedByUserNotification},
    };
    // A plain QObject is enough to play a foreign table, as the sender is told apart by its
    // address.
    QObject otherTable;
    for (const auto &[posted, reposted] : always) {
        SCOPED_TRACE(reposted.toStdString());
        int received = 0;
        // Listens to every sender, so that a repost under the wrong one is received and fails the
        // check inside.
        const platform::NotificationToken token = center->addObserver(
            reposted, nullptr, platform::NotificationQueue::Main,
            [&](const platform::Notification &notification) {
                EXPECT_EQ(notification.object, static_cast<const void *>(controller));
                EXPECT_TRUE(notification.userInfo.isEmpty());
                ++received;
            });
        center->post(posted, table);
        EXPECT_EQ(received, 1);
        center->post(posted, &otherTable);
        EXPECT_EQ(received, 1) << "another list's table";
        // The third post happens with the layout flag set. Requests still get through, making 2,
        // while the hidden-status change is held back and stays at 1.
        list.table()->setColumnLayoutIsChangingNotBecauseOfUserAction(true);
        center->post(posted, table);
        list.table()->setColumnLayoutIsChangingNotBecauseOfUserAction(false);
        EXPECT_EQ(received,
                  posted == kTVKListTableViewTableColumnHiddenStatusChangedNotification ? 1 : 2);
    }

    int selections = 0;
    const platform::NotificationToken token = center->addObserver(
        kTVKListViewControllerTableViewSelectionDidChangeNotification, controller,
        platform::NotificationQueue::Main, [&](const platform::Notification &) { ++selections; });
    list.list->selectTableViewRowIndexes({1, 3});
    // Rows 1 and 3 are two separate ranges, but one call must give one notification.
    EXPECT_EQ(selections, 1);

    int deletions = 0;
    const platform::NotificationToken deletion = center->addObserver(
        kTVKListViewControllerRequestingItemDeletionNotification, controller,
        platform::NotificationQueue::Main, [&](const platform::Notification &) { ++deletions; });
    // This one starts at the controller itself; no table notification comes before it.
    list.list->postRequestingItemDeletionNotification();
    EXPECT_EQ(deletions, 1);

    // Gone with its controller: news from where its table was reach no one.
    const void *tableIdentity = table;
    // The tester goes first because it watches the controller's model. Afterwards the old table's
    // address serves just as a sender's identity and is not dereferenced here.
    list.tester.reset();
    list.list.reset();
    int opens = 0;
    // Observes any sender, so a relay that outlived its controller would be noticed.
    const platform::NotificationToken open = center->addObserver(
        kTVKListViewControllerTableViewRequestingOpenNotification, nullptr,
        platform::NotificationQueue::Main, [&](const platform::Notification &) { ++opens; });
    center->post(kTVKListTableViewRequestingOpenNotification, tableIdentity);
    EXPECT_EQ(opens, 0);
}

// A drag of the list's own rows, or of files, over the list is refused and changes nothing; the
// rows themselves can be dragged out.
TEST(TVKListViewController, RowsCanBeDraggedOutButNothingDroppedIn)
{
    List list;
    TVKListTableView *table = list.table();
    table->resize(400, 200);
    table->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    // Row 0 in the name column supplies both the flags and the point for the drag events.
    const QModelIndex first = list.list->dataSource()->index(0, list.column(kName));
    EXPECT_TRUE(first.flags() & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(first.flags() & Qt::ItemIsDropEnabled);

    // The caller owns the returned data, hence the unique_ptr.
    std::unique_ptr<QMimeData> rows(list.list->dataSource()->mimeDataForRows({1, 2}));
    ASSERT_TRUE(rows);
    auto files = std::make_unique<QMimeData>();
    files->setUrls({QUrl::fromLocalFile(u"/tmp/dropped.pdf"_s)});
    // Qt offers a drag to the innermost widget under the pointer that accepts drops.
    QWidget *target = table->viewport();
    // Ends with null if neither the viewport nor any parent accepts drops.
    while (target && !target->acceptDrops()) {
        target = target->parentWidget();
    }
    const QPoint point = table->visualRect(first).center();
    for (const QMimeData *data : {static_cast<const QMimeData *>(rows.get()),
                                  static_cast<const QMimeData *>(files.get())}) {
        // With no widget accepting drops, Qt has nobody to offer the drag to, so it is refused
        // already and there is nothing to send.
        if (!target) {
            break;
        }
        // `sendEvent` delivers at once, so the event can live on the stack and be asked afterwards
        // whether it was accepted.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        EXPECT_FALSE(enter.isAccepted()) << data->formats().join(u' ').toStdString();
        QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        EXPECT_FALSE(drop.isAccepted());
    }
    EXPECT_EQ(list.list->numberOfRowsInTableView(), 6u);
}

TEST(TVKListViewController, ARelayWithoutATableIsABrokenInvariant)
{
    // gtest runs the statement in a child process, so the abort does not end the test run. The
    // text must match what that process writes to its error output.
    EXPECT_DEATH(TVKListTableViewNotificationObserver relay(nullptr), "table view expected");
}

// Saves a picture of the list for viewing. Its content is not compared; the test fails if the
// window does not appear or the file cannot be saved.
TEST(TVKListViewController, TheListRendersWithItsDefaultColumns)
{
    List list(8);
    // Item 3 again, in its usual row, but with its file marked as not existing.
    list.items[2] = makeItem(3, false);
    list.list->setTableColumnLayoutWithPropertyListRepresentation(
        QVariantList{entry(kName, false, 200), entry(kDateAdded, false, 150),
                     entry(kFileName, false, 180), entry(kSize, false, 90)});
    list.list->setSortDescriptorsWithPropertyListRepresentation(
        QVariantList{sortBy(kDateAdded, false)});
    // Has to follow the layout, because applying a layout hides the existence column.
    list.list->showIfHiddenExistenceStatusColumn();
    list.list->reloadTableView();
    // Selected after the reload, so that the selection is in the picture whatever the reload does
    // to it.
    list.list->selectTableViewRowIndexes({1, 4, 5});
    list.table()->resize(720, 260);
    list.table()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.table()));
    EXPECT_TRUE(
        list.table()->grab().save(testsupport::outputFolder() + u"/item-list-controller.png"_s));
}
