// The read group of TVKInnerLibrarySQLiteItemsFileWeakHelper: the items file's rows as items,
// with what cannot be decoded (a number that is no date, text that is not UTF-8, a value of the
// wrong class for its attribute) read as no value and marked undecoded.

#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"

#include "platform/Log.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsColumns.h"
#include "storage/items/TVKFileSystemAttributes.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"

#include <QDateTime>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace TVKInnerLibrarySQLiteItemsColumns;

namespace {

// QDateTime counts milliseconds in 64 bits; a stored number of seconds beyond about 300,000
// years (another writer's, or a damaged file's) is no date.
constexpr double kLargestSeconds = 1e13;

// A number that is no date reads as no date and is marked undecoded under `property`.
QDateTime dateFromSeconds(std::optional<double> seconds, const QString &column, qint64 itemId,
                          TVKItem::Property property, quint16 *undecodedProperties)
{
    if (!seconds) {
        return {};
    }
    const double value = *seconds;
    if (!std::isfinite(value) || std::fabs(value) > kLargestSeconds) {
        QLM_WARNING(u"Value "_s + QString::number(value) + u" of column '"_s + column
                    + u"' of item "_s + QString::number(itemId)
                    + u" is not a date. Reading it as no date."_s);
        *undecodedProperties |= TVKItem::propertyBit(property);
        return {};
    }
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(value * 1000.0)), Qt::UTC);
}

// A number or data attribute column's value in its storage kind; nil for NULL. (Texts come
// through the read group's shared texts.)
QVariant sqliteObject(TVKSQLiteFile &file, int column, TVKSQLiteFile::ColumnType sqliteType,
                      sqlite3_stmt *row)
{
    switch (sqliteType) {
    case TVKSQLiteFile::IntegerColumn:
        if (const std::optional<qint64> value = file.integerFromColumn(column, row)) {
            return *value;
        }
        return {};
    case TVKSQLiteFile::DoubleColumn:
        if (const std::optional<double> value = file.doubleFromColumn(column, row)) {
            return *value;
        }
        return {};
    case TVKSQLiteFile::TextColumn:
    case TVKSQLiteFile::BlobColumn:
        break;
    }
    return file.dataResultFromColumn(column, row);
}

// A stored value in its own storage class, for a log line.
QVariant storedValue(TVKSQLiteFile &file, int column, sqlite3_stmt *row)
{
    switch (file.rawDataType(column, row)) {
    case TVKSQLiteFile::RawInteger:
        return file.integerResultFromColumn(column, row);
    case TVKSQLiteFile::RawDouble:
        return file.doubleResultFromColumn(column, row);
    case TVKSQLiteFile::RawText:
        return file.stringResultFromColumn(column, row);
    case TVKSQLiteFile::RawBlob:
        return file.dataResultFromColumn(column, row);
    default:
        return {};
    }
}

// Whether the stored file name is the stored name, a dot and the stored extension (the name
// alone when there is no extension), with the name and the extension read into `values`: the
// bytes are compared, which spares the file name's conversion. Only for a name and an extension
// that were read as they stand, so that the composed text is the file name's.
bool fileNameIsComposed(TVKSQLiteFile &file, sqlite3_stmt *row, const TVKItem::StoredValues &values)
{
    constexpr quint16 kParts = TVKItem::propertyBit(TVKItem::Property::Name)
        | TVKItem::propertyBit(TVKItem::Property::LastResolvedFileExtension);
    if (values.name.isEmpty() || (values.undecodedProperties & kParts) != 0) {
        return false;
    }
    const QByteArrayView fileName = file.textBytesFromColumn(FileNameColumn, row);
    const QByteArrayView name = file.textBytesFromColumn(NameColumn, row);
    const QByteArrayView extension = file.textBytesFromColumn(ExtensionColumn, row);
    if (extension.isEmpty()) {
        return fileName == name;
    }
    return fileName.size() == name.size() + 1 + extension.size() && fileName.startsWith(name)
        && fileName[name.size()] == '.' && fileName.endsWith(extension);
}

// Whether the value of a column of numbers (`sqliteType` Integer or Double) is stored as one: a
// number, NULL, or a text that is one number and nothing else. SQLite reads any other text, and
// data, as 0 or as its leading digits, a value that was never stored; such a value (another
// writer's, or a damaged file's) is not decoded, so that a save of its item leaves it as stored.
bool storedAsNumber(TVKSQLiteFile &file, int column, TVKSQLiteFile::ColumnType sqliteType,
                    sqlite3_stmt *row)
{
    switch (file.rawDataType(column, row)) {
    case TVKSQLiteFile::RawText: {
        const QByteArray text = file.textBytesFromColumn(column, row).toByteArray();
        bool ok = false;
        if (sqliteType == TVKSQLiteFile::IntegerColumn) {
            text.toLongLong(&ok);
        } else {
            text.toDouble(&ok);
        }
        return ok;
    }
    case TVKSQLiteFile::RawBlob:
        return false;
    default:
        return true;
    }
}

} // namespace

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::openForGettingAllItemsUsingAttributeUuidStrings(
    const QStringList &attributeUuidStrings, const QStringList &correspondingAttributeTypes,
    platform::Error *error)
{
    return openReadGroup(attributeUuidStrings, correspondingAttributeTypes, std::nullopt, error);
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::
    openForGettingItemsAfterItemIdUsingAttributeUuidStrings(
        quint64 itemId, const QStringList &attributeUuidStrings,
        const QStringList &correspondingAttributeTypes, platform::Error *error)
{
    return openReadGroup(attributeUuidStrings, correspondingAttributeTypes, itemId, error);
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::openReadGroup(
    const QStringList &attributeUuidStrings, const QStringList &correspondingAttributeTypes,
    std::optional<quint64> afterItemId, platform::Error *error)
{
    QLM_ASSERT(attributeUuidStrings.size() == correspondingAttributeTypes.size(),
               u"nil array or count mismatch"_s);
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    QStringList columns = fixedColumnNames();
    TVKSQLiteFile::ColumnTypes types = fixedColumnTypes();
    std::vector<KeptAttribute> kept;
    if (!attributeUuidStrings.isEmpty()) {
        if (!this->attributeUuidStrings(attributeUuidStrings, correspondingAttributeTypes, &kept)) {
            QLM_ERROR(u"Unable to obtain intersected arrays."_s);
            return false;
        }
        for (const KeptAttribute &attribute : kept) {
            columns.append(attribute.uuidString);
            types.append(attribute.sqliteType);
        }
    }
    keepAttributes(std::move(kept));
    m_sharedAttributeTexts = std::vector<TVKSharedColumnTexts>(m_keptAttributes.size());
    // A statement of the group's own rather than the handle's select, so that its rows can be
    // read column by column (itemAvailable).
    QStringList quoted;
    for (const QString &column : std::as_const(columns)) {
        quoted.append(TVKSQLiteFile::quotedIdentifier(column));
    }
    m_selectQuery = u"select "_s + quoted.join(u',') + u" from "_s + kTableName;
    if (!afterItemId) {
        if (!m_sqliteFileHandle->prepareQuery(m_selectQuery + u';', &m_selectStatement)) {
            QLM_ERROR(u"unable to prepare getting all rows"_s);
            return false;
        }
        return true;
    }
    // Not kept in m_selectQuery: the parts of a whole read add a where clause of their own.
    const QString query
        = m_selectQuery + u" where "_s + TVKSQLiteFile::quotedIdentifier(kItemId) + u" > ?1;"_s;
    if (!m_sqliteFileHandle->prepareQuery(query, &m_selectStatement)
        || !m_sqliteFileHandle->bindInteger(
            qint64(std::min<quint64>(*afterItemId, quint64(std::numeric_limits<qint64>::max()))), 1,
            m_selectStatement)) {
        QLM_ERROR(u"unable to prepare getting the rows after an item"_s);
        return false;
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::itemAvailable(
    bool *available, quint64 *itemId, QString *name, QDateTime *dateAdded,
    bool *lastResolvedExistenceStatus, TVKFileSystemAttributes *fileSystemAttributes,
    TVKItemAttributeValues *attributeValues, TVKItem::UndecodedValues *undecodedValues)
{
    QLM_ASSERT(available, u"available pointer expected"_s);
    if (undecodedValues) {
        undecodedValues->clear();
    }
    RowParts parts;
    parts.name = name != nullptr;
    parts.dateAdded = dateAdded != nullptr;
    parts.existenceStatus = lastResolvedExistenceStatus != nullptr;
    parts.fileSystemAttributes = fileSystemAttributes != nullptr;
    parts.attributeValues = attributeValues != nullptr;
    parts.sharedTexts = false;
    parts.composedFileNames = false;
    TVKItem::StoredValues values;
    if (!readRow(available, parts, &values)) {
        return false;
    }
    if (!*available) {
        return true;
    }
    if (itemId) {
        *itemId = values.itemId;
    }
    if (name) {
        *name = std::move(values.name);
    }
    if (dateAdded) {
        *dateAdded = std::move(values.dateAdded);
    }
    if (lastResolvedExistenceStatus) {
        *lastResolvedExistenceStatus = values.lastResolvedExistenceStatus;
    }
    if (fileSystemAttributes) {
        // Made where the caller keeps it rather than as a temporary that is moved in and then
        // destroyed, for every row of a read. Nothing between the two steps can throw: the
        // constructor only moves.
        std::destroy_at(fileSystemAttributes);
        std::construct_at(
            fileSystemAttributes, std::move(values.lastResolvedFileContentModificationDate),
            std::move(values.lastResolvedFileCreationDate),
            std::move(values.lastResolvedFileExtension), std::move(values.lastResolvedFileName),
            std::move(values.lastResolvedFilePath), values.lastResolvedFileSize);
    }
    if (undecodedValues) {
        undecodedValues->properties = values.undecodedProperties;
    }
    if (attributeValues && !m_keptAttributes.empty()) {
        // The decoded values go out in one block, in their key order; the undecoded ones are named
        // instead.
        if (undecodedValues) {
            for (const TVKItemAttributeValues::Cell &cell : m_rowCells) {
                if (cell.isUndecoded()) {
                    undecodedValues->attributeKeys.append(*cell.key());
                }
            }
        }
        *attributeValues = m_rowCells.take(false);
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::itemAvailable(bool *available,
                                                             TVKItemsStore::Items *items)
{
    QLM_ASSERT(available && items, u"pointers expected"_s);
    TVKItem::StoredValues values;
    if (!readRow(available, RowParts(), &values)) {
        return false;
    }
    if (*available) {
        // One allocation of the exact size, which the item keeps.
        values.attributeValues = m_rowCells.take(true);
        items->emplace_back(std::move(values));
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::readRow(bool *available, const RowParts &parts,
                                                       TVKItem::StoredValues *values)
{
    *available = false;
    m_rowCells.clear();
    sqlite3_stmt *row = m_selectStatement;
    for (;;) {
        bool gotRow = false;
        if (!m_sqliteFileHandle || !m_sqliteFileHandle->isOpen() || !row
            || !m_sqliteFileHandle->executeNext(nullptr, &gotRow, nullptr, row)) {
            QLM_ERROR(u"unable to get data"_s);
            return false;
        }
        if (!gotRow) {
            return true;
        }
        // Our table makes itemId the integer primary key; a table that another writer made (or
        // a damaged file) can hold rows without one, and such a row is no item.
        if (m_sqliteFileHandle->rawDataType(ItemIdColumn, row) == TVKSQLiteFile::RawInteger) {
            break;
        }
        QLM_WARNING(u"Invalid itemId '"_s
                    + describe(storedValue(*m_sqliteFileHandle, ItemIdColumn, row))
                    + u"' in table '"_s + kTableName + u"'. Skipping the row."_s);
    }
    // Read column by column into the values: a library's load reads every row, and a list of
    // values per row would cost as much again as the rest of the reading.
    TVKSQLiteFile &file = *m_sqliteFileHandle;
    const qint64 id = file.integerFromColumn(ItemIdColumn, row).value_or(0);
    values->itemId = quint64(id);
    const auto text = [&](FixedColumn column) {
        bool notUtf8 = false;
        QString string = file.stringFromColumn(column, row, &notUtf8);
        if (notUtf8) {
            values->undecodedProperties |= TVKItem::propertyBit(TVKItem::Property(column));
        }
        return string;
    };
    const auto date = [&](FixedColumn column, const QString &columnName) {
        if (!storedAsNumber(file, column, TVKSQLiteFile::DoubleColumn, row)) {
            QLM_WARNING(u"Value '"_s + describe(storedValue(file, column, row)) + u"' of column '"_s
                        + columnName + u"' of item "_s + QString::number(id)
                        + u" is not a date. Reading it as no date."_s);
            values->undecodedProperties |= TVKItem::propertyBit(TVKItem::Property(column));
            return QDateTime();
        }
        return dateFromSeconds(file.doubleFromColumn(column, row), columnName, id,
                               static_cast<TVKItem::Property>(column),
                               &values->undecodedProperties);
    };
    if (parts.name) {
        values->name = text(NameColumn);
    }
    if (parts.dateAdded) {
        values->dateAdded = date(DateAddedColumn, kDateAdded);
    }
    if (parts.existenceStatus) {
        const std::optional<qint64> status = file.integerFromColumn(ExistenceStatusColumn, row);
        values->lastResolvedExistenceStatus = status && *status != 0;
    }
    if (parts.fileSystemAttributes) {
        values->lastResolvedFileContentModificationDate
            = date(ContentModificationDateColumn, kLastResolvedFileContentModificationDate);
        values->lastResolvedFileCreationDate
            = date(CreationDateColumn, kLastResolvedFileCreationDate);
        const auto folderOrExtension = [&](FixedColumn column, TVKSharedColumnTexts &table,
                                           QString *string, TVKItemText *shared) {
            if (!parts.sharedTexts) {
                *string = text(column);
                return;
            }
            bool notUtf8 = false;
            TVKSharedColumnTexts::Text found = sharedColumnText(table, column, true, &notUtf8);
            if (notUtf8) {
                values->undecodedProperties |= TVKItem::propertyBit(TVKItem::Property(column));
            }
            *shared = std::move(found.itemText);
            if (shared->isEmpty()) {
                *string = std::move(found.string);
            }
        };
        folderOrExtension(ExtensionColumn, m_sharedExtensions, &values->lastResolvedFileExtension,
                          &values->sharedLastResolvedFileExtension);
        if (parts.composedFileNames && parts.name && fileNameIsComposed(file, row, *values)) {
            values->lastResolvedFileNameIsComposed = true;
        } else {
            values->lastResolvedFileName = text(FileNameColumn);
        }
        folderOrExtension(FilePathColumn, m_sharedFolders, &values->lastResolvedFilePath,
                          &values->sharedLastResolvedFilePath);
        values->lastResolvedFileSize = file.integerFromColumn(FileSizeColumn, row);
    }
    // Whether the stored value of attribute `i`, in a column of numbers, is one (storedAsNumber).
    const auto numberStored = [&](size_t i) {
        const TVKSQLiteFile::ColumnType sqliteType = m_keptAttributes[i].sqliteType;
        return (sqliteType != TVKSQLiteFile::DoubleColumn
                && sqliteType != TVKSQLiteFile::IntegerColumn)
            || storedAsNumber(file, kFixedColumnCount + int(i), sqliteType, row);
    };
    // What the plug-in converts: an attribute's stored value as its column's storage kind (a
    // text, an integer, a double or data), so that it always has the class that the plug-in
    // expects of it; nil for NULL, for text that is not UTF-8 and for a column of numbers that
    // holds no number (`undecodable` then says so). A text's item text, as the column's table
    // shares it, goes to `shared`.
    const auto attributeObject = [&](size_t i, bool *undecodable, TVKItemText *shared) -> QVariant {
        const KeptAttribute &attribute = m_keptAttributes[i];
        const int column = kFixedColumnCount + int(i);
        if (attribute.sqliteType != TVKSQLiteFile::TextColumn) {
            if (!numberStored(i)) {
                QLM_WARNING(u"Value '"_s + describe(storedValue(file, column, row))
                            + u"' of attribute '"_s + attribute.uuidString + u"' of item "_s
                            + QString::number(id) + u" is not a number. Reading it as no value."_s);
                *undecodable = true;
                return {};
            }
            return sqliteObject(file, column, attribute.sqliteType, row);
        }
        TVKSharedColumnTexts::Text text
            = sharedColumnText(m_sharedAttributeTexts[i], column, false, undecodable);
        QString string = std::move(text.string);
        if (string.isNull()) {
            return {};
        }
        *shared = std::move(text.itemText);
        // Made in place and the text moved in: QVariant's constructor would copy it, a
        // reference count up and down again for every text of a load.
        QVariant object(QMetaType::fromType<QString>());
        *static_cast<QString *>(object.data()) = std::move(string);
        return object;
    };
    // A stored real that the plug-in converts without QVariants (itemNumberFromSqliteDouble) into
    // the row's cells; false when it leaves the value to itemObjectFromSqliteObject(): when it does
    // not answer, when the row stores NULL, and when its answer is not of the attribute's kind,
    // which that call then reports as for any value.
    const auto putNumber = [&](size_t i) {
        using ItemNumber = TVKTamsel10TypeProtocol::ItemNumber;
        using ItemValueType = TVKTamsel10TypeProtocol::ItemValueType;
        const KeptAttribute &attribute = m_keptAttributes[i];
        if (!numberStored(i)) {
            return false;
        }
        const std::optional<double> stored = file.doubleFromColumn(kFixedColumnCount + int(i), row);
        if (!stored) {
            return false;
        }
        const ItemNumber value = attribute.type->itemNumberFromSqliteDouble(*stored);
        switch (value.kind) {
        case ItemNumber::Kind::Unanswered:
            return false;
        case ItemNumber::Kind::Nil:
            m_rowCells.put(attribute.keyNumber, QVariant());
            return true;
        case ItemNumber::Kind::Number:
            if (attribute.itemValueType != ItemValueType::Number) {
                return false;
            }
            m_rowCells.putNumber(attribute.keyNumber, value.number);
            return true;
        case ItemNumber::Kind::UtcDate:
            if (attribute.itemValueType != ItemValueType::Date) {
                return false;
            }
            m_rowCells.putUtcDate(attribute.keyNumber, value.utcMilliseconds);
            return true;
        }
        return false;
    };
    if (parts.attributeValues) {
        for (const size_t i : m_readOrder) {
            const KeptAttribute &attribute = m_keptAttributes[i];
            if (attribute.sqliteType == TVKSQLiteFile::DoubleColumn && putNumber(i)) {
                continue;
            }
            bool undecodable = false;
            TVKItemText sharedText;
            const QVariant object = attributeObject(i, &undecodable, &sharedText);
            // The value in memory goes into its cell as the plug-in made it; an invalid value
            // stands for a stored one that reads as none or that the plug-in refuses, which was
            // not decoded. Nothing when the row stores none.
            QVariant value
                = undecodable ? QVariant() : attribute.type->itemObjectFromSqliteObject(object);
            if (isNil(value)) {
                if (!undecodable && isNil(object)) {
                    continue;
                }
                value.clear();
            } else if (!TVKTamsel10TypeProtocol::valueIsOfItemValueType(value,
                                                                        attribute.itemValueType)) {
                QLM_WARNING(u"Item object '"_s + describe(value) + u"' for attribute '"_s
                            + attribute.uuidString + u"' has invalid type. Skipping."_s);
                value.clear();
            }
            // The attributes come in key order; the cells keep the last value of an attribute
            // listed twice, and never let an undecoded value replace a decoded one. A text that
            // the plug-in gives back as it was read keeps the block it shares with other rows.
            if (!sharedText.isEmpty() && value.typeId() == QMetaType::QString
                && sharedText.view() == *static_cast<const QString *>(value.constData())) {
                m_rowCells.putText(attribute.keyNumber, sharedText);
                continue;
            }
            m_rowCells.put(attribute.keyNumber, std::move(value));
        }
    }
    *available = true;
    return true;
}

TVKSharedColumnTexts::Text
TVKInnerLibrarySQLiteItemsFileWeakHelper::sharedColumnText(TVKSharedColumnTexts &table, int column,
                                                           bool runWide, bool *notUtf8)
{
    TVKSQLiteFile &file = *m_sqliteFileHandle;
    *notUtf8 = false;
    if (!table.isSharing()) {
        return {file.stringFromColumn(column, m_selectStatement, notUtf8), {}};
    }
    const QByteArrayView bytes = file.textBytesFromColumn(column, m_selectStatement);
    if (bytes.isEmpty()) {
        return {};
    }
    if (const TVKSharedColumnTexts::Text *found = table.find(bytes)) {
        return *found;
    }
    QString string = file.stringFromColumn(column, m_selectStatement, notUtf8);
    if (*notUtf8) {
        return {};
    }
    TVKSharedColumnTexts::Text text{string,
                                    runWide ? TVKItem::sharedText(string) : TVKItemText(string)};
    table.insert(bytes, text);
    return text;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::closeAfterGettingAllItems()
{
    if (!m_sqliteFileHandle) {
        return true;
    }
    const bool finalized = m_sqliteFileHandle->finalizePreparedStatement(m_selectStatement);
    m_selectStatement = nullptr;
    m_sharedExtensions = {};
    m_sharedFolders = {};
    m_sharedAttributeTexts.clear();
    m_rowCells.clear();
    return endGroup(finalized, u"could not finalize getting all rows"_s, u"unable to close"_s);
}

QString TVKInnerLibrarySQLiteItemsFileWeakHelper::storedLocationsQuery()
{
    return u"select "_s + TVKSQLiteFile::quotedIdentifier(kItemId) + u','
        + TVKSQLiteFile::quotedIdentifier(kLastResolvedFilePath) + u','
        + TVKSQLiteFile::quotedIdentifier(kLastResolvedFileName) + u" from "_s + kTableName;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::readStoredLocations(TVKSQLiteFile &file,
                                                                   sqlite3_stmt *statement,
                                                                   const StoredLocationBlock &each,
                                                                   const std::atomic<bool> *cancel,
                                                                   platform::Error *error)
{
    constexpr int kIdColumn = 0;
    constexpr int kFolderColumn = 1;
    constexpr int kFileNameColumn = 2;
    // The items of a folder mostly follow one another: its text is made once for them.
    QByteArray folderBytes;
    QString folder;
    while (!cancel || !cancel->load(std::memory_order_relaxed)) {
        bool gotRow = false;
        if (!file.executeNext(nullptr, &gotRow, error, statement)) {
            QLM_ERROR(u"unable to get data"_s);
            return false;
        }
        if (!gotRow) {
            break;
        }
        if (file.rawDataType(kIdColumn, statement) != TVKSQLiteFile::RawInteger) {
            QLM_WARNING(u"Invalid itemId '"_s + describe(storedValue(file, kIdColumn, statement))
                        + u"' in table '"_s + kTableName + u"'. Skipping the row."_s);
            continue;
        }
        const QByteArrayView bytes = file.textBytesFromColumn(kFolderColumn, statement);
        if (bytes != QByteArrayView(folderBytes)) {
            bool notUtf8 = false;
            folder = file.stringFromColumn(kFolderColumn, statement, &notUtf8);
            folderBytes = bytes.toByteArray();
        }
        bool notUtf8 = false;
        const QString fileName = file.stringFromColumn(kFileNameColumn, statement, &notUtf8);
        each(quint64(file.integerFromColumn(kIdColumn, statement).value_or(0)), folder, fileName);
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::storedLocations(const StoredLocationBlock &each,
                                                               const std::atomic<bool> *cancel,
                                                               platform::Error *error)
{
    platform::setError(error, {});
    if (!openHandle(error)) {
        return false;
    }
    TVKSQLiteFile &file = *m_sqliteFileHandle;
    sqlite3_stmt *statement = nullptr;
    if (!file.prepareQuery(storedLocationsQuery() + u';', &statement)) {
        QLM_ERROR(u"unable to prepare getting the stored locations"_s);
        closeOneShotHandle();
        return false;
    }
    const bool read = readStoredLocations(file, statement, each, cancel, error);
    const bool finalized = file.finalizePreparedStatement(statement);
    if (!read) {
        closeOneShotHandle();
        return false;
    }
    return endGroup(finalized, u"could not finalize getting the stored locations"_s,
                    u"unable to close"_s);
}
