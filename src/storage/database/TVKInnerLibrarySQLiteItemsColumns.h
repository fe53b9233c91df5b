#pragma once

// The items table's fixed columns and the checks and log texts of its values, shared by
// TVKInnerLibrarySQLiteItemsFileWeakHelper's writing and reading.

#include "storage/database/TVKSQLiteFile.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace TVKInnerLibrarySQLiteItemsColumns {

// The fixed columns with their type codes, in table order.
const QStringList &fixedColumnNames();
const TVKSQLiteFile::ColumnTypes &fixedColumnTypes();

// The index of each fixed column in a row.
enum FixedColumn {
    ItemIdColumn,
    NameColumn,
    DateAddedColumn,
    ExistenceStatusColumn,
    ContentModificationDateColumn,
    CreationDateColumn,
    ExtensionColumn,
    FileNameColumn,
    FilePathColumn,
    FileSizeColumn,
};

bool isNil(const QVariant &value);

// The class that a value bound or read under a storage code must have: a number for the
// integer and double codes, a string for text, data for blobs.
bool hasClassOfSqliteType(const QVariant &value, TVKSQLiteFile::ColumnType sqliteType);

// A value as the log shows it.
QString describe(const QVariant &value);

} // namespace TVKInnerLibrarySQLiteItemsColumns
