// TVKInnerLibrarySQLiteItemsFileWeakHelper: the handles on the items file, and the groups that
// write it (insert, replace, delete) with its one-shot operations. Reading is in
// TVKInnerLibrarySQLiteItemsFileWeakHelperReading.cpp.

#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"

#include "companion/QLMUuid.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "storage/TVKLibraryWindowControllerInterface.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsColumns.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

using namespace TVKInnerLibrarySQLiteItemsColumns;

namespace {

using Helper = TVKInnerLibrarySQLiteItemsFileWeakHelper;

// Dates are stored as seconds since 1970 with the milliseconds as a fraction: 1500 ms becomes 1.5.
// An invalid date becomes a null column, so it cannot be confused with 0.0, which is the epoch
// itself.
QVariant secondsOrNil(const QDateTime &date)
{
    return date.isValid() ? QVariant(double(date.toMSecsSinceEpoch()) / 1000.0) : QVariant();
}

// Only a null QString becomes a null column; an empty but non-null one is stored as empty text, so
// the two remain distinct in the file.
QVariant stringOrNil(const QString &string)
{
    return string.isNull() ? QVariant() : QVariant(string);
}

} // namespace

TVKInnerLibrarySQLiteItemsFileWeakHelper::~TVKInnerLibrarySQLiteItemsFileWeakHelper() = default;

// --- Handles ------------------------------------------------------------------------------------

std::unique_ptr<TVKSQLiteFile>
TVKInnerLibrarySQLiteItemsFileWeakHelper::itemsFileHandleForUrl(const QString &url,
                                                                platform::Error *error)
{
    // The order and types here must agree with fixedColumnNames(), fixedColumnTypes() and the
    // FixedColumn enum, because rows are filled by index. With "autoincrement" SQLite does not
    // give the id of a deleted row to a new one.
    const QStringList columnStrings = {
        kItemId + u" integer primary key autoincrement"_s,
        kName + u" text"_s,
        kDateAdded + u" real"_s,
        kLastResolvedExistenceStatus + u" integer"_s,
        kLastResolvedFileContentModificationDate + u" real"_s,
        kLastResolvedFileCreationDate + u" real"_s,
        kLastResolvedFileExtension + u" text"_s,
        kLastResolvedFileName + u" text"_s,
        kLastResolvedFilePath + u" text"_s,
        kLastResolvedFileSize + u" integer"_s,
    };
    std::unique_ptr<TVKSQLiteFile> handle
        = TVKSQLiteFile::initWithSQLiteFileUrl(url, kTableName, columnStrings, {}, error);
    if (!handle) {
        QLM_ERROR(u"Unable to obtain items SQL file: "_s + url);
        return nullptr;
    }
    return handle;
}

std::unique_ptr<TVKSQLiteFile>
TVKInnerLibrarySQLiteItemsFileWeakHelper::itemsFileHandleWithError(platform::Error *error)
{
    platform::setError(error, {});
    // A controller that is gone gives no location, as a library folder that cannot be found.
    TVKLibraryWindowControllerInterface *windowController = libraryWindowController();
    const QString url
        = windowController ? windowController->urlForFile(kItemsFileName, error) : QString();
    if (url.isEmpty()) {
        QLM_ERROR(u"Unable to obtain items file URL."_s);
        return nullptr;
    }
    return itemsFileHandleForUrl(url, error);
}

// Starts every group and one-shot operation with a fresh handle. What belonged to the previous
// handle is dropped first: statement pointers would dangle once it is gone, and the shared texts
// of an earlier read start over.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::openHandle(platform::Error *error)
{
    // The previous handle closes as it goes, finalizing the statements it still holds.
    m_replaceStatement = nullptr;
    m_replaceStatementsLeaving.clear();
    m_selectStatement = nullptr;
    m_sharedExtensions = {};
    m_sharedFolders = {};
    m_sharedAttributeTexts.clear();
    // The right side runs first, so the old handle is destroyed only after the attempt to open the
    // new one. A failed attempt stores null, and the old handle is gone then too.
    m_sqliteFileHandle = itemsFileHandleWithError(error);
    if (!m_sqliteFileHandle) {
        QLM_ERROR(u"Unable to obtain handle"_s);
        return false;
    }
    return true;
}

// Common ending of the three writing groups. The caller has finalized its statements and passes
// the result; m_sqliteFileHandle must not be null here. Only full success lets go of the handle:
// after a failed finalize or close it stays in place until the next openHandle or the helper's
// end.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::endGroup(bool finalized,
                                                        const QString &finalizeFailure,
                                                        const QString &closeFailure)
{
    if (!finalized) {
        QLM_ERROR(finalizeFailure);
        return false;
    }
    if (!m_sqliteFileHandle->close()) {
        QLM_ERROR(closeFailure);
        return false;
    }
    m_sqliteFileHandle.reset();
    return true;
}

// Unlike endGroup, this lets go of the handle even when closing fails, so a one-shot operation
// that gets this far leaves none behind.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::closeOneShotHandle()
{
    const bool closed = m_sqliteFileHandle->close();
    m_sqliteFileHandle.reset();
    if (!closed) {
        QLM_ERROR(u"unable to close"_s);
        return false;
    }
    return true;
}

// --- Insert group -------------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::openForInsertingNewItemsWithError(
    platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // mid(1) leaves out the item id, the first fixed column, so that SQLite assigns it. The nine
    // remaining columns are therefore one place lower in the row than their enum values.
    if (!m_sqliteFileHandle->prepareMultipleInsertsWithColumnNames(fixedColumnNames().mid(1),
                                                                   fixedColumnTypes().mid(1))) {
        QLM_ERROR(u"prepare multiple inserts failed"_s);
        return false;
    }
    return true;
}

// Inserts the whole list in one transaction and collects the new ids in the order of the input.
// When a row fails, the method returns at once without a commit, and `newItemIds` is not touched.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::insertNewItemsWithFileSystemAttributesObjects(
    const QList<TVKFileSystemAttributes> &fileSystemAttributesObjects, QList<quint64> *newItemIds,
    platform::Error *error, Commit commit)
{
    platform::setError(error, {});
    // The open check matters because a failed statement closes the connection while the handle
    // object remains; a later call of the group must then fail here.
    if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen()
        || !m_sqliteFileHandle->beginTransaction()) {
        QLM_ERROR(u"Unable to begin transaction"_s);
        return false;
    }
    QList<quint64> ids;
    ids.reserve(fileSystemAttributesObjects.size());
    for (const TVKFileSystemAttributes &attributes : fileSystemAttributesObjects) {
        quint64 newItemId = 0;
        if (!privateInsertNewItemWithFileSystemAttributes(attributes, error, &newItemId)) {
            QLM_ERROR(u"Unable to insert."_s);
            return false;
        }
        ids.append(newItemId);
    }
    QLM_ASSERT(ids.size() == fileSystemAttributesObjects.size(), u"count mismatch"_s);
    // The ids are handed out before the commit. With Commit::Now a false result can therefore come
    // with a filled list, and with Commit::Later the ids stand for stored rows only once
    // commitInsertedNewItems has succeeded.
    if (newItemIds) {
        *newItemIds = ids;
    }
    // With Commit::Later the transaction stays open, and the caller has to end it with
    // commitInsertedNewItems or rollbackInsertedNewItems.
    return commit == Commit::Later || commitInsertedNewItems(error);
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::commitInsertedNewItems(platform::Error *error)
{
    if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen()
        || !m_sqliteFileHandle->endTransaction(error)) {
        QLM_ERROR(u"Unable to end transaction."_s);
        return false;
    }
    return true;
}

// Answers true when there is nothing left to undo, so it can be called after a failed insert
// without checking the state of the handle first.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::rollbackInsertedNewItems()
{
    // A failed statement has closed the connection already, which discarded the transaction.
    return !m_sqliteFileHandle || !m_sqliteFileHandle->isOpen() || m_sqliteFileHandle->rollback();
}

// Fills the row buffer from the attributes, inserts it with the statement prepared by
// openForInsertingNewItemsWithError and reads the new id from the connection. That id is the one
// of the latest insert, so no other insert may come between the two calls.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::privateInsertNewItemWithFileSystemAttributes(
    const TVKFileSystemAttributes &attributes, platform::Error *error, quint64 *newItemId)
{
    const QString &fileName = attributes.fileName();
    // m_row is a buffer that privateReplaceItemWithItem also fills, at another size. Each slot
    // here is the enum value minus one: NameColumn, 1, goes to slot 0 and FileSizeColumn, 9, to
    // slot 8. Every slot is assigned below, so nothing of the previous row remains.
    m_row.resize(kFixedColumnCount - 1);
    m_row[NameColumn - 1] = fileName.isNull()
        ? QVariant()
        : QVariant(platform::FileSystem::deletingPathExtension(fileName));
    // Taken anew for each row, so items of one call can differ slightly in their date added.
    m_row[DateAddedColumn - 1] = secondsOrNil(QDateTime::currentDateTimeUtc());
    // A new item starts as existing; 1 is also what the replace group writes for a true status.
    m_row[ExistenceStatusColumn - 1] = qint64(1);
    m_row[ContentModificationDateColumn - 1]
        = secondsOrNil(attributes.fileContentModificationDate());
    m_row[CreationDateColumn - 1] = secondsOrNil(attributes.fileCreationDate());
    m_row[ExtensionColumn - 1] = stringOrNil(attributes.fileExtension());
    m_row[FileNameColumn - 1] = stringOrNil(fileName);
    m_row[FilePathColumn - 1] = stringOrNil(attributes.filePath());
    // An unknown size is stored as null, which keeps it apart from a file of 0 bytes.
    m_row[FileSizeColumn - 1]
        = attributes.fileSize() ? QVariant(*attributes.fileSize()) : QVariant();
    if (!m_sqliteFileHandle->insertData(m_row, error)) {
        QLM_ERROR(u"Insert data failed."_s);
        return false;
    }
    *newItemId = m_sqliteFileHandle->lastInsertRowId();
    return true;
}

// Closing without an open group succeeds, so a caller can close on every path. An open transaction
// is not committed here; that is the work of commitInsertedNewItems.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::closeAfterInsertingNewItems()
{
    if (!m_sqliteFileHandle) {
        return true;
    }
    return endGroup(m_sqliteFileHandle->finalizeMultipleInserts(),
                    u"unable to finalize multiple inserts"_s,
                    u"unable to close after multiple inserts"_s);
}

// --- Picking the attributes ---------------------------------------------------------------------

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::attributeUuidStrings(
    const QStringList &attributeUuidStrings, const QStringList &correspondingAttributeTypes,
    std::vector<KeptAttribute> *keptAttributes)
{
    // Narrows the requested attributes to those whose type is registered and whose column is in
    // the open file. The two input lists are parallel, and the kept entries follow their order. An
    // attribute that is left out costs a warning, not the operation; only unreadable column names
    // make this fail.
    QLM_ASSERT(keptAttributes, u"pointers expected"_s);
    keptAttributes->clear();
    QStringList columnNames;
    QStringList columnTypes;
    if (!m_sqliteFileHandle->columnNames(&columnNames, &columnTypes)) {
        QLM_ERROR(u"Unable to obtain column names in SQL file."_s);
        return false;
    }
    // Attribute columns are ours, declared blob; a column that another program added under a
    // UUID without a declared type (listed with an empty one) is not an attribute's.
    QSet<QString> attributeColumns;
    for (qsizetype i = 0; i < columnNames.size(); ++i) {
        if (!columnTypes.at(i).isEmpty() && QLMUuid::isUuidString(columnNames.at(i))) {
            attributeColumns.insert(columnNames.at(i));
        }
    }
    // Without a registry (start-up has already refused to go on then) no type is available.
    const TVKAppLevelTypeHelper *registry = TVKAppLevelTypeHelper::sharedInstance();
    for (qsizetype i = 0; i < attributeUuidStrings.size(); ++i) {
        const QString &uuidString = attributeUuidStrings.at(i);
        const QString &type = correspondingAttributeTypes.at(i);
        if (!registry || !registry->typeIsAvailable(type)) {
            QLM_WARNING(u"Type '"_s + type + u"' is not available. Skipping."_s);
            continue;
        }
        if (!attributeColumns.contains(uuidString)) {
            QLM_WARNING(u"Attribute '"_s + uuidString + u"' not in SQL file. Skipping it."_s);
            continue;
        }
        // Key, type object and storage codes are looked up once per group here, so that the work
        // on each row needs no registry lookup and no parsing of the UUID.
        KeptAttribute kept;
        kept.uuidString = uuidString;
        kept.typeIdentifier = type;
        kept.key = TVKItem::resolveKey(uuidString);
        kept.keyNumber = TVKItemAttributeValues::keyNumber(kept.key.attribute);
        // The registry's own type object, not a copy: the kept attributes must not be used after
        // the registry has let go of it.
        kept.type = qobject_cast<TVKTamsel10TypeProtocol *>(registry->typeDictionary().value(type));
        QLM_ASSERT(kept.type, u"type expected"_s);
        kept.sqliteType = registry->sqliteValueTypeForType(type);
        kept.itemValueType = registry->itemValueTypeForType(type);
        keptAttributes->push_back(std::move(kept));
    }
    return true;
}

// Takes over the kept attributes for the group. Their own order stays as it is, because the
// replace columns and the bound row are numbered by it; only the separate index list is sorted.
void TVKInnerLibrarySQLiteItemsFileWeakHelper::keepAttributes(
    std::vector<KeptAttribute> keptAttributes)
{
    m_keptAttributes = std::move(keptAttributes);
    // Read in the order of their keys, so that every row's dictionary is built front to back.
    m_readOrder.resize(m_keptAttributes.size());
    // For the UUID strings C, A, B the indexes 0, 1, 2 are sorted to 1, 2, 0, so reading visits A,
    // B, C while C is still attribute 0.
    std::iota(m_readOrder.begin(), m_readOrder.end(), size_t(0));
    std::sort(m_readOrder.begin(), m_readOrder.end(), [this](size_t a, size_t b) {
        return m_keptAttributes[a].uuidString < m_keptAttributes[b].uuidString;
    });
    // Rebuilt from the kept entries, so the two lists stay parallel and leave out the attributes
    // that were skipped.
    m_attributeUuidStrings.clear();
    m_correspondingAttributeTypes.clear();
    for (const KeptAttribute &kept : m_keptAttributes) {
        m_attributeUuidStrings.append(kept.uuidString);
        m_correspondingAttributeTypes.append(kept.typeIdentifier);
    }
}

// --- Replace group ------------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::openForReplacingItemsUsingAttributeUuidStrings(
    const QStringList &attributeUuidStrings, const QStringList &correspondingAttributeTypes,
    platform::Error *error)
{
    // The file has to be open before the attributes can be picked, since its columns decide which
    // are kept. Those then fix the column list, which in turn fixes the statement.
    QLM_ASSERT(attributeUuidStrings.size() == correspondingAttributeTypes.size(),
               u"nil array or count mismatch"_s);
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    std::vector<KeptAttribute> kept;
    if (!this->attributeUuidStrings(attributeUuidStrings, correspondingAttributeTypes, &kept)) {
        QLM_ERROR(u"Unable to obtain intersected arrays."_s);
        return false;
    }

    QStringList columns = fixedColumnNames();
    TVKSQLiteFile::ColumnTypes types = fixedColumnTypes();
    // Attribute i gets column 10 + i, behind the ten fixed columns. The row filled in
    // privateReplaceItemWithItem and the numbers in replaceStatementFor count the same way.
    for (const KeptAttribute &attribute : kept) {
        columns.append(attribute.uuidString);
        types.append(attribute.sqliteType);
    }
    // Must be set before replaceQuery is called, which reads the column list from this member.
    m_replaceColumns = std::move(columns);
    if (!m_sqliteFileHandle->prepareQuery(replaceQuery({}), &m_replaceStatement)) {
        QLM_ERROR(u"prepare multiple inserts failed"_s);
        platform::setError(error, m_sqliteFileHandle->lastError());
        return false;
    }
    m_replaceColumnTypes = types;
    keepAttributes(std::move(kept));
    return true;
}

// Builds the upsert for the group's columns, where `columnsLeftAlone` holds indexes into
// m_replaceColumns. With the columns itemId, name, dateAdded and the list {1}, all three are
// inserted as ?1, ?2, ?3, but on a conflict only dateAdded is updated and the stored name stays.
QString
TVKInnerLibrarySQLiteItemsFileWeakHelper::replaceQuery(const QList<int> &columnsLeftAlone) const
{
    // An upsert, not "insert or replace": a replaced row would lose the values of every column
    // that is not listed here, the attributes of plug-ins that another installation of the
    // library has and this one lacks among them. A row that is no longer in the table is still
    // inserted whole.
    QStringList quoted;
    QStringList parameters;
    QStringList updates;
    for (int i = 0; i < int(m_replaceColumns.size()); ++i) {
        const QString column = TVKSQLiteFile::quotedIdentifier(m_replaceColumns.at(i));
        quoted.append(column);
        parameters.append(u'?' + QString::number(i + 1));
        // A column left alone is missing from the update part only. The parameter numbers are thus
        // the same in every variant, and one row layout and one list of types bind to all of them.
        // The item id is the conflict key and needs no update.
        if (i != ItemIdColumn && !columnsLeftAlone.contains(i)) {
            updates.append(column + u"=excluded."_s + column);
        }
    }
    // With no column to update, "update set" would have nothing after it and would not parse, so
    // the conflict then does nothing.
    return u"insert into "_s + kTableName + u" ("_s + quoted.join(u',') + u") values ("_s
        + parameters.join(u',') + u") on conflict("_s + TVKSQLiteFile::quotedIdentifier(kItemId)
        + u") do "_s + (updates.isEmpty() ? u"nothing"_s : u"update set "_s + updates.join(u','))
        + u';';
}

// Chooses the statement that fits the item. A column whose stored value the item reports as
// undecoded is left out of the update, because the item has no usable value for it and writing
// would destroy what the file holds. Null is returned when preparing fails, and the caller fails
// the row.
sqlite3_stmt *TVKInnerLibrarySQLiteItemsFileWeakHelper::replaceStatementFor(const TVKItem &item)
{
    if (!item.hasUndecodedValues()) {
        return m_replaceStatement;
    }
    QList<int> columnsLeftAlone;
    // The column number serves as the property number. The static_assert beside fixedColumnNames
    // checks this for the name, the date added and the resolved file columns, so a reordered enum
    // stops the build.
    for (int column = 0; column < kFixedColumnCount; ++column) {
        if (item.hasUndecodedValue(static_cast<TVKItem::Property>(column))) {
            columnsLeftAlone.append(column);
        }
    }
    for (size_t i = 0; i < m_keptAttributes.size(); ++i) {
        if (item.hasUndecodedAttributeValue(m_keptAttributes[i].key)) {
            // The third kept attribute, i = 2, is column 12.
            columnsLeftAlone.append(kFixedColumnCount + int(i));
        }
    }
    // Possible although the item has undecoded values: they can belong to an attribute that this
    // group did not keep. The statement does not touch that column anyway, so the ordinary one
    // will do.
    if (columnsLeftAlone.isEmpty()) {
        return m_replaceStatement;
    }
    // The statements are cached by their list of columns. Both loops append in ascending order, so
    // the same set of columns gives the same key and is prepared once per group. An unknown key
    // yields null.
    if (sqlite3_stmt *statement = m_replaceStatementsLeaving.value(columnsLeftAlone)) {
        return statement;
    }
    sqlite3_stmt *statement = nullptr;
    if (!m_sqliteFileHandle->prepareQuery(replaceQuery(columnsLeftAlone), &statement)) {
        return nullptr;
    }
    m_replaceStatementsLeaving.insert(columnsLeftAlone, statement);
    return statement;
}

// Writes all items in one transaction, so a failure at any item keeps the earlier ones of the call
// out of the file as well.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::replaceItems(
    std::span<const std::shared_ptr<TVKItem>> items, platform::Error *error)
{
    platform::setError(error, {});
    // Nothing to write succeeds before the handle is looked at, even with no group open.
    if (items.empty()) {
        return true;
    }
    // Every failure hands up its cause: on a full disk the step of a row, or the commit that
    // writes the journal, is where it shows.
    const auto failed = [&] {
        // Fills in the connection's last error only where no cause is set yet, so a more exact one
        // from the failing row is kept.
        if (error && error->isNull() && m_sqliteFileHandle) {
            *error = m_sqliteFileHandle->lastError();
        }
        return false;
    };
    if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen()
        || !m_sqliteFileHandle->beginTransaction()) {
        QLM_ERROR(u"Unable to begin transaction"_s);
        return failed();
    }
    for (const std::shared_ptr<TVKItem> &item : items) {
        QLM_ASSERT(item, u"item expected"_s);
        if (!privateReplaceItemWithItem(*item, error)) {
            QLM_ERROR(u"Unable to replace"_s);
            return failed();
        }
    }
    if (!m_sqliteFileHandle->endTransaction()) {
        QLM_ERROR(u"Unable to end transaction."_s);
        return failed();
    }
    return true;
}

// Lays the item out as one row in the column order of
// openForReplacingItemsUsingAttributeUuidStrings, then binds, steps and resets the matching
// statement. It relies on the transaction that replaceItems has begun.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::privateReplaceItemWithItem(const TVKItem &item,
                                                                          platform::Error *error)
{
    m_row.resize(kFixedColumnCount + qsizetype(m_keptAttributes.size()));
    // SQLite integers are signed 64-bit values, hence the cast; the same is done wherever an id is
    // bound.
    m_row[ItemIdColumn] = qint64(item.itemId());
    m_row[NameColumn] = stringOrNil(item.name());
    m_row[DateAddedColumn] = secondsOrNil(item.dateAdded());
    m_row[ExistenceStatusColumn] = qint64(item.lastResolvedExistenceStatus() ? 1 : 0);
    m_row[ContentModificationDateColumn]
        = secondsOrNil(item.lastResolvedFileContentModificationDate());
    m_row[CreationDateColumn] = secondsOrNil(item.lastResolvedFileCreationDate());
    m_row[ExtensionColumn] = stringOrNil(item.lastResolvedFileExtension());
    m_row[FileNameColumn] = stringOrNil(item.lastResolvedFileName());
    m_row[FilePathColumn] = stringOrNil(item.lastResolvedFilePath());
    const std::optional<qint64> size = item.lastResolvedFileSize();
    m_row[FileSizeColumn] = size ? QVariant(*size) : QVariant();
    for (size_t i = 0; i < m_keptAttributes.size(); ++i) {
        const KeptAttribute &attribute = m_keptAttributes[i];
        QVariant object
            = attribute.type->sqliteObjectFromItemObject(item.valueForResolvedKey(attribute.key));
        // A value of the wrong class, such as a string for a blob column, becomes null and does
        // not fail the item. The null is then written like any other value and replaces what the
        // row had in that column, unless the column is left alone.
        if (!isNil(object) && !hasClassOfSqliteType(object, attribute.sqliteType)) {
            QLM_WARNING(u"SQLite object '"_s + describe(object) + u"' for attribute '"_s
                        + attribute.uuidString + u"' has invalid type. Skipping."_s);
            object = QVariant();
        }
        m_row[kFixedColumnCount + qsizetype(i)] = std::move(object);
    }

    TVKSQLiteFile &file = *m_sqliteFileHandle;
    sqlite3_stmt *statement = replaceStatementFor(item);
    bool isDone = false;
    // The order counts: each step runs only if the one before it succeeded, so a row that was not
    // bound completely is never executed.
    if (!statement || !file.bindDataArray(m_row, m_replaceColumnTypes, statement)
        || !file.executeNext(&isDone, nullptr, error, statement)) {
        QLM_ERROR(u"Insert data failed."_s);
        return false;
    }
    if (!isDone) {
        // An insert gives no row; one that does is not ours, and the group cannot go on.
        QLM_ERROR(u"Insert data failed."_s);
        file.close();
        return false;
    }
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so the next
    // item that uses this one depends on the reset.
    if (!file.resetPreparedStatement(statement)) {
        QLM_ERROR(u"Insert data failed."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::closeAfterReplacingItems()
{
    if (!m_sqliteFileHandle) {
        return true;
    }
    // After a failed statement the handle has finalized it already; this is then a no-op.
    bool finalized = m_sqliteFileHandle->finalizePreparedStatement(m_replaceStatement);
    m_replaceStatement = nullptr;
    for (sqlite3_stmt *statement : std::as_const(m_replaceStatementsLeaving)) {
        // The finalize call stands before `&&` so that it runs for every statement, even after an
        // earlier one has failed.
        finalized = m_sqliteFileHandle->finalizePreparedStatement(statement) && finalized;
    }
    // These pointers are finalized now and must not be found again by replaceStatementFor.
    m_replaceStatementsLeaving.clear();
    return endGroup(finalized, u"unable to finalize multiple inserts"_s,
                    u"unable to close after multiple inserts"_s);
}

// --- Delete group -------------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::openForDeletingItemsWithError(platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    // One statement with a single integer parameter serves the whole group; deleteItemsWithIds
    // runs it once per id.
    if (!m_sqliteFileHandle->prepareForDeletingRowsWithWhereClause(
            kItemId + u"=?1"_s, {TVKSQLiteFile::IntegerColumn})) {
        QLM_ERROR(u"prepare delete failed"_s);
        return false;
    }
    return true;
}

// Deletes all ids in one transaction. An empty list succeeds without needing an open group.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::deleteItemsWithIds(const QList<quint64> &itemIds,
                                                                  platform::Error *error)
{
    platform::setError(error, {});
    if (itemIds.isEmpty()) {
        return true;
    }
    // The cause goes up: a read-only library refuses the first row, a full disk the commit.
    const auto failed = [&] {
        if (m_sqliteFileHandle) {
            // The cause always comes from the connection, since privateDeleteItemWithId has no
            // error of its own to hand up.
            platform::setError(error, m_sqliteFileHandle->lastError());
        }
        return false;
    };
    if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen()
        || !m_sqliteFileHandle->beginTransaction()) {
        QLM_ERROR(u"Unable to begin transaction"_s);
        return failed();
    }
    for (const quint64 itemId : itemIds) {
        if (!privateDeleteItemWithId(itemId)) {
            QLM_ERROR(u"Unable to private delete"_s);
            return failed();
        }
    }
    if (!m_sqliteFileHandle->endTransaction()) {
        QLM_ERROR(u"Unable to end transaction."_s);
        return failed();
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::privateDeleteItemWithId(quint64 itemId)
{
    if (!m_sqliteFileHandle->executeDeleteForWhereValues(QVariantList{qint64(itemId)})) {
        QLM_ERROR(u"Execute delete failed."_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::closeAfterDeletingItems()
{
    if (!m_sqliteFileHandle) {
        return true;
    }
    // finalizeDeleteRows runs before endGroup is entered, so the statement is finalized before the
    // connection closes.
    return endGroup(m_sqliteFileHandle->finalizeDeleteRows(), u"unable to finalize delete"_s,
                    u"unable to close after delete"_s);
}

// --- One-shot operations ------------------------------------------------------------------------

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::itemCount(quint64 *count, platform::Error *error)
{
    QLM_ASSERT(count, u"count pointer expected"_s);
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    if (!m_sqliteFileHandle->rowCount(count)) {
        QLM_ERROR(u"unable to get count"_s);
        return false;
    }
    return closeOneShotHandle();
}

std::optional<QStringList>
TVKInnerLibrarySQLiteItemsFileWeakHelper::columnNamesWithError(platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return std::nullopt;
    }
    std::optional<QStringList> names = m_sqliteFileHandle->columnNames();
    if (!names) {
        QLM_ERROR(u"unable to get column names from items file"_s);
        return std::nullopt;
    }
    // A failed close discards names that were already read: the caller gets either a fully
    // successful operation or nothing.
    if (!closeOneShotHandle()) {
        return std::nullopt;
    }
    return names;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::addNewBlobColumnWithName(const QString &columnName,
                                                                        platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    if (!m_sqliteFileHandle->addNewBlobColumnWithName(columnName, error)) {
        QLM_ERROR(u"Unable to add BLOB column with name '"_s + columnName + u'\'');
        return false;
    }
    return closeOneShotHandle();
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::removeColumnsWithNames(
    const QStringList &columnNames, platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    if (!m_sqliteFileHandle->removeColumnsWithNames(columnNames, kItemId)) {
        QLM_ERROR(u"Unable to remove columns: "_s + columnNames.join(u", "_s));
        return false;
    }
    return closeOneShotHandle();
}

// Tells whether at least one of the attributes has a stored value in some row. `holdsValue` is
// left as it was when a name is refused or the file does not open, so it counts only with a true
// result.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::attributeColumnsHoldAValue(
    const QStringList &attributeUuidStrings, bool *holdsValue, platform::Error *error)
{
    QLM_ASSERT(holdsValue, u"pointer expected"_s);
    platform::setError(error, {});
    // The names go into the statement as identifiers (a column name cannot be bound): only an
    // attribute's UUID string is ever asked about.
    for (const QString &uuidString : attributeUuidStrings) {
        if (!QLMUuid::isUuidString(uuidString)) {
            QLM_ERROR(u"Not an attribute UUID string: '"_s + uuidString + u'\'');
            return false;
        }
    }
    // Comes after the check of all names, so one wrong name refuses the call before the file is
    // opened.
    if (!openHandle(error)) {
        return false;
    }
    *holdsValue = false;
    for (const QString &uuidString : attributeUuidStrings) {
        bool holds = false;
        if (!m_sqliteFileHandle->columnHoldsValue(uuidString, &holds)) {
            QLM_ERROR(u"Unable to look for values of attribute "_s + uuidString);
            return false;
        }
        if (holds) {
            *holdsValue = true;
            // One column with a value settles the answer; the others need no query.
            break;
        }
    }
    return closeOneShotHandle();
}

// Opening is the whole task here: itemsFileHandleForUrl passes the table definition along, and the
// handle is closed again at once.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::onlyOpenWithError(platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    return closeOneShotHandle();
}

// Looks up each id with one prepared statement and collects those that have a row. For the ids 3,
// 7, 7, 9 and rows 3 and 7 the set is {3, 7}; duplicates are looked up again but stored once.
// After a failure it can still hold the ids found until then.
bool TVKInnerLibrarySQLiteItemsFileWeakHelper::existingItemIds(const QList<quint64> &itemIds,
                                                               QSet<quint64> *existing,
                                                               platform::Error *error)
{
    QLM_ASSERT(existing, u"pointer expected"_s);
    existing->clear();
    platform::setError(error, {});
    if (itemIds.isEmpty()) {
        return true;
    }
    if (!openHandle(error)) {
        return false;
    }
    TVKSQLiteFile &file = *m_sqliteFileHandle;
    // Holds a reference to the handle's file, so it may be used only until closeOneShotHandle
    // destroys that object.
    const auto failed = [&file, error](const QString &message) {
        QLM_ERROR(message);
        platform::setError(error, file.lastError());
        return false;
    };
    sqlite3_stmt *statement = nullptr;
    if (!file.prepareQuery(u"select "_s + TVKSQLiteFile::quotedIdentifier(kItemId) + u" from "_s
                               + kTableName + u" where "_s
                               + TVKSQLiteFile::quotedIdentifier(kItemId) + u" = ?1;"_s,
                           &statement)) {
        return failed(u"unable to prepare looking for items"_s);
    }
    for (const quint64 itemId : itemIds) {
        bool gotResults = false;
        // A single step is enough, because the id is the primary key and matches at most one row.
        // The reset ends that step so that the next id can be bound.
        if (!file.bindInteger(qint64(itemId), 1, statement)
            || !file.executeNext(nullptr, &gotResults, nullptr, statement)
            || !file.resetPreparedStatement(statement)) {
            return failed(u"unable to look for item "_s + QString::number(itemId));
        }
        if (gotResults) {
            existing->insert(itemId);
        }
    }
    // Finalized here while the handle still exists, so that a failure can be reported with the
    // connection's last error.
    if (!file.finalizePreparedStatement(statement)) {
        return failed(u"unable to finalize looking for items"_s);
    }
    return closeOneShotHandle();
}
