/*
 * Exercises TVKInnerLibraryItemsHelper on real files in a library folder: items are written to the
 * items file, loaded into the helper's store, filtered by a sidebar row, sorted, searched, edited,
 * removed and saved. The lists the helper gives are row numbers into its store, so the tests turn
 * them into ids before comparing. Most sort tests need no folder and hand Helper::sortItems a
 * store built in memory. The undo tests add an undo manager and check that one edit over several
 * items is a single step in both directions.
 */
#include "storage/items/TVKInnerLibraryItemsHelper.h"

#include "LibraryFolderFixture.h"
#include "platform/PropertyList.h"
#include "platform/UndoManager.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKInnerLibraryItemsUndoHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "support/ItemsStoreTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace Qt::StringLiterals;

namespace {

using Helper = TVKInnerLibraryItemsHelper;
using Rows = Helper::Rows;
// Items to write into items.sqlite3.
using Items = std::vector<std::shared_ptr<TVKItem>>;
using itemstest::idsAt;
using itemstest::idsOf;
using ItemsFile = TVKInnerLibrarySQLiteItemsFileWeakHelper;

const QString kTextType = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
const QString kNumberType = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
const QString kDateType = u"com.quillmarsh.Tamsel.type.builtin.date"_s;

const QString kNotes = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s; // text "Notes"
const QString kRating = u"1A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s; // number "Rating"
const QString kDue = u"2A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s; // date "Due"
const QString kTags = u"3A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s; // text "Tags"

// Noon in UTC, so the time zone of the machine that runs the tests does not change the value.
QDateTime utc(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0), QTimeZone::utc());
}

// A file name or path that is left out is null and gets a default, the name with .pdf and /docs.
// The check is for null and not for empty, so an empty text given on purpose is kept.
std::shared_ptr<TVKItem> makeItem(quint64 itemId, const QString &name,
                                  const QVariantMap &attributeValues = {}, bool exists = true,
                                  const QString &fileName = {}, const QString &filePath = {})
{
    return std::make_shared<TVKItem>(
        itemId, name, utc(2023, 1, 1), exists,
        TVKFileSystemAttributes(utc(2022, 1, 1), QDateTime(), u"pdf"_s,
                                fileName.isNull() ? name + u".pdf"_s : fileName,
                                filePath.isNull() ? u"/docs"_s : filePath, 42),
        attributeValues);
}

// The ids of the items that `helper` shows, in order.
std::vector<quint64> shownIds(const Helper &helper)
{
    return idsAt(helper.allItemsSet(), helper.filteredAndSortedItemsPossiblySearchFiltered());
}

// The item with `itemId`, to change as an action does.
TVKItem &changeable(Helper &helper, quint64 itemId)
{
    // The store is handed out as const, so a change has to go through changeableItems. The row is
    // dereferenced without a check: the id has to be one that is loaded.
    return *helper.changeableItems({*helper.allItemsSet().rowOfItemId(itemId)}).front();
}

// The names of every item, in row order.
QStringList namesOf(const TVKItemsStore &store)
{
    QStringList names;
    for (const TVKItemsStore::Row row : store.rows()) {
        names << store.item(row).name();
    }
    return names;
}

// The Library row: every item.
class LibraryRow final : public TVKGeneralSidebarItemProtocol
{
public:
    std::optional<Rows> filterAllItems(const TVKItemsStore &allItems,
                                       TVKInnerLibraryControllerInterface *controller) override
    {
        ++calls;
        seenController = controller;
        return allItems.rows();
    }
    // Lets a test tell an empty list that the row gave from one for which the row was not asked.
    int calls = 0;
    TVKInnerLibraryControllerInterface *seenController = nullptr;
};

// A row that answers what it was given, whatever the library holds.
class FixedRow final : public TVKGeneralSidebarItemProtocol
{
public:
    // Nothing is checked here, so a test can pass row numbers that the store does not have.
    // std::nullopt is a different answer from an empty list of rows, and both are tried below.
    explicit FixedRow(std::optional<Rows> rows) : m_rows(std::move(rows)) { }
    std::optional<Rows> filterAllItems(const TVKItemsStore &,
                                       TVKInnerLibraryControllerInterface *) override
    {
        return m_rows;
    }

private:
    std::optional<Rows> m_rows;
};

class TVKInnerLibraryItemsHelperTest : public libraryfolder::LibraryFolderFixture
{
protected:
    // Tests that read attribute values back skip themselves when this is false. The plug-ins have
    // to be part of the build, which the macro tells, and the type helper has to exist at run
    // time.
    static bool haveBuiltInTypes()
    {
#ifdef TAMSEL_HAVE_BUILT_IN_TYPE_PLUGINS
        return TVKAppLevelTypeHelper::sharedInstance() != nullptr;
#else
        return false;
#endif
    }

    libraryfolder::TestInnerLibraryController &innerController()
    {
        return *m_controller;
    }

    // attributes.plist with the four attributes, and their columns in items.sqlite3.
    void declareAttributes()
    {
        const auto entry = [](const QString &uuid, const QString &type, const QString &name) {
            return QVariantMap{{u"uuid"_s, uuid}, {u"type"_s, type}, {u"name"_s, name}};
        };
        // The entries give each attribute its name and type; the values go into the columns added
        // below, one for each uuid.
        ASSERT_TRUE(platform::PropertyList::writeFile(
            filePath(u"attributes.plist"_s),
            QVariantList{entry(kNotes, kTextType, u"Notes"_s),
                         entry(kRating, kNumberType, u"Rating"_s), entry(kDue, kDateType, u"Due"_s),
                         entry(kTags, kTextType, u"Tags"_s)}));
        for (const QString &uuid : {kNotes, kRating, kDue, kTags}) {
            ItemsFile file(controller());
            ASSERT_TRUE(file.addNewBlobColumnWithName(uuid, nullptr));
        }
        // From here on writeItems opens the items file with the four attribute columns.
        m_haveAttributeColumns = true;
    }

    // Writes `items` into items.sqlite3 under their own ids.
    void writeItems(const Items &items)
    {
        // The attribute columns are named only after declareAttributes has made them. Both lists
        // run in parallel, so the third uuid, kDue, takes the third type, the date; a change to
        // one list needs the same change in the other.
        const bool withAttributes = m_haveAttributeColumns;
        const QStringList uuids
            = withAttributes ? QStringList{kNotes, kRating, kDue, kTags} : QStringList{};
        const QStringList types = withAttributes
            ? QStringList{kTextType, kNumberType, kDateType, kTextType}
            : QStringList{};
        ItemsFile file(controller());
        ASSERT_TRUE(file.openForReplacingItemsUsingAttributeUuidStrings(uuids, types, nullptr));
        ASSERT_TRUE(file.replaceItems(items, nullptr));
        ASSERT_TRUE(file.closeAfterReplacingItems());
    }

    void writeNamedItems(int count, const QString &prefix = u"Item "_s)
    {
        Items items;
        for (int i = 1; i <= count; ++i) {
            items.push_back(makeItem(quint64(i), prefix + QString::number(i)));
        }
        writeItems(items);
    }

    // The names in items.sqlite3, by id.
    QStringList namesOnDisk()
    {
        // Reads the file through a separate connection, so the check on a save does not rest on
        // the helper's own reading.
        libraryfolder::RawDatabase database(filePath(ItemsFile::kItemsFileName));
        return database.rows(u"select name from Item order by itemId"_s);
    }

    bool load(Helper &helper, const Helper::ProgressBlock &progress = {},
              const std::atomic<bool> *cancel = nullptr)
    {
        platform::Error error;
        return helper.loadAllItemsFromDiskWithProgressBlock(progress, cancel, &error);
    }

    void makeItemsFileUnreadable()
    {
        // SQLite cannot open a folder as a database, whoever runs the test, whereas taking away
        // permissions would not stop a privileged user.
        ASSERT_TRUE(QFile::remove(filePath(ItemsFile::kItemsFileName)));
        ASSERT_TRUE(QDir().mkdir(filePath(ItemsFile::kItemsFileName)));
    }

    bool m_haveAttributeColumns = false;
};

// --- Loading
// ---------------------------------------------------------------------------------------------

TEST_F(TVKInnerLibraryItemsHelperTest, EmptyLibraryLoadsAndShowsNothing)
{
    Helper helper(controller());
    // There is a list to read even before the first load, and it is empty.
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
    ASSERT_TRUE(load(helper));
    EXPECT_TRUE(helper.allItemsSet().empty());

    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    EXPECT_EQ(library.calls, 0) << "rows are asked only while items are loaded";
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
}

TEST_F(TVKInnerLibraryItemsHelperTest, LoadReadsEveryRowWithProgress)
{
    writeNamedItems(3);
    Helper helper(controller());
    // Collects the calls of the progress block as pairs of rows done and rows in total.
    std::vector<std::pair<quint64, quint64>> progress;
    ASSERT_TRUE(
        load(helper, [&](quint64 done, quint64 total) { progress.emplace_back(done, total); }));

    const TVKItemsStore &all = helper.allItemsSet();
    EXPECT_EQ(idsOf(all), (std::vector<quint64>{1, 2, 3}));
    EXPECT_EQ(all.size(), 3u);
    // Rows count from 0 and the ids here from 1, so id 2 sits at row 1.
    EXPECT_EQ(all.rowOfItemId(2), std::optional<TVKItemsStore::Row>(1));
    EXPECT_EQ(all.itemWithId(2)->name(), u"Item 2"_s);
    // Loading must not mark items as modified, or the next save would write the whole library
    // back.
    EXPECT_FALSE(all.item(0).modified());
    // The block is called once before the first row and once after each row, so three rows give
    // four calls.
    const std::vector<std::pair<quint64, quint64>> expected = {{0, 3}, {1, 3}, {2, 3}, {3, 3}};
    EXPECT_EQ(progress, expected);

    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    EXPECT_EQ(library.seenController, &innerController());
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{1, 2, 3}));
}

TEST_F(TVKInnerLibraryItemsHelperTest, LoadReadsAttributeValues)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are not available";
    }
    declareAttributes();
    // Midnight in UTC, a moment that names a whole day; it has to come back as the same moment.
    const QDateTime day(QDate(2024, 5, 6), QTime(0, 0), QTimeZone::utc());
    // One value of each kind, text, number and date, while kTags is left without one.
    writeItems({makeItem(7, u"Report"_s, {{kNotes, u"draft"_s}, {kRating, 4.5}, {kDue, day}})});
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    const TVKItem *item = helper.allItemsSet().itemWithId(7);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->valueForKey(kNotes), QVariant(u"draft"_s));
    EXPECT_EQ(item->valueForKey(kRating).toDouble(), 4.5);
    EXPECT_EQ(item->valueForKey(kDue).toDateTime(), day);
}

// A reload that does not finish must leave the items that were there: regular lists forget the
// ids they do not find among the items, and would save that loss at close.
TEST_F(TVKInnerLibraryItemsHelperTest, FailedOrCancelledReloadKeepsThePreviousItems)
{
    enum class Damage { None, ItemsFileUnreadable, AttributesNotAnArray };
    struct Case
    {
        const char *name;
        Damage damage;
        // At 0 the flag is set before the load starts; a higher number sets it from the progress
        // block once that many rows are done.
        int cancelAfterRows; // -1: no cancel flag
    };
    const Case cases[] = {
        {"items file unreadable", Damage::ItemsFileUnreadable, -1},
        {"attributes file not an array", Damage::AttributesNotAnArray, -1},
        {"cancelled before the first row", Damage::None, 0},
        {"cancelled after two rows", Damage::None, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears away the damage of the case before. The items file may by now be a folder, which
        // QFile::remove does not delete, while removeRecursively leaves a plain file alone, so
        // both calls are needed.
        QFile::remove(filePath(u"attributes.plist"_s));
        QDir(filePath(ItemsFile::kItemsFileName)).removeRecursively();
        QFile::remove(filePath(ItemsFile::kItemsFileName));
        writeNamedItems(3);
        Helper helper(controller());
        ASSERT_TRUE(load(helper));
        // Holds the address of the store. After the failed load the helper has to have this same
        // object and not an equal copy.
        const TVKItemsStore *before = &helper.allItemsSet();

        // Changes the file first, so that a load that went through by mistake would show: five
        // items named Changed in place of three named Item.
        writeNamedItems(5, u"Changed "_s);
        if (c.damage == Damage::ItemsFileUnreadable) {
            makeItemsFileUnreadable();
        } else if (c.damage == Damage::AttributesNotAnArray) {
            ASSERT_TRUE(platform::PropertyList::writeFile(filePath(u"attributes.plist"_s),
                                                          QVariantMap{{u"a"_s, 1}}));
        }
        std::atomic<bool> cancel = c.cancelAfterRows == 0;
        const auto progress = [&](quint64 done, quint64) {
            if (c.cancelAfterRows > 0 && done == quint64(c.cancelAfterRows)) {
                cancel = true;
            }
        };
        // Drops the lines of the first, successful load, so the check at the end sees only what
        // the second one logged.
        m_log.clear();
        // Cases with -1 pass no flag at all, so their failure comes from the damaged file alone.
        EXPECT_FALSE(load(helper, progress, c.cancelAfterRows >= 0 ? &cancel : nullptr));

        EXPECT_EQ(&helper.allItemsSet(), before);
        EXPECT_EQ(idsOf(*before), (std::vector<quint64>{1, 2, 3}));
        EXPECT_EQ(before->itemWithId(3)->name(), u"Item 3"_s);
        EXPECT_FALSE(m_log.lines().isEmpty()) << "a failed load is logged";
    }
}

// Rows of a table that another program made (itemId not its primary key) need not come in id
// order, and can repeat an id, which fails the load.
TEST_F(TVKInnerLibraryItemsHelperTest, RowsInAnyIdOrderLoadAndARepeatedIdFailsTheLoad)
{
    struct Case
    {
        const char *name;
        std::vector<qint64> ids;
        bool loads;
    };
    // {4, 7, 1, 7, 2} repeats an id that is not next to its twin, so comparing neighbours would
    // miss it. {4, 4} is the pair of neighbours, where the ids never fall.
    const Case cases[] = {
        {"rising with gaps", {2, 5, 9}, true},
        {"falling after two rows", {4, 7, 1, 3}, true},
        {"an id repeated after falling", {4, 7, 1, 7, 2}, false},
        {"an id repeated at once", {4, 4}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(filePath(ItemsFile::kItemsFileName));
        {
            // The inner block ends the life of this connection before the helper loads the file.
            libraryfolder::RawDatabase raw(filePath(ItemsFile::kItemsFileName));
            ASSERT_EQ(raw.exec(u"create table Item (itemId integer, name text, dateAdded real, "
                               u"lastResolvedExistenceStatus integer, "
                               u"lastResolvedFileContentModificationDate real, "
                               u"lastResolvedFileCreationDate real, lastResolvedFileExtension "
                               u"text, lastResolvedFileName text, lastResolvedFilePath text, "
                               u"lastResolvedFileSize integer)"_s),
                      SQLITE_OK);
            // Only the id and the name are filled in; the other columns stay null, and the load
            // has to accept that.
            for (const qint64 id : c.ids) {
                ASSERT_EQ(raw.run(u"insert into Item (itemId, name) values (?1, ?2)"_s,
                                  {id, QString(u"Item "_s + QString::number(id))}),
                          SQLITE_DONE);
            }
        }
        Helper helper(controller());
        m_log.clear();
        EXPECT_EQ(load(helper), c.loads);
        if (c.loads) {
            // The store keeps the order in which the rows come: for {4, 7, 1, 3}, id 1 is at row
            // 2. Finding a row by its id therefore may not rely on rising ids.
            const std::vector<quint64> ids(c.ids.cbegin(), c.ids.cend());
            EXPECT_EQ(idsOf(helper.allItemsSet()), ids);
            for (size_t i = 0; i < ids.size(); ++i) {
                EXPECT_EQ(helper.allItemsSet().rowOfItemId(ids[i]),
                          std::optional<TVKItemsStore::Row>(TVKItemsStore::Row(i)));
            }
            EXPECT_FALSE(helper.allItemsSet().rowOfItemId(99));
        } else {
            // {4, 4} has two rows but only one distinct id. The log tells of the repeated id and
            // of the counts that differ, and the store stays as empty as it was before.
            EXPECT_TRUE(m_log.contains(u"itemid already exists: "_s));
            EXPECT_TRUE(m_log.contains(u"Count mismatch. Set count: "_s));
            EXPECT_TRUE(helper.allItemsSet().empty());
        }
    }
}

// The shown rows name items of the store they were taken from: after a reload the list shows
// nothing until the caller filters again, while a share of the old store, as a selection keeps
// it, still reads the old items.
TEST_F(TVKInnerLibraryItemsHelperTest, AReloadShowsNothingUntilFilteredAndKeepsOldSharesValid)
{
    writeNamedItems(2);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    helper.applySearchFilterString(u"item"_s);
    // Shared pointers keep the old store and its rows alive after the reload puts new ones in
    // place. The two belong together: old rows say nothing about the new store.
    const std::shared_ptr<const TVKItemsStore> old = helper.sharedAllItemsSet();
    const std::shared_ptr<const Rows> oldShown
        = helper.sharedFilteredAndSortedItemsPossiblySearchFiltered();

    writeNamedItems(3, u"Renamed "_s);
    ASSERT_TRUE(load(helper));
    EXPECT_TRUE(helper.filteredAndSortedItems().empty());
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
    EXPECT_EQ(namesOf(*old), (QStringList{u"Item 1"_s, u"Item 2"_s}));
    EXPECT_EQ(idsAt(*old, *oldShown), (std::vector<quint64>{1, 2}));

    // The search text outlives a reload, and none of the renamed items contains "item", so the
    // text has to be cleared before the list can show them.
    helper.applySearchFilterString(QString());
    helper.filterAndSortForItem(&library, {});
    EXPECT_EQ(namesOf(helper.allItemsSet()),
              (QStringList{u"Renamed 1"_s, u"Renamed 2"_s, u"Renamed 3"_s}));
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{1, 2, 3}));
}

// --- Adding and removing
// -------------------------------------------------------------------------------------

// After an import the rows that it inserted are read into memory beside the items there, which
// are not read again (an edit not saved yet stays); a file that cannot be read adds nothing.
TEST_F(TVKInnerLibraryItemsHelperTest, AddsTheRowsAfterAnIdAndKeepsTheItemsThere)
{
    writeNamedItems(3);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    // Changed in memory only, so the item now differs from its row in the file.
    changeable(helper, 2).setName(u"Edited"_s);
    // Kept to check that adding rows leaves the items already there at their addresses.
    const TVKItem *second = helper.allItemsSet().itemWithId(2);
    // Every row in the file now has a new name, so a row that was read again would give itself
    // away.
    writeNamedItems(5, u"On disk "_s);

    platform::Error error;
    // The bound itself is not read: after 3 come the rows 4 and 5, and items 1 to 3 keep the names
    // they have in memory.
    ASSERT_TRUE(helper.addItemsFromDiskAfterItemId(3, &error));
    EXPECT_EQ(namesOf(helper.allItemsSet()),
              (QStringList{u"Item 1"_s, u"Edited"_s, u"Item 3"_s, u"On disk 4"_s, u"On disk 5"_s}));
    EXPECT_EQ(helper.allItemsSet().itemWithId(2), second);
    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{1, 2, 3, 4, 5}));

    makeItemsFileUnreadable();
    EXPECT_FALSE(helper.addItemsFromDiskAfterItemId(5, &error));
    // The failed call leaves the five items from before, with nothing half added.
    EXPECT_EQ(helper.allItemsSet().size(), 5u);
}

// Deleted items leave memory and the shown rows at once, before the list filters again; the other
// rows keep their order and their items.
TEST_F(TVKInnerLibraryItemsHelperTest, RemovedItemsLeaveTheShownRowsAtOnce)
{
    writeNamedItems(5);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {{u"itemId"_s, false, TVKSortComparison::Plain}});
    // With a search in place the filtered and the shown rows are two lists, and the removal has to
    // reach both.
    helper.applySearchFilterString(u"item"_s);
    // Kept to check that removing the items around it leaves this one at its address.
    const TVKItem *third = helper.allItemsSet().itemWithId(3);

    // The list runs 5, 4, 3, 2, 1 and becomes 5, 3, 1. Id 99 belongs to no item and is passed
    // over.
    helper.removeItemsWithIds({2, 4, 99});
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{5, 3, 1}));
    EXPECT_EQ(idsAt(helper.allItemsSet(), helper.filteredAndSortedItems()),
              (std::vector<quint64>{5, 3, 1}));
    EXPECT_EQ(idsOf(helper.allItemsSet()), (std::vector<quint64>{1, 3, 5}));
    EXPECT_EQ(helper.allItemsSet().itemWithId(3), third);
    EXPECT_FALSE(helper.allItemsSet().itemWithId(2));
}

// --- Saving
// ----------------------------------------------------------------------------------------------

TEST_F(TVKInnerLibraryItemsHelperTest, SavesModifiedItemsInSlices)
{
    writeNamedItems(6);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    // Five of six items changed: two and a half slices of two.
    for (quint64 id : {1, 2, 3, 5, 6}) {
        changeable(helper, id).setName(u"New "_s + QString::number(id));
    }
    std::vector<std::pair<quint64, quint64>> progress;
    // The last argument is the size of a slice. The block is told the number of items written,
    // once at the start and again after each slice: 0, 2, 4, and then 5 for the half slice.
    ASSERT_TRUE(helper.saveAllModifiedItemsToDiskWithProgressBlock(
        [&](quint64 done, quint64 total) { progress.emplace_back(done, total); }, nullptr, nullptr,
        2));
    const std::vector<std::pair<quint64, quint64>> expected = {{0, 5}, {2, 5}, {4, 5}, {5, 5}};
    EXPECT_EQ(progress, expected);
    EXPECT_EQ(
        namesOnDisk(),
        (QStringList{u"New 1"_s, u"New 2"_s, u"New 3"_s, u"Item 4"_s, u"New 5"_s, u"New 6"_s}));
    // A save that reaches its end clears the flags of the items it wrote; item 4 had none to
    // clear.
    for (const TVKItemsStore::Row row : helper.allItemsSet().rows()) {
        EXPECT_FALSE(helper.allItemsSet().item(row).modified()) << row;
    }

    // Nothing modified: the file is opened and closed, nothing is reported.
    progress.clear();
    EXPECT_TRUE(helper.saveAllModifiedItemsToDiskWithProgressBlock(
        [&](quint64 done, quint64 total) { progress.emplace_back(done, total); }, nullptr, nullptr,
        2));
    EXPECT_TRUE(progress.empty());
}

TEST_F(TVKInnerLibraryItemsHelperTest, CancelledSaveStopsBeforeAWholeSliceAndKeepsEveryFlag)
{
    struct Case
    {
        const char *name;
        int modifiedCount;
        bool cancelAtStart;
        bool cancelAfterFirstSlice;
        QStringList expectedOnDisk;
        bool flagsCleared;
    };
    // With slices of two, a flag set at the start writes none of the five items. Set after the
    // first slice, it leaves items 1 and 2 on disk, yet all five keep their flags, so a later save
    // writes those two again. A single changed item is less than a slice and is written in spite
    // of the flag.
    const Case cases[] = {
        {"cancelled before the first slice",
         5,
         true,
         false,
         {u"Item 1"_s, u"Item 2"_s, u"Item 3"_s, u"Item 4"_s, u"Item 5"_s},
         false},
        {"cancelled after the first slice",
         5,
         false,
         true,
         {u"New 1"_s, u"New 2"_s, u"Item 3"_s, u"Item 4"_s, u"Item 5"_s},
         false},
        // The remainder is written without looking at the flag.
        {"less than one slice",
         1,
         true,
         false,
         {u"New 1"_s, u"Item 2"_s, u"Item 3"_s, u"Item 4"_s, u"Item 5"_s},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Puts back the names that the case before changed in the file.
        writeNamedItems(5);
        Helper helper(controller());
        ASSERT_TRUE(load(helper));
        for (int id = 1; id <= c.modifiedCount; ++id) {
            changeable(helper, quint64(id)).setName(u"New "_s + QString::number(id));
        }
        std::atomic<bool> cancel = c.cancelAtStart;
        // A save that is cancelled still returns true, so the result alone does not tell a caller
        // that everything was written; the modified flags do.
        EXPECT_TRUE(helper.saveAllModifiedItemsToDiskWithProgressBlock(
            [&](quint64 done, quint64) {
                if (c.cancelAfterFirstSlice && done == 2) {
                    cancel = true;
                }
            },
            &cancel, nullptr, 2));
        EXPECT_EQ(namesOnDisk(), c.expectedOnDisk);
        for (int id = 1; id <= c.modifiedCount; ++id) {
            // The flags go together: either all are cleared after a finished save, or all stay,
            // also for items whose slice is already on disk.
            EXPECT_EQ(helper.allItemsSet().itemWithId(quint64(id))->modified(), !c.flagsCleared);
        }
    }
}

TEST_F(TVKInnerLibraryItemsHelperTest, FailedSaveKeepsTheFlags)
{
    writeNamedItems(2);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    changeable(helper, 1).setName(u"Changed"_s);
    // The items are already loaded, so only the save meets the unreadable file.
    makeItemsFileUnreadable();
    EXPECT_FALSE(helper.saveAllModifiedItemsToDiskWithProgressBlock({}, nullptr, nullptr));
    EXPECT_TRUE(m_log.contains(u"Unable to open"_s));
    // The edit is still marked, so it is not lost and a later save can write it.
    EXPECT_TRUE(helper.allItemsSet().item(0).modified());
}

// Another writer that holds the file past the busy bound fails the save. Every item keeps its
// flag, also those of the slice that was written before, and the next save writes them all.
TEST_F(TVKInnerLibraryItemsHelperTest, SaveThatFindsTheFileBusyKeepsTheFlagsForTheNextSave)
{
    writeNamedItems(3);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    for (quint64 id : {1, 2, 3}) {
        changeable(helper, id).setName(u"New "_s + QString::number(id));
    }
    // The timeout is a static setting that other database files share, so the guard puts it back
    // even when an assertion leaves the test early.
    const int savedTimeout = TVKSQLiteFile::busyTimeout();
    // Short enough for the test to sit out the wait; the log line below repeats the number.
    TVKSQLiteFile::setBusyTimeout(50);
    const auto restoreTimeout
        = qScopeGuard([savedTimeout] { TVKSQLiteFile::setBusyTimeout(savedTimeout); });

    // The other writer begins its transaction once the first slice has been written.
    libraryfolder::RawDatabase other(filePath(ItemsFile::kItemsFileName));
    EXPECT_FALSE(helper.saveAllModifiedItemsToDiskWithProgressBlock(
        [&](quint64 done, quint64) {
            if (done == 2) {
                // Begin immediate takes the write lock at once and not at the first write. It
                // succeeds only if the helper holds no lock between slices, so each slice has to
                // be committed by itself; the second then finds the file locked.
                ASSERT_EQ(other.exec(u"begin immediate;"_s), SQLITE_OK);
            }
        },
        nullptr, nullptr, 2));
    EXPECT_TRUE(m_log.contains(u"SQLite error: The database stayed busy for 50 ms."_s))
        << m_log.lines().join(u'\n').toStdString();
    // Gives the lock back, without which the next save would run into the same wait.
    ASSERT_EQ(other.exec(u"commit;"_s), SQLITE_OK);
    // The first slice was committed before the other writer came and stays in the file, although
    // its items are still marked as modified.
    EXPECT_EQ(namesOnDisk(), (QStringList{u"New 1"_s, u"New 2"_s, u"Item 3"_s}));
    for (const TVKItemsStore::Row row : helper.allItemsSet().rows()) {
        EXPECT_TRUE(helper.allItemsSet().item(row).modified()) << row;
    }

    // Writes all three again; doing so for items 1 and 2 is harmless, since the file already holds
    // the same values.
    ASSERT_TRUE(helper.saveAllModifiedItemsToDiskWithProgressBlock({}, nullptr, nullptr, 2));
    EXPECT_EQ(namesOnDisk(), (QStringList{u"New 1"_s, u"New 2"_s, u"New 3"_s}));
    for (const TVKItemsStore::Row row : helper.allItemsSet().rows()) {
        EXPECT_FALSE(helper.allItemsSet().item(row).modified()) << row;
    }
}

// A name that another program stored in another encoding reads as none; saving the item for
// another change leaves the stored bytes alone.
TEST_F(TVKInnerLibraryItemsHelperTest, ANameThatIsNotUtf8SurvivesALoadAndASave)
{
    writeNamedItems(2);
    {
        libraryfolder::RawDatabase raw(filePath(ItemsFile::kItemsFileName));
        // In UTF-8 the byte e9 begins a longer sequence that 70 cannot continue, so this is not
        // valid text. The cast stores the bytes as they are, under the type text.
        ASSERT_EQ(raw.run(u"update Item set name = CAST(x'52e970' AS TEXT) where itemId = 1"_s),
                  SQLITE_DONE);
    }
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    ASSERT_TRUE(helper.allItemsSet().itemWithId(1));
    // Null and not empty: the item counts as one without a name, and it is loaded all the same.
    EXPECT_TRUE(helper.allItemsSet().itemWithId(1)->name().isNull());
    // Changes another field, so that item 1 has to be written. Its name may not go along, because
    // the null in memory would replace the stored bytes.
    changeable(helper, 1).setLastResolvedExistenceStatus(false);
    changeable(helper, 2).setName(u"Renamed"_s);
    ASSERT_TRUE(helper.saveAllModifiedItemsToDiskWithProgressBlock({}, nullptr, nullptr));

    libraryfolder::RawDatabase raw(filePath(ItemsFile::kItemsFileName));
    // hex() shows the bytes themselves. Item 1 keeps 52E970 and has its new status 0, while item 2
    // has the bytes of Renamed and its old status 1.
    EXPECT_EQ(
        raw.rows(u"select hex(name), lastResolvedExistenceStatus from Item order by itemId"_s),
        (QStringList{u"52E970|0"_s, u"52656E616D6564|1"_s}));
}

// --- Text search
// -----------------------------------------------------------------------------------------

TEST_F(TVKInnerLibraryItemsHelperTest, SearchLooksIntoTextsOnlyIgnoringCase)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are not available";
    }
    declareAttributes();
    // The items differ in where their word stands: the name, the file name, the folder path, the
    // first or second text attribute, or a number and a date that a search has to leave out.
    writeItems({
        makeItem(1, u"Quarterly Report"_s),
        makeItem(2, u"Plain"_s, {}, true, u"Budget-2024.xlsx"_s),
        makeItem(3, u"Misc"_s, {}, true, {}, u"/Archive/Photos"_s),
        makeItem(4, u"Other"_s, {{kNotes, u"A needle in the text"_s}}),
        makeItem(5, u"Numbers"_s, {{kRating, 12345.0}, {kDue, utc(2024, 5, 6)}}),
        makeItem(6, u"Tagged"_s, {{kTags, u"zebra"_s}}),
        makeItem(7, u"\u00D1and\u00FA"_s),
    });
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {});

    struct Case
    {
        QString text;
        std::vector<quint64> expected;
    };
    const std::vector<quint64> all = {1, 2, 3, 4, 5, 6, 7};
    // "2024" finds item 2 by its file name but not item 5, whose date lies in that year. "pdf"
    // finds every item but 2: makeItem gives that one the extension pdf as well, so the extension
    // by itself is not searched. A null and an empty text both mean no search.
    const Case cases[] = {
        {QString(), all},
        {u""_s, all},
        {u"quarterly"_s, {1}}, // name
        {u"BUDGET"_s, {2}}, // file name
        {u"photos"_s, {3}}, // folder path
        {u"NEEDLE"_s, {4}}, // text attribute
        {u"Zebra"_s, {6}}, // the second text attribute
        {u"123"_s, {}}, // numbers never match
        {u"2024"_s, {2}}, // dates never match: only the file name
        {u"\u00F1AND\u00DA"_s, {7}}, // case of accented letters is ignored
        {u"nandu"_s, {}}, // diacritics count
        {u"pdf"_s, {1, 3, 4, 5, 6, 7}}, // the file names made from their names
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each search starts from the filtered rows and not from the result before, so the cases
        // do not narrow one another.
        helper.applySearchFilterString(c.text);
        EXPECT_EQ(shownIds(helper), c.expected);
    }

    // The text stays through filtering and reloading, and the search follows the order.
    helper.applySearchFilterString(u"er"_s);
    ASSERT_TRUE(load(helper));
    helper.filterAndSortForItem(&library, {{u"name"_s, true, TVKSortComparison::Plain}});
    EXPECT_EQ(helper.searchFilterString(), u"er"_s);
    // "er" stands in Numbers, Other and Quarterly Report, which is also their order by name.
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{5, 4, 1}));
    EXPECT_EQ(innerController().genericAlerts, 0);
}

// The search goes through the list in blocks of items: matches on either side of a block's
// edge, in the last, partial block, and by a text attribute or a built-in text, in list order.
TEST_F(TVKInnerLibraryItemsHelperTest, SearchFindsMatchesAcrossALongList)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are not available";
    }
    declareAttributes();
    // Ids count from 1 and rows from 0, so ids 1024 and 1025 are rows 1023 and 1024, on either
    // side of a multiple of 1024. Id 2049 is row 2048, just past the next multiple, and 2500 is
    // the last row of all.
    const std::vector<quint64> notes = {1, 1023, 1024, 1025, 2049, 2500};
    Items items;
    for (quint64 id = 1; id <= 2500; ++id) {
        QVariantMap attributes{{kRating, double(id)}};
        if (std::find(notes.cbegin(), notes.cend(), id) != notes.cend()) {
            attributes.insert(kNotes, u"a Needle"_s);
        } else if (id % 2 == 0) {
            // Even ids without a note get a tag that does not match, so the search also meets
            // values it has to reject, while most odd ids have no text attribute at all.
            attributes.insert(kTags, u"hay"_s);
        }
        // Item 1700 has no note and matches by its name alone; the others in the result match by
        // their note alone.
        items.push_back(makeItem(id, id == 1700 ? u"needlework"_s : u"Item"_s, attributes));
    }
    writeItems(items);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    helper.applySearchFilterString(u"needle"_s);
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{1, 1023, 1024, 1025, 1700, 2049, 2500}));
    // A new sort keeps the search in force: the same seven items come back in reverse, without the
    // text being set again.
    helper.sortExistingFilteredItems({{u"itemId"_s, false, TVKSortComparison::Plain}});
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{2500, 2049, 1700, 1025, 1024, 1023, 1}));
}

TEST_F(TVKInnerLibraryItemsHelperTest, SearchWithUnreadableAttributesShowsNothingAndAlerts)
{
    writeNamedItems(2);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    // The file can still be read as a property list, but it holds a text where the list of
    // attributes is expected.
    ASSERT_TRUE(platform::PropertyList::writeFile(filePath(u"attributes.plist"_s), u"broken"_s));

    testsupport::RecordingAlertPresenter presenter;
    helper.applySearchFilterString(u"item"_s);
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
    // The user gets the alert that names the attributes file, and the generic one does not come on
    // top of it.
    EXPECT_EQ(innerController().genericAlerts, 0);
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts.front().informativeText,
              u"The attributes file is damaged, or is not a file Tamsel can read. Nothing is "
              u"shown for the search until the file can be read; clear the search to see the "
              u"list again."_s);
    EXPECT_TRUE(m_log.contains(u"Unable to obtain attribute uuids and types. Error: "_s));
    // Without a search text the attributes are not read and the list shows again.
    helper.applySearchFilterString(QString());
    EXPECT_EQ(helper.filteredAndSortedItemsPossiblySearchFiltered().size(), 2u);
    EXPECT_EQ(presenter.alerts.size(), 1u);
}

// --- Filtering and the existence test
// -------------------------------------------------------------------

TEST_F(TVKInnerLibraryItemsHelperTest, RowsThatShowNothingGiveAnEmptyList)
{
    writeNamedItems(2);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    // Begins with a full list, so the first empty one below is the work of its own call and not a
    // leftover from loading.
    ASSERT_EQ(helper.filteredAndSortedItemsPossiblySearchFiltered().size(), 2u);

    FixedRow group{std::nullopt};
    FixedRow empty{Rows{}};
    // With two items loaded there is no row 99. The helper drops it and keeps row 1, which is the
    // item with id 2.
    FixedRow withNull{Rows{99, 1}};
    // No row at all is allowed and empties the list, like a row without items.
    helper.filterAndSortForItem(nullptr, {});
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
    helper.filterAndSortForItem(&group, {});
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
    helper.filterAndSortForItem(&empty, {});
    EXPECT_TRUE(helper.filteredAndSortedItemsPossiblySearchFiltered().empty());
    helper.filterAndSortForItem(&withNull, {{u"name"_s, true, TVKSortComparison::Plain}});
    EXPECT_EQ(shownIds(helper), std::vector<quint64>{2});
}

TEST_F(TVKInnerLibraryItemsHelperTest, ExistenceTestLooksAtTheFilteredItemsBeforeTheSearch)
{
    writeItems({makeItem(1, u"Present"_s), makeItem(2, u"Missing"_s, {}, false)});
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    // Right after a load nothing is filtered yet, so the missing item is not seen.
    EXPECT_FALSE(helper.atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent());

    LibraryRow library;
    helper.filterAndSortForItem(&library, {});
    EXPECT_TRUE(helper.atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent());
    helper.applySearchFilterString(u"present"_s);
    EXPECT_EQ(helper.filteredAndSortedItemsPossiblySearchFiltered().size(), 1u);
    // The search hides the missing item, but the answer comes from the filtered rows beneath it
    // and stays true.
    EXPECT_TRUE(helper.atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent());

    // Leaves the missing item out of the filter itself, which is what turns the answer to false.
    FixedRow presentOnly{Rows{*helper.allItemsSet().rowOfItemId(1)}};
    helper.filterAndSortForItem(&presentOnly, {});
    EXPECT_FALSE(helper.atLeastOneItemInExistingFilteredItemsIsMarkedAsNonExistent());
}

// --- Sorting
// ---------------------------------------------------------------------------------------------

const QString kValue = u"4A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

// The store takes over the items it is built from, so these come as unique pointers, unlike those
// of makeItem.
std::unique_ptr<TVKItem> makeOwnedItem(quint64 itemId, const QString &name,
                                       const QVariantMap &attributeValues = {})
{
    return std::make_unique<TVKItem>(itemId, name, utc(2023, 1, 1), true,
                                     TVKFileSystemAttributes(utc(2022, 1, 1), QDateTime(), u"pdf"_s,
                                                             name + u".pdf"_s, u"/docs"_s, 42),
                                     attributeValues);
}

// One item per value, the value under kValue, the id its position.
std::unique_ptr<TVKItemsStore> itemsWithValues(const QVariantList &values)
{
    itemstest::OwnedItems items;
    for (qsizetype i = 0; i < values.size(); ++i) {
        QVariantMap attributes;
        // An invalid value is left out of the map, so the item has no entry under kValue and
        // stands for a missing value in the sort.
        if (values[i].isValid()) {
            attributes.insert(kValue, values[i]);
        }
        // Id, row and position in the list of values are the same number here, so the expected ids
        // below can be read as positions.
        items.push_back(makeOwnedItem(quint64(i), u"Item"_s, attributes));
    }
    return std::make_unique<TVKItemsStore>(std::move(items));
}

// The ids of every row of `items`, sorted.
std::vector<quint64> sortedIds(const std::unique_ptr<TVKItemsStore> &items,
                               const QList<TVKSortDescriptor> &descriptors)
{
    // sortItems reorders row numbers in place and leaves the items where they are. It starts from
    // the store's order, which is therefore the order that ties keep.
    Rows rows = items->rows();
    Helper::sortItems(*items, &rows, descriptors);
    return idsAt(*items, rows);
}

TEST(TVKInnerLibraryItemsHelperSort, MixedAndMissingValuesSortByKindThenValue)
{
    // Beyond 2^53 a double cannot hold every integer: 2^53 + 1 would round to 2^53.
    const qint64 big = qint64(1) << 53;
    const QVariantList values = {
        u"b"_s, // 0
        QVariant(), // 1
        std::numeric_limits<double>::quiet_NaN(), // 2
        QVariant(big + 1), // 3: exact, above the double 2^53
        QVariant(double(big)), // 4: equal to 5
        QVariant(big), // 5
        QByteArray("data"), // 6
        utc(2020, 1, 1), // 7
        QVariant(1.5), // 8
        u"B"_s, // 9
        QVariant(), // 10
        -std::numeric_limits<double>::infinity(), // 11
        QVariant(true), // 12: the number 1
        QDateTime(QDate(2020, 1, 1), QTime(13, 0), QTimeZone(3600)), // 13
    };
    const auto items = itemsWithValues(values);
    // The kinds follow one another as missing, number, date, text and data. Among the numbers NaN
    // comes first, then minus infinity, true as 1, 1.5, the two forms of 2^53 as a tie, and 2^53 +
    // 1. Values 7 and 13 are the same moment, since 13:00 one hour ahead of UTC is 12:00 UTC. "B"
    // comes before "b" by its code.
    EXPECT_EQ(sortedIds(items, {{kValue, true, TVKSortComparison::Plain}}),
              (std::vector<quint64>{1, 10, 2, 11, 12, 8, 4, 5, 3, 7, 13, 9, 0, 6}));
    // Descending reverses the kinds and the values; equal values keep their order.
    EXPECT_EQ(sortedIds(items, {{kValue, false, TVKSortComparison::Plain}}),
              (std::vector<quint64>{6, 0, 9, 7, 13, 3, 4, 5, 8, 12, 11, 2, 1, 10}));
}

// A consistent order gives the same sequence of values from every starting order; an
// inconsistent comparator (std::stable_sort's undefined behaviour) would not.
TEST(TVKInnerLibraryItemsHelperSort, EveryStartingOrderSortsToTheSameSequence)
{
    const qint64 big = qint64(1) << 53;
    // The values are ones on which a careless comparison contradicts itself: 2^53 as integer and
    // as double beside 2^53 + 1, the largest unsigned number beside -1, NaN, texts equal but for
    // case, and a list, which is neither number, date nor text.
    QVariantList values = {QVariant(),        std::nan(""),          QVariant(big),
                           QVariant(big + 1), QVariant(double(big)), QVariant(quint64(-1)),
                           QVariant(-1),      QVariant(0.5),         u"Item 10"_s,
                           u"item 9"_s,       u"Item 9"_s,           u"\u00E9t\u00E9"_s,
                           u"ete"_s,          utc(2001, 1, 1),       QVariantList{1},
                           QVariant(false)};
    // Describes a row by the type and the text of its value, so that runs with different ids can
    // be compared. Lower case makes "Item 9" and "item 9" read alike, since they tie in the
    // localized comparisons.
    const auto describe = [](const TVKItemsStore &items, const Rows &rows) {
        QStringList texts;
        for (const TVKItemsStore::Row row : rows) {
            const QVariant value = items.item(row).valueForKey(kValue);
            texts << QString::fromUtf8(value.typeName() ? value.typeName() : "nil") + u':'
                    + value.toString().toLower();
        }
        return texts;
    };
    for (const TVKSortComparison comparison :
         {TVKSortComparison::Plain, TVKSortComparison::Localized,
          TVKSortComparison::LocalizedStandard}) {
        SCOPED_TRACE(int(comparison));
        // A fixed seed gives the same shuffles on each run with the same standard library, so a
        // failure can be repeated.
        std::mt19937 random(7);
        QStringList first;
        for (int round = 0; round < 30; ++round) {
            std::shuffle(values.begin(), values.end(), random);
            const auto items = itemsWithValues(values);
            Rows rows = items->rows();
            Helper::sortItems(*items, &rows, {{kValue, true, comparison}});
            QStringList sequence = describe(*items, rows);
            // The first round sets the sequence that the other 29 have to match.
            if (round == 0) {
                first = sequence;
            }
            // Ties (2^53 as integer and as double, texts equal but for case) may come in either
            // order; compare as values that tie compare.
            EXPECT_EQ(sequence.size(), first.size());
            for (qsizetype i = 0; i < sequence.size(); ++i) {
                // The two forms of 2^53 differ only in the type name of their description, so a
                // position is let through when both sequences have one of them there.
                const bool bigTie = sequence[i].endsWith(u":9007199254740992"_s)
                    && first[i].endsWith(u":9007199254740992"_s);
                if (!bigTie) {
                    EXPECT_EQ(sequence[i], first[i]) << "position " << i;
                }
            }
        }
    }
}

// A column of one kind of value sorts by a plain comparison of its numbers; the integers that a
// double cannot hold must still sort exactly, also when they turn up after other numbers.
TEST(TVKInnerLibraryItemsHelperSort, ColumnsOfOneKindSortExactlyInBothDirections)
{
    const qint64 big = qint64(1) << 53;
    struct Case
    {
        const char *name;
        QVariantList values;
        std::vector<quint64> ascending;
        std::vector<quint64> descending;
    };
    // Equal values keep their order in both directions, so descending is not ascending reversed:
    // the two 2.5 stand as 0, 2 each time. Compared as doubles, 2^53 + 1 and 2^53 would tie and
    // stay as 0, 1 instead of the expected 1, 0. The two largest unsigned numbers would tie in the
    // same way, and read as signed they would fall below 1.0.
    const Case cases[] = {
        {"doubles with ties keep their order",
         {2.5, -1.0, 2.5, -1.0, 0.0},
         {1, 3, 4, 0, 2},
         {0, 2, 4, 1, 3}},
        {"dates with ties keep their order",
         {utc(2021, 1, 1), utc(2020, 1, 1), utc(2021, 1, 1), utc(2020, 1, 1)},
         {1, 3, 0, 2},
         {0, 2, 1, 3}},
        {"integers beyond 2^53",
         {QVariant(big + 1), QVariant(big), QVariant(big + 3), QVariant(big + 2)},
         {1, 0, 3, 2},
         {2, 3, 0, 1}},
        {"a large integer after doubles",
         {1.5, QVariant(big + 1), QVariant(big), 0.5, QVariant(-big - 1)},
         {4, 3, 0, 2, 1},
         {1, 2, 0, 3, 4}},
        {"unsigned integers beyond 2^63",
         {QVariant(quint64(-1)), QVariant(quint64(-2)), QVariant(1.0)},
         {2, 1, 0},
         {0, 1, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto items = itemsWithValues(c.values);
        EXPECT_EQ(sortedIds(items, {{kValue, true, TVKSortComparison::Plain}}), c.ascending);
        EXPECT_EQ(sortedIds(items, {{kValue, false, TVKSortComparison::Plain}}), c.descending);
    }
}

TEST(TVKInnerLibraryItemsHelperSort, TextComparisons)
{
    struct Case
    {
        const char *name;
        TVKSortComparison comparison;
        QStringList values;
        std::vector<quint64> expected;
    };
    // By code the order is A, B, a, b and then the accented letter, so capitals come first.
    // Localized, "a" and "A" tie and stay in the order given, 2 before 4. With digits by value,
    // "02" counts as 2 and stands between 1 and 9, and 10 comes last.
    const Case cases[] = {
        {"plain: by character codes",
         TVKSortComparison::Plain,
         {u"b"_s, u"B"_s, u"a"_s, u"\u00E9"_s, u"A"_s},
         {4, 1, 2, 0, 3}},
        {"localized: the language's order",
         TVKSortComparison::Localized,
         {u"b"_s, u"B"_s, u"a"_s, u"\u00E9"_s, u"A"_s},
         {2, 4, 0, 1, 3}},
        {"localized standard: digits by value, case ignored",
         TVKSortComparison::LocalizedStandard,
         {u"Item 10"_s, u"item 9"_s, u"Item 1"_s, u"Item 9"_s, u"item 02"_s},
         {2, 4, 1, 3, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantList values(c.values.cbegin(), c.values.cend());
        EXPECT_EQ(sortedIds(itemsWithValues(values), {{kValue, true, c.comparison}}), c.expected);
    }
}

// Both localized comparisons are the program's one collation, which orders the item list as it
// orders library and attribute names: case ignored, digits by value, the same under the C locale
// of a program started from a script as under English. Equal texts keep their order.
TEST(TVKInnerLibraryItemsHelperSort, LocalizedComparisonsSortAlikeUnderTheCAndAnEnglishLocale)
{
    // A QLocale made without arguments is the present default. It has to be put back, because
    // setDefault holds for the whole process and would reach other tests.
    const QLocale previous;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(previous); });
    // 0 "item 10", 1 "Zeta", 2 "Beta", 3 "item 9", 4 "été", 5 "alpha", 6 "ALPHA"
    const QVariantList values = {u"item 10"_s,       u"Zeta"_s,  u"Beta"_s, u"item 9"_s,
                                 u"\u00E9t\u00E9"_s, u"alpha"_s, u"ALPHA"_s};
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        QLocale::setDefault(locale);
        for (const TVKSortComparison comparison :
             {TVKSortComparison::Localized, TVKSortComparison::LocalizedStandard}) {
            SCOPED_TRACE(locale.name().toStdString() + " " + std::to_string(int(comparison)));
            // "alpha" and "ALPHA" tie, so 5 stays before 6 here and in the descending order too.
            // The accented word sorts under e, between Beta and item, and item 9 comes before item
            // 10.
            EXPECT_EQ(sortedIds(itemsWithValues(values), {{kValue, true, comparison}}),
                      (std::vector<quint64>{5, 6, 2, 4, 3, 0, 1}));
            EXPECT_EQ(sortedIds(itemsWithValues(values), {{kValue, false, comparison}}),
                      (std::vector<quint64>{1, 0, 3, 4, 2, 5, 6}));
        }
    }
}

TEST(TVKInnerLibraryItemsHelperSort, LaterDescriptorsBreakTiesAndTheSortIsStable)
{
    itemstest::OwnedItems owned;
    const std::pair<const char *, int> rows[]
        = {{"b", 2}, {"a", 1}, {"b", 1}, {"a", 2}, {"b", 1}, {"a", 1}};
    quint64 id = 0;
    for (const auto &[name, rating] : rows) {
        owned.push_back(makeOwnedItem(id++, QString::fromLatin1(name), {{kValue, rating}}));
    }
    const auto items = std::make_unique<TVKItemsStore>(std::move(owned));
    // The items named a are 1, 3 and 5 with values 1, 2 and 1; the second descriptor is
    // descending, so 3 leads, and 1 and 5 tie in the order given. Among those named b, 0 has the 2
    // and comes before 2 and 4.
    EXPECT_EQ(sortedIds(items,
                        {{u"name"_s, true, TVKSortComparison::LocalizedStandard},
                         {kValue, false, TVKSortComparison::Plain}}),
              (std::vector<quint64>{3, 1, 5, 0, 2, 4}));
    // Equal under the only descriptor: the given order stays.
    EXPECT_EQ(sortedIds(items, {{u"name"_s, true, TVKSortComparison::Plain}}),
              (std::vector<quint64>{1, 3, 5, 0, 2, 4}));
    // A key no item has: every value nil, nothing moves; no descriptors: nothing moves.
    EXPECT_EQ(sortedIds(items, {{u"noSuchKey"_s, true, TVKSortComparison::Plain}}),
              (std::vector<quint64>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(sortedIds(items, {}), (std::vector<quint64>{0, 1, 2, 3, 4, 5}));
}

// The built-in values are read from the items' fields: missing values (no file, a missing
// date, a null name) sort first, an empty text is a text, and the flag is the number 0 or 1.
TEST(TVKInnerLibraryItemsHelperSort, BuiltInKeysSortTheirMissingValuesFirst)
{
    itemstest::OwnedItems owned;
    // Item 0 has neither a name nor any file attributes. Item 1 has an empty extension and is
    // marked as not existing, and item 2 lacks the second of its two dates, the creation date.
    owned.push_back(std::make_unique<TVKItem>(0, QString(), utc(2023, 1, 1), true, std::nullopt,
                                              QVariantMap()));
    owned.push_back(std::make_unique<TVKItem>(
        1, u"b"_s, utc(2021, 1, 1), false,
        TVKFileSystemAttributes(utc(2020, 1, 1), utc(2019, 1, 1), u""_s, u"b.txt"_s, u"/b"_s, 5),
        QVariantMap()));
    owned.push_back(std::make_unique<TVKItem>(
        2, u"A"_s, utc(2022, 1, 1), true,
        TVKFileSystemAttributes(utc(2018, 1, 1), QDateTime(), u"txt"_s, u"a"_s, u"/c"_s, 9),
        QVariantMap()));
    const auto items = std::make_unique<TVKItemsStore>(std::move(owned));
    struct Case
    {
        QString key;
        TVKSortComparison comparison;
        std::vector<quint64> ascending;
        std::vector<quint64> descending;
    };
    // Missing values come first when ascending and last when descending. The creation date is
    // missing in items 0 and 2, which keep that order both ways: {0, 2, 1} and {1, 0, 2}. The
    // empty extension of item 1 is a text and so comes after the missing one of item 0. The
    // existence flag is 0 for item 1, while items 0 and 2 tie at 1.
    const Case cases[] = {
        {u"itemId"_s, TVKSortComparison::Plain, {0, 1, 2}, {2, 1, 0}},
        {u"name"_s, TVKSortComparison::Plain, {0, 2, 1}, {1, 2, 0}},
        {u"name"_s, TVKSortComparison::LocalizedStandard, {0, 2, 1}, {1, 2, 0}},
        {u"dateAdded"_s, TVKSortComparison::Plain, {1, 2, 0}, {0, 2, 1}},
        {u"lastResolvedExistenceStatus"_s, TVKSortComparison::Plain, {1, 0, 2}, {0, 2, 1}},
        {u"lastResolvedFileContentModificationDate"_s,
         TVKSortComparison::Plain,
         {0, 2, 1},
         {1, 2, 0}},
        {u"lastResolvedFileCreationDate"_s, TVKSortComparison::Plain, {0, 2, 1}, {1, 0, 2}},
        {u"lastResolvedFileExtension"_s,
         TVKSortComparison::LocalizedStandard,
         {0, 1, 2},
         {2, 1, 0}},
        {u"lastResolvedFileName"_s, TVKSortComparison::Plain, {0, 2, 1}, {1, 2, 0}},
        {u"lastResolvedFilePath"_s, TVKSortComparison::LocalizedStandard, {0, 1, 2}, {2, 1, 0}},
        {u"lastResolvedFileSize"_s, TVKSortComparison::Plain, {0, 1, 2}, {2, 1, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + std::to_string(int(c.comparison)));
        EXPECT_EQ(sortedIds(items, {{c.key, true, c.comparison}}), c.ascending);
        EXPECT_EQ(sortedIds(items, {{c.key, false, c.comparison}}), c.descending);
    }
}

TEST_F(TVKInnerLibraryItemsHelperTest, ResortingShowsThroughTheShownArray)
{
    writeNamedItems(3);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {{u"itemId"_s, false, TVKSortComparison::Plain}});
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{3, 2, 1}));
    // Sorts the rows already filtered, without asking the sidebar row again.
    helper.sortExistingFilteredItems({{u"name"_s, true, TVKSortComparison::Localized}});
    EXPECT_EQ(shownIds(helper), (std::vector<quint64>{1, 2, 3}));
    // Compares addresses: without a search text the shown list is the filtered list itself and not
    // a copy, so there is no second list that a new sort could leave behind.
    EXPECT_EQ(&helper.filteredAndSortedItemsPossiblySearchFiltered(),
              &helper.filteredAndSortedItems());
}

// The list finds the row of its current item in the shown array: the row follows a sort and a
// search, and an item left out by the search, removed or unknown has none.
TEST_F(TVKInnerLibraryItemsHelperTest, TheShownIndexOfAnItemFollowsTheSortAndTheSearch)
{
    writeNamedItems(3);
    Helper helper(controller());
    ASSERT_TRUE(load(helper));
    LibraryRow library;
    helper.filterAndSortForItem(&library, {{u"itemId"_s, false, TVKSortComparison::Plain}});
    using Index = std::optional<std::size_t>;
    // Descending by id the list is 3, 2, 1, so id 3 has index 0 and id 1 has index 2. These are
    // places in the shown list and not rows of the store.
    EXPECT_EQ(helper.shownIndexOfItemId(3), Index(0));
    EXPECT_EQ(helper.shownIndexOfItemId(1), Index(2));
    helper.applySearchFilterString(u"Item 1"_s);
    EXPECT_EQ(helper.shownIndexOfItemId(1), Index(0));
    // The item is still loaded but hidden by the search, which gives the same answer as an id that
    // does not exist.
    EXPECT_EQ(helper.shownIndexOfItemId(3), std::nullopt);
    helper.applySearchFilterString(QString());
    helper.removeItemsWithIds({2});
    // Without item 2 the list is 3, 1, so item 1 moves up from index 2 to index 1.
    EXPECT_EQ(helper.shownIndexOfItemId(1), Index(1));
    EXPECT_EQ(helper.shownIndexOfItemId(2), std::nullopt);
    EXPECT_EQ(helper.shownIndexOfItemId(99), std::nullopt);
}

// --- Undoable changes
// ------------------------------------------------------------------------------------

class TVKInnerLibraryItemsHelperUndoTest : public TVKInnerLibraryItemsHelperTest
{
protected:
    void SetUp() override
    {
        TVKInnerLibraryItemsHelperTest::SetUp();
        ASSERT_TRUE(platform::PropertyList::writeFile(
            filePath(u"attributes.plist"_s),
            QVariantList{QVariantMap{
                {u"uuid"_s, kNotes}, {u"type"_s, kTextType}, {u"name"_s, u"Notes"_s}}}));
        ItemsFile file(controller());
        ASSERT_TRUE(file.addNewBlobColumnWithName(kNotes, nullptr));
        // declareAttributes is not called here, so the items are written without attribute values.
        // Notes is the only attribute with an entry and a column, which leaves kTags undeclared
        // for the test that needs an unknown attribute.
        writeItems({makeItem(1, u"A"_s), makeItem(2, u"B"_s), makeItem(3, u"C"_s)});
        // The controller now hands out this manager, so the steps that the helper registers can be
        // undone from the tests.
        innerController().undoManagerForTesting = m_undoHelper.undoManager();
        ASSERT_TRUE(load(m_helper));
    }

    QStringList names() const { return namesOf(m_helper.allItemsSet()); }

    platform::UndoManager &undoManager() { return *m_undoHelper.undoManager(); }

    // Declared before m_helper and therefore destroyed after it, so the undo manager is still
    // there while the helper goes.
    TVKInnerLibraryItemsUndoHelper m_undoHelper{controller()};
    Helper m_helper{controller()};
};

TEST_F(TVKInnerLibraryItemsHelperUndoTest, OneChangeOverSeveralItemsUndoesAndRedoesAsOneStep)
{
    m_helper.recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
        u"B"_s, {1, 2, 3}, u"name"_s);
    EXPECT_EQ(names(), (QStringList{u"B"_s, u"B"_s, u"B"_s}));
    EXPECT_FALSE(m_helper.allItemsSet().item(1).modified()) << "the item that had the value";
    // One refresh for the whole edit and not one for each item.
    EXPECT_EQ(innerController().rightPaneRefreshes, 1);
    ASSERT_TRUE(undoManager().canUndo());
    EXPECT_EQ(undoManager().undoActionName(), u"\u201CName\u201D Change"_s);

    undoManager().undo();
    // Each item gets back its own old value, although the edit gave all three the same one.
    EXPECT_EQ(names(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    // Undoing moved the only step over to redo, so none is left on this side.
    EXPECT_FALSE(undoManager().canUndo());
    ASSERT_TRUE(undoManager().canRedo());
    EXPECT_EQ(undoManager().redoActionName(), u"\u201CName\u201D Change"_s);
    EXPECT_EQ(innerController().rightPaneRefreshes, 2);

    // Redo runs what undoing registered, which registers the undo step again.
    undoManager().redo();
    EXPECT_EQ(names(), (QStringList{u"B"_s, u"B"_s, u"B"_s}));
    EXPECT_EQ(undoManager().undoActionName(), u"\u201CName\u201D Change"_s);
    undoManager().undo();
    EXPECT_EQ(names(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    EXPECT_EQ(innerController().genericAlerts, 0);
}

TEST_F(TVKInnerLibraryItemsHelperUndoTest, ManyValuesAndAttributeKeysAreNamedAfterTheAttribute)
{
    // Values and ids go together by position. The invalid value in the middle stands for no value,
    // which is what item 2 already has.
    m_helper.recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValues(
        {u"one"_s, QVariant(), u"three"_s}, {1, 2, 3}, kNotes);
    EXPECT_EQ(m_helper.allItemsSet().itemWithId(1)->valueForKey(kNotes), QVariant(u"one"_s));
    EXPECT_FALSE(m_helper.allItemsSet().itemWithId(2)->valueForKey(kNotes).isValid());
    // The key is a uuid, and the title takes the name that the attributes file gives for it. A
    // built-in key such as name needs no such lookup.
    EXPECT_EQ(undoManager().undoActionName(), u"\u201CNotes\u201D Change"_s);
    undoManager().undo();
    // Before the edit none of the items had a note, so undoing has to remove the values and not
    // leave empty texts.
    for (quint64 id : {1, 2, 3}) {
        EXPECT_FALSE(m_helper.allItemsSet().itemWithId(id)->valueForKey(kNotes).isValid());
    }
}

TEST_F(TVKInnerLibraryItemsHelperUndoTest, ChangesThatChangeNothingLeaveNoStep)
{
    struct Case
    {
        const char *name;
        QVariant value;
        QList<quint64> ids;
        QString key;
        QString warning;
    };
    // An invalid value over a missing one and "A" over "A" count as no change, and itemId cannot
    // be written at all. An empty list of ids and an unknown id have their warnings in the log. In
    // each case the names stay as they were and the right pane is not refreshed.
    const Case cases[] = {
        {"nil over no value", QVariant(), {1, 2}, kNotes, {}},
        {"the value it has", u"A"_s, {1}, u"name"_s, {}},
        {"a read-only key", QVariant(quint64(9)), {1}, u"itemId"_s, {}},
        {"no ids", u"X"_s, {}, u"name"_s, u"Warning: No item ids. Should probably never occur."_s},
        {"unknown id",
         u"X"_s,
         {99},
         u"name"_s,
         u"Warning: Item with id 99 not found. Should probably never happen."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case, so a warning found below belongs to the case at hand.
        m_log.clear();
        m_helper.recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
            c.value, c.ids, c.key);
        EXPECT_FALSE(undoManager().canUndo());
        EXPECT_EQ(innerController().rightPaneRefreshes, 0);
        EXPECT_EQ(names(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
        // The first three cases name no warning, so for them the log is not looked at.
        if (!c.warning.isEmpty()) {
            EXPECT_TRUE(m_log.contains(c.warning)) << m_log.lines().join(u'\n').toStdString();
        }
    }
}

// An attribute missing from a readable file is a broken invariant (the generic alert); an
// attributes file that cannot be read is told as what it is.
TEST_F(TVKInnerLibraryItemsHelperUndoTest, UnknownAttributeGetsAnEmptyNameAndAnAlert)
{
    struct Case
    {
        const char *name;
        bool breakFile;
        QString log;
        int genericAlerts;
        QString informative;
    };
    // The order matters: the first case needs a readable file without an entry for kTags, and the
    // second breaks the file, which nothing repairs afterwards.
    const Case cases[] = {
        {"attribute not declared", false, u"uuidStrings should contain key."_s, 1, QString()},
        {"attributes unreadable", true, u"Unable to obtain attribute uuids and names. Error: "_s, 1,
         u"The attributes file is damaged, or is not a file Tamsel can read. The change was "
         u"made; only its name in the Edit menu is missing."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so its count of alerts starts at zero.
        testsupport::RecordingAlertPresenter presenter;
        if (c.breakFile) {
            ASSERT_TRUE(platform::PropertyList::writeFile(filePath(u"attributes.plist"_s), 1));
        }
        // The name of the case serves as the value, so the second case really changes the item;
        // the same text again would be no change and leave no step.
        m_helper.recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
            QString::fromLatin1(c.name), {1}, kTags);
        EXPECT_EQ(m_helper.allItemsSet().itemWithId(1)->valueForKey(kTags).toString(),
                  QString::fromLatin1(c.name))
            << "the change itself is made";
        EXPECT_TRUE(undoManager().canUndo());
        // The step is registered even though its title is not known, so the edit can still be
        // undone.
        EXPECT_EQ(undoManager().undoActionName(), QString());
        // This counter is not reset between the cases: the first raises it to 1, and it is still 1
        // after the second, which shows the alert about the attributes file in its place.
        EXPECT_EQ(innerController().genericAlerts, c.genericAlerts);
        ASSERT_EQ(presenter.alerts.size(), c.informative.isEmpty() ? 0u : 1u);
        if (!c.informative.isEmpty()) {
            EXPECT_TRUE(presenter.alerts.front().messageText.startsWith(
                u"The custom attributes of the library \u201C"_s));
            EXPECT_EQ(presenter.alerts.front().informativeText, c.informative);
        }
        EXPECT_TRUE(m_log.contains(c.log));
        // Removes the step of this case, so that canUndo in the next one speaks for its own edit.
        undoManager().removeAllActions();
    }
}

TEST_F(TVKInnerLibraryItemsHelperUndoTest, StepsOutlivingTheHelperDoNothing)
{
    {
        // Goes at the end of this block, while the step it registered stays in the undo manager.
        Helper shortLived(controller());
        ASSERT_TRUE(load(shortLived));
        shortLived.recordingIntoUndoManagerUsingProperAttributeNameIfTheKeyIsUuidSetValue(
            u"Z"_s, {1}, u"name"_s);
    }
    ASSERT_TRUE(undoManager().canUndo());
    // The step has to notice that its helper is gone, since a call into a destroyed object would
    // be undefined behaviour.
    undoManager().undo();
    EXPECT_EQ(innerController().rightPaneRefreshes, 1) << "only the change, not its undo";
}

} // namespace
