// The writing half of the migrator: the new library's files, the conversion of the lists tree
// and of the old table layouts, and the move into the managed "Libraries" folder.

#include "migration/TVKOldTamselMigrator.h"

#include "companion/QLMPropertyListRepresentationChef.h"
#include "companion/QLMUuid.h"
#include "companion/TVKCompoundItemFilter.h"
#include "companion/TVKItemKeys.h"
#include "companion/TVKPureGMTDateItemFilter.h"
#include "library/window/TVKNewLibraryCreator.h"
#include "migration/TVKOldTamselLocalDays.h"
#include "migration/oldformats/TVKOldTamselAliasArchiveReader.h"
#include "migration/oldformats/TVKOldTamselCompoundSemiPredicate.h"
#include "migration/oldformats/TVKOldTamselStore.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/SequentialArchive.h"
#include "services/TVKAppLevelUuidHelper.h"
#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/database/TVKSQLiteFile.h"
#include "storage/filesystem/FileManagerAppSupportFolder.h"
#include "storage/filesystem/FileManagerNewWaySuffix.h"
#include "storage/settings/TVKArrayFileHelper.h"
#include "storage/settings/TVKDictionaryFileHelper.h"
#include "storage/settings/TVKLibraryInfoFileFacade.h"
#include "storage/settings/TVKLibraryPreferencesFileFacade.h"
#include "storage/types/TVKInnerLibraryAttributesFileWeakHelper.h"
#include "storage/types/TVKInnerLibraryTypesHelper.h"
#include "storage/widgets/TVKInnerLibraryStoredSidebarItemsHelper.h"
#include "storage/widgets/sidebar/TVKInnerLibraryListFolderItem.h"
#include "storage/widgets/sidebar/TVKInnerLibraryRegularListItem.h"
#include "storage/widgets/sidebar/TVKInnerLibrarySmartListItem.h"
#include "views/sidebar/TVKSidebarLibraryItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kLibraryExtension = u"tqlib"_s;
const QString kMigratedFileName = u".migrated"_s;
// In the old layouts this key stands for the whole library rather than a tree node, so
// newLayoutKey() translates it to a fixed identifier instead of looking it up.
const QString kOldLibrarySidebarKey = u"KvLibraryListSidebarUuid"_s;
const QString kOldExtensionColumn = u"extension"_s;

// A page cache that holds all the items' pages, so that SQLite does not write pages out (and
// journal them) before the commit of a step's one transaction: without it, the update of every
// row's values at 1,000,000 items took twice as long per item as at 100,000. Only this
// connection's memory, given back when it closes.
bool holdsEveryPageInMemory(TVKSQLiteFile &file)
{
    // SQLite reads a negative cache_size as KiB instead of pages: 262144 KiB is 256 MiB. It is an
    // upper bound, filled as pages are used.
    return file.executeSingleNoResultQuery(u"pragma cache_size = -262144;"_s);
}

// An empty result means an unknown type. attributeEntry() turns that into a failure, so the run
// stops before attribute values are written, and the code there can treat whatever is neither Text
// nor Number as a date.
QString typeIdentifierFromOldType(const QString &type)
{
    if (type == u"Text") {
        return u"com.quillmarsh.Tamsel.type.builtin.text"_s;
    }
    if (type == u"Number") {
        return u"com.quillmarsh.Tamsel.type.builtin.number"_s;
    }
    if (type == u"Date") {
        return u"com.quillmarsh.Tamsel.type.builtin.date"_s;
    }
    return {};
}

// Bool belongs here because the "visible" flags of old layouts pass this test too. A text such as
// "12" is refused, as is an invalid value, so callers that accept null test for it first.
bool isNumber(const QVariant &value)
{
    return value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double
        || value.typeId() == QMetaType::Bool;
}

// A number's integer value truncates toward zero: 2.75 is stored as 2.
qint64 integerValue(const QVariant &number)
{
    // Integers and booleans need no rounding. An invalid value becomes 0 here, which gives a tree
    // node without a sort index the index 0.
    if (number.typeId() != QMetaType::Double) {
        return number.toLongLong();
    }
    const double value = number.toDouble();
    // Only NaN differs from itself. It has to be caught because converting it to an integer is
    // undefined.
    if (!(value == value)) {
        return 0;
    }
    // The bound is 2^63, one above the largest qint64, which a double cannot represent exactly.
    // Values at or beyond either bound are clamped, since converting an out-of-range double is
    // undefined.
    if (value >= 9.2233720368547758e18) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -9.2233720368547758e18) {
        return std::numeric_limits<qint64>::min();
    }
    return qint64(value);
}

double secondsSince1970(const QDateTime &date)
{
    // Dividing as a double keeps the milliseconds: 1500 ms becomes 1.5.
    return double(date.toMSecsSinceEpoch()) / 1000.0;
}

// The array that `data` (a sequential archive) decodes to, its elements as they are; nothing for
// anything else.
std::optional<QVariantList> decodedStringArray(const QVariant &data)
{
    // A value that is not data and an archive that does not decode to an array give the same empty
    // answer, so callers cannot tell the two apart.
    if (data.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    const std::optional<QVariant> root
        = platform::SequentialArchive::unarchivedRootObject(data.toByteArray(), {});
    if (!root || root->typeId() != QMetaType::QVariantList) {
        return std::nullopt;
    }
    return root->toList();
}

// Must equal the length of the two lists below. itemRow() fills its slots by position, so names,
// types and slots have to change together.
constexpr qsizetype kItemColumnCount = 6;

QStringList itemColumnNames()
{
    return {TVKItemKeys::itemId,
            TVKItemKeys::name,
            TVKItemKeys::dateAdded,
            TVKItemKeys::lastResolvedExistenceStatus,
            TVKItemKeys::lastResolvedFileExtension,
            TVKItemKeys::lastResolvedFileName};
}

TVKSQLiteFile::ColumnTypes itemColumnTypes()
{
    using Type = TVKSQLiteFile::ColumnType;
    return {Type::IntegerColumn, Type::TextColumn, Type::DoubleColumn,
            Type::IntegerColumn, Type::TextColumn, Type::TextColumn};
}

} // namespace

// Only logs: `error` is left as the failing call set it, or empty if that call reported nothing.
// Returning false lets callers end with `return fail(...)`.
bool TVKOldTamselMigrator::fail(const QString &message, platform::Error *error)
{
    Q_UNUSED(error)
    QLM_ERROR(message);
    return false;
}

// Needs a successful read, whose objects and maps it uses throughout. The steps run in the order
// name, items and attributes, types, sidebar items, preferences, marker, move; the first failure
// ends the run, so the "Libraries" folder is not touched until the library is complete.
bool TVKOldTamselMigrator::performMigrationWithError(platform::Error *error)
{
    platform::setError(error, {});
    const QString folder = TVKNewLibraryCreator::newLibraryFolderWithError(error);
    if (folder.isEmpty()) {
        return fail(u"Unable to create new empty library."_s, error);
    }
    // Recorded before the first step that writes into it, so that after a failure the caller can
    // still find what was left there.
    m_temporaryLibraryFolder = folder;
    if (!TVKDictionaryFileHelper::setValue(
            kLibraryName, TVKLibraryInfoFileFacade::kName,
            QDir(folder).filePath(TVKLibraryInfoFileFacade::kInfoFileName), error)) {
        return fail(u"Unable to give new library a name."_s, error);
    }
    // The lists' file is made while the items are written, and written in its turn: a run that
    // fails fails at the same step, and leaves the same files, as one step after the other.
    bool itemsWritten = false;
    SidebarItemsData sidebarItems;
    // The two parts share no variable that either one writes: part 0 alone uses `error`, while
    // part 1 keeps its failure inside `sidebarItems` and alone changes m_metNodes and
    // m_conversionFailure. Both results are read right after this call, so it must not return
    // before both parts are done.
    platform::Dispatch::apply(2, [&](size_t part) {
        if (part == 0) {
            itemsWritten = writeItemsAndAttributes(folder, error);
        } else {
            sidebarItems = sidebarItemsData();
        }
    });
    // A failed conversion of the lists is reported only when writeSidebarItems() gets its turn,
    // after the types file, even if it was known earlier.
    if (!itemsWritten || !writeTypes(folder, error)
        || !writeSidebarItems(folder, sidebarItems, error) || !writePreferences(folder, error)) {
        return false;
    }
    // The marker is an empty file; its presence is the whole message. It comes after every other
    // file, so a folder that carries it has been through all the writing steps.
    if (!platform::PropertyList::writeDataAtomically(QDir(folder).filePath(kMigratedFileName),
                                                     QByteArray(), error)) {
        return fail(u"Unable to put .migrated file into .tqlib."_s, error);
    }
    const QString libraries
        = FileManagerAppSupportFolder::appSupportLibrariesFolderWithError(error);
    if (libraries.isEmpty()) {
        return fail(u"Unable to obtain AppSupport/Tamsel/Libraries folder"_s, error);
    }
    // The name may already be taken in "Libraries", in which case the move picks a suffixed one.
    // The returned path is therefore the one to keep, not the path asked for.
    const QString moved = FileManagerNewWaySuffix::newWayMoveFileBySuffixingIfNeededAtUrl(
        folder, QDir(libraries).filePath(kLibraryName + u'.' + kLibraryExtension), error);
    if (moved.isEmpty()) {
        return fail(u"Unable to move temporary .tqlib to AppSupport/Tamsel/Libraries folder"_s,
                    error);
    }
    m_migratedLibraryFolder = moved;
    return true;
}

struct TVKOldTamselMigrator::RowReader
{
    TVKOldTamselObject::Key name{u"name"_s};
    TVKOldTamselObject::Key dateAdded{u"dateAdded"_s};
    TVKOldTamselObject::Key alias{u"alias"_s};
    TVKOldTamselAliasArchiveReader aliases;
    TVKOldTamselLocalDays days{QTimeZone::systemTimeZone()};
};

// The items' rows go in with one insert per item, then their attribute values with one update per
// item, so that a run fails at the first step that refuses the old data, with its message and the
// files that the steps before it wrote.
bool TVKOldTamselMigrator::writeItemsAndAttributes(const QString &libraryFolder,
                                                   platform::Error *error)
{
    // The order matters. writeItems() creates and closes the database that writeAttributeValues()
    // opens again to update row by row, and writeAttributes() in between refuses unknown attribute
    // types, which attributeValue() relies on.
    return writeItems(libraryFolder, error) && writeAttributes(libraryFolder, error)
        && writeAttributeValues(libraryFolder, error);
}

bool TVKOldTamselMigrator::itemRow(size_t index, RowReader &reader, QVariantList *row,
                                   QString *failure) const
{
    const TVKOldTamselObject &item = *m_fileItems[index];
    // A property the old model does not declare fails the run; a declared property without a value
    // is accepted below and stored as null.
    if (!reader.name.isDeclaredBy(item) || !reader.dateAdded.isDeclaredBy(item)
        || !reader.alias.isDeclaredBy(item)) {
        *failure = u"file item doesn’t respond to name, dateAdded, or alias. Should never happen"_s;
        return false;
    }
    const QVariant name = reader.name.valueOf(item);
    const QVariant dateAdded = reader.dateAdded.valueOf(item);
    const QVariant alias = reader.alias.valueOf(item);
    if ((name.isValid() && name.typeId() != QMetaType::QString)
        || (dateAdded.isValid() && dateAdded.typeId() != QMetaType::QDateTime)
        || (alias.isValid() && alias.typeId() != QMetaType::QByteArray)) {
        *failure = u"name, date, or aliasData are not of correct classes. Should never happen. "
            + wrongClass(item, u"name, dateAdded or alias"_s, u"is of another class"_s);
        return false;
    }
    QVariant fileName;
    QVariant extension;
    if (alias.isValid()) {
        platform::Error aliasError;
        // An alias that is present but cannot be decoded fails the whole run, whereas an item
        // without an alias just gets no file name and no extension.
        const std::optional<TVKOldTamselAliasRecord> record
            = reader.aliases.recordFromArchive(alias.toByteArray(), &aliasError);
        if (!record) {
            *failure = u"Unable to unarchive alias data object. Should probably never happen. "
                + wrongClass(item, u"alias"_s, aliasError.message);
            return false;
        }
        const std::optional<QString> &path = record->lastKnownPath();
        // For "/Docs/report.pdf" the last slash is at index 5, so the part from index 6,
        // "report.pdf", is the file name. Without a slash lastIndexOf() gives -1 and the whole
        // text is taken. "/Docs/" leaves an empty part, and both columns stay null.
        if (path) {
            // The last path component, as QFileInfo::fileName() takes it apart, without building
            // a file info per item.
            const QString last = path->mid(path->lastIndexOf(u'/') + 1);
            if (!last.isEmpty()) {
                fileName = last;
                extension = platform::FileSystem::pathExtension(last);
            }
        }
    }
    // The caller reuses one row for all items, so every slot is assigned on each call, nulls
    // included; otherwise a value of the previous item would remain. Slot 0 is the item id: index
    // 0 becomes id 1, as in buildMap().
    row->resize(kItemColumnCount);
    (*row)[0] = qint64(index + 1);
    (*row)[1] = name;
    (*row)[2]
        = dateAdded.isValid() ? QVariant(secondsSince1970(dateAdded.toDateTime())) : QVariant();
    (*row)[3] = qint64(0);
    (*row)[4] = extension;
    (*row)[5] = fileName;
    return true;
}

bool TVKOldTamselMigrator::attributeValue(const TVKOldTamselObject &item,
                                          const AttributeColumn &column,
                                          TVKOldTamselLocalDays &days, QVariant *value,
                                          QString *failure) const
{
    // An item keeps an attribute's value under a property named by the attribute's old uuid, which
    // is what `column.key` holds. `*value` is then reset, so a missing old value reaches the
    // caller as invalid and is stored as null.
    const QVariant old = column.key.valueOf(item);
    *value = QVariant();
    if (column.type == u"Text") {
        if (old.isValid() && old.typeId() != QMetaType::QString) {
            *failure = wrongClass(item, column.oldUuid, u"is not a string"_s);
            return false;
        }
        *value = old;
    } else if (column.type == u"Number") {
        // Booleans count as numbers and are stored as 1 or 0; fractions are cut by integerValue().
        if (old.isValid() && !isNumber(old)) {
            *failure = wrongClass(item, column.oldUuid, u"is not a number"_s);
            return false;
        }
        if (old.isValid()) {
            *value = integerValue(old);
        }
    } else {
        // Only dates arrive here, since writeAttributes() has already refused types other than
        // Text, Number and Date.
        if (old.isValid() && old.typeId() != QMetaType::QDateTime) {
            *failure = wrongClass(item, column.oldUuid, u"is not a date"_s);
            return false;
        }
        // The day is the one on which the old date falls in the time zone given to `days`; the
        // time of day is dropped.
        if (old.isValid()) {
            *value = days.pureGmtSecondsOfDate(old.toDateTime());
        }
    }
    return true;
}

// The order of the columns follows m_attributeInformations, and writeAttributeValues() derives its
// parameter numbers from it. The uuids and types are taken without checks because buildMap() and
// attributeEntry() have checked them by then.
std::vector<TVKOldTamselMigrator::AttributeColumn> TVKOldTamselMigrator::attributeColumns() const
{
    std::vector<AttributeColumn> columns;
    for (const TVKOldTamselObject *attribute : m_attributeInformations) {
        const QString oldUuid = attribute->valueForKey(u"uuid"_s).toString();
        // The fourth member is not listed: its default initializer builds the key from `oldUuid`,
        // which works because `oldUuid` is declared, and so initialized, before it.
        columns.push_back({oldUuid, m_attributeInformationUuidsToUuidStrings.value(oldUuid),
                           attribute->valueForKey(u"type"_s).toString()});
    }
    return columns;
}

bool TVKOldTamselMigrator::writeItems(const QString &libraryFolder, platform::Error *error)
{
    const QString path
        = QDir(libraryFolder).filePath(TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName);
    std::unique_ptr<TVKSQLiteFile> file
        = TVKInnerLibrarySQLiteItemsFileWeakHelper::itemsFileHandleForUrl(path, error);
    if (!file || !holdsEveryPageInMemory(*file)) {
        return fail(u"Unable to obtain file handle to items SQLite file."_s, error);
    }
    // The insert statement is prepared once, with names and types in slot order, and each
    // insertData() call below supplies one row for it.
    if (!file->prepareMultipleInsertsWithColumnNames(itemColumnNames(), itemColumnTypes())) {
        return fail(u"Prepare multiple inserts failed."_s, error);
    }
    RowReader reader;
    // One transaction spans all the rows, so SQLite commits once instead of once per item.
    if (!file->beginTransaction()) {
        return fail(u"Unable to begin SQLite transaction."_s, error);
    }
    QVariantList row;
    QString failure;
    // The loop index decides the item ids, so items must be taken in the order of m_fileItems,
    // without skipping any. The first item that is refused ends the run with its own message.
    for (size_t i = 0; i < m_fileItems.size(); ++i) {
        if (!itemRow(i, reader, &row, &failure)) {
            return fail(failure, error);
        }
        if (!file->insertData(row, error)) {
            return fail(u"Insert data failed."_s, error);
        }
    }
    return finishItems(*file, error);
}

// Commits, then finalizes the insert statement, then closes. SQLite does not close a connection
// plainly while statements are still open, and writeAttributeValues() opens the same file again,
// so the order has to stay.
bool TVKOldTamselMigrator::finishItems(TVKSQLiteFile &file, platform::Error *error)
{
    if (!file.endTransaction()) {
        return fail(u"Unable to end SQLite transaction."_s, error);
    }
    if (!file.finalizeMultipleInserts()) {
        return fail(u"unable to finalize multiple inserts"_s, error);
    }
    if (!file.close()) {
        return fail(u"unable to close after multiple inserts"_s, error);
    }
    return true;
}

std::optional<QVariantMap> TVKOldTamselMigrator::attributeEntry(const TVKOldTamselObject &attribute,
                                                                QString *failure) const
{
    using Helper = TVKInnerLibraryAttributesFileWeakHelper;
    // Checks run from coarse to fine: declared, then a string, then not empty, then a known type.
    // Each stage has its own message, and the later ones may convert with toString() because the
    // earlier ones passed.
    if (!attribute.respondsTo(u"name"_s) || !attribute.respondsTo(u"type"_s)
        || !attribute.respondsTo(u"uuid"_s)) {
        *failure = u"attributeInformation does not responds to name, type, or uuid. Should never "
                   u"happen."_s;
        return std::nullopt;
    }
    const QVariant name = attribute.valueForKey(u"name"_s);
    const QVariant type = attribute.valueForKey(u"type"_s);
    const QVariant uuid = attribute.valueForKey(u"uuid"_s);
    if (name.typeId() != QMetaType::QString || type.typeId() != QMetaType::QString
        || uuid.typeId() != QMetaType::QString) {
        *failure = u"name, type, or uuid is not string. Should never happen. "
            + wrongClass(attribute, u"name, type or uuid"_s, u"is not a string"_s);
        return std::nullopt;
    }
    if (name.toString().isEmpty() || type.toString().isEmpty() || uuid.toString().isEmpty()) {
        *failure = u"name, type, or uuid have zero length. Should never happen."_s;
        return std::nullopt;
    }
    const QString identifier = typeIdentifierFromOldType(type.toString());
    if (identifier.isEmpty()) {
        *failure = u"Unknown type '" + type.toString() + u"'. Should never happen.";
        return std::nullopt;
    }
    // The new UUID string written here is also the name of the attribute's column in the items
    // database; that shared string is what ties the two files together.
    return QVariantMap{
        {Helper::kUuidKey, m_attributeInformationUuidsToUuidStrings.value(uuid.toString())},
        {Helper::kTypeKey, identifier},
        {Helper::kNameKey, name}};
}

bool TVKOldTamselMigrator::writeAttributes(const QString &libraryFolder, platform::Error *error)
{
    QVariantList array;
    QString failure;
    // The array reaches the disk only after every attribute has been converted, so a refused one
    // leaves no partial attributes file. With no attributes an empty array is still written.
    for (const TVKOldTamselObject *attribute : m_attributeInformations) {
        const std::optional<QVariantMap> entry = attributeEntry(*attribute, &failure);
        if (!entry) {
            return fail(failure, error);
        }
        array.append(*entry);
    }
    if (!TVKArrayFileHelper::writeNewArray(
            array,
            QDir(libraryFolder)
                .filePath(TVKInnerLibraryAttributesFileWeakHelper::kAttributesFileName),
            error)) {
        return fail(u"Unable to write attributes array."_s, error);
    }
    return true;
}

bool TVKOldTamselMigrator::writeAttributeValues(const QString &libraryFolder,
                                                platform::Error *error)
{
    // Without attributes there are no columns to add, and the statement below would have nothing
    // after "set", which is not valid SQL.
    if (m_attributeInformations.empty()) {
        return true;
    }
    const QString path
        = QDir(libraryFolder).filePath(TVKInnerLibrarySQLiteItemsFileWeakHelper::kItemsFileName);
    std::unique_ptr<TVKSQLiteFile> file
        = TVKInnerLibrarySQLiteItemsFileWeakHelper::itemsFileHandleForUrl(path, error);
    if (!file || !holdsEveryPageInMemory(*file)) {
        return fail(u"Unable to obtain file handle to items SQLite file."_s, error);
    }
    const std::vector<AttributeColumn> columns = attributeColumns();
    // The columns must exist before the update statement is prepared, because SQLite resolves
    // column names at that point.
    for (const AttributeColumn &column : columns) {
        if (!file->addNewBlobColumnWithName(column.newUuid)) {
            return false;
        }
    }
    if (!file->beginTransaction()) {
        return fail(u"Unable to begin transaction."_s, error);
    }
    // The new UUID strings are ours (canonical, hexadecimal and hyphens), so they can stand
    // quoted in the statement; every value is bound.
    QStringList assignments;
    for (size_t k = 0; k < columns.size(); ++k) {
        assignments.append(u'"' + columns[k].newUuid + u"\" = ?" + QString::number(k + 1));
    }
    // For two attributes the statement reads: update T set "A" = ?1,"B" = ?2 where itemId=?; with
    // A and B the new UUID strings. SQLite gives a bare ? the number after the largest one used so
    // far, here 3.
    const QString query
        = u"update " + file->tableName() + u" set " + assignments.join(u',') + u" where itemId=?;";
    sqlite3_stmt *ps = nullptr;
    if (!file->prepareQuery(query, &ps)) {
        return fail(u"Unable to prepare query."_s, error);
    }
    // The bare ? of the where clause: one past the last attribute, so 3 with two attributes.
    const int itemIdParameter = int(columns.size()) + 1;
    // Made once for the whole loop, so all dates are judged by the same time zone, even if the
    // system's changes during the run.
    TVKOldTamselLocalDays days(QTimeZone::systemTimeZone());
    QVariant value;
    QString failure;
    for (size_t i = 0; i < m_fileItems.size(); ++i) {
        const TVKOldTamselObject &item = *m_fileItems[i];
        for (size_t k = 0; k < columns.size(); ++k) {
            const AttributeColumn &column = columns[k];
            if (!attributeValue(item, column, days, &value, &failure)) {
                return fail(failure, error);
            }
            const int parameter = int(k) + 1;
            // Each parameter is bound for each item, to null where there is no value. Resetting a
            // SQLite statement does not by itself clear its bindings, so leaving one out could
            // store the previous item's value again.
            if (column.type == u"Text") {
                if (!file->bindString(value.isValid() ? std::optional<QString>(value.toString())
                                                      : std::nullopt,
                                      parameter, ps)) {
                    return fail(u"Unable to bind string."_s, error);
                }
            } else if (column.type == u"Number") {
                if (!file->bindInteger(value.isValid() ? std::optional<qint64>(value.toLongLong())
                                                       : std::nullopt,
                                       parameter, ps)) {
                    return fail(u"Unable to bind integer."_s, error);
                }
            } else if (value.isValid()) {
                if (!file->bindDouble(value.toDouble(), parameter, ps)) {
                    return fail(u"Unable to bind double."_s, error);
                }
            } else if (!file->bindDouble(std::nullopt, parameter, ps)) {
                return fail(u"Unable to bind double to nil"_s, error);
            }
        }
        // The same index + 1 that itemRow() stored as the id, so values land in the row of the
        // item they belong to.
        if (!file->bindInteger(qint64(i + 1), itemIdParameter, ps)) {
            return fail(u"Unable to bind itemId"_s, error);
        }
        bool isDone = false;
        bool gotResults = false;
        // An update yields no rows, so one step has to finish it: anything but "done, without
        // results" counts as a failure.
        if (!file->executeNext(&isDone, &gotResults, error, ps) || !isDone || gotResults) {
            return fail(u"Unable to executeNext"_s, error);
        }
        // SQLite accepts new bindings only after a stepped statement has been reset, so this must
        // come before the next item.
        if (!file->resetPreparedStatement(ps)) {
            return fail(u"Unable to reset ps."_s, error);
        }
    }
    // The statement has to be gone before the connection is closed below.
    if (!file->finalizePreparedStatement(ps)) {
        return fail(u"Unable to finalize ps."_s, error);
    }
    if (!file->endTransaction()) {
        return fail(u"Unable to end transaction."_s, error);
    }
    if (!file->close()) {
        return fail(u"Unable to close SQLite file."_s, error);
    }
    return true;
}

// Writes one of two shapes: with old type groups, the groups and whether they restrict importing;
// without them, a plain list of allowed extensions if there is one. The file is written in both
// cases, even when nothing was restricted.
bool TVKOldTamselMigrator::writeTypes(const QString &libraryFolder, platform::Error *error)
{
    using Helper = TVKInnerLibraryTypesHelper;
    std::optional<QVariantList> allowed;
    if (m_typeSettings) {
        if (!m_typeSettings->respondsTo(u"allowedImportExtensions"_s)) {
            return fail(u"typeSettings doesn’t respond to allowedImportExtensions."_s, error);
        }
        const QVariant data = m_typeSettings->valueForKey(u"allowedImportExtensions"_s);
        if (data.isValid() && data.typeId() != QMetaType::QByteArray) {
            return fail(u"allowedImportExtensions is not data."_s, error);
        }
        // Data that cannot be decoded counts as no restriction, just like a missing value; only a
        // value of another class fails the run.
        allowed = decodedStringArray(data);
        // An empty list is treated as no list, so it does not switch the restriction on in either
        // branch below.
        if (allowed && allowed->isEmpty()) {
            allowed.reset();
        }
    }
    QVariantMap types;
    if (!m_typeGroups.empty()) {
        QVariantList uuids;
        QVariantList names;
        QVariantList extensionsArrays;
        for (const TVKOldTamselObject *group : m_typeGroups) {
            // A property missing from the old model fails the run, while a group whose own values
            // are unusable is only skipped further down.
            if (!group->respondsTo(u"uuid"_s) || !group->respondsTo(u"name"_s)
                || !group->respondsTo(u"extensions"_s)) {
                return fail(u"typeGroup doesn't respond to uuid, name, or extensions."_s, error);
            }
            const QVariant uuid = group->valueForKey(u"uuid"_s);
            const QVariant name = group->valueForKey(u"name"_s);
            const std::optional<QVariantList> extensions
                = decodedStringArray(group->valueForKey(u"extensions"_s));
            // The types file holds texts only: a group with anything else among its extensions
            // would make its reader refuse every group.
            const bool texts = extensions
                && std::all_of(extensions->cbegin(), extensions->cend(),
                               [](const QVariant &e) { return e.typeId() == QMetaType::QString; });
            if (uuid.typeId() != QMetaType::QString || name.typeId() != QMetaType::QString
                || !texts) {
                continue;
            }
            // The three arrays are parallel: the same position in each describes one group. They
            // must be appended to together, and only after all the checks, or later groups would
            // be paired with the wrong names.
            uuids.append(m_typeGroupUuidsToUuidStrings.value(uuid.toString()));
            names.append(name);
            extensionsArrays.append(QVariant(*extensions));
        }
        types.insert(Helper::kExtensionsModeKey, false);
        // With groups present the old extension list itself is not carried over; only whether
        // there was one decides if importing is limited to the groups.
        types.insert(Helper::kAllowTheImportingOfFilesInSpecifiedGroupsOnlyKey,
                     allowed.has_value());
        // If all the groups were skipped, the group keys are left out instead of being written as
        // empty arrays; the two mode keys stay.
        if (!uuids.isEmpty()) {
            types.insert(Helper::kGroupUuidsKey, uuids);
            types.insert(Helper::kGroupNamesKey, names);
            types.insert(Helper::kGroupExtensionsArraysKey, extensionsArrays);
        }
    } else {
        types.insert(Helper::kExtensionsModeKey, true);
        if (allowed) {
            types.insert(Helper::kAllowedImportExtensionsKey, *allowed);
        }
    }
    if (!platform::PropertyList::writeFile(QDir(libraryFolder).filePath(Helper::kTypesFileName),
                                           types, error)) {
        return fail(u"Unable to write dictionary to types file."_s, error);
    }
    return true;
}

// Has three outcomes: null data with no failure means there is nothing to write, bytes are the
// finished file, and a failure text means the run must stop. It neither writes a file nor reports
// an error itself, because it may run beside writeItemsAndAttributes().
TVKOldTamselMigrator::SidebarItemsData TVKOldTamselMigrator::sidebarItemsData()
{
    SidebarItemsData made;
    if (m_rootLevelTreeNodes.empty()) {
        return made;
    }
    // The conversion adds to this set and never empties it, so without the reset nodes met in an
    // earlier conversion would be skipped as repeats.
    m_metNodes.clear();
    const std::optional<TVKGeneralSidebarItemProtocol::Children> items
        = sidebarItemsFromTreeNodes(m_rootLevelTreeNodes);
    if (!items) {
        made.failure = m_conversionFailure;
        return made;
    }
    // Possible although there were root nodes, when none of them is a list, a smart list or a
    // folder.
    if (items->empty()) {
        return made;
    }
    QVariantList objects;
    // Each item is wrapped as a representable object first; the chef then cooks the whole array at
    // once into plain property list values.
    for (const TVKSidebarItem &item : *items) {
        objects.append(QLMPropertyListRepresentationChef::variantFromObject(
            std::dynamic_pointer_cast<QLMPropertyListRepresentationProtocol>(item)));
    }
    const QVariant cooked
        = QLMPropertyListRepresentationChef::cookedPropertyListRepresentationFromObject(objects);
    if (!cooked.isValid()) {
        made.failure = u"Unable to cook."_s;
        return made;
    }
    made.data = platform::PropertyList::writeXml(cooked, &made.error);
    if (made.data.isEmpty()) {
        made.failure = u"Unable to plistify cooked sidebar items."_s;
        // Tells writeSidebarItems() that `made.error` holds the cause; for the other failures
        // there is only the text.
        made.writerFailed = true;
    }
    return made;
}

bool TVKOldTamselMigrator::writeSidebarItems(const QString &libraryFolder,
                                             const SidebarItemsData &made, platform::Error *error)
{
    if (!made.failure.isEmpty()) {
        // Only a failure of the property list writer brings an error to hand on; otherwise the
        // caller's error is left as it is.
        if (made.writerFailed) {
            platform::setError(error, made.error);
        }
        return fail(made.failure, error);
    }
    // Null bytes are the agreed sign for "no lists", and then no file is made.
    if (made.data.isNull()) {
        return true;
    }
    if (!platform::PropertyList::writeDataAtomically(
            QDir(libraryFolder)
                .filePath(TVKInnerLibraryStoredSidebarItemsHelper::kSidebarItemsFileName),
            made.data, error)) {
        return fail(u"Unable to write sidebar items."_s, error);
    }
    return true;
}

bool TVKOldTamselMigrator::writePreferences(const QString &libraryFolder, platform::Error *error)
{
    if (!m_oldTableLayoutsDictionary) {
        return true;
    }
    TVKAppLevelUuidHelper *uuids = TVKAppLevelUuidHelper::sharedInstance();
    // The preferences file is keyed by this UUID, so without it the layouts could not be filed
    // under anything, and the run fails.
    const QString preferencesUuid = uuids ? uuids->appLevelPreferencesUuid() : QString();
    if (preferencesUuid.isEmpty()) {
        return fail(u"Unable to write to preferences.plist file."_s, error);
    }
    // Both entries come from the same old dictionary: one pass takes the columns, the other the
    // sort orders. They use the same new layout keys, so each sidebar item finds its two halves
    // under one name.
    const QVariantMap inner{
        {TVKLibraryPreferencesFileFacade::kMainTableViewLayouts,
         tableColumnLayoutsFromDefaultsDict(*m_oldTableLayoutsDictionary)},
        {TVKLibraryPreferencesFileFacade::kMainTableViewSortDescriptorRepresentations,
         sortDescriptorRepresentationsFromDefaultsDict(*m_oldTableLayoutsDictionary)}};
    if (!platform::PropertyList::writeFile(
            QDir(libraryFolder).filePath(TVKLibraryPreferencesFileFacade::kPreferencesFileName),
            QVariantMap{{preferencesUuid, inner}}, error)) {
        return fail(u"Unable to write to preferences.plist file."_s, error);
    }
    return true;
}

// --- The lists tree ----------------------------------------------------------------------------

std::optional<TVKGeneralSidebarItemProtocol::Children>
TVKOldTamselMigrator::sidebarItemsFromTreeNodes(const Objects &nodes)
{
    // The count of folders starts at 0 here; the recursion goes through the private overload,
    // which raises it by one per folder.
    return sidebarItemsFromTreeNodes(nodes, 0);
}

std::optional<TVKGeneralSidebarItemProtocol::Children>
TVKOldTamselMigrator::sidebarItemsFromTreeNodes(const Objects &nodes, int level)
{
    // The cooked items are one array with an object (two levels: the object and its raw
    // dictionary) per item, and each folder's children another array inside its raw dictionary:
    // the raw dictionaries of the items `level` folders down lie 2 + 3 * level levels deep. What
    // the chef cannot cook is refused here, before the conversion recurses any further.
    constexpr int kCookedLevelsPerFolder = 3;
    // Two folders down, for example, the raw dictionaries lie 2 + 3 * 2 = 8 levels deep. An empty
    // set adds no level and is never refused. The product is computed in 64 bits so that it cannot
    // overflow.
    if (!nodes.empty()
        && 2 + kCookedLevelsPerFolder * qint64(level)
            >= QLMPropertyListRepresentationChef::MaximumDepth) {
        m_conversionFailure = u"Unable to cook. The lists nest more than "_s
            + QString::number(level) + u" list folders deep."_s;
        return std::nullopt;
    }
    struct Sibling
    {
        qint64 sortIndex;
        const TVKOldTamselObject *node;
    };
    std::vector<Sibling> siblings;
    // Reads and checks every sort index before converting anything, so one bad sibling fails the
    // level before its other nodes are marked as met.
    for (const TVKOldTamselObject *node : nodes) {
        if (!node->respondsTo(u"sortIndex"_s)) {
            m_conversionFailure = wrongClass(*node, u"sortIndex"_s, u"is missing"_s);
            QLM_ERROR(m_conversionFailure);
            return std::nullopt;
        }
        const QVariant sortIndex = node->valueForKey(u"sortIndex"_s);
        // A missing value is allowed and sorts as 0; only a value that is present and not a number
        // is refused.
        if (sortIndex.isValid() && !isNumber(sortIndex)) {
            m_conversionFailure = wrongClass(*node, u"sortIndex"_s, u"is not a number"_s);
            QLM_ERROR(m_conversionFailure);
            return std::nullopt;
        }
        siblings.push_back({integerValue(sortIndex), node});
    }
    // Stable, so that siblings of equal sort index keep the store's order (primary keys).
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Sibling &a, const Sibling &b) { return a.sortIndex < b.sortIndex; });
    TVKGeneralSidebarItemProtocol::Children items;
    for (const Sibling &sibling : siblings) {
        const TVKOldTamselObject &node = *sibling.node;
        if (m_metNodes.contains(&node)) {
            QLM_WARNING(u"The tree node '" + node.valueForKey(u"uuid"_s).toString()
                        + u"' is met again inside the lists tree; skipped.");
            continue;
        }
        // Marked before its children are converted: a node that contains itself, directly or
        // further down, is then recognized during the recursion.
        m_metNodes.insert(&node);
        // The kind follows from the properties the node declares, not from an entity name:
        // "fileItems" makes a regular list, "compoundSemiPredicate" a smart list, and a false
        // "isSpecialGroup" a folder. A node that fits none of them adds nothing to the result.
        if (node.respondsTo(u"fileItems"_s)) {
            auto list = regularListItemFromRegularListTreeNode(node);
            if (!list) {
                return std::nullopt;
            }
            items.push_back(list);
        } else if (node.respondsTo(u"compoundSemiPredicate"_s)) {
            auto smartList = smartListItemFromSmartListTreeNode(node);
            if (!smartList) {
                return std::nullopt;
            }
            items.push_back(smartList);
        } else if (node.respondsTo(u"isSpecialGroup"_s)
                   && node.valueForKey(u"isSpecialGroup"_s) == QVariant(false)) {
            auto folder = std::make_shared<TVKInnerLibraryListFolderItem>();
            // Layout keys are translated with this same map, so a migrated column layout finds its
            // sidebar item again.
            folder->setIdentifier(QUuid::fromString(m_treeNodeUuidsToSidebarItemUuidStrings.value(
                node.valueForKey(u"uuid"_s).toString())));
            folder->setTitle(node.valueForKey(u"displayName"_s).toString());
            const std::optional<Objects> children = node.setForKey(u"children"_s);
            // A folder without children is kept, with its title and identifier, as an empty
            // folder.
            if (children && !children->empty()) {
                std::optional<TVKGeneralSidebarItemProtocol::Children> converted
                    = sidebarItemsFromTreeNodes(*children, level + 1);
                // The deeper call has already recorded its message in m_conversionFailure, so it
                // is passed up unchanged and the whole conversion ends.
                if (!converted) {
                    return std::nullopt;
                }
                folder->setChildren(std::make_shared<TVKGeneralSidebarItemProtocol::Children>(
                    std::move(*converted)));
            }
            items.push_back(folder);
        }
    }
    return items;
}

std::shared_ptr<TVKInnerLibraryRegularListItem>
TVKOldTamselMigrator::regularListItemFromRegularListTreeNode(const TVKOldTamselObject &node)
{
    const std::optional<Objects> members = node.setForKey(u"fileItems"_s);
    // An empty set is a valid, empty list; only a value that is no set fails the conversion.
    if (!members) {
        m_conversionFailure = wrongClass(node, u"fileItems"_s, u"is not a set"_s);
        QLM_ERROR(m_conversionFailure);
        return nullptr;
    }
    auto list = std::make_shared<TVKInnerLibraryRegularListItem>();
    list->setIdentifier(QUuid::fromString(
        m_treeNodeUuidsToSidebarItemUuidStrings.value(node.valueForKey(u"uuid"_s).toString())));
    list->setTitle(node.valueForKey(u"displayName"_s).toString());
    list->itemIds().reserve(qsizetype(members->size()));
    for (const TVKOldTamselObject *item : *members) {
        const quint64 id = m_itemIdsOfFileItems.value(item);
        // 0 means the member is not among the fetched file items. It is left out, because no row
        // of the new library has that id.
        if (id != 0) {
            list->itemIds().insert(id);
        }
    }
    return list;
}

std::shared_ptr<TVKInnerLibrarySmartListItem>
TVKOldTamselMigrator::smartListItemFromSmartListTreeNode(const TVKOldTamselObject &node)
{
    auto smartList = std::make_shared<TVKInnerLibrarySmartListItem>();
    smartList->setIdentifier(QUuid::fromString(
        m_treeNodeUuidsToSidebarItemUuidStrings.value(node.valueForKey(u"uuid"_s).toString())));
    smartList->setTitle(node.valueForKey(u"displayName"_s).toString());
    const QVariant data = node.valueForKey(u"compoundSemiPredicate"_s);
    // A smart list without a stored predicate is kept, with the filter it is constructed with.
    if (!data.isValid()) {
        return smartList;
    }
    platform::Error decodeError;
    // A value that is not data takes the same failing path as an archive that does not decode. A
    // smart list with an unreadable filter fails the run instead of being migrated without its
    // conditions.
    const auto predicate = data.typeId() == QMetaType::QByteArray
        ? TVKOldTamselCompoundSemiPredicate::decodedFromData(
            data.toByteArray(), TVKOldTamselSemiPredicate::classMapping(), &decodeError)
        : nullptr;
    if (!predicate) {
        m_conversionFailure
            = wrongClass(node, u"compoundSemiPredicate"_s,
                         u"is no archived compound predicate: "_s + decodeError.message);
        QLM_ERROR(m_conversionFailure);
        return nullptr;
    }
    // Needs the attribute and type group maps, because the old uuids inside the predicate are
    // replaced by new ones on the way.
    smartList->setCompoundItemFilter(compoundItemFilterFromCompoundSemiPredicate(*predicate));
    return smartList;
}

// --- Layouts -----------------------------------------------------------------------------------

std::optional<QString>
TVKOldTamselMigrator::newColumnIdentifier(const QVariant &oldIdentifier) const
{
    // Takes a QVariant because identifiers come straight from old arrays and archives, where an
    // element may be of any class. No result means the column has no counterpart, and both layout
    // conversions then drop it.
    if (oldIdentifier.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    const QString identifier = oldIdentifier.toString();
    // These two built-in columns are looked up under the same keys in old and new layouts; the
    // extension column was renamed, and any other column must be an attribute.
    if (identifier == TVKItemKeys::name || identifier == TVKItemKeys::dateAdded) {
        return identifier;
    }
    if (identifier == kOldExtensionColumn) {
        return TVKItemKeys::lastResolvedFileExtension;
    }
    const QString attribute = m_attributeInformationUuidsToUuidStrings.value(identifier);
    if (!attribute.isEmpty()) {
        return attribute;
    }
    return std::nullopt;
}

std::optional<QString> TVKOldTamselMigrator::newLayoutKey(const QVariant &oldKey) const
{
    if (oldKey.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    if (oldKey.toString() == kOldLibrarySidebarKey) {
        return TVKSidebarLibraryItem::kIdentifier;
    }
    const QString node = m_treeNodeUuidsToSidebarItemUuidStrings.value(oldKey.toString());
    // An entry whose tree node is not in the old store has no new key, and its layout is dropped.
    if (node.isEmpty()) {
        return std::nullopt;
    }
    return node;
}

QVariantMap
TVKOldTamselMigrator::tableColumnLayoutsFromDefaultsDict(const QVariantMap &dictionary) const
{
    QVariantMap layouts;
    // Keys are translated and each inner dictionary converted on its own. An entry that is no
    // dictionary is skipped, while one whose content is unusable still gets its key, with an empty
    // list.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const std::optional<QString> key = newLayoutKey(it.key());
        if (key && it.value().typeId() == QMetaType::QVariantMap) {
            layouts.insert(*key, tableColumnLayoutRepFromDictForNode(it.value().toMap()));
        }
    }
    return layouts;
}

QVariantMap TVKOldTamselMigrator::sortDescriptorRepresentationsFromDefaultsDict(
    const QVariantMap &dictionary) const
{
    QVariantMap orders;
    // Goes through the entries exactly as the layouts do, so that both results carry the same
    // keys.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const std::optional<QString> key = newLayoutKey(it.key());
        if (key && it.value().typeId() == QMetaType::QVariantMap) {
            orders.insert(*key, sortDescriptorsRepFromDictForNode(it.value().toMap()));
        }
    }
    return orders;
}

QVariantList
TVKOldTamselMigrator::tableColumnLayoutRepFromDictForNode(const QVariantMap &dictionary) const
{
    const QVariant visible = dictionary.value(u"visible"_s);
    const QVariant widths = dictionary.value(u"widths"_s);
    const QVariant order = dictionary.value(u"order"_s);
    // All three parts are needed: "order" gives the sequence, the other two are looked up by its
    // identifiers. If one is missing or of another class, the layout is empty.
    if (visible.typeId() != QMetaType::QVariantMap || widths.typeId() != QMetaType::QVariantMap
        || order.typeId() != QMetaType::QVariantList) {
        return {};
    }
    const QVariantMap visibleMap = visible.toMap();
    const QVariantMap widthMap = widths.toMap();
    QVariantList layout;
    for (const QVariant &identifier : order.toList()) {
        const std::optional<QString> taken = newColumnIdentifier(identifier);
        // The lookups use the old identifier while the result carries the new one, so both are
        // kept at hand. A column missing from either dictionary is dropped, and the rest keep
        // their relative order.
        if (!taken || !visibleMap.contains(identifier.toString())
            || !widthMap.contains(identifier.toString())) {
            continue;
        }
        const QVariant shown = visibleMap.value(identifier.toString());
        const QVariant width = widthMap.value(identifier.toString());
        if (!isNumber(shown) || !isNumber(width)) {
            continue;
        }
        // The old flag says "visible", the new one "hidden", hence the negation. An old
        // "extension" column with visible 1 and width 80 becomes the new extension key, hidden
        // false, width 80.0.
        layout.append(QVariantMap{{u"identifier"_s, *taken},
                                  {u"hidden"_s, !shown.toBool()},
                                  {u"width"_s, width.toDouble()}});
    }
    return layout;
}

QVariantList
TVKOldTamselMigrator::sortDescriptorsRepFromDictForNode(const QVariantMap &dictionary) const
{
    const QVariant data = dictionary.value(u"sortDescriptors"_s);
    if (data.typeId() != QMetaType::QByteArray) {
        return {};
    }
    // Both class names may occur in old archives and are read the same way, so the loop below has
    // a single type to deal with.
    const platform::SequentialArchive::ClassReaders readers{
        {u"KvTypeSortDescriptor"_s, platform::SequentialArchive::sortDescriptorReader()},
        {u"NSSortDescriptor"_s, platform::SequentialArchive::sortDescriptorReader()}};
    const std::optional<QVariant> root
        = platform::SequentialArchive::unarchivedRootObject(data.toByteArray(), readers);
    if (!root || root->typeId() != QMetaType::QVariantList) {
        return {};
    }
    QVariantList orders;
    for (const QVariant &entry : root->toList()) {
        // Array elements that are not sort descriptors are passed over without giving up the
        // others.
        if (entry.metaType()
            != QMetaType::fromType<platform::SequentialArchive::SortDescriptor>()) {
            continue;
        }
        const auto descriptor = entry.value<platform::SequentialArchive::SortDescriptor>();
        const std::optional<QString> key = newColumnIdentifier(descriptor.key);
        // The archive's order is kept. A descriptor for a column without a counterpart is left
        // out, and the ones after it move up.
        if (key) {
            orders.append(QVariantMap{{u"key"_s, *key}, {u"ascending"_s, descriptor.ascending}});
        }
    }
    return orders;
}
