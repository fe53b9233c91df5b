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

} // namespace

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::openForGettingAllItemsUsingAttributeUuidStrings(
    const QStringList &attributeUuidStrings, const QStringList &correspondingAttributeTypes,
    platform::Error *error)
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
    if (!m_sqliteFileHandle->prepareQuery(m_selectQuery + u';', &m_selectStatement)) {
        QLM_ERROR(u"unable to prepare getting all rows"_s);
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
        *fileSystemAttributes = TVKFileSystemAttributes(
            std::move(values.lastResolvedFileContentModificationDate),
            std::move(values.lastResolvedFileCreationDate),
            std::move(values.lastResolvedFileExtension), std::move(values.lastResolvedFileName),
            std::move(values.lastResolvedFilePath), values.lastResolvedFileSize);
    }
    if (undecodedValues) {
        undecodedValues->properties = values.undecodedProperties;
    }
    if (attributeValues && !m_keptAttributes.empty()) {
        // The decoded values move to the front, in their key order, and go out in one block; the
        // undecoded ones are named instead.
        auto decodedEnd = m_rowAttributes.begin();
        for (auto attribute = m_rowAttributes.begin(); attribute != m_rowAttributes.end();
             ++attribute) {
            if (attribute->value.isValid()) {
                if (attribute != decodedEnd) {
                    *decodedEnd = std::move(*attribute);
                }
                ++decodedEnd;
            } else if (undecodedValues) {
                undecodedValues->attributeKeys.append(*attribute->key);
            }
        }
        *attributeValues = TVKItemAttributeValues(std::span(m_rowAttributes.begin(), decodedEnd));
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::itemAvailable(bool *available,
                                                             std::shared_ptr<TVKItem> *item)
{
    QLM_ASSERT(available && item, u"pointers expected"_s);
    TVKItem::StoredValues values;
    if (!readRow(available, RowParts(), &values)) {
        return false;
    }
    if (*available) {
        // One allocation of the exact size, which the item keeps.
        values.attributeValues = TVKItemAttributeValues(m_rowAttributes);
        *item = std::make_shared<TVKItem>(std::move(values));
    }
    return true;
}

bool TVKInnerLibrarySQLiteItemsFileWeakHelper::readRow(bool *available, const RowParts &parts,
                                                       TVKItem::StoredValues *values)
{
    *available = false;
    m_rowAttributes.clear();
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
        const auto folderOrExtension = [&](FixedColumn column, TVKSharedColumnTexts &table) {
            if (!parts.sharedTexts) {
                return text(column);
            }
            bool notUtf8 = false;
            QString string = sharedColumnText(table, column, true, &notUtf8);
            if (notUtf8) {
                values->undecodedProperties |= TVKItem::propertyBit(TVKItem::Property(column));
            }
            return string;
        };
        values->lastResolvedFileExtension = folderOrExtension(ExtensionColumn, m_sharedExtensions);
        if (parts.composedFileNames && parts.name && fileNameIsComposed(file, row, *values)) {
            values->lastResolvedFileNameIsComposed = true;
        } else {
            values->lastResolvedFileName = text(FileNameColumn);
        }
        values->lastResolvedFilePath = folderOrExtension(FilePathColumn, m_sharedFolders);
        values->lastResolvedFileSize = file.integerFromColumn(FileSizeColumn, row);
    }
    // An attribute's value in memory: nothing when the row stores none; an invalid QVariant for a
    // stored value that reads as none or that the plug-in refuses, which was not decoded.
    const auto attributeValue = [&](size_t i) -> std::optional<QVariant> {
        const KeptAttribute &attribute = m_keptAttributes[i];
        const int column = kFixedColumnCount + int(i);
        bool notUtf8 = false;
        QVariant object;
        if (attribute.sqliteType == TVKSQLiteFile::TextColumn) {
            QString string = sharedColumnText(m_sharedAttributeTexts[i], column, false, &notUtf8);
            if (!string.isNull()) {
                object = QVariant(std::move(string));
            }
        } else {
            object = sqliteObject(file, column, attribute.sqliteType, row);
        }
        if (notUtf8) {
            return QVariant();
        }
        // The object was read as its column's storage kind (a text, an integer, a double or
        // data), so it always has the class that the plug-in expects of it.
        QVariant value = attribute.type->itemObjectFromSqliteObject(object);
        if (isNil(value)) {
            return isNil(object) ? std::nullopt : std::optional(QVariant());
        }
        if (!TVKTamsel10TypeProtocol::valueIsOfItemValueType(value, attribute.itemValueType)) {
            QLM_WARNING(u"Item object '"_s + describe(value) + u"' for attribute '"_s
                        + attribute.uuidString + u"' has invalid type. Skipping."_s);
            return QVariant();
        }
        return value;
    };
    if (parts.attributeValues) {
        for (const size_t i : m_readOrder) {
            std::optional<QVariant> value = attributeValue(i);
            if (!value) {
                continue;
            }
            // The attributes come in key order. The same attribute listed twice keeps its last
            // value, and a value that could not be decoded never replaces one that could.
            const QString *key = m_keptAttributes[i].key.attribute;
            if (!m_rowAttributes.empty() && m_rowAttributes.back().key == key) {
                if (value->isValid() || !m_rowAttributes.back().value.isValid()) {
                    m_rowAttributes.back().value = std::move(*value);
                }
            } else {
                m_rowAttributes.push_back({key, std::move(*value)});
            }
        }
    }
    *available = true;
    return true;
}

QString TVKInnerLibrarySQLiteItemsFileWeakHelper::sharedColumnText(TVKSharedColumnTexts &table,
                                                                   int column, bool runWide,
                                                                   bool *notUtf8)
{
    TVKSQLiteFile &file = *m_sqliteFileHandle;
    *notUtf8 = false;
    if (!table.isSharing()) {
        return file.stringFromColumn(column, m_selectStatement, notUtf8);
    }
    const QByteArrayView bytes = file.textBytesFromColumn(column, m_selectStatement);
    if (bytes.isEmpty()) {
        return {};
    }
    if (const QString *found = table.find(bytes)) {
        return *found;
    }
    QString text = file.stringFromColumn(column, m_selectStatement, notUtf8);
    if (*notUtf8) {
        return {};
    }
    if (runWide) {
        text = TVKItem::sharedText(text);
    }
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
    m_rowAttributes = {};
    return endGroup(finalized, u"could not finalize getting all rows"_s, u"unable to close"_s);
}
