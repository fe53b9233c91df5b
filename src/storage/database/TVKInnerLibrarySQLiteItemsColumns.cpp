/*
 * Gives the writing and reading of the items table one shared idea of its fixed part and of what a
 * valid value is. Names and type codes are two parallel lists, and the FixedColumn enum indexes
 * both, so a column that is added or moved must change in all three and in the table definition of
 * itemsFileHandleForUrl. When a row is written, isNil lets an absent value through as a null,
 * hasClassOfSqliteType decides whether any other value fits its column, and describe words the
 * warning when it does not.
 */
#include "storage/database/TVKInnerLibrarySQLiteItemsColumns.h"

#include "storage/database/TVKInnerLibrarySQLiteItemsFileWeakHelper.h"
#include "storage/items/TVKItem.h"
#include "storage/types/TVKAppLevelTypeHelper.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace TVKInnerLibrarySQLiteItemsColumns {

namespace {

using Helper = TVKInnerLibrarySQLiteItemsFileWeakHelper;
using ItemValueType = TVKTamsel10TypeProtocol::ItemValueType;

} // namespace

const QStringList &fixedColumnNames()
{
    // Built on the first call and handed out by reference afterwards; C++ makes this first
    // initialization safe between threads.
    static const QStringList names = {Helper::kItemId,
                                      Helper::kName,
                                      Helper::kDateAdded,
                                      Helper::kLastResolvedExistenceStatus,
                                      Helper::kLastResolvedFileContentModificationDate,
                                      Helper::kLastResolvedFileCreationDate,
                                      Helper::kLastResolvedFileExtension,
                                      Helper::kLastResolvedFileName,
                                      Helper::kLastResolvedFilePath,
                                      Helper::kLastResolvedFileSize};
    return names;
}

const TVKSQLiteFile::ColumnTypes &fixedColumnTypes()
{
    // Matched to the names by position: 0 stands for an integer column, 1 for a real one and 2 for
    // text, so the third entry, 1, is the date added.
    static const TVKSQLiteFile::ColumnTypes types = {0, 2, 1, 0, 1, 1, 2, 2, 2, 0};
    return types;
}

// The item's properties come in table order, so a column marks the property of its number.
static_assert(int(NameColumn) == int(TVKItem::Property::Name)
              && int(DateAddedColumn) == int(TVKItem::Property::DateAdded)
              && int(ContentModificationDateColumn)
                  == int(TVKItem::Property::LastResolvedFileContentModificationDate)
              && int(CreationDateColumn) == int(TVKItem::Property::LastResolvedFileCreationDate)
              && int(ExtensionColumn) == int(TVKItem::Property::LastResolvedFileExtension)
              && int(FileNameColumn) == int(TVKItem::Property::LastResolvedFileName)
              && int(FilePathColumn) == int(TVKItem::Property::LastResolvedFilePath)
              && int(FileSizeColumn) == int(TVKItem::Property::LastResolvedFileSize)
              && int(FileSizeColumn) + 1 == TVKItem::kPropertyCount);

// Both an invalid QVariant and one holding nullptr count as no value. An empty string or an empty
// QByteArray is a value.
bool isNil(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

bool hasClassOfSqliteType(const QVariant &value, TVKSQLiteFile::ColumnType sqliteType)
{
    switch (sqliteType) {
    case TVKSQLiteFile::IntegerColumn:
    case TVKSQLiteFile::DoubleColumn:
        // Bool is tested on its own, so a flag passes for a numeric column whatever the number
        // test says of it.
        return value.typeId() == QMetaType::Bool
            || TVKTamsel10TypeProtocol::valueIsOfItemValueType(value, ItemValueType::Number);
    case TVKSQLiteFile::TextColumn:
        return value.typeId() == QMetaType::QString;
    case TVKSQLiteFile::BlobColumn:
        return value.typeId() == QMetaType::QByteArray;
    }
    // Reached only by a code that matches none of the four cases; such a value is refused.
    return false;
}

QString describe(const QVariant &value)
{
    if (isNil(value)) {
        return u"(null)"_s;
    }
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        // The bytes 01 and AB come out as <01ab>.
        return u'<' + QString::fromLatin1(value.toByteArray().toHex()) + u'>';
    case QMetaType::QDateTime:
        return value.toDateTime().toString(Qt::ISODateWithMs);
    default:
        break;
    }
    // A value with no conversion to text would log as an empty string, so its type name is shown
    // instead; a string that is really empty stays empty.
    const QString text = value.toString();
    return text.isEmpty() && !value.canConvert<QString>() ? QString::fromUtf8(value.typeName())
                                                          : text;
}

} // namespace TVKInnerLibrarySQLiteItemsColumns
