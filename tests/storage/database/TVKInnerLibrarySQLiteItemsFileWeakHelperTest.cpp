/*
 * Runs the items file helper against real SQLite files in a library folder and checks what it
 * stores, reads back, refuses and logs. Most tests insert rows through an insert group, change the
 * file through a raw connection of their own, then read or save through a fresh helper and
 * compare. A group is used in a fixed order: open, work calls, and the close that belongs to that
 * open. Two rules run through the tests: a value that cannot be decoded stays as stored, and a
 * failed write call changes no row. The fixture supplies the controller, the file paths and the
 * captured log that they share.
 */
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"

#include "LibraryFolderFixture.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "storage/ErrorCustom.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"
#include "storage/types/TVKTamsel10TypeProtocol.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>

using namespace Qt::StringLiterals;
using libraryfolder::RawDatabase;

namespace {

using Helper = TVKInnerLibrarySQLiteItemsFileWeakHelper;

// Types are passed to the open calls in a list that runs parallel to the list of attribute UUID
// strings. The first three need the built-in plug-ins; the fourth makes the helper skip its
// attribute with a warning.
const QString kTextType = u"com.quillmarsh.Tamsel.type.builtin.text"_s;
const QString kNumberType = u"com.quillmarsh.Tamsel.type.builtin.number"_s;
const QString kDateType = u"com.quillmarsh.Tamsel.type.builtin.date"_s;
const QString kMissingType = u"com.example.Tamsel.type.notInstalled"_s;

// An attribute's column carries its UUID string as its name. Only kTextUuid starts with 0A, and
// the test of other programs' columns filters by that prefix.
const QString kTextUuid = u"0A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
const QString kNumberUuid = u"1A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
const QString kDateUuid = u"2A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;
const QString kOtherUuid = u"3A1B2C3D-4E5F-6789-ABCD-EF0123456789"_s;

// The milliseconds matter because the file keeps dates as real seconds, so a test can see whether
// the fraction comes back.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
              int ms = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// One row as the read group hands it out.
struct ReadItem
{
    quint64 itemId = 0;
    QString name;
    QDateTime dateAdded;
    bool status = false;
    TVKFileSystemAttributes fileSystemAttributes;
    QVariantMap attributeValues;
};

// A value that the read group must not overwrite when it reads no attribute column.
const QVariantMap kUntouched = {{u"untouched"_s, true}};
// As this program's table of items, but for the type of itemId, which takes any value.
const QString kItemTableWithUntypedId
    = u"create table Item (itemId, name text, dateAdded real, "
      u"lastResolvedExistenceStatus integer, lastResolvedFileContentModificationDate real, "
      u"lastResolvedFileCreationDate real, lastResolvedFileExtension text, "
      u"lastResolvedFileName text, lastResolvedFilePath text, lastResolvedFileSize integer)"_s;

// The attribute values that the read group hands out, by UUID string.
QVariantMap mapOf(const TVKItemAttributeValues &values)
{
    QVariantMap map;
    // The map holds one value per key, so a key handed out twice would show up here only as its
    // last value.
    for (const TVKItemAttributeValues::Cell &cell : values) {
        EXPECT_FALSE(cell.isUndecoded()) << "undecoded values are named, not handed out";
        map.insert(*cell.key(), cell.value());
    }
    return map;
}

// Gives the same single entry as kUntouched. A read that leaves the values alone therefore maps to
// kUntouched, while a read that finds only NULLs maps to an empty map.
TVKItemAttributeValues untouchedValues()
{
    TVKItemAttributeValues::Entry entry{TVKItemAttributeValues::internedKey(u"untouched"_s), true};
    return TVKItemAttributeValues(std::span(&entry, 1));
}

// Builds an item whose file values differ from those that insertFiles() stores: the status is
// false, the size is 42 and the folder is another one. A test that reads these back knows that the
// save wrote them. The creation date is left invalid so that a save has to store an absent date as
// well.
std::shared_ptr<TVKItem> item(quint64 itemId, const QString &name,
                              const QVariantMap &attributeValues = {})
{
    return std::make_shared<TVKItem>(
        itemId, name, utc(2023, 5, 6, 7, 8, 9, 250), false,
        TVKFileSystemAttributes(utc(2022, 1, 2, 3, 4, 5, 678), QDateTime(), u"txt"_s,
                                name + u".txt"_s, u"/home/user/Documents"_s, 42),
        attributeValues);
}

// Every value of `actual` as `expected` has it, and the same values undecoded.
void expectSameItem(const TVKItem &actual, const TVKItem &expected, const QStringList &uuids)
{
    // The index serves both as the position in builtInKeys() and as the Property value, so the two
    // must keep the same order.
    for (int p = 0; p < TVKItem::kPropertyCount; ++p) {
        const QString &key = TVKItem::builtInKeys().at(p);
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(actual.valueForKey(key), expected.valueForKey(key));
        EXPECT_EQ(actual.hasUndecodedValue(TVKItem::Property(p)),
                  expected.hasUndecodedValue(TVKItem::Property(p)));
    }
    EXPECT_EQ(actual.attributesDictionary(), expected.attributesDictionary());
    // An undecoded value reads as nil, so the equal dictionaries above cannot tell it from a NULL.
    // The flag has to be compared for each UUID.
    for (const QString &uuid : uuids) {
        EXPECT_EQ(actual.hasUndecodedAttributeValue(TVKItem::resolveKey(uuid)),
                  expected.hasUndecodedAttributeValue(TVKItem::resolveKey(uuid)))
            << uuid.toStdString();
    }
    EXPECT_EQ(actual.hasUndecodedValues(), expected.hasUndecodedValues());
    // An item that was just read must not count as changed.
    EXPECT_FALSE(actual.modified());
}

// A type that stores reals, as the built-in number and date types do, whose answers the test
// sets: without one for itemNumberFromSqliteDouble() it leaves that call to the base class, as a
// plug-in that does not override it. It keeps what itemObjectFromSqliteObject() was asked.
class TVKFakeRealType final
    : public QObject
    , public TVKTamsel10TypeProtocol
{
    Q_OBJECT
    Q_INTERFACES(TVKTamsel10TypeProtocol)

public:
    // Sets the answers for the next read and forgets what was asked before, so that each case sees
    // only its own calls. An empty `number` means that the base class answers.
    void answer(ItemValueType itemValueType, std::optional<ItemNumber> number,
                const QVariant &object)
    {
        m_itemValueType = itemValueType;
        m_number = number;
        m_object = object;
        m_objectsAsked.clear();
    }
    const QVariantList &objectsAsked() const { return m_objectsAsked; }

    QString displayName() const override { return u"Fake real"_s; }
    TVKSortComparison tableColumnSortingSelector() const override
    {
        return TVKSortComparison::Plain;
    }
    // This says which kind of value the attribute holds; the reader compares the kind of an answer
    // with it. A test can thus declare one kind and answer with the other.
    ItemValueType itemValueType() const override { return m_itemValueType; }
    TVKSQLiteFile::ColumnType sqliteValueType() const override
    {
        return TVKSQLiteFile::DoubleColumn;
    }
    QVariant sqliteObjectFromItemObject(const QVariant &itemObject) const override
    {
        return itemObject;
    }
    // Notes the question before it answers. The method is const, which is why the list is mutable.
    QVariant itemObjectFromSqliteObject(const QVariant &sqliteObject) const override
    {
        m_objectsAsked.append(sqliteObject);
        return m_object;
    }
    // The call names the base class explicitly; an unqualified call would come back here and
    // recurse without end.
    ItemNumber itemNumberFromSqliteDouble(double sqliteNumber) const override
    {
        return m_number ? *m_number
                        : TVKTamsel10TypeProtocol::itemNumberFromSqliteDouble(sqliteNumber);
    }
    QString comparisonItemFilterClass() const override { return {}; }
    std::shared_ptr<TVKAbstractComparisonItemFilter>
    newComparisonItemFilter(const QString &) const override
    {
        // These tests do not filter, so the type offers no filter class and no filter object.
        return nullptr;
    }

private:
    ItemValueType m_itemValueType = ItemValueType::Number;
    // Empty means that no answer is set, which differs from an answer whose kind is Nil.
    std::optional<ItemNumber> m_number;
    QVariant m_object;
    mutable QVariantList m_objectsAsked;
};

// Compares value by value. QString's operator== takes a null and an empty string as equal, so a
// test that cares about the difference has to check isNull() itself.
bool sameAttributes(const TVKFileSystemAttributes &a, const TVKFileSystemAttributes &b)
{
    return a.fileContentModificationDate() == b.fileContentModificationDate()
        && a.fileCreationDate() == b.fileCreationDate() && a.fileExtension() == b.fileExtension()
        && a.fileName() == b.fileName() && a.filePath() == b.filePath()
        && a.fileSize() == b.fileSize();
}

// Wraps the helper's groups into whole operations. Apart from the tests' own groups, each method
// here makes its own helper, opens one group, works and closes it, so nothing but the file carries
// state from one call to the next.
class TVKInnerLibrarySQLiteItemsFileWeakHelperTest : public libraryfolder::LibraryFolderFixture
{
protected:
    QString itemsPath() const { return filePath(Helper::kItemsFileName); }

    // Tests that convert attribute values through the built-in types ask this first and skip
    // themselves when it is false. A test that registers its own type can run without it.
    static bool haveBuiltInTypes()
    {
#ifdef TAMSEL_HAVE_BUILT_IN_TYPE_PLUGINS
        return TVKAppLevelTypeHelper::sharedInstance() != nullptr;
#else
        return false;
#endif
    }

    // Inserts one row per file name through an insert group; the new ids.
    QList<quint64> insertFiles(const QStringList &fileNames)
    {
        // Dates, extension and size are left unknown; only the file name and the folder /files are
        // set. The stored name comes from the file name, so "one.txt" becomes the item "one".
        QList<TVKFileSystemAttributes> objects;
        for (const QString &fileName : fileNames) {
            objects.append(TVKFileSystemAttributes(QDateTime(), QDateTime(), QString(), fileName,
                                                   u"/files"_s, std::nullopt));
        }
        Helper helper(controller());
        QList<quint64> ids;
        platform::Error error;
        // These checks do not stop the function: after a failure it still returns the ids it has,
        // and the callers compare them with the ids they expect.
        EXPECT_TRUE(helper.openForInsertingNewItemsWithError(&error));
        EXPECT_TRUE(helper.insertNewItemsWithFileSystemAttributesObjects(objects, &ids, &error));
        EXPECT_TRUE(helper.closeAfterInsertingNewItems());
        return ids;
    }

    // The columns are appended in the order of `names`. A failed ASSERT leaves only this function,
    // so the calling test goes on and fails where it first needs the column.
    void addColumns(const QStringList &names)
    {
        for (const QString &name : names) {
            Helper helper(controller());
            ASSERT_TRUE(helper.addNewBlobColumnWithName(name, nullptr));
        }
    }

    // Runs open, replace and close in that order, and the first step that fails ends the chain
    // with false. `uuids` and `types` must have the same order, as the type at an index belongs to
    // the UUID at that index.
    bool save(const std::vector<std::shared_ptr<TVKItem>> &items, const QStringList &uuids,
              const QStringList &types)
    {
        Helper helper(controller());
        platform::Error error;
        return helper.openForReplacingItemsUsingAttributeUuidStrings(uuids, types, &error)
            && helper.replaceItems(items, &error) && helper.closeAfterReplacingItems();
    }

    // Reads all rows through the calls that hand out one value after the other. Without UUIDs no
    // attribute column is read, and each item's attributeValues stay equal to kUntouched.
    std::vector<ReadItem> readAll(const QStringList &uuids = {}, const QStringList &types = {})
    {
        std::vector<ReadItem> items;
        Helper helper(controller());
        platform::Error error;
        EXPECT_TRUE(helper.openForGettingAllItemsUsingAttributeUuidStrings(uuids, types, &error));
        for (;;) {
            ReadItem read;
            // Made anew for each row; a value left over from the row before would otherwise look
            // like one that was read.
            TVKItemAttributeValues values = untouchedValues();
            // Starts as false, so a call that fails without setting it ends the loop instead of
            // repeating it.
            bool available = false;
            EXPECT_TRUE(helper.itemAvailable(&available, &read.itemId, &read.name, &read.dateAdded,
                                             &read.status, &read.fileSystemAttributes, &values));
            // The end of the rows is a successful call with `available` false, and this round's
            // values then belong to no row.
            if (!available) {
                break;
            }
            read.attributeValues = mapOf(values);
            items.push_back(read);
        }
        EXPECT_TRUE(helper.closeAfterGettingAllItems());
        return items;
    }

    // The items that a read group makes of the rows: from the values that it hands out one by
    // one, with their undecoded values, or (`whole`) made by the group itself.
    std::vector<std::shared_ptr<TVKItem>> readItems(const QStringList &uuids,
                                                    const QStringList &types, bool whole = false)
    {
        std::vector<std::shared_ptr<TVKItem>> items;
        Helper helper(controller());
        EXPECT_TRUE(helper.openForGettingAllItemsUsingAttributeUuidStrings(uuids, types, nullptr));
        // Items made by the group stay in it, each shared through this one.
        const auto made = std::make_shared<TVKItemsStore::Items>();
        for (;;) {
            std::shared_ptr<TVKItem> item;
            bool available = false;
            if (whole) {
                EXPECT_TRUE(helper.itemAvailable(&available, made.get()));
                if (available) {
                    // The pointer shares the ownership of the whole container but points to one
                    // item in it. It stays in use while later rows are appended, so this relies on
                    // the container leaving its items where they are.
                    item = std::shared_ptr<TVKItem>(made, &made->back());
                }
            } else {
                ReadItem read;
                TVKItemAttributeValues values;
                TVKItem::UndecodedValues undecoded;
                // Unlike the call in readAll(), this one also takes the undecoded values. Without
                // them an item built here would look as if its unreadable cells were NULL, and
                // would differ from one made by the group.
                EXPECT_TRUE(helper.itemAvailable(&available, &read.itemId, &read.name,
                                                 &read.dateAdded, &read.status,
                                                 &read.fileSystemAttributes, &values, &undecoded));
                if (available) {
                    read.attributeValues = mapOf(values);
                    item = std::make_shared<TVKItem>(read.itemId, read.name, read.dateAdded,
                                                     read.status, read.fileSystemAttributes,
                                                     read.attributeValues, undecoded);
                }
            }
            if (!available) {
                break;
            }
            items.push_back(std::move(item));
        }
        EXPECT_TRUE(helper.closeAfterGettingAllItems());
        return items;
    }

    // The items that a read group reads in parts (`made` holds them), in their order.
    Helper::PartsRead readInParts(const QStringList &uuids, const QStringList &types, int parts,
                                  qint64 minimumRowsPerPart, std::vector<const TVKItem *> *items,
                                  std::vector<TVKItemsStore::Items> *made,
                                  const std::atomic<bool> *cancel = nullptr)
    {
        // The caller passes an empty `made`, which must outlive `items`, because `items` only
        // points into it.
        Helper helper(controller());
        EXPECT_TRUE(helper.openForGettingAllItemsUsingAttributeUuidStrings(uuids, types, nullptr));
        const Helper::PartsRead result
            = helper.allItemsInParts(parts, minimumRowsPerPart, made, cancel);
        // When the helper does not split the rows it has read none of them, and the same open
        // group must still deliver them all. They are read here into one part, so that the caller
        // can compare both ways alike.
        if (result == Helper::PartsRead::NotSplit) {
            // The group is still whole for the reading row by row.
            EXPECT_TRUE(made->empty());
            TVKItemsStore::Items &rows = made->emplace_back();
            bool available = true;
            while (available) {
                EXPECT_TRUE(helper.itemAvailable(&available, &rows));
            }
        }
        EXPECT_TRUE(helper.closeAfterGettingAllItems());
        // The pointers are taken only after every part is filled, part after part, which is the
        // order that the tests compare with the reading row by row.
        for (const TVKItemsStore::Items &part : *made) {
            for (const TVKItem &item : part) {
                items->push_back(&item);
            }
        }
        return result;
    }
};

// Follows three files through an insert group and back through a read group. The item name, the
// date added and the status are made by the insert; everything else must come back as it was
// given.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, InsertedFilesGetNewIdsTheirNamesAndFileValues)
{
    struct Case
    {
        const char *name;
        TVKFileSystemAttributes attributes;
        QString expectedName;
    };
    // The item name drops only what follows the last dot: "report.final.pdf" gives "report.final",
    // and "README" stays whole. A size of 0 and an unknown size are different cases, and the date
    // in 1960 is stored as negative seconds.
    const Case cases[] = {
        {"only the last extension goes",
         TVKFileSystemAttributes(utc(2021, 3, 4, 5, 6, 7, 891), utc(2020, 1, 1, 0, 0, 0, 1),
                                 u"pdf"_s, u"report.final.pdf"_s, u"/home/user/Reports"_s, 1234),
         u"report.final"_s},
        {"no extension",
         TVKFileSystemAttributes(QDateTime(), utc(1960, 6, 1, 12), QString(), u"README"_s,
                                 u"/srv"_s, 0),
         u"README"_s},
        {"nothing known", TVKFileSystemAttributes(), QString()},
    };
    QList<TVKFileSystemAttributes> objects;
    for (const Case &c : cases) {
        objects.append(c.attributes);
    }

    // Taken before and after the insert, so that the two times enclose whatever moment the helper
    // stores as the date added.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    Helper helper(controller());
    platform::Error error;
    QList<quint64> ids;
    ASSERT_TRUE(helper.openForInsertingNewItemsWithError(&error));
    ASSERT_TRUE(helper.insertNewItemsWithFileSystemAttributesObjects(objects, &ids, &error));
    // An empty list is a valid call, even without a place for the ids, and must not use up an id.
    ASSERT_TRUE(helper.insertNewItemsWithFileSystemAttributesObjects({}, nullptr, &error));
    ASSERT_TRUE(helper.closeAfterInsertingNewItems());
    // The close lets go of the handle, so the helper holds no connection afterwards.
    EXPECT_EQ(helper.sqliteFileHandle(), nullptr);
    const QDateTime after = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(ids, (QList<quint64>{1, 2, 3}));

    const std::vector<ReadItem> items = readAll();
    // The loop below indexes `cases` by row, so the sizes must agree before it runs.
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i) {
        const Case &c = cases[i];
        const ReadItem &read = items[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(read.itemId, ids.at(qsizetype(i)));
        EXPECT_EQ(read.name, c.expectedName);
        // A null and an empty name compare as equal above; the file with nothing known must give a
        // null one.
        EXPECT_EQ(read.name.isNull(), c.expectedName.isNull());
        EXPECT_GE(read.dateAdded, before);
        EXPECT_LE(read.dateAdded, after);
        // A file that is being inserted counts as found, without the caller saying so.
        EXPECT_TRUE(read.status);
        EXPECT_TRUE(sameAttributes(read.fileSystemAttributes, c.attributes));
        // Dates keep their milliseconds through the file.
        EXPECT_EQ(read.fileSystemAttributes.fileContentModificationDate(),
                  c.attributes.fileContentModificationDate());
        EXPECT_EQ(read.attributeValues, kUntouched) << "no attribute column was read";
    }
}

// Puts values into the one row that the helper itself would not store, and checks what each reads
// as. The reading succeeds every time; a number that is no date costs only its own value and a
// line in the log.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, OddStoredValuesReadAsTheirDefaults)
{
    struct Case
    {
        const char *name;
        QString update;
        std::function<void(const ReadItem &)> check;
        QString warning;
    };
    // The cases change one row in turn and nothing is reset, so 1e300 stays in dateAdded for the
    // later ones. Each check therefore looks only at its own column. The literal -9e999 is too
    // large for a double, and SQLite makes minus infinity of it. The value -0.25 is a quarter of a
    // second before 1970, that is 23:59:59.750 on 31 December 1969.
    const Case cases[] = {
        {"no status reads as not found",
         u"lastResolvedExistenceStatus = NULL"_s,
         [](const ReadItem &read) { EXPECT_FALSE(read.status); },
         {}},
        {"any status but 0 reads as found",
         u"lastResolvedExistenceStatus = 7"_s,
         [](const ReadItem &read) { EXPECT_TRUE(read.status); },
         {}},
        {"an empty name reads as none",
         u"name = ''"_s,
         [](const ReadItem &read) { EXPECT_TRUE(read.name.isNull()); },
         {}},
        {"seconds beyond any date read as no date", u"dateAdded = 1e300"_s,
         [](const ReadItem &read) { EXPECT_FALSE(read.dateAdded.isValid()); },
         u"Warning: Value 1e+300 of column 'dateAdded' of item 1 is not a date."_s},
        {"an infinite date reads as no date", u"lastResolvedFileCreationDate = -9e999"_s,
         [](const ReadItem &read) {
             EXPECT_FALSE(read.fileSystemAttributes.fileCreationDate().isValid());
         },
         u"Warning: Value -inf of column 'lastResolvedFileCreationDate' of item 1"_s},
        {"a date before 1970 keeps its fraction",
         u"lastResolvedFileCreationDate = -0.25"_s,
         [](const ReadItem &read) {
             EXPECT_EQ(read.fileSystemAttributes.fileCreationDate(),
                       utc(1969, 12, 31, 23, 59, 59, 750));
         },
         {}},
    };
    ASSERT_EQ(insertFiles({u"a.txt"_s}), QList<quint64>{1});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        {
            // The block ends the raw connection before the helper reads the file.
            RawDatabase raw(itemsPath());
            ASSERT_EQ(raw.run(u"update Item set "_s + c.update), SQLITE_DONE);
        }
        const std::vector<ReadItem> items = readAll();
        ASSERT_EQ(items.size(), 1u);
        c.check(items.front());
        if (!c.warning.isEmpty()) {
            EXPECT_TRUE(m_log.contains(c.warning)) << m_log.lines().join(u'\n').toStdString();
        }
    }
}

// Saves three items with all, some and none of the attributes set, and compares both what is read
// back and how SQLite stores it.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, AttributeValuesOfEveryTypeSurviveASave)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    const QStringList uuids = {kTextUuid, kNumberUuid, kDateUuid};
    const QStringList types = {kTextType, kNumberType, kDateType};
    addColumns(uuids);
    ASSERT_EQ(insertFiles({u"one.txt"_s, u"two.txt"_s, u"three.txt"_s}), (QList<quint64>{1, 2, 3}));

    // The two days lie on either side of 1970, so one is stored as positive and the other as
    // negative seconds.
    const QDateTime leapDay = TVKPureGMTDateItemFilter::pureGmtDateFromDay(QDate(2024, 2, 29));
    const QDateTime beforeEpoch = TVKPureGMTDateItemFilter::pureGmtDateFromDay(QDate(1901, 1, 1));
    const std::vector<std::shared_ptr<TVKItem>> items = {
        item(1, u"Zoë ✓"_s,
             {{kTextUuid, u"Zoë ✓ «quoted» 'single'"_s}, {kNumberUuid, 2.5}, {kDateUuid, leapDay}}),
        item(2, u"two"_s, {{kNumberUuid, qint64(-42)}, {kDateUuid, beforeEpoch}}),
        item(3, u"three"_s, {}),
    };
    ASSERT_TRUE(save(items, uuids, types));

    const std::vector<ReadItem> read = readAll(uuids, types);
    ASSERT_EQ(read.size(), 3u);
    for (size_t i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        const TVKItem &saved = *items[i];
        EXPECT_EQ(read[i].itemId, saved.itemId());
        EXPECT_EQ(read[i].name, saved.name());
        EXPECT_EQ(read[i].dateAdded, saved.dateAdded());
        // The insert stored true and item() says false, so this shows that the save wrote the
        // status.
        EXPECT_FALSE(read[i].status);
        EXPECT_TRUE(sameAttributes(read[i].fileSystemAttributes, saved.fileSystemAttributes()));
    }
    EXPECT_EQ(read[0].attributeValues,
              (QVariantMap{{kTextUuid, u"Zoë ✓ «quoted» 'single'"_s},
                           {kNumberUuid, 2.5},
                           {kDateUuid, leapDay}}));
    // The -42 went in as an integer and comes back as a double, because the number type stores
    // reals.
    EXPECT_EQ(read[1].attributeValues,
              (QVariantMap{{kNumberUuid, -42.0}, {kDateUuid, beforeEpoch}}));
    // An empty map, not kUntouched: a group that reads attribute columns sets the values even when
    // all of them are NULL.
    EXPECT_EQ(read[2].attributeValues, QVariantMap()) << "read, and empty";

    // Each value is stored in the storage class that its type names.
    RawDatabase raw(itemsPath());
    // typeof() names the storage class of each cell and rows() joins a row's cells with a bar. The
    // second row shows "real" for the number that was given as the integer -42.
    EXPECT_EQ(raw.rows(u"select typeof(\"%1\"), typeof(\"%2\"), typeof(\"%3\") from Item"_s.arg(
                  kTextUuid, kNumberUuid, kDateUuid)),
              (QStringList{u"text|real|real"_s, u"null|real|real"_s, u"null|null|null"_s}));
}

// A load shares the texts that repeat between rows and stops looking up those that do not: past
// that point every row still reads its own text.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, RepeatedAndOwnTextsOfManyRowsReadAsStored)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    const QStringList uuids = {kTextUuid};
    const QStringList types = {kTextType};
    addColumns(uuids);
    // The attribute text differs in each of the 3000 rows, while the folder takes only seven
    // values. One load thus meets texts that repeat and many that do not.
    constexpr int kRows = 3000;
    QStringList files;
    for (int i = 0; i < kRows; ++i) {
        files.append(u"file "_s + QString::number(i) + u".txt"_s);
    }
    ASSERT_EQ(insertFiles(files).size(), kRows);
    {
        RawDatabase raw(itemsPath());
        // Row 8 gets the text "own 8" and the folder "/files/1", as 8 modulo 7 is 1.
        ASSERT_EQ(raw.run(u"update Item set \"%1\" = 'own ' || itemId, lastResolvedFilePath = "
                          u"'/files/' || (itemId % 7)"_s.arg(kTextUuid)),
                  SQLITE_DONE);
    }
    const std::vector<std::shared_ptr<TVKItem>> items = readItems(uuids, types, true);
    ASSERT_EQ(items.size(), size_t(kRows));
    for (const std::shared_ptr<TVKItem> &item : items) {
        ASSERT_EQ(item->valueForKey(kTextUuid),
                  QVariant(u"own "_s + QString::number(item->itemId())));
        ASSERT_EQ(item->lastResolvedFilePath(), u"/files/"_s + QString::number(item->itemId() % 7));
    }
    // Items 1 and 8 have the same folder, "/files/1". The equal data pointers show that the text
    // is held once and shared, which comparing the strings could not show.
    EXPECT_EQ(items[0]->lastResolvedFilePathView().data(),
              items[7]->lastResolvedFilePathView().data());
}

// A save lists the attributes of attributes.plist whose plug-in is installed; every other column
// of a stored row keeps its value, so that an installation without a plug-in (or one that does
// not know an attribute yet) destroys nothing when it saves.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, ASaveKeepsTheColumnsItDoesNotList)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    struct Case
    {
        const char *name;
        QStringList uuids;
        QStringList types;
        QStringList keptUuids;
        QStringList warnings;
    };
    // UUIDs and types pair up by index. The date attribute has a type that is not installed, and
    // kOtherUuid has no column, so only the text attribute is left; the number column is not
    // listed at all. With empty lists the save touches fixed columns only.
    const Case cases[] = {
        {"unlisted, not installed and missing attributes",
         {kTextUuid, kDateUuid, kOtherUuid},
         {kTextType, kMissingType, kNumberType},
         {kTextUuid},
         {u"Warning: Type 'com.example.Tamsel.type.notInstalled' is not available. Skipping."_s,
          u"Warning: Attribute '3A1B2C3D-4E5F-6789-ABCD-EF0123456789' not in SQL file. "
          u"Skipping it."_s}},
        {"no attributes at all", {}, {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a new file; on the first pass there is none to remove, which is
        // fine too.
        ASSERT_TRUE(QFile::remove(itemsPath()) || !QFile::exists(itemsPath()));
        addColumns({kTextUuid, kNumberUuid, kDateUuid});
        ASSERT_EQ(insertFiles({u"one.txt"_s, u"two.txt"_s}), (QList<quint64>{1, 2}));
        {
            RawDatabase raw(itemsPath());
            // The date column gets a blob, bound as ?1, that the date type did not write. A save
            // that read and rewrote columns it does not list would lose it.
            ASSERT_EQ(raw.run(u"update Item set \"%1\" = 'old', \"%2\" = 7.5, \"%3\" = ?1"_s.arg(
                                  kTextUuid, kNumberUuid, kDateUuid),
                              {QByteArray("another installation's value")}),
                      SQLITE_DONE);
        }
        m_log.clear();
        Helper helper(controller());
        platform::Error error;
        ASSERT_TRUE(
            helper.openForReplacingItemsUsingAttributeUuidStrings(c.uuids, c.types, &error));
        // The group works with the attributes that are left after the skipping, not with the list
        // it was given.
        EXPECT_EQ(helper.attributeUuidStrings(), c.keptUuids);
        for (const QString &warning : c.warnings) {
            EXPECT_TRUE(m_log.contains(warning)) << m_log.lines().join(u'\n').toStdString();
        }
        // Item 9 was deleted meanwhile: it comes back whole under its id.
        ASSERT_TRUE(helper.replaceItems(
            std::vector{item(1, u"renamed"_s, {{kTextUuid, u"new"_s}}), item(9, u"back"_s)},
            &error));
        // The close must come before the raw connection below looks at what was stored.
        ASSERT_TRUE(helper.closeAfterReplacingItems());

        RawDatabase raw(itemsPath());
        // Item 1 carries the text "new" in both cases, but the group writes only the columns it
        // kept. Without any listed attribute the old text stays.
        const QString expectedText = c.keptUuids.isEmpty() ? u"old"_s : u"new"_s;
        // Row 1 has the new name and its unlisted values, row 2 was not in the save and is
        // unchanged, and row 9 had no stored values to keep, so its attribute columns are NULL.
        // The cast makes the blob comparable as text.
        EXPECT_EQ(
            raw.rows(u"select itemId, name, \"%1\", \"%2\", CAST(\"%3\" AS TEXT) from Item "
                     u"order by itemId"_s.arg(kTextUuid, kNumberUuid, kDateUuid)),
            (QStringList{u"1|renamed|"_s + expectedText + u"|7.5|another installation's value"_s,
                         u"2|two|old|7.5|another installation's value"_s,
                         u"9|back|NULL|NULL|NULL"_s}));
    }
}

// Columns that another program added, without a declared type or under a name that is not
// UTF-8, take no part in reading and saving, and the removal of an attribute column leaves them
// with their declarations and values.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, ColumnsAddedByOtherProgramsStopNothing)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    addColumns({kTextUuid});
    ASSERT_EQ(insertFiles({u"one.txt"_s}), QList<quint64>{1});
    {
        RawDatabase raw(itemsPath());
        // Both columns are added without a type. One has an ordinary name and the other looks like
        // an attribute's UUID, so only the absent declaration tells it from an attribute column.
        ASSERT_EQ(raw.exec(u"alter table Item add column note; alter table Item add column "
                           u"\"%1\"; update Item set note = 'kept', \"%1\" = 'not ours';"_s.arg(
                               kOtherUuid)),
                  SQLITE_OK);
        // Passed as bytes because a QString cannot hold the lone byte 0xFF. The escape ends before
        // the "t", which is not a hexadecimal digit.
        ASSERT_EQ(raw.exec(QByteArray("alter table Item add column \"n\xffte\" text;"
                                      "update Item set \"n\xffte\" = 'also kept';")),
                  SQLITE_OK);
    }
    const QStringList uuids = {kTextUuid, kOtherUuid};
    const QStringList types = {kTextType, kTextType};
    // The item has a value for both UUIDs, but the second one's column is not taken as an
    // attribute's, so its "x" must not reach the file.
    ASSERT_TRUE(save({item(1, u"renamed"_s, {{kTextUuid, u"value"_s}, {kOtherUuid, u"x"_s}})},
                     uuids, types));
    EXPECT_TRUE(m_log.contains(u"Warning: Attribute '"_s + kOtherUuid
                               + u"' not in SQL file. Skipping it."_s))
        << "a UUID column without a declared type is not an attribute's";

    const std::vector<ReadItem> read = readAll(uuids, types);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, u"renamed"_s);
    // Reading follows the same rule as saving: the text "not ours" is in the file but is not
    // handed out.
    EXPECT_EQ(read[0].attributeValues, (QVariantMap{{kTextUuid, u"value"_s}}));
    RawDatabase raw(itemsPath());
    EXPECT_EQ(raw.rows(u"select note, \"%1\" from Item"_s.arg(kOtherUuid)),
              QStringList{u"kept|not ours"_s});
    // The last column's name cannot be written in a QString query, so the whole row is selected
    // and its last cell is taken. value(0) gives an empty string if there is no row.
    EXPECT_EQ(raw.rows(u"select * from Item"_s).value(0).section(u'|', -1), u"also kept"_s);

    Helper helper(controller());
    const std::optional<QStringList> columns = helper.columnNamesWithError(nullptr);
    ASSERT_TRUE(columns);
    // Past the fixed columns come the added ones in the order they were added. The byte that is
    // not UTF-8 shows as the replacement character U+FFFD.
    EXPECT_EQ(columns->mid(Helper::kFixedColumnCount),
              (QStringList{kTextUuid, u"note"_s, kOtherUuid, u"n\uFFFDte"_s}));
    // Names and declared types of all columns but the one that is about to go, to be compared with
    // the whole table afterwards.
    const QStringList declared
        = raw.rows(u"select name, type from pragma_table_info('Item') where name not like '0A%'"_s);
    ASSERT_TRUE(helper.removeColumnsWithNames({kTextUuid}, nullptr));
    EXPECT_EQ(helper.columnNamesWithError(nullptr)->mid(Helper::kFixedColumnCount),
              (QStringList{u"note"_s, kOtherUuid, u"n\uFFFDte"_s}));
    // This time the query has no filter. Equality therefore says two things: the text column is
    // gone, and the others kept their order and declarations, including the absent ones.
    EXPECT_EQ(raw.rows(u"select name, type from pragma_table_info('Item')"_s), declared);
    EXPECT_EQ(raw.rows(u"select note, \"%1\" from Item"_s.arg(kOtherUuid)),
              QStringList{u"kept|not ours"_s});
    EXPECT_EQ(raw.rows(u"select * from Item"_s).value(0).section(u'|', -1), u"also kept"_s);
}

// Whether deleted attributes hold values is asked of the file, which also knows the values that
// memory does not show. Only attribute UUID strings go into the statement.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, AttributeColumnsTellWhetherTheyHoldAValue)
{
    // Both rows start with NULL in both columns; only the number column of item 2 gets a value.
    addColumns({kTextUuid, kNumberUuid});
    ASSERT_EQ(insertFiles({u"one.txt"_s, u"two.txt"_s}), (QList<quint64>{1, 2}));
    {
        RawDatabase raw(itemsPath());
        // An empty blob is a value, not NULL.
        ASSERT_EQ(raw.exec(u"update Item set \"%1\" = x'' where itemId = 2;"_s.arg(kNumberUuid)),
                  SQLITE_OK);
    }
    struct Case
    {
        const char *name;
        QStringList uuids;
        bool holds;
    };
    // SQLite compares column names without regard to case, so the lower-case spelling finds the
    // same column. A UUID without a column and an empty list are valid questions with the answer
    // false.
    const Case cases[] = {
        {"only NULLs", {kTextUuid}, false},
        {"an empty blob", {kNumberUuid}, true},
        {"one of two", {kTextUuid, kNumberUuid}, true},
        {"another spelling of the name", {kNumberUuid.toLower()}, true},
        {"no such column", {kOtherUuid}, false},
        {"none asked", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Helper helper(controller());
        // Starts as the opposite of the expected answer, so a call that succeeds without setting
        // it fails the test.
        bool holds = !c.holds;
        ASSERT_TRUE(helper.attributeColumnsHoldAValue(c.uuids, &holds, nullptr));
        EXPECT_EQ(holds, c.holds);
        EXPECT_EQ(helper.sqliteFileHandle(), nullptr) << "closed";
    }
    // A real column that is not an attribute's, a text whose quote would end the quoted name in a
    // statement, and a UUID in braces. All three must be refused before any SQL is built.
    for (const QString &name :
         {u"itemId"_s, u"x\" is not null or \"1"_s, u"{%1}"_s.arg(kTextUuid)}) {
        SCOPED_TRACE(qPrintable(name));
        m_log.clear();
        Helper helper(controller());
        bool holds = false;
        // The valid UUID comes first, so the helper has to check every name and not just the first
        // one.
        EXPECT_FALSE(helper.attributeColumnsHoldAValue({kTextUuid, name}, &holds, nullptr));
        EXPECT_TRUE(m_log.contains(u"Not an attribute UUID string: '"_s + name + u'\''));
        EXPECT_EQ(helper.sqliteFileHandle(), nullptr) << "never opened";
    }
}

// Another program can store text that is not UTF-8 (or a number that is no date). It reads as
// nil, and a save of the item leaves it as stored, until the item gets a new value for it.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, ValuesThatCouldNotBeDecodedAreNotWrittenBack)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    using Property = TVKItem::Property;
    const QStringList uuids = {kTextUuid, kNumberUuid};
    const QStringList types = {kTextType, kNumberType};
    addColumns(uuids);
    ASSERT_EQ(insertFiles({u"one.txt"_s, u"two.txt"_s}), (QList<quint64>{1, 2}));
    const QString latin1 = u"CAST(x'52e970' AS TEXT)"_s; // "Rép" in Latin-1
    {
        RawDatabase raw(itemsPath());
        // Puts the undecodable text into the name, the folder and the text attribute, and a number
        // that is no date into dateAdded. The file name and the number attribute stay readable, so
        // one item has both kinds of values.
        ASSERT_EQ(raw.run(u"update Item set name = %1, lastResolvedFilePath = %1, \"%2\" = %1, "
                          u"\"%3\" = 5, dateAdded = 1e300 where itemId = 1"_s.arg(latin1, kTextUuid,
                                                                                  kNumberUuid)),
                  SQLITE_DONE);
    }
    const auto load = [&] { return readItems(uuids, types); };
    const auto stored = [&] {
        // Reads the bytes as hexadecimal, since the text could not be shown otherwise. hex() of a
        // NULL is an empty string, and the comparison with 1e300 gives 1 while the odd date is
        // still there.
        RawDatabase raw(itemsPath());
        return raw.rows(u"select hex(name), dateAdded = 1e300, lastResolvedExistenceStatus, "
                        u"hex(lastResolvedFileName), hex(lastResolvedFilePath), hex(\"%1\"), "
                        u"\"%2\" from Item order by itemId"_s.arg(kTextUuid, kNumberUuid));
    };

    std::vector<std::shared_ptr<TVKItem>> items = load();
    ASSERT_EQ(items.size(), 2u);
    // Refers to an item owned by `items`, so it may be used only until `items` is loaded again
    // further down.
    TVKItem &odd = *items[0];
    EXPECT_TRUE(odd.name().isNull());
    EXPECT_TRUE(odd.hasUndecodedValue(Property::Name));
    EXPECT_TRUE(odd.hasUndecodedValue(Property::DateAdded));
    EXPECT_TRUE(odd.hasUndecodedValue(Property::LastResolvedFilePath));
    // The flags are kept for each value: a readable neighbour in the same row is not marked.
    EXPECT_FALSE(odd.hasUndecodedValue(Property::LastResolvedFileName));
    EXPECT_TRUE(odd.hasUndecodedAttributeValue(TVKItem::resolveKey(kTextUuid)));
    EXPECT_EQ(odd.valueForKey(kNumberUuid).toDouble(), 5.0);
    EXPECT_FALSE(items[1]->hasUndecodedValues());

    // Saved for another change: what could not be read stays as it is in the file.
    for (const auto &item : items) {
        // Changes one readable value, so that the save has a reason to write each row.
        item->setLastResolvedFileName(u"seen.txt"_s);
    }
    ASSERT_TRUE(save(items, uuids, types));
    // In the first row 52E970 is still the stored text in three places, and 7365656E2E747874 is
    // the new "seen.txt". The number went in as the integer 5 and shows as 5.0, because it was
    // decoded and written back as a real. In the second row 74776F is "two", and the empty cell is
    // the NULL text attribute.
    EXPECT_EQ(stored(),
              (QStringList{u"52E970|1|1|7365656E2E747874|52E970|52E970|5.0"_s,
                           u"74776F|0|1|7365656E2E747874|2F66696C6573||NULL"_s}));

    // A new value is written; the rest stays.
    odd.setName(u"Rép"_s);
    // Setting a value replaces the undecoded one, so the next save writes this column too.
    odd.setValue(u"noted"_s, kTextUuid);
    ASSERT_TRUE(save({items[0]}, uuids, types));
    // The name is now 52C3A970, which is "Rép" in UTF-8, and 6E6F746564 is "noted". The folder was
    // not set and keeps its old bytes, and so does the odd date.
    EXPECT_EQ(stored().value(0), u"52C3A970|1|1|7365656E2E747874|52E970|6E6F746564|5.0"_s);
    items = load();
    EXPECT_EQ(items[0]->name(), u"Rép"_s);
    // Once a proper value has been saved, the next load finds nothing undecoded in that place,
    // while the folder is still marked.
    EXPECT_FALSE(items[0]->hasUndecodedValue(Property::Name));
    EXPECT_TRUE(items[0]->hasUndecodedValue(Property::LastResolvedFilePath));
}

// SQLite reads a text or data stored where a number belongs as 0 (or as its leading digits): a
// date of 1 January 1970 that was never stored, which a save of the item then wrote over what the
// file held. Such a value reads as none, undecoded, and stays as stored; a text that is one number
// reads as that number.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, TextsAndDataWhereNumbersBelongAreNotZero)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    const QStringList uuids = {kNumberUuid, kDateUuid};
    const QStringList types = {kNumberType, kDateType};
    addColumns(uuids);
    struct Case
    {
        const char *name;
        QString stored; // SQL for the number, the date and dateAdded
        QVariant number; // nil: no value, undecoded
        QDateTime date; // invalid: no date, undecoded
    };
    // The second case starts with digits, of which a plain conversion would make 12. The third
    // holds the bytes of the digits 42, but as data and not as text. The last is 86400 seconds,
    // exactly one day, so as a date it is 2 January 1970.
    const Case cases[] = {
        {"words", u"'many'"_s, {}, {}},
        {"a number and more", u"'12abc'"_s, {}, {}},
        {"data", u"x'3432'"_s, {}, {}},
        {"a text that is one number", u"'86400'"_s, 86400.0, utc(1970, 1, 2)},
    };
    QStringList names;
    for (const Case &c : cases) {
        names.append(QString::fromUtf8(c.name) + u".txt"_s);
    }
    const QList<quint64> ids = insertFiles(names);
    ASSERT_EQ(ids.size(), std::size(cases));
    {
        RawDatabase raw(itemsPath());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            // The same SQL value goes into the number, the date and dateAdded, so one row tests
            // two attribute columns and a fixed one.
            ASSERT_EQ(raw.run(u"update Item set \"%1\" = %3, \"%2\" = %3, dateAdded = %3 "
                              u"where itemId = %4"_s.arg(kNumberUuid, kDateUuid, cases[i].stored,
                                                         QString::number(ids[i]))),
                      SQLITE_DONE);
        }
    }
    const auto stored = [&] {
        RawDatabase raw(itemsPath());
        // quote() shows text, data and numbers in different forms, so a value that turned from
        // text into a number would be noticed even if it looked alike.
        return raw.rows(u"select quote(\"%1\"), quote(\"%2\"), quote(dateAdded) from Item "
                        u"order by itemId"_s.arg(kNumberUuid, kDateUuid));
    };
    const QStringList before = stored();
    // The reader has two ways to make items, and both must agree on what counts as a number.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "made by the group" : "handed out one by one");
        const std::vector<std::shared_ptr<TVKItem>> items = readItems(uuids, types, whole);
        ASSERT_EQ(items.size(), std::size(cases));
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(cases[i].name);
            const TVKItem &item = *items[i];
            // Dates as text, so that a failure says which was read.
            const QString date = cases[i].date.toString(Qt::ISODate);
            // Compared as strings: a value that was not read gives an empty string, as does the
            // expected nil.
            EXPECT_EQ(item.valueForKey(kNumberUuid).toString(), cases[i].number.toString());
            EXPECT_EQ(item.valueForKey(kDateUuid).toDateTime().toString(Qt::ISODate), date);
            EXPECT_EQ(item.dateAdded().toString(Qt::ISODate), date);
            // An invalid expected number marks a case whose three values must all be undecoded; no
            // case mixes them.
            const bool undecoded = !cases[i].number.isValid();
            EXPECT_EQ(item.hasUndecodedAttributeValue(TVKItem::resolveKey(kNumberUuid)), undecoded);
            EXPECT_EQ(item.hasUndecodedAttributeValue(TVKItem::resolveKey(kDateUuid)), undecoded);
            EXPECT_EQ(item.hasUndecodedValue(TVKItem::Property::DateAdded), undecoded);
        }
    }
    EXPECT_TRUE(m_log.contains(u"Value 'many' of attribute '"_s + kNumberUuid + u"' of item "_s))
        << m_log.lines().join(u'\n').toStdString();

    // Saved for another change: what could not be read stays as it is in the file.
    std::vector<std::shared_ptr<TVKItem>> items = readItems(uuids, types);
    for (const auto &item : items) {
        item->setLastResolvedFileName(u"seen.txt"_s);
    }
    ASSERT_TRUE(save(items, uuids, types));
    const QStringList after = stored();
    ASSERT_EQ(after.size(), before.size());
    for (qsizetype i = 0; i < after.size(); ++i) {
        // The text that is one number was decoded, so the save may write it back as a real. Only
        // the undecoded values have to stay exactly as they were.
        if (!cases[i].number.isValid()) {
            EXPECT_EQ(after[i], before[i]) << cases[i].name;
        }
    }
}

// A stored real is read as its type's answer without QVariants only when the type answers with a
// value of the attribute's kind or with nil. Otherwise the reader asks itemObjectFromSqliteObject()
// with the number, and a value of another kind from there reads as none, undecoded, as any value.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, RealsWithoutAUsableAnswerReadAsObjects)
{
    using ItemNumber = TVKTamsel10TypeProtocol::ItemNumber;
    using Kind = ItemNumber::Kind;
    using ValueType = TVKTamsel10TypeProtocol::ItemValueType;
    const QString realType = u"com.example.Tamsel.type.fakeReal"_s;
    // The registry gets a pointer to this object, so it is declared first and destroyed last.
    TVKFakeRealType type;
    const std::unique_ptr<TVKAppLevelTypeHelper> registry
        = TVKAppLevelTypeHelper::initWithTypesForTesting({{realType, &type}});
    ASSERT_TRUE(registry);
    TVKAppLevelTypeHelper::setSharedInstanceForTesting(registry.get());
    // Declared after the registry and so run before the registry is destroyed; the shared instance
    // must not point to a registry that is gone. It also runs when an ASSERT leaves the test
    // early.
    const auto restore
        = qScopeGuard([] { TVKAppLevelTypeHelper::setSharedInstanceForTesting(nullptr); });

    addColumns({kOtherUuid});
    ASSERT_EQ(insertFiles({u"one.txt"_s}), QList<quint64>{1});
    {
        RawDatabase raw(itemsPath());
        // The stored number is 2.5 in all cases. None of the answers is 2.5, so an item that shows
        // it would have passed the type by.
        ASSERT_EQ(raw.run(u"update Item set \"%1\" = ?"_s.arg(kOtherUuid), {2.5}), SQLITE_DONE);
    }
    const QDateTime date = utc(2024, 2, 29, 12);
    // A date answer carries its milliseconds in the third member and a number answer its value in
    // the second; the kind says which one counts.
    const ItemNumber dateAnswer{Kind::UtcDate, 0, date.toMSecsSinceEpoch()};
    const ItemNumber numberAnswer{Kind::Number, 4.0, 0};
    struct Case
    {
        const char *name;
        ValueType valueType;
        std::optional<ItemNumber> answer; // none: the base class's
        QVariant object; // what itemObjectFromSqliteObject() gives
        QVariant expected; // nil: no value, undecoded
        bool asksObject;
    };
    // The object given is 7.0 in the last three cases too, where it must not be asked for. A read
    // of 4.0 or of the date therefore shows that the direct answer was used. Nil is a proper
    // answer: it leaves the value undecoded without a second question.
    const Case cases[] = {
        {"no answer for a number", ValueType::Number, std::nullopt, 7.0, 7.0, true},
        {"no answer for a date", ValueType::Date, std::nullopt, date, date, true},
        {"a date for a number", ValueType::Number, dateAnswer, 7.0, 7.0, true},
        {"a number for a date", ValueType::Date, numberAnswer, date, date, true},
        {"a date for a number, then text", ValueType::Number, dateAnswer, u"7"_s, {}, true},
        {"no answer, then a number for a date", ValueType::Date, std::nullopt, 7.0, {}, true},
        {"nil", ValueType::Number, ItemNumber{Kind::Nil, 0, 0}, 7.0, {}, false},
        {"a number for a number", ValueType::Number, numberAnswer, 7.0, 4.0, false},
        {"a date for a date", ValueType::Date, dateAnswer, 7.0, date, false},
    };
    // Kind and value, so that a failure says what was read or asked.
    const auto shown = [](const QVariant &value) {
        return value.isValid()
            ? std::string(value.typeName()) + ' ' + value.toString().toStdString()
            : std::string("none");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the group is opened, as the reader asks the type for its kind of value while
        // it reads.
        type.answer(c.valueType, c.answer, c.object);
        m_log.clear();
        const std::vector<std::shared_ptr<TVKItem>> items = readItems({kOtherUuid}, {realType});
        ASSERT_EQ(items.size(), 1u);
        const QVariant value = items[0]->valueForKey(kOtherUuid);
        // Two invalid variants are equal, so this also covers the cases that expect no value.
        EXPECT_EQ(value, c.expected) << "read " << shown(value);
        EXPECT_EQ(items[0]->hasUndecodedAttributeValue(TVKItem::resolveKey(kOtherUuid)),
                  !c.expected.isValid());
        std::vector<std::string> asked;
        for (const QVariant &object : type.objectsAsked()) {
            asked.push_back(shown(object));
        }
        // Where the object is asked for, it is asked once and with the stored double, not with the
        // rejected answer.
        EXPECT_EQ(asked,
                  c.asksObject ? std::vector<std::string>{"double 2.5"}
                               : std::vector<std::string>());
        // The log names an invalid type only when the object was asked for and was of the wrong
        // kind. The nil case also ends without a value, but is not reported like this.
        EXPECT_EQ(m_log.contains(u"' for attribute '"_s + kOtherUuid + u"' has invalid type."_s),
                  c.asksObject && !c.expected.isValid());
    }
}

// A library's load makes its items straight from the rows; they must be the items that the
// values handed out one by one make, also for the values that could not be decoded, and equal
// extensions and folder paths must share their text.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, ItemsReadWholeEqualItemsMadeFromTheValues)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    using Property = TVKItem::Property;
    const QStringList uuids = {kTextUuid, kNumberUuid, kDateUuid};
    const QStringList types = {kTextType, kNumberType, kDateType};
    addColumns(uuids);
    // The last four: file names made of the name and the extension, or not.
    ASSERT_EQ(insertFiles({u"a.txt"_s, u"b.pdf"_s, u"c.pdf"_s, u"d.txt"_s, u"e"_s, u"f.tar.gz"_s,
                           u"g.pdf"_s, u"h.pdf"_s}),
              (QList<quint64>{1, 2, 3, 4, 5, 6, 7, 8}));
    const QString latin1 = u"CAST(x'52e970' AS TEXT)"_s; // "Rép" in Latin-1
    {
        RawDatabase raw(itemsPath());
        // The change goes in first and the id second. The texts in `rows` have had their own
        // markers filled already, so the second arg() finds only the id's.
        const QString update = u"update Item set %1 where itemId = %2"_s;
        // The entry at index i changes item i + 1. The first has undecodable values beside a
        // readable number, the second and third share an extension and a folder, and the third has
        // a date out of range. In the sixth the name "f.tar" and the extension "gz" make up the
        // file name "f.tar.gz". In the seventh the new name no longer does, and in the eighth the
        // extension cannot be read.
        const QStringList rows = {
            u"name = %1, lastResolvedFilePath = %1, \"%2\" = %1, \"%3\" = 5, dateAdded = 1e300"_s
                .arg(latin1, kTextUuid, kNumberUuid),
            u"lastResolvedFileExtension = 'pdf', lastResolvedFilePath = '/a/b', \"%1\" = "
            u"'hello', \"%2\" = 2.5, \"%3\" = 86400"_s.arg(kTextUuid, kNumberUuid, kDateUuid),
            u"lastResolvedFileExtension = 'pdf', lastResolvedFilePath = '/a/b', \"%1\" = "
            u"1e300"_s.arg(kDateUuid),
            u"lastResolvedFilePath = %1, lastResolvedFileSize = 7"_s.arg(latin1),
            u"lastResolvedFileSize = 1"_s,
            u"lastResolvedFileExtension = 'gz'"_s,
            u"name = 'Renamed', lastResolvedFileExtension = 'pdf'"_s,
            u"lastResolvedFileExtension = %1"_s.arg(latin1),
        };
        for (int i = 0; i < int(rows.size()); ++i) {
            ASSERT_EQ(raw.run(update.arg(rows[i]).arg(i + 1)), SQLITE_DONE);
        }
    }

    // Both lists come from the same unchanged file, so any difference between them comes from the
    // way the items were made.
    const std::vector<std::shared_ptr<TVKItem>> fromValues = readItems(uuids, types);
    const std::vector<std::shared_ptr<TVKItem>> whole = readItems(uuids, types, true);

    ASSERT_EQ(whole.size(), 8u);
    ASSERT_EQ(fromValues.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(i);
        expectSameItem(*whole[i], *fromValues[i], uuids);
    }
    // Two ways of reading could agree on a wrong result, so some values are checked on their own
    // as well.
    EXPECT_TRUE(whole[0]->hasUndecodedValue(Property::LastResolvedFilePath));
    EXPECT_TRUE(whole[3]->hasUndecodedValue(Property::LastResolvedFilePath));
    EXPECT_TRUE(whole[0]->hasUndecodedAttributeValue(TVKItem::resolveKey(kTextUuid)));
    EXPECT_TRUE(whole[2]->hasUndecodedAttributeValue(TVKItem::resolveKey(kDateUuid)));
    EXPECT_EQ(whole[1]->valueForKey(kTextUuid), QVariant(u"hello"_s));
    const QStringList fileNames = {u"a.txt"_s, u"b.pdf"_s,    u"c.pdf"_s, u"d.txt"_s,
                                   u"e"_s,     u"f.tar.gz"_s, u"g.pdf"_s, u"h.pdf"_s};
    // The file name must be right whether or not it can be put together from the name and the
    // extension, so all eight are checked against what was inserted.
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(whole[i]->lastResolvedFileName(), fileNames.at(qsizetype(i)));
    }
    EXPECT_EQ(whole[6]->name(), u"Renamed"_s);
    EXPECT_TRUE(whole[7]->hasUndecodedValue(Property::LastResolvedFileExtension));
    // Equal pointers, not just equal texts: items 2 and 3 must hold the folder "/a/b" and the
    // extension "pdf" only once.
    EXPECT_EQ(whole[1]->lastResolvedFilePathView().data(),
              whole[2]->lastResolvedFilePathView().data());
    EXPECT_EQ(whole[1]->lastResolvedFileExtensionView().data(),
              whole[2]->lastResolvedFileExtensionView().data());
}

// Read in parts side by side, the rows come as they come one by one: the same items in the same
// order, undecoded values and gaps between the ids included, however many parts.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, ItemsReadInPartsEqualItemsReadRowByRow)
{
    if (!haveBuiltInTypes()) {
        GTEST_SKIP() << "the built-in type plug-ins are built with the application only";
    }
    const QStringList uuids = {kTextUuid, kNumberUuid, kDateUuid};
    const QStringList types = {kTextType, kNumberType, kDateType};
    addColumns(uuids);
    QStringList files;
    for (int i = 0; i < 60; ++i) {
        files.append(u"file %1.%2"_s.arg(i).arg(i % 3 == 0 ? u"pdf"_s : u"txt"_s));
    }
    ASSERT_EQ(insertFiles(files).size(), 60);
    {
        RawDatabase raw(itemsPath());
        // Removes 16 of the 60 rows and leaves a gap inside the range of ids, so parts of equal id
        // ranges would have unequal numbers of rows.
        ASSERT_EQ(raw.exec(u"delete from Item where itemId between 10 and 25"_s), SQLITE_OK);
        // Rows with an even id get all three attributes and the odd ones stay NULL, so
        // neighbouring items differ.
        ASSERT_EQ(raw.exec(u"update Item set \"%1\" = 'author ' || (itemId % 4), \"%2\" = itemId "
                           u"* 0.5, \"%3\" = 86400 * itemId where itemId % 2 = 0"_s.arg(
                               kTextUuid, kNumberUuid, kDateUuid)),
                  SQLITE_OK);
        // Id 33 is odd and so has no number; its text and its date are there but cannot be
        // decoded.
        ASSERT_EQ(raw.exec(u"update Item set \"%1\" = CAST(x'52e970' AS TEXT), \"%2\" = 1e300 "
                           u"where itemId = 33"_s.arg(kTextUuid, kDateUuid)),
                  SQLITE_OK);
    }
    const std::vector<std::shared_ptr<TVKItem>> rowByRow = readItems(uuids, types, true);
    ASSERT_EQ(rowByRow.size(), 44u);
    // Ids 1 to 9 take the indexes 0 to 8 and id 26 takes index 9, so id 33 is at index 16.
    ASSERT_EQ(rowByRow[16]->itemId(), 33u);
    ASSERT_TRUE(rowByRow[16]->hasUndecodedValues());

    // Sixty parts are more than the 44 rows, so parts without a row must do no harm.
    for (const int parts : {2, 3, 7, 60}) {
        SCOPED_TRACE(parts);
        std::vector<const TVKItem *> items;
        std::vector<TVKItemsStore::Items> made;
        // A minimum of one row per part lets even this small table be split.
        ASSERT_EQ(readInParts(uuids, types, parts, 1, &items, &made), Helper::PartsRead::Read);
        ASSERT_EQ(items.size(), rowByRow.size());
        for (size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            expectSameItem(*items[i], *rowByRow[i], uuids);
        }
    }

    // Too few rows for two parts, or one part asked for: nothing read, the caller reads.
    for (const auto &[parts, minimum] : {std::pair(4, 31), std::pair(1, 1)}) {
        std::vector<const TVKItem *> items;
        std::vector<TVKItemsStore::Items> made;
        // Two parts of at least 31 rows would need 62, which is more than the table had even
        // before the deletion. A single part is no split at all.
        EXPECT_EQ(readInParts(uuids, types, parts, minimum, &items, &made),
                  Helper::PartsRead::NotSplit);
        // All 44 rows still arrive, now read one by one from the group that declined to split.
        EXPECT_EQ(items.size(), rowByRow.size());
    }
    std::vector<const TVKItem *> items;
    std::vector<TVKItemsStore::Items> made;
    // Set before the reading begins. The result must then be Cancelled and not NotSplit, which
    // would make readInParts() read all the rows after all.
    const std::atomic<bool> cancelled(true);
    EXPECT_EQ(readInParts(uuids, types, 4, 1, &items, &made, &cancelled),
              Helper::PartsRead::Cancelled);
    EXPECT_TRUE(items.empty());
}

// Another program's table: a column of its own named "rowid" leaves the rowid to another of its
// names, and a table without rowids is read row by row.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, PartsFollowTheRowidWhateverItsName)
{
    // The fixed columns without itemId, whose declaration differs between the cases.
    const QString columns = u"name text, dateAdded real, lastResolvedExistenceStatus integer, "
                            u"lastResolvedFileContentModificationDate real, "
                            u"lastResolvedFileCreationDate real, lastResolvedFileExtension text, "
                            u"lastResolvedFileName text, lastResolvedFilePath text, "
                            u"lastResolvedFileSize integer"_s;
    // SQLite knows the rowid as rowid, _rowid_ and oid, in any case, and a column with such a name
    // hides it. The first table leaves _rowid_ free, the second leaves none. In the first two,
    // itemId is not a primary key, so it is not another name of the rowid.
    const struct
    {
        const char *name;
        QString create;
        Helper::PartsRead result;
    } cases[] = {
        {"a column named rowid",
         u"create table Item (itemId integer, %1, rowid text, OID text)"_s.arg(columns),
         Helper::PartsRead::Read},
        {"every name of the rowid taken",
         u"create table Item (itemId integer, %1, rowid text, _rowid_ text, oid text)"_s.arg(
             columns),
         Helper::PartsRead::NotSplit},
        {"no rowid",
         u"create table Item (itemId integer primary key, %1) without rowid"_s.arg(columns),
         Helper::PartsRead::NotSplit},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(itemsPath());
        {
            RawDatabase raw(itemsPath());
            ASSERT_EQ(raw.exec(c.create), SQLITE_OK);
            // The ids run down from 100 to 89 while the rows are added, so reading by itemId would
            // give another order than reading by rowid.
            for (int i = 0; i < 12; ++i) {
                // Ids against the order of the rows.
                ASSERT_EQ(raw.run(u"insert into Item (itemId, name) values (?1, ?2)"_s,
                                  {qint64(100 - i), u"item %1"_s.arg(i)}),
                          SQLITE_DONE);
            }
        }
        const std::vector<std::shared_ptr<TVKItem>> rowByRow = readItems({}, {}, true);
        ASSERT_EQ(rowByRow.size(), 12u);
        std::vector<const TVKItem *> items;
        std::vector<TVKItemsStore::Items> made;
        // Twelve rows in three parts would be enough, so a result of NotSplit comes from the table
        // and not from its size.
        ASSERT_EQ(readInParts({}, {}, 3, 1, &items, &made), c.result);
        ASSERT_EQ(items.size(), rowByRow.size());
        for (size_t i = 0; i < items.size(); ++i) {
            // Whichever way was taken, the order must be that of the plain reading.
            EXPECT_EQ(items[i]->itemId(), rowByRow[i]->itemId());
            EXPECT_EQ(items[i]->name(), rowByRow[i]->name());
        }
    }
}

// Every write call is one transaction: a statement failing in the middle of a call leaves none
// of that call's rows written or deleted, and the group's close still succeeds.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, AFailedBatchLeavesTheFileAsItWas)
{
    // One trigger for inserts and one for updates, so the name is refused whichever statement
    // writes the row. raise(abort) fails that statement and leaves it to the helper to take back
    // the rows written before it.
    const QString refuseName = u"create trigger refuseInsert before insert on Item when "
                               u"new.name = 'poison' begin select raise(abort, 'refused'); end;"
                               u"create trigger refuseUpdate before update on Item when "
                               u"new.name = 'poison' begin select raise(abort, 'refused'); end;"_s;
    // Makes SQLite refuse writes on the connection that runs it, with its read-only error, while
    // the file itself stays writable.
    const QString queryOnly = u"pragma query_only = 1"_s;
    struct Case
    {
        const char *name;
        QString trigger; // run on a raw connection before the group opens
        QString pragma; // run on the group's own handle after it opened
        std::function<bool(Helper &, platform::Error *)> open;
        std::function<bool(Helper &, platform::Error *)> work;
        std::function<bool(Helper &)> close;
        QString failure;
        std::optional<ErrorCustom::SpecificCode> specificCode;
    };
    const auto openInsert
        = [](Helper &h, platform::Error *e) { return h.openForInsertingNewItemsWithError(e); };
    // The item name is the file name without its extension, so "poison.txt" sets off the trigger.
    // Two rows have been inserted by then and must vanish again.
    const auto insert = [](Helper &h, platform::Error *e) {
        QList<TVKFileSystemAttributes> objects;
        for (const QString &name : {u"a.txt"_s, u"b.txt"_s, u"poison.txt"_s, u"d.txt"_s}) {
            objects.append(TVKFileSystemAttributes({}, {}, u"txt"_s, name, u"/f"_s, 1));
        }
        return h.insertNewItemsWithFileSystemAttributesObjects(objects, nullptr, e);
    };
    const auto closeInsert = [](Helper &h) { return h.closeAfterInsertingNewItems(); };
    const auto openReplace = [](Helper &h, platform::Error *e) {
        return h.openForReplacingItemsUsingAttributeUuidStrings({}, {}, e);
    };
    // The refused item is in the middle: item 1 is already written and item 3 is not reached.
    const auto replace = [](Helper &h, platform::Error *e) {
        return h.replaceItems(std::vector{item(1, u"x"_s), item(2, u"poison"_s), item(3, u"z"_s)},
                              e);
    };
    const auto closeReplace = [](Helper &h) { return h.closeAfterReplacingItems(); };
    const Case cases[] = {
        {"insert refused by the file",
         refuseName,
         {},
         openInsert,
         insert,
         closeInsert,
         u"Unable to insert."_s,
         std::nullopt},
        {"insert into a read-only file",
         {},
         queryOnly,
         openInsert,
         insert,
         closeInsert,
         u"Unable to insert."_s,
         ErrorCustom::SpecificCode::DatabaseReadOnly},
        {"save refused by the file",
         refuseName,
         {},
         openReplace,
         replace,
         closeReplace,
         u"Unable to replace"_s,
         std::nullopt},
        {"save into a read-only file",
         {},
         queryOnly,
         openReplace,
         replace,
         closeReplace,
         u"Unable to replace"_s,
         ErrorCustom::SpecificCode::DatabaseReadOnly},
        {"delete refused by the file",
         u"create trigger refuseDelete before delete on Item when old.itemId = 2 "
         u"begin select raise(abort, 'refused'); end;"_s,
         {},
         [](Helper &h, platform::Error *e) { return h.openForDeletingItemsWithError(e); },
         [](Helper &h, platform::Error *) {
             // The trigger refuses item 2, so the deletion of item 1 has to be undone.
             return h.deleteItemsWithIds({1, 2, 3});
         },
         [](Helper &h) { return h.closeAfterDeletingItems(); },
         u"Unable to private delete"_s,
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(itemsPath());
        ASSERT_EQ(insertFiles({u"one.txt"_s, u"two.txt"_s, u"three.txt"_s}).size(), 3);
        QStringList before;
        {
            RawDatabase raw(itemsPath());
            if (!c.trigger.isEmpty()) {
                ASSERT_EQ(raw.exec(c.trigger), SQLITE_OK);
            }
            // The whole table as text, taken after the triggers were added and before the group
            // opens.
            before = raw.rows(u"select * from Item order by itemId"_s);
        }
        m_log.clear();
        Helper helper(controller());
        platform::Error error;
        ASSERT_TRUE(c.open(helper, &error));
        if (!c.pragma.isEmpty()) {
            // The setting belongs to a connection, so it has to go through the group's own handle,
            // and only after the group has opened.
            ASSERT_TRUE(helper.sqliteFileHandle()->executeSingleNoResultQuery(c.pragma));
        }
        error = platform::posixError(EIO, u"earlier"_s); // cleared or replaced
        EXPECT_FALSE(c.work(helper, &error));
        EXPECT_TRUE(m_log.contains(c.failure)) << m_log.lines().join(u'\n').toStdString();
        // A read-only file has a code of its own, by which a caller can tell it from a statement
        // that was refused.
        if (c.specificCode) {
            EXPECT_TRUE(ErrorCustom::isSpecificWithCode(error, *c.specificCode));
        } else {
            // A refused statement is neither a read-only file nor a failing disk.
            EXPECT_FALSE(ErrorCustom::isSpecificWithCode(
                error, ErrorCustom::SpecificCode::DatabaseInputOutput));
            EXPECT_FALSE(ErrorCustom::isSpecificWithCode(
                error, ErrorCustom::SpecificCode::DatabaseReadOnly));
        }
        // The failed call has ended its transaction, so the close has nothing left to fail on.
        EXPECT_TRUE(c.close(helper));

        RawDatabase raw(itemsPath());
        // Equal to the rows before, so neither the rows ahead of the failing one nor those behind
        // it left a trace.
        EXPECT_EQ(raw.rows(u"select * from Item order by itemId"_s), before);
        EXPECT_EQ(raw.exec(u"begin exclusive; commit;"_s), SQLITE_OK) << "no lock left behind";
    }
}

// After a failed statement the group's connection is closed: every later work call fails as one
// without a handle would, and the close still succeeds.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, WorkAfterAFailedStatementFailsAgain)
{
    struct Case
    {
        const char *name;
        std::function<bool(Helper &)> open;
        std::function<bool(Helper &)> work;
        std::function<bool(Helper &)> close;
        QString failureWithoutHandle;
    };
    // One entry for each kind of group. The first work call fails while the statement runs; the
    // text at the end of each entry is what the second call logs, when there is no open connection
    // any more.
    const Case cases[] = {
        {"save",
         [](Helper &h) {
             return h.openForReplacingItemsUsingAttributeUuidStrings({}, {}, nullptr);
         },
         [](Helper &h) { return h.replaceItems(std::vector{item(1, u"renamed"_s)}, nullptr); },
         [](Helper &h) { return h.closeAfterReplacingItems(); }, u"Unable to begin transaction"_s},
        {"insert", [](Helper &h) { return h.openForInsertingNewItemsWithError(nullptr); },
         [](Helper &h) {
             return h.insertNewItemsWithFileSystemAttributesObjects(
                 {TVKFileSystemAttributes({}, {}, u"txt"_s, u"new.txt"_s, u"/f"_s, 1)}, nullptr,
                 nullptr);
         },
         [](Helper &h) { return h.closeAfterInsertingNewItems(); },
         u"Unable to begin transaction"_s},
        {"delete", [](Helper &h) { return h.openForDeletingItemsWithError(nullptr); },
         [](Helper &h) {
             return h.deleteItemsWithIds({1, 2});
         },
         [](Helper &h) { return h.closeAfterDeletingItems(); }, u"Unable to begin transaction"_s},
        {"read",
         [](Helper &h) {
             return h.openForGettingAllItemsUsingAttributeUuidStrings({}, {}, nullptr);
         },
         [](Helper &h) {
             bool available = false;
             // The outputs may be null; the call then only tells whether there is a row.
             return h.itemAvailable(&available, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr);
         },
         [](Helper &h) { return h.closeAfterGettingAllItems(); }, u"unable to get data"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(itemsPath());
        ASSERT_EQ(insertFiles({u"one.txt"_s, u"two.txt"_s}).size(), 2);
        Helper helper(controller());
        ASSERT_TRUE(c.open(helper));
        {
            // Another program takes the table away under the open group.
            RawDatabase raw(itemsPath());
            // This succeeds because an open group that has done no work yet holds no lock on the
            // file.
            ASSERT_EQ(raw.exec(u"drop table Item"_s), SQLITE_OK);
        }
        m_log.clear();
        EXPECT_FALSE(c.work(helper));
        EXPECT_TRUE(m_log.contains(u"SQLite error: Error occurred during step."_s))
            << m_log.lines().join(u'\n').toStdString();
        // The handle object stays with the helper until the close; only the connection inside it
        // is closed.
        ASSERT_NE(helper.sqliteFileHandle(), nullptr);
        EXPECT_FALSE(helper.sqliteFileHandle()->isOpen());
        // Cleared so that the next message can only come from the second call.
        m_log.clear();
        EXPECT_FALSE(c.work(helper));
        EXPECT_TRUE(m_log.contains(c.failureWithoutHandle))
            << m_log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(c.close(helper));
    }
}

// A table that another writer made need not keep itemId an integer; its rows without one are
// no items and are skipped, the rest read on.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, RowsWithoutAnIntegerItemIdAreSkipped)
{
    struct Case
    {
        const char *name;
        QVariant itemId;
        QString shown;
    };
    // The column has no declared type, so SQLite stores each value as it is given: the text "5"
    // stays a text and does not become an id. Data is shown in the log as hexadecimal between
    // angle brackets.
    const Case cases[] = {
        {"no id", QVariant(), u"(null)"_s},
        {"text", u"seven"_s, u"seven"_s},
        {"text of digits", u"5"_s, u"5"_s},
        {"real", 2.5, u"2.5"_s},
        {"data", QByteArray("\x01\xff"), u"<01ff>"_s},
    };
    {
        RawDatabase raw(itemsPath());
        ASSERT_EQ(raw.exec(kItemTableWithUntypedId), SQLITE_OK);
        const QString insert = u"insert into Item (itemId, name) values (?1, ?2)"_s;
        ASSERT_EQ(raw.run(insert, {qint64(1), u"first"_s}), SQLITE_DONE);
        for (const Case &c : cases) {
            ASSERT_EQ(raw.run(insert, {c.itemId, QString::fromUtf8(c.name)}), SQLITE_DONE);
        }
        // This row follows all the bad ones, so it is read only if skipping them does not end the
        // reading.
        ASSERT_EQ(raw.run(insert, {qint64(3), u"last"_s}), SQLITE_DONE);
    }

    const std::vector<ReadItem> items = readAll();
    ASSERT_EQ(items.size(), 2u);
    // The good rows keep their own values; nothing from a skipped row spills into the next one.
    EXPECT_EQ(items[0].itemId, 1u);
    EXPECT_EQ(items[0].name, u"first"_s);
    EXPECT_EQ(items[1].itemId, 3u);
    EXPECT_EQ(items[1].name, u"last"_s);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(m_log.contains(u"Warning: Invalid itemId '"_s + c.shown
                                   + u"' in table 'Item'. Skipping the row."_s))
            << m_log.lines().join(u'\n').toStdString();
    }
}

// The location read gives each row's id, folder and file name as the full read does, whatever
// folder the rows before it had (one that repeats, comes back, is empty or missing), skips the
// rows without an integer id, and stops once cancelled.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, StoredLocationsAreTheFullReadsLocations)
{
    {
        RawDatabase raw(itemsPath());
        ASSERT_EQ(raw.exec(kItemTableWithUntypedId), SQLITE_OK);
        const QString insert = u"insert into Item (itemId, lastResolvedFilePath, "
                               u"lastResolvedFileName) values (?1, ?2, ?3)"_s;
        const QVariant none;
        // Folder "/a" repeats at once and comes back after "/b", and the skipped row has a folder
        // of its own that must not reach item 4. Items 5 and 6 tell a NULL folder from an empty
        // one, and items 4 and 7 do the same for the file name.
        const QList<QVariantList> rows = {
            {qint64(1), u"/a"_s, u"one"_s},
            {qint64(2), u"/a"_s, u"two"_s},
            {qint64(3), u"/b"_s, u"three"_s},
            {u"text"_s, u"/c"_s, u"skipped"_s},
            {qint64(4), u"/a"_s, none},
            {qint64(5), none, u"five"_s},
            {qint64(6), u""_s, u"\u00e9t\u00e9"_s},
            {qint64(7), u"/b"_s, u""_s},
        };
        for (const QVariantList &row : rows) {
            ASSERT_EQ(raw.run(insert, row), SQLITE_DONE);
        }
    }
    struct Location
    {
        quint64 itemId;
        QString folder;
        QString fileName;
        // Compares the strings by content only, so a null and an empty one are equal here; the
        // loop after the read checks that difference.
        bool operator==(const Location &) const = default;
    };
    std::vector<Location> expected;
    // The expected locations come from the full read, so the test asks for agreement between the
    // two ways of reading.
    for (const ReadItem &item : readAll()) {
        expected.push_back({item.itemId, item.fileSystemAttributes.filePath(),
                            item.fileSystemAttributes.fileName()});
    }
    // Eight rows were inserted and the one with a text as its id is no item.
    ASSERT_EQ(expected.size(), 7u);

    Helper helper(controller());
    std::vector<Location> read;
    std::atomic<bool> cancel{false};
    platform::Error error;
    ASSERT_TRUE(helper.storedLocations(
        [&](quint64 itemId, const QString &folder, const QString &fileName) {
            read.push_back({itemId, folder, fileName});
        },
        &cancel, &error));
    EXPECT_TRUE(read == expected);
    for (size_t i = 0; i < read.size(); ++i) {
        // Whether the two reads agree on null or empty, which the comparison above leaves open.
        EXPECT_EQ(read[i].folder.isNull(), expected[i].folder.isNull()) << i;
        EXPECT_EQ(read[i].fileName.isNull(), expected[i].fileName.isNull()) << i;
    }

    read.clear();
    ASSERT_TRUE(helper.storedLocations(
        [&](quint64 itemId, const QString &folder, const QString &fileName) {
            read.push_back({itemId, folder, fileName});
            // Asks to stop from within the callback, on the second row. The flag is looked at
            // between rows, so the third one is not delivered, and stopping this way still counts
            // as success.
            cancel = read.size() == 2;
        },
        &cancel, &error));
    EXPECT_EQ(read.size(), 2u);
}

// A save while a read group (of the same thread, in the program) still has its select open can
// never get the file; it gives up when the busy timeout is over instead of waiting for ever.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, ASaveBesideAnUnfinishedReadGivesUp)
{
    ASSERT_EQ(insertFiles({u"one.txt"_s, u"two.txt"_s}).size(), 2);
    const int savedTimeout = TVKSQLiteFile::busyTimeout();
    // The timeout is shared by all the connections, so the guard below puts the old one back even
    // if the test ends early.
    TVKSQLiteFile::setBusyTimeout(200);
    const auto restoreTimeout
        = qScopeGuard([savedTimeout] { TVKSQLiteFile::setBusyTimeout(savedTimeout); });

    Helper reader(controller());
    ASSERT_TRUE(reader.openForGettingAllItemsUsingAttributeUuidStrings({}, {}, nullptr));
    bool available = false;
    // Reads one row of two. The select is then unfinished and keeps its shared lock, against which
    // no other connection can commit a write.
    ASSERT_TRUE(
        reader.itemAvailable(&available, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_TRUE(available);

    // On a thread of its own only so that a save that waits for ever can still be let go below.
    Helper writer(controller());
    // Declared after `writer`, so it is destroyed first. The destructor of a future from
    // std::async waits for its thread, and the thread uses `writer`.
    std::future<bool> saved = std::async(std::launch::async, [&writer] {
        return writer.openForReplacingItemsUsingAttributeUuidStrings({}, {}, nullptr)
            && writer.replaceItems(std::vector{item(1, u"renamed"_s)}, nullptr);
    });
    // Must not be an ASSERT: leaving the test here would wait for the thread in the future's
    // destructor while the reader still held the file. Going on ends the read and lets the thread
    // finish. Ten seconds are far more than the 200 ms that the save may wait.
    EXPECT_TRUE(saved.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        << "the save still waits for the file";

    // The read goes on to its end; that also lets a waiting save go.
    int rows = 1;
    // The count starts at one for the row that was read before the save began.
    for (;;) {
        ASSERT_TRUE(
            reader.itemAvailable(&available, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
        if (!available) {
            break;
        }
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(reader.closeAfterGettingAllItems());
    // Fetched only after the reader is closed, so this cannot block on the lock. The save had
    // already given up and did not try again.
    EXPECT_FALSE(saved.get());
    // The group did open, so it has to be closed although its work failed.
    EXPECT_TRUE(writer.closeAfterReplacingItems());
    EXPECT_TRUE(m_log.contains(u"SQLite error: The database stayed busy for 200 ms."_s))
        << m_log.lines().join(u'\n').toStdString();

    RawDatabase raw(itemsPath());
    EXPECT_EQ(raw.rows(u"select name from Item order by itemId"_s),
              (QStringList{u"one"_s, u"two"_s}));
    EXPECT_EQ(raw.exec(u"begin exclusive; commit;"_s), SQLITE_OK) << "no lock left behind";
}

// An id that was once given out stays used, even when its row was the last one and even after the
// table has lost a column.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, DeletedIdsAreNeverHandedOutAgain)
{
    ASSERT_EQ(insertFiles({u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}).size(), 5);
    {
        Helper helper(controller());
        ASSERT_TRUE(helper.openForDeletingItemsWithError(nullptr));
        EXPECT_TRUE(helper.deleteItemsWithIds({}));
        // No row has the id 77, and that is no failure. An empty list succeeds as well.
        EXPECT_TRUE(helper.deleteItemsWithIds({4, 5, 77}));
        EXPECT_TRUE(helper.closeAfterDeletingItems());
    }
    // The highest id left is 3, but the next one is 6 and not 4, because the table counts the ids
    // it has given.
    EXPECT_EQ(insertFiles({u"6"_s}), QList<quint64>{6});

    // Removing a column keeps the counter, so 4, 5 and 6 stay used.
    addColumns({kTextUuid, kNumberUuid});
    {
        Helper helper(controller());
        ASSERT_TRUE(helper.openForDeletingItemsWithError(nullptr));
        // Now the highest id left is 3 again, so after the column's removal only the kept counter
        // can lead to 7.
        EXPECT_TRUE(helper.deleteItemsWithIds({6}));
        EXPECT_TRUE(helper.closeAfterDeletingItems());
        ASSERT_TRUE(helper.removeColumnsWithNames({kTextUuid}, nullptr));
        const std::optional<QStringList> columns = helper.columnNamesWithError(nullptr);
        ASSERT_TRUE(columns);
        EXPECT_FALSE(columns->contains(kTextUuid));
        EXPECT_TRUE(columns->contains(kNumberUuid));
    }
    EXPECT_EQ(insertFiles({u"7"_s}), QList<quint64>{7});
    quint64 count = 0;
    Helper helper(controller());
    ASSERT_TRUE(helper.itemCount(&count, nullptr));
    // Items 1, 2, 3 and 7 are left.
    EXPECT_EQ(count, 4u);
}

// These calls need no group around them: each opens the file, does its work and closes it again,
// so one helper can make them one after the other.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, OneShotOperationsOpenWorkAndClose)
{
    Helper helper(controller());
    platform::Error error;
    // Creates the file with its table when there is none; the calls below rely on that.
    ASSERT_TRUE(helper.onlyOpenWithError(&error));
    EXPECT_TRUE(QFile::exists(itemsPath()));

    std::optional<QStringList> columns = helper.columnNamesWithError(&error);
    ASSERT_TRUE(columns);
    // The order counts as well, since the tests skip the fixed columns by their number to reach
    // the added ones.
    EXPECT_EQ(*columns,
              (QStringList{u"itemId"_s, u"name"_s, u"dateAdded"_s, u"lastResolvedExistenceStatus"_s,
                           u"lastResolvedFileContentModificationDate"_s,
                           u"lastResolvedFileCreationDate"_s, u"lastResolvedFileExtension"_s,
                           u"lastResolvedFileName"_s, u"lastResolvedFilePath"_s,
                           u"lastResolvedFileSize"_s}));

    ASSERT_TRUE(helper.addNewBlobColumnWithName(kTextUuid, &error));
    // The name is taken now. The failed call must leave the first column in place and the helper
    // fit for the next call.
    EXPECT_FALSE(helper.addNewBlobColumnWithName(kTextUuid, &error));
    EXPECT_TRUE(m_log.contains(u"Unable to add BLOB column with name '"_s + kTextUuid + u'\''));
    // The list names every column of the table, led by one that does not exist. The call must fail
    // as a whole and take none of them away, which the last query of this test confirms for the
    // text attribute.
    EXPECT_FALSE(helper.removeColumnsWithNames(
        {u"no such column"_s, u"itemId"_s, u"name"_s, u"dateAdded"_s,
         u"lastResolvedExistenceStatus"_s, u"lastResolvedFileContentModificationDate"_s,
         u"lastResolvedFileCreationDate"_s, u"lastResolvedFileExtension"_s,
         u"lastResolvedFileName"_s, u"lastResolvedFilePath"_s, u"lastResolvedFileSize"_s,
         kTextUuid},
        &error));
    EXPECT_TRUE(m_log.contains(u"Unable to remove columns: no such column, itemId"_s));

    // Starts with a wrong number, so the 0 for an empty table has to come from the call.
    quint64 count = 99;
    ASSERT_TRUE(helper.itemCount(&count, &error));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(helper.sqliteFileHandle(), nullptr);

    RawDatabase raw(itemsPath());
    EXPECT_EQ(
        raw.rows(u"select name from pragma_table_info('Item') where name = '%1'"_s.arg(kTextUuid)),
        QStringList{kTextUuid});
    EXPECT_EQ(raw.exec(u"begin exclusive; commit;"_s), SQLITE_OK) << "no lock left behind";
}

// Both ways of losing the folder must make every opening call fail without creating a file. They
// differ in the error: the search for the folder reports one, a controller that is gone does not.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, WithoutALibraryFolderNothingIsOpened)
{
    struct Case
    {
        const char *name;
        std::function<void()> loseFolder;
        bool errorFromFolder;
    };
    // The order matters, as neither loss is undone: the controller has to go last, because the
    // next case still needs it to make its helper.
    const Case cases[] = {
        {"the folder cannot be found", [this] { m_windowController.unreachable = true; }, true},
        {"the controller is gone", [this] { m_controller.reset(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The helper is made while the folder can still be reached, so the failure has to show in
        // the open calls and not in the constructor.
        Helper helper(controller());
        c.loseFolder();
        m_log.clear();
        platform::Error error;
        EXPECT_FALSE(helper.openForInsertingNewItemsWithError(&error));
        // Looked at right after the first call, before the later calls can set the same error
        // object.
        EXPECT_EQ(!error.isNull(), c.errorFromFolder);
        EXPECT_FALSE(helper.openForGettingAllItemsUsingAttributeUuidStrings({}, {}, &error));
        quint64 count = 0;
        EXPECT_FALSE(helper.itemCount(&count, &error));
        EXPECT_FALSE(helper.columnNamesWithError(&error));
        EXPECT_TRUE(m_log.contains(u"Unable to obtain items file URL."_s));
        EXPECT_TRUE(m_log.contains(u"Unable to obtain handle"_s));
        // Closing a group that failed to open is allowed and succeeds.
        EXPECT_TRUE(helper.closeAfterInsertingNewItems()) << "nothing to close";
        EXPECT_FALSE(QFile::exists(itemsPath()));
    }
}

// The static function takes any path, so it needs neither a helper nor a library folder's
// controller. The file is created with the items table if it does not exist yet.
TEST_F(TVKInnerLibrarySQLiteItemsFileWeakHelperTest, TheMigrationGetsAHandleOnAnyItemsFile)
{
    const QString path = filePath(u"new.sqlite3"_s);
    std::unique_ptr<TVKSQLiteFile> handle = Helper::itemsFileHandleForUrl(path, nullptr);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->tableName(), u"Item"_s);
    // Closed before the raw connection below opens the same file.
    ASSERT_TRUE(handle->close());
    RawDatabase raw(path);
    // SQLite keeps the text of the create statement, so this pins down the names, the types and
    // the order of the columns. The word autoincrement in it is what keeps deleted ids from being
    // given out again.
    EXPECT_EQ(raw.rows(u"select sql from sqlite_master where name = 'Item'"_s),
              QStringList{u"CREATE TABLE Item (itemId integer primary key autoincrement, "
                          u"name text, dateAdded real, lastResolvedExistenceStatus integer, "
                          u"lastResolvedFileContentModificationDate real, "
                          u"lastResolvedFileCreationDate real, lastResolvedFileExtension text, "
                          u"lastResolvedFileName text, lastResolvedFilePath text, "
                          u"lastResolvedFileSize integer)"_s});

    // A folder where the file should be.
    ASSERT_TRUE(QDir().mkpath(filePath(u"folder.sqlite3"_s)));
    // SQLite cannot open a folder as a database; the function then gives a null handle and logs
    // the path.
    EXPECT_FALSE(Helper::itemsFileHandleForUrl(filePath(u"folder.sqlite3"_s), nullptr));
    EXPECT_TRUE(
        m_log.contains(u"Unable to obtain items SQL file: "_s + filePath(u"folder.sqlite3"_s)));
}

} // namespace

#include "TVKInnerLibrarySQLiteItemsFileWeakHelperTest.moc"
