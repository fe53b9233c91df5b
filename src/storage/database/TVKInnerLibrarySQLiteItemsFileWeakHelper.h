#pragma once

#include "companion/QLMKeyedValues.h"
#include "platform/Error.h"
#include "storage/TVKInnerLibraryHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/database/TVKSharedColumnTexts.h"
#include "storage/items/TVKItem.h"
#include "storage/items/TVKItemsStore.h"
#include "storage/types/TVKTamsel10TypeProtocol.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class TVKFileSystemAttributes;

// The only reader and writer of a library's "items.sqlite3" (table "Item": ten fixed columns,
// then one blob-declared column per custom attribute, named by the attribute's UUID string).
//
// A one-operation helper: made for one operation group, it opens the file through a fresh
// TVKSQLiteFile, works in transactions of its own and closes the file again. A group is its open
// operation, its work operation any number of times, then its close operation; the one-shot
// operations open, work and close by themselves. Every write call is one transaction; a failed
// statement has already closed the connection, which discards that transaction, so a failed
// write leaves the file as it was before the call; every later work call of the group fails, and
// the group's close still succeeds.
//
// Attribute values cross the file boundary through the type plug-ins of
// TVKAppLevelTypeHelper::sharedInstance(). Only the attributes whose plug-in is installed and
// whose column exists are read or written; the plug-ins are resolved once per group.
//
// Saving writes only the columns that it lists: a row that is already in the table keeps the
// values of every other column (attributes of plug-ins that this installation lacks, attributes
// that the caller did not name), so a library shared by two installations loses nothing. Nor
// does it write back a value that the reader could not decode (text that is not UTF-8, another
// program's): the item says which ones, and the row keeps those as stored.
//
// Failures are logged and answered with false; error out-parameters carry the library folder's
// resolution error and the specific errors of a failed insert step (0 for an I/O error, 1 for a
// read-only file, 2 for a full disk); the openings and the replace group, which a library's save
// runs, hand up the cause of any failure (TVKSQLiteFile::lastError()), so that the user is told
// why the library could not be saved. One thread at a time uses a helper.
class TVKInnerLibrarySQLiteItemsFileWeakHelper final : public TVKInnerLibraryHelper
{
public:
    static inline const QString kItemsFileName = QStringLiteral("items.sqlite3");
    static inline const QString kTableName = QStringLiteral("Item");
    // Beside the databases while a batch of a deletion is under way: what the batch is about to
    // change in both databases and the Trash, so that a batch the program did not finish is
    // settled at the next opening (TVKInnerLibraryDeleteItemsWeakHelper).
    static inline const QString kUnfinishedDeletionFileName
        = QStringLiteral(".unfinished-deletion.plist");
    // The fixed columns, in table order.
    static inline const QString kItemId = QStringLiteral("itemId");
    static inline const QString kName = QStringLiteral("name");
    static inline const QString kDateAdded = QStringLiteral("dateAdded");
    static inline const QString kLastResolvedExistenceStatus
        = QStringLiteral("lastResolvedExistenceStatus");
    static inline const QString kLastResolvedFileContentModificationDate
        = QStringLiteral("lastResolvedFileContentModificationDate");
    static inline const QString kLastResolvedFileCreationDate
        = QStringLiteral("lastResolvedFileCreationDate");
    static inline const QString kLastResolvedFileExtension
        = QStringLiteral("lastResolvedFileExtension");
    static inline const QString kLastResolvedFileName = QStringLiteral("lastResolvedFileName");
    static inline const QString kLastResolvedFilePath = QStringLiteral("lastResolvedFilePath");
    static inline const QString kLastResolvedFileSize = QStringLiteral("lastResolvedFileSize");
    static constexpr int kFixedColumnCount = 10;

    using TVKInnerLibraryHelper::TVKInnerLibraryHelper;
    ~TVKInnerLibrarySQLiteItemsFileWeakHelper() override;
    Q_DISABLE_COPY_MOVE(TVKInnerLibrarySQLiteItemsFileWeakHelper)

    // An open handle on table "Item" of the file at `url`, creating file and table when missing;
    // null (logged, with the cause in `error`) on failure. The old-data migration works on such a
    // handle directly.
    static std::unique_ptr<TVKSQLiteFile> itemsFileHandleForUrl(const QString &url,
                                                                platform::Error *error);

    // Insert group: new rows for imported files, ids assigned by SQLite. The name is the file
    // name without its last extension, the date added the moment of the insert, the existence
    // status 1. `newItemIds` (may be null) receives the ids in input order.
    // With Commit::Later the rows stay in the open transaction, which commitInsertedNewItems()
    // ends and rollbackInsertedNewItems() (or the close) discards: the import keeps a batch's
    // item rows uncommitted until their bookmark rows are in, so that a failure there takes them
    // back without writing anything (a full disk has no room for the journal of a delete).
    enum class Commit { Now, Later };
    bool openForInsertingNewItemsWithError(platform::Error *error);
    bool insertNewItemsWithFileSystemAttributesObjects(
        const QList<TVKFileSystemAttributes> &fileSystemAttributesObjects,
        QList<quint64> *newItemIds, platform::Error *error, Commit commit = Commit::Now);
    bool commitInsertedNewItems(platform::Error *error);
    bool rollbackInsertedNewItems();
    bool closeAfterInsertingNewItems();

    // Replace group: writes whole items back by id. `attributeUuidStrings` and
    // `correspondingAttributeTypes` (same count) are the library's attributes in attributes.plist
    // order; those without an installed plug-in or without a column are skipped with a warning.
    // A row whose id is no longer in the table is inserted again under that id.
    bool
    openForReplacingItemsUsingAttributeUuidStrings(const QStringList &attributeUuidStrings,
                                                   const QStringList &correspondingAttributeTypes,
                                                   platform::Error *error);
    bool replaceItems(std::span<const TVKItem *const> items, platform::Error *error);
    // The same for items held by shared pointers (tests and benchmarks that write libraries).
    bool replaceItems(std::span<const std::shared_ptr<TVKItem>> items, platform::Error *error);
    bool closeAfterReplacingItems();

    // Read group: every row, in table order. Empty lists read the ten fixed columns only.
    bool
    openForGettingAllItemsUsingAttributeUuidStrings(const QStringList &attributeUuidStrings,
                                                    const QStringList &correspondingAttributeTypes,
                                                    platform::Error *error);
    // The same for the rows whose itemId is above `itemId` (the rows an import added after the
    // items in memory), read through the index of the integer primary key; the group reads row by
    // row.
    bool openForGettingItemsAfterItemIdUsingAttributeUuidStrings(
        quint64 itemId, const QStringList &attributeUuidStrings,
        const QStringList &correspondingAttributeTypes, platform::Error *error);
    // `available` (required) tells whether a row came; every other out-parameter may be null.
    // A row whose itemId is not an integer (a table that another writer made) is skipped with a
    // warning.
    // `attributeValues` is replaced by the row's decoded attribute values (values in memory,
    // keyed by the interned UUID string, in the order of the UUID strings) when the group reads
    // attribute columns, and is not touched when it reads none: the container an item keeps, in
    // one allocation per row. `undecodedValues` names the values that were stored but read as nil
    // because they could not be decoded, among those handed out (they are not among the
    // attribute values); the item made from the row keeps it.
    bool itemAvailable(bool *available, quint64 *itemId, QString *name, QDateTime *dateAdded,
                       bool *lastResolvedExistenceStatus,
                       TVKFileSystemAttributes *fileSystemAttributes,
                       TVKItemAttributeValues *attributeValues,
                       TVKItem::UndecodedValues *undecodedValues = nullptr);
    // The same row made into an item at once, at the end of `items` (left alone when no row
    // came): what a library's load reads, with the values moved into the item instead of handed
    // out and copied.
    bool itemAvailable(bool *available, TVKItemsStore::Items *items);
    // Every row of the open read group made into items, as itemAvailable() makes them one by one
    // and in the same order, in the parts they were read in: up to `parts` of them side by side,
    // each a range of rowids read through a read-only connection of its own on a thread of its
    // own. A library's load is mostly decoding, which this spreads over the processor's cores.
    // NotSplit (nothing read) when the table does not split into two parts of at least
    // `minimumRowsPerPart` rowids, or has no rowid to range over (a table without rowids, or one
    // whose columns take every name of the rowid); the caller then reads row by row. Failed
    // (logged) when a part could not be read, Cancelled when `cancel` became true; `items` is
    // then left as it was. The read group stays open either way.
    enum class PartsRead { NotSplit, Read, Failed, Cancelled };
    // Fewer rows than this per part cost more in connections and threads than they save.
    static constexpr qint64 kMinimumRowsPerPart = 50000;
    PartsRead allItemsInParts(int parts, qint64 minimumRowsPerPart,
                              std::vector<TVKItemsStore::Items> *items,
                              const std::atomic<bool> *cancel);
    bool closeAfterGettingAllItems();

    // Delete group. An id without a row deletes nothing; an empty list begins no transaction.
    bool openForDeletingItemsWithError(platform::Error *error);
    // `error`, when given, gets the cause of a failure.
    bool deleteItemsWithIds(const QList<quint64> &itemIds, platform::Error *error = nullptr);
    bool closeAfterDeletingItems();

    // One-shot operations.
    bool itemCount(quint64 *count, platform::Error *error);
    // Every row's stored location in table order, read from the id, folder and file name
    // columns alone (what an import compares its files with, a tenth of a full read): `each`
    // gets the id, the folder and the file name, as itemAvailable() reads them. A row whose
    // itemId is not an integer is skipped, as there. Stops early, true, once `cancel` is true.
    using StoredLocationBlock
        = std::function<void(quint64 itemId, const QString &folder, const QString &fileName)>;
    bool storedLocations(const StoredLocationBlock &each, const std::atomic<bool> *cancel,
                         platform::Error *error);
    // The same in up to `parts` ranges of rowids read side by side, each through a read-only
    // connection of its own on a thread of the pool (a million rows took 0.65 s on one): `each`
    // runs on the part's thread with the part's index, the rows of a part in table order. A table
    // that does not split is read as storedLocations() reads it, as part 0.
    using PartLocationBlock = std::function<void(int part, quint64 itemId, const QString &folder,
                                                 const QString &fileName)>;
    bool storedLocationsInParts(int parts, const PartLocationBlock &each,
                                const std::atomic<bool> *cancel, platform::Error *error);
    // The table's column names in table order; nothing on failure.
    std::optional<QStringList> columnNamesWithError(platform::Error *error);
    bool addNewBlobColumnWithName(const QString &columnName, platform::Error *error);
    // Drops the columns where they stand: every other column (another program's too) keeps its
    // declaration and values; ids are kept and never handed out again.
    bool removeColumnsWithNames(const QStringList &columnNames, platform::Error *error);
    // Whether a row holds a value that is not NULL in the column of one of the attributes
    // `attributeUuidStrings` (strict UUID strings; anything else is refused, false and logged,
    // before the file is opened). An attribute without a column holds none. The file answers for
    // the values that memory may not show: those of an attribute whose plug-in is missing, and
    // those that could not be decoded.
    bool attributeColumnsHoldAValue(const QStringList &attributeUuidStrings, bool *holdsValue,
                                    platform::Error *error);
    // Makes sure that the file and its table exist.
    bool onlyOpenWithError(platform::Error *error);
    // Which of `itemIds` have a row (`existing`, required, cleared first).
    bool existingItemIds(const QList<quint64> &itemIds, QSet<quint64> *existing,
                         platform::Error *error);

    // The handle of the current group (null before the first opening and after a successful
    // close); after a failure it is the closed handle.
    TVKSQLiteFile *sqliteFileHandle() const { return m_sqliteFileHandle.get(); }
    // The attributes that the current replace or read group uses, in the caller's order.
    const QStringList &attributeUuidStrings() const { return m_attributeUuidStrings; }
    const QStringList &correspondingAttributeTypes() const { return m_correspondingAttributeTypes; }

private:
    // One attribute that the group reads or writes, with its plug-in resolved once.
    struct KeptAttribute
    {
        QString uuidString;
        QString typeIdentifier;
        QLMResolvedKey key;
        // The key's number in TVKItemAttributeValues, found once for every row.
        quint32 keyNumber = 0;
        const TVKTamsel10TypeProtocol *type = nullptr;
        TVKSQLiteFile::ColumnType sqliteType = TVKSQLiteFile::BlobColumn;
        TVKTamsel10TypeProtocol::ItemValueType itemValueType
            = TVKTamsel10TypeProtocol::ItemValueType::String;
    };

    std::unique_ptr<TVKSQLiteFile> itemsFileHandleWithError(platform::Error *error);
    // The read group's opening, for every row or for those after an item id.
    bool openReadGroup(const QStringList &attributeUuidStrings,
                       const QStringList &correspondingAttributeTypes,
                       std::optional<quint64> afterItemId, platform::Error *error);
    // Opens the handle into m_sqliteFileHandle; false (logged) when there is none.
    bool openHandle(platform::Error *error);
    bool privateInsertNewItemWithFileSystemAttributes(const TVKFileSystemAttributes &attributes,
                                                      platform::Error *error, quint64 *newItemId);
    bool privateReplaceItemWithItem(const TVKItem &item, platform::Error *error);
    // The replace statement that leaves the item's undecoded values as they are stored; null
    // (logged, the handle closed) when it cannot be prepared.
    sqlite3_stmt *replaceStatementFor(const TVKItem &item);
    QString replaceQuery(const QList<int> &columnsLeftAlone) const;
    bool privateDeleteItemWithId(quint64 itemId);
    // Which values of a row the reader wants; the others are not read (nor logged when they
    // cannot be decoded).
    struct RowParts
    {
        bool name = true;
        bool dateAdded = true;
        bool existenceStatus = true;
        bool fileSystemAttributes = true;
        bool attributeValues = true;
        // Extensions and folder paths from sharedColumnText(), for the items that keep them; a
        // reader that hands them out gets them as stored, which costs less than the lookup.
        bool sharedTexts = true;
        // A file name that is the name, a dot and the extension as StoredValues marks it, not
        // read; a reader that hands out file names gets them read.
        bool composedFileNames = true;
    };
    // Steps to the next row with an integer itemId and decodes its `parts` into `values`.
    bool readRow(bool *available, const RowParts &parts, TVKItem::StoredValues *values);
    // A reader of the rows whose `rowid` (the name the table leaves to it) lies from `first` to
    // `last`, with this read group's attributes, through a read-only connection of its own; null
    // (logged) when it cannot be opened.
    std::unique_ptr<TVKInnerLibrarySQLiteItemsFileWeakHelper>
    partReader(const QString &rowid, qint64 first, qint64 last) const;
    // The rowid's name and up to `parts` ranges of it, of at least `minimumRowsPerPart` rowids
    // each, that cover the items table at `url`; nothing when it does not split in two.
    struct RowidRanges
    {
        QString rowid;
        std::vector<std::pair<qint64, qint64>> ranges;
    };
    static std::optional<RowidRanges> rowidRanges(const QString &url, int parts,
                                                  qint64 minimumRowsPerPart);
    // The stored locations query, without its end, and its rows read into `each`.
    static QString storedLocationsQuery();
    static bool readStoredLocations(TVKSQLiteFile &file, sqlite3_stmt *statement,
                                    const StoredLocationBlock &each,
                                    const std::atomic<bool> *cancel, platform::Error *error);
    // The text of `column` of the current row through `table`; null for NULL, "" and text that
    // is not UTF-8 (`notUtf8` then says so). Its item text is the one that the table shares, or
    // empty when the table does not share. `runWide`: new texts go through TVKItem::sharedText,
    // so that the items that keep them share them with later values.
    TVKSharedColumnTexts::Text sharedColumnText(TVKSharedColumnTexts &table, int column,
                                                bool runWide, bool *notUtf8);
    // Picks the attributes that have an installed plug-in and a column in the open file.
    bool attributeUuidStrings(const QStringList &attributeUuidStrings,
                              const QStringList &correspondingAttributeTypes,
                              std::vector<KeptAttribute> *keptAttributes);
    void keepAttributes(std::vector<KeptAttribute> keptAttributes);
    // The one-shot operations' ending: closes the handle and drops it.
    bool closeOneShotHandle();
    // A group's ending once its statements are finalized (`finalized`: all of them were): closes
    // the handle and drops it; false, logging the failure's text, when either step failed.
    bool endGroup(bool finalized, const QString &finalizeFailure, const QString &closeFailure);

    std::unique_ptr<TVKSQLiteFile> m_sqliteFileHandle;
    QStringList m_attributeUuidStrings;
    QStringList m_correspondingAttributeTypes;
    std::vector<KeptAttribute> m_keptAttributes;
    // Indexes into m_keptAttributes in the order of their UUID strings.
    std::vector<size_t> m_readOrder;
    // The replace and read groups' statements; the handle finalizes them when it closes.
    sqlite3_stmt *m_replaceStatement = nullptr;
    QStringList m_replaceColumns;
    TVKSQLiteFile::ColumnTypes m_replaceColumnTypes;
    // Statements for items with undecoded values, by the columns that they leave alone; made when
    // the first such item comes, so a few per save at most.
    QHash<QList<int>, sqlite3_stmt *> m_replaceStatementsLeaving;
    sqlite3_stmt *m_selectStatement = nullptr;
    // The read group's query, without its ending semicolon.
    QString m_selectQuery;
    // The read group's extensions, folder paths and text attribute values (by kept attribute).
    TVKSharedColumnTexts m_sharedExtensions;
    TVKSharedColumnTexts m_sharedFolders;
    std::vector<TVKSharedColumnTexts> m_sharedAttributeTexts;
    // The attribute values of the row being read; its buffer is kept from row to row, so that
    // each item's values get one allocation of their exact size.
    TVKItemAttributeValues::RowCells m_rowCells;
    // Reused by every row that a group writes, so that a row costs no list allocation.
    QVariantList m_row;
};
