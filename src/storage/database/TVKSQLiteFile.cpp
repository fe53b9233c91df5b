#include "storage/database/TVKSQLiteFile.h"

#include "platform/Log.h"
#include "storage/ErrorCustom.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QStringDecoder>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// A busy file is polled, not waited for with a handler: the connection gets no busy timeout.
constexpr unsigned long kBusyPollMilliseconds = 10;
// Long enough for another writer's transaction of a big import; a lock held longer is one that
// will not go while we wait.
std::atomic<int> g_busyTimeoutMilliseconds{10000};

QMutex g_busyPollObserverMutex;
TVKSQLiteFile::BusyPollObserver g_busyPollObserver;

void notifyBusyPoll(int pause)
{
    TVKSQLiteFile::BusyPollObserver observer;
    {
        QMutexLocker locker(&g_busyPollObserverMutex);
        observer = g_busyPollObserver;
    }
    if (observer) {
        observer(pause);
    }
}

// The bytes of a result column as SQLite holds them; empty for NULL.
QByteArrayView columnBytes(sqlite3_stmt *preparedStatement, int columnIndex)
{
    const auto *text
        = reinterpret_cast<const char *>(sqlite3_column_text(preparedStatement, columnIndex));
    const int length = sqlite3_column_bytes(preparedStatement, columnIndex);
    return text ? QByteArrayView(text, length) : QByteArrayView();
}

// Valid UTF-8 as text. A leading byte order mark is part of the stored text and is kept;
// fromUtf8 would drop it.
QString textFromUtf8(QByteArrayView bytes)
{
    // Tested byte by byte: this runs for every text of a library's load, and startsWith() with a
    // C string measures it and calls memcmp.
    if (bytes.size() >= 3 && uchar(bytes[0]) == 0xEF && uchar(bytes[1]) == 0xBB
        && uchar(bytes[2]) == 0xBF) {
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless
                                   | QStringConverter::Flag::ConvertInitialBom);
        return decoder.decode(bytes);
    }
    return QString::fromUtf8(bytes);
}

// A column name stands between double quotes; one inside it is doubled, so that a name read
// back from a library file can never end the identifier early.
QString quotedIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString quotedIdentifiers(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names) {
        quoted.append(quotedIdentifier(name));
    }
    return quoted.join(u',');
}

// SQLite compares names of tables and columns without regard to the case of ASCII letters only.
bool sameIdentifier(const QString &a, const QString &b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= u'A' && x <= u'Z') {
            x = char16_t(x - u'A' + u'a');
        }
        if (y >= u'A' && y <= u'Z') {
            y = char16_t(y - u'A' + u'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool isNil(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

// A number's integer value truncates toward zero, as the stored item values always have (2.75
// is stored as 2); QVariant's own conversion would round.
qint64 integerValue(const QVariant &number)
{
    if (number.typeId() != QMetaType::Double && number.typeId() != QMetaType::Float) {
        return number.toLongLong();
    }
    const double d = number.toDouble();
    if (std::isnan(d)) {
        return 0;
    }
    if (d >= 9223372036854775807.0) {
        return std::numeric_limits<qint64>::max();
    }
    if (d <= -9223372036854775808.0) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(d);
}

} // namespace

TVKSQLiteFile::TVKSQLiteFile(const QString &fileUrl, const QString &tableName)
    : m_currentUrl(fileUrl), m_tableName(tableName)
{
}

TVKSQLiteFile::~TVKSQLiteFile()
{
    close();
}

int TVKSQLiteFile::busyTimeout()
{
    return g_busyTimeoutMilliseconds.load(std::memory_order_relaxed);
}

void TVKSQLiteFile::setBusyTimeout(int milliseconds)
{
    g_busyTimeoutMilliseconds.store(milliseconds, std::memory_order_relaxed);
}

void TVKSQLiteFile::setBusyPollObserverForTesting(BusyPollObserver observer)
{
    QMutexLocker locker(&g_busyPollObserverMutex);
    g_busyPollObserver = std::move(observer);
}

std::unique_ptr<TVKSQLiteFile>
TVKSQLiteFile::initWithSQLiteFileUrl(const QString &fileUrl, const QString &tableName,
                                     const QStringList &columnStrings)
{
    return initWithSQLiteFileUrl(fileUrl, tableName, columnStrings, {});
}

std::unique_ptr<TVKSQLiteFile>
TVKSQLiteFile::initWithSQLiteFileUrl(const QString &fileUrl, const QString &tableName,
                                     const QStringList &columnStrings, const Indexes &indexes)
{
    QLM_ASSERT(!fileUrl.isEmpty(), QStringLiteral("non-nil url expected"));
    QLM_ASSERT(!tableName.isEmpty(), QStringLiteral("non-nil table name expected"));
    std::unique_ptr<TVKSQLiteFile> file(new TVKSQLiteFile(fileUrl, tableName));

    sqlite3 *db = nullptr;
    // Without the connection's own mutex: one thread at a time uses a handle (see the class
    // comment), and in SQLite's default serialized mode every sqlite3_column_* call
    // locks and unlocks it, about 30 times per row of a library's load.
    const int rc = sqlite3_open_v2(QFile::encodeName(fileUrl).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                   nullptr);
    file->m_db = db;
    if (rc != SQLITE_OK) {
        QLM_ERROR(u"SQLite error: Could not open database file. " + file->errorString());
        if (sqlite3_close_v2(db) != SQLITE_OK) {
            QLM_ERROR(u"SQLite error: Could not close database after not being able to open it. "
                      + file->errorString());
        }
        file->m_db = nullptr;
        return nullptr;
    }

    if (!file->executeSingleNoResultQuery(u"create table if not exists " + tableName + u" ("
                                          + columnStrings.join(QStringLiteral(", ")) + u");")) {
        QLM_ERROR(u"Unable to create (if not exists) table '" + tableName + u"'.");
        return nullptr;
    }
    for (auto it = indexes.cbegin(); it != indexes.cend(); ++it) {
        if (!file->executeSingleNoResultQuery(u"create index if not exists " + it.key() + u" on "
                                              + tableName + u" (" + quotedIdentifiers(it.value())
                                              + u");")) {
            QLM_ERROR(u"Unable to create (if not exists) index '" + it.key() + u"' in table '"
                      + tableName + u"'.");
            return nullptr;
        }
    }
    return file;
}

bool TVKSQLiteFile::isDamagedDatabaseFile(const QString &fileUrl)
{
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fileUrl).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // Reading the schema reads the header and the first page: where a file that is no
        // database, or a damaged one, fails.
        rc = sqlite3_prepare_v2(db, "select count(*) from sqlite_master;", -1, &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::unique_ptr<TVKSQLiteFile>
TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(const QString &fileUrl, const QString &tableName)
{
    QLM_ASSERT(!fileUrl.isEmpty(), QStringLiteral("non-nil url expected"));
    QLM_ASSERT(!tableName.isEmpty(), QStringLiteral("non-nil table name expected"));
    std::unique_ptr<TVKSQLiteFile> file(new TVKSQLiteFile(fileUrl, tableName));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(fileUrl).constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    file->m_db = db;
    if (rc != SQLITE_OK) {
        QLM_ERROR(u"SQLite error: Could not open database file for reading. "
                  + file->errorString());
        sqlite3_close_v2(db);
        file->m_db = nullptr;
        return nullptr;
    }
    // The first read of the schema also finds a file that is no database, or one whose journal
    // would have to be played back, which a connection that cannot write refuses.
    sqlite3_stmt *ps = nullptr;
    if (!file->prepareQuery(
            QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?1;"),
            &ps)
        || !file->bindString(tableName, 1, ps)) {
        QLM_ERROR(u"Unable to look for table '" + tableName + u"'.");
        return nullptr;
    }
    bool gotResults = false;
    if (!file->executeNext(nullptr, &gotResults, nullptr, ps) || !gotResults) {
        QLM_ERROR(u"Unable to read the schema of " + fileUrl + u'.');
        return nullptr;
    }
    const std::optional<qint64> tables = file->integerFromColumn(0, ps);
    file->finalizePreparedStatement(ps);
    if (tables.value_or(0) != 1) {
        QLM_ERROR(u"The file " + fileUrl + u" has no table '" + tableName + u"'.");
        return nullptr;
    }
    return file;
}

QString TVKSQLiteFile::errorString() const
{
    if (m_currentUrl.isEmpty() || !m_db) {
        return QStringLiteral("(empty)");
    }
    return u'(' + m_currentUrl + u", " + QString::fromUtf8(sqlite3_errmsg(m_db)) + u')';
}

// --- Whole statements ---------------------------------------------------------------------------

bool TVKSQLiteFile::executeSingleNoResultQuery(const QString &query)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    sqlite3_stmt *ps = nullptr;
    if (!prepareQuery(query, &ps)) {
        QLM_ERROR(QStringLiteral("Unable to prepare query."));
        return false;
    }
    bool isDone = false;
    if (!executeNext(&isDone, nullptr, nullptr, ps)) {
        QLM_ERROR(QStringLiteral("Error executing next"));
        return false;
    }
    QLM_ASSERT(isDone, QStringLiteral("should be done"));
    if (!finalizePreparedStatement(ps)) {
        QLM_WARNING(QStringLiteral("Could not finalize query."));
    }
    return true;
}

bool TVKSQLiteFile::beginTransaction()
{
    return executeSingleNoResultQuery(QStringLiteral("begin transaction"));
}

bool TVKSQLiteFile::endTransaction()
{
    return executeSingleNoResultQuery(QStringLiteral("end transaction"));
}

bool TVKSQLiteFile::rollback()
{
    return executeSingleNoResultQuery(QStringLiteral("rollback"));
}

// --- Runs of inserts ----------------------------------------------------------------------------

bool TVKSQLiteFile::prepareMultipleInsertsWithColumnNames(const QStringList &columnNames,
                                                          const ColumnTypes &columnTypes)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QLM_ASSERT(!columnNames.isEmpty(), QStringLiteral("positive count expected"));
    QLM_ASSERT(columnTypes.isEmpty() || columnTypes.size() == columnNames.size(),
               QStringLiteral("count mismatch"));
    QStringList parameters;
    for (qsizetype i = 1; i <= columnNames.size(); ++i) {
        parameters.append(u'?' + QString::number(i));
    }
    const QString query = u"insert or replace into " + m_tableName + u" ("
        + quotedIdentifiers(columnNames) + u") values (" + parameters.join(u',') + u");";
    if (!prepareQuery(query, &m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("Unable to prepare query."));
        return false;
    }
    m_columnTypes = columnTypes;
    return true;
}

bool TVKSQLiteFile::insertData(const QVariantList &dataArray, platform::Error *error)
{
    QLM_ASSERT(!m_columnTypes.isEmpty(), QStringLiteral("array expected"));
    return insertData(dataArray, m_columnTypes, error);
}

bool TVKSQLiteFile::insertData(const QVariantList &dataArray, const ColumnTypes &columnTypes,
                               platform::Error *error)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(dataArray.size() == columnTypes.size(), QStringLiteral("count mismatch"));
    platform::setError(error, {});
    if (!bindDataArray(dataArray, columnTypes, m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("could not bind"));
        return false;
    }
    bool isDone = false;
    if (!executeNext(&isDone, nullptr, error, m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("unable to execute next"));
        return false;
    }
    if (!isDone) {
        QLM_ERROR(QStringLiteral("not immediately done after insert. strange."));
        if (discardStatement(m_crossMethodPreparedStatement) != SQLITE_OK) {
            QLM_ERROR(QStringLiteral("could not finalize"));
        }
        if (!close()) {
            QLM_ERROR(QStringLiteral("could not close"));
        }
        return false;
    }
    if (!resetPreparedStatement(m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("could not reset query"));
        return false;
    }
    return true;
}

quint64 TVKSQLiteFile::lastInsertRowId() const
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    return static_cast<quint64>(sqlite3_last_insert_rowid(m_db));
}

bool TVKSQLiteFile::finalizeMultipleInserts()
{
    if (!finalizeCrossMethodPreparedStatement()) {
        QLM_ERROR(QStringLiteral("Could not finalize cross-method prepared statement."));
        return false;
    }
    return true;
}

bool TVKSQLiteFile::finalizeCrossMethodPreparedStatement()
{
    const bool finalized = finalizePreparedStatement(m_crossMethodPreparedStatement);
    m_crossMethodPreparedStatement = nullptr;
    return finalized;
}

// --- Selects ------------------------------------------------------------------------------------

bool TVKSQLiteFile::prepareForGettingAllRowsWithColumnNames(const QStringList &columnNames,
                                                            const ColumnTypes &columnTypes)
{
    return prepareForGettingAllRowsWithColumnNames(columnNames, columnTypes, QString(), {});
}

bool TVKSQLiteFile::prepareForGettingAllRowsWithColumnNames(
    const QStringList &columnNames, const ColumnTypes &columnTypes, const QString &whereClause,
    const ColumnTypes &whereValueColumnTypes)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QLM_ASSERT(!columnNames.isEmpty(), QStringLiteral("positive count expected"));
    QLM_ASSERT(columnTypes.isEmpty() || columnTypes.size() == columnNames.size(),
               QStringLiteral("count mismatch"));
    QString query = u"select " + quotedIdentifiers(columnNames) + u" from " + m_tableName;
    if (!whereClause.isEmpty()) {
        query += u" where " + whereClause;
    }
    query += u';';
    if (!prepareQuery(query, &m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("Unable to prepare query."));
        return false;
    }
    m_columnTypes = columnTypes;
    m_whereValueColumnTypes = whereValueColumnTypes;
    return true;
}

bool TVKSQLiteFile::bindWhereValues(const QVariantList &whereValues)
{
    QLM_ASSERT(!m_whereValueColumnTypes.isEmpty(), QStringLiteral("array required"));
    QLM_ASSERT(!whereValues.isEmpty(), QStringLiteral("positive count expected"));
    QLM_ASSERT(whereValues.size() == m_whereValueColumnTypes.size(),
               QStringLiteral("same count expected"));
    if (!bindDataArray(whereValues, m_whereValueColumnTypes, m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("could not bind"));
        return false;
    }
    return true;
}

bool TVKSQLiteFile::data(QVariantList *dataArray)
{
    QLM_ASSERT(!m_columnTypes.isEmpty(), QStringLiteral("_columnTypes expected"));
    return data(dataArray, m_columnTypes);
}

bool TVKSQLiteFile::data(QVariantList *dataArray, const ColumnTypes &columnTypes)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(dataArray, QStringLiteral("dataArray pointer expected"));
    QLM_ASSERT(!columnTypes.isEmpty(), QStringLiteral("columnTypes expected"));
    dataArray->clear();
    bool gotResults = false;
    if (!executeNext(nullptr, &gotResults, nullptr, m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("unable to execute next"));
        return false;
    }
    if (!gotResults) {
        return true;
    }
    QVariantList row;
    row.reserve(columnTypes.size());
    for (int i = 0; i < int(columnTypes.size()); ++i) {
        switch (columnTypes.at(i)) {
        case IntegerColumn:
            row.append(integerResultFromColumn(i, m_crossMethodPreparedStatement));
            break;
        case DoubleColumn:
            row.append(doubleResultFromColumn(i, m_crossMethodPreparedStatement));
            break;
        case TextColumn:
            row.append(stringResultFromColumn(i, m_crossMethodPreparedStatement));
            break;
        case BlobColumn:
            row.append(dataResultFromColumn(i, m_crossMethodPreparedStatement));
            break;
        default:
            QLM_ASSERT(false, QStringLiteral("invalid column type"));
        }
    }
    *dataArray = std::move(row);
    return true;
}

bool TVKSQLiteFile::resetWhereClause()
{
    if (!resetPreparedStatement(m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("could not reset"));
        return false;
    }
    return true;
}

bool TVKSQLiteFile::finalizeGetAllRows()
{
    if (!finalizeCrossMethodPreparedStatement()) {
        QLM_ERROR(QStringLiteral("Could not finalize cross-method prepared statement."));
        return false;
    }
    return true;
}

// --- Deletes ------------------------------------------------------------------------------------

bool TVKSQLiteFile::prepareForDeletingRowsWithWhereClause(const QString &whereClause,
                                                          const ColumnTypes &whereValueColumnTypes)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QString query = u"delete from " + m_tableName;
    if (!whereClause.isEmpty()) {
        query += u" where " + whereClause;
    }
    query += u';';
    if (!prepareQuery(query, &m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("Unable to prepare query."));
        return false;
    }
    m_whereValueColumnTypes = whereValueColumnTypes;
    return true;
}

bool TVKSQLiteFile::executeDeleteForWhereValues(const std::optional<QVariantList> &whereValues)
{
    if (whereValues) {
        QLM_ASSERT(!m_whereValueColumnTypes.isEmpty(), QStringLiteral("array required"));
        QLM_ASSERT(!whereValues->isEmpty(), QStringLiteral("positive count expected"));
        QLM_ASSERT(whereValues->size() == m_whereValueColumnTypes.size(),
                   QStringLiteral("same count expected"));
        if (!bindDataArray(*whereValues, m_whereValueColumnTypes, m_crossMethodPreparedStatement)) {
            QLM_ERROR(QStringLiteral("could not bind"));
            return false;
        }
    }
    bool isDone = false;
    if (!executeNext(&isDone, nullptr, nullptr, m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("unable to execute next"));
        return false;
    }
    QLM_ASSERT(isDone, QStringLiteral("should be done after delete query"));
    if (whereValues && !resetPreparedStatement(m_crossMethodPreparedStatement)) {
        QLM_ERROR(QStringLiteral("could not reset"));
        return false;
    }
    return true;
}

bool TVKSQLiteFile::finalizeDeleteRows()
{
    if (!finalizeCrossMethodPreparedStatement()) {
        QLM_ERROR(QStringLiteral("Could not finalize cross-method prepared statement."));
        return false;
    }
    return true;
}

// --- Whole-table operations ---------------------------------------------------------------------

bool TVKSQLiteFile::rowCount(quint64 *count)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QLM_ASSERT(count, QStringLiteral("count pointer expected"));
    const auto cleanUp = [this](sqlite3_stmt *ps) {
        if (discardStatement(ps) != SQLITE_OK) {
            QLM_ERROR(QStringLiteral("could not finalize query"));
        }
        if (!close()) {
            QLM_ERROR(QStringLiteral("could not close"));
        }
    };

    sqlite3_stmt *ps = nullptr;
    if (!prepareQuery(u"select count(*) from " + m_tableName + u';', &ps)) {
        QLM_ERROR(QStringLiteral("could not prepare count query"));
        return false;
    }
    bool gotResults = false;
    if (!executeNext(nullptr, &gotResults, nullptr, ps)) {
        QLM_ERROR(QStringLiteral("could not execute next for count prepared statement"));
        return false;
    }
    if (!gotResults) {
        QLM_ERROR(QStringLiteral("got no count results"));
        cleanUp(ps);
        return false;
    }
    const QVariant number = integerResultFromColumn(0, ps);
    QLM_ASSERT(number.isValid(), QStringLiteral("non-nil row count number expected"));
    QLM_ASSERT(number.toLongLong() >= 0, QStringLiteral("non-negative count expected"));
    *count = number.toULongLong();
    bool isDone = false;
    if (!executeNext(&isDone, nullptr, nullptr, ps)) {
        QLM_ERROR(QStringLiteral("could not execute second next for count query"));
        return false;
    }
    if (!isDone) {
        QLM_ERROR(QStringLiteral("not done after second execute next after count query"));
        cleanUp(ps);
        return false;
    }
    if (!finalizePreparedStatement(ps)) {
        QLM_ERROR(QStringLiteral("could not finalize count prepared statement"));
        return false;
    }
    return true;
}

bool TVKSQLiteFile::columnNames(QStringList *names, QStringList *types)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    sqlite3_stmt *ps = nullptr;
    if (!prepareQuery(u"pragma table_info ('" + m_tableName + u"');", &ps)) {
        QLM_ERROR(QStringLiteral("could not prepare column names query"));
        return false;
    }
    bool gotResults = false;
    if (!executeNext(nullptr, &gotResults, nullptr, ps)) {
        QLM_ERROR(QStringLiteral("could not execute next"));
        return false;
    }
    QStringList allNames;
    QStringList allTypes;
    while (gotResults) {
        // This program always declares a UTF-8 name and a type. A column that another program
        // added without either is still listed, so that the rest of the table stays usable; its
        // empty type keeps it out of the attributes.
        const QByteArrayView name = columnBytes(ps, 1);
        const QByteArrayView type = columnBytes(ps, 2);
        const bool declarable
            = !name.isEmpty() && name.isValidUtf8() && !type.isEmpty() && type.isValidUtf8();
        allNames.append(name.isValidUtf8() ? textFromUtf8(name) : QString::fromUtf8(name));
        allTypes.append(declarable ? textFromUtf8(type) : QString());
        if (!executeNext(nullptr, &gotResults, nullptr, ps)) {
            QLM_ERROR(QStringLiteral("could not execute next (in while loop)"));
            return false;
        }
    }
    if (!finalizePreparedStatement(ps)) {
        QLM_ERROR(QStringLiteral("could not finalize count prepared statement"));
        return false;
    }
    if (names) {
        *names = allNames;
    }
    if (types) {
        *types = allTypes;
    }
    return true;
}

std::optional<QStringList> TVKSQLiteFile::columnNames()
{
    QStringList names;
    if (!columnNames(&names, nullptr)) {
        QLM_ERROR(QStringLiteral("Unable to obtain column names."));
        return std::nullopt;
    }
    return names;
}

bool TVKSQLiteFile::addNewBlobColumnWithName(const QString &columnName)
{
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QLM_ASSERT(!columnName.isEmpty(), QStringLiteral("column name expected"));
    if (!executeSingleNoResultQuery(u"alter table " + m_tableName + u" add column "
                                    + quotedIdentifier(columnName) + u" blob")) {
        QLM_ERROR(u"could not add new blob column with name '" + columnName + u'\'');
        return false;
    }
    return true;
}

// "alter table ... drop column" came with SQLite 3.35.
static_assert(SQLITE_VERSION_NUMBER >= 3035000, "SQLite 3.35 or later expected");

bool TVKSQLiteFile::removeColumnsWithNames(const QStringList &removedNames,
                                           const QString &primaryKeyAutoincrementColumn)
{
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QLM_ASSERT(!removedNames.isEmpty(), QStringLiteral("column names expected"));
    QStringList allNames;
    if (!columnNames(&allNames, nullptr)) {
        QLM_ERROR(QStringLiteral("Unable to obtain all column names and types."));
        return false;
    }
    QStringList dropped;
    for (const QString &name : std::as_const(allNames)) {
        const bool removed = std::any_of(
            removedNames.cbegin(), removedNames.cend(),
            [&name](const QString &removedName) { return sameIdentifier(name, removedName); });
        if (!removed) {
            continue;
        }
        if (!primaryKeyAutoincrementColumn.isEmpty()
            && sameIdentifier(name, primaryKeyAutoincrementColumn)) {
            QLM_ERROR(u"Refusing to remove column '" + name + u"' of table '" + m_tableName
                      + u"': it is the primary key.");
            return false;
        }
        dropped.append(name);
    }
    if (dropped.isEmpty()) {
        return true;
    }

    if (!beginTransaction()) {
        QLM_ERROR(QStringLiteral("Unable to begin transaction"));
        return false;
    }
    // Each column is dropped where it stands, so that every other column keeps its declaration
    // as it was written: columns that another program added (with no declared type, a type with
    // constraints, a name that is not UTF-8), their values and indexes, the rows' ids and the
    // autoincrement counter all stay. Rebuilding the table instead would have to declare each of
    // them again, which cannot be done faithfully for a declaration this program did not write.
    // A failed statement closes the connection, which discards the transaction and with it the
    // columns already dropped.
    for (const QString &name : std::as_const(dropped)) {
        if (!executeSingleNoResultQuery(u"alter table " + m_tableName + u" drop column "
                                        + quotedIdentifier(name) + u';')) {
            QLM_ERROR(u"Unable to drop column '" + name + u"' of table '" + m_tableName + u"'.");
            if (m_db && !rollback()) {
                QLM_ERROR(QStringLiteral("rollback failed"));
            }
            return false;
        }
    }
    if (!endTransaction()) {
        QLM_ERROR(QStringLiteral("Unable to end transaction"));
        return false;
    }
    return true;
}

bool TVKSQLiteFile::columnHoldsValue(const QString &columnName, bool *holdsValue)
{
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QLM_ASSERT(holdsValue, QStringLiteral("pointer expected"));
    QStringList allNames;
    if (!columnNames(&allNames, nullptr)) {
        QLM_ERROR(QStringLiteral("Unable to obtain all column names and types."));
        return false;
    }
    // Asked only about a column that exists: SQLite reads a double-quoted name that names no
    // column as a string, which is never NULL.
    const auto column
        = std::find_if(allNames.cbegin(), allNames.cend(), [&columnName](const QString &name) {
              return sameIdentifier(name, columnName);
          });
    if (column == allNames.cend()) {
        *holdsValue = false;
        return true;
    }
    QVariant exists;
    if (!runStatement(u"select exists (select 1 from " + m_tableName + u" where "
                          + quotedIdentifier(*column) + u" is not null);",
                      {}, {}, &exists)) {
        QLM_ERROR(u"Unable to look for values in column '" + *column + u"'.");
        return false;
    }
    *holdsValue = exists.toLongLong() != 0;
    return true;
}

bool TVKSQLiteFile::runStatement(const QString &query, const QVariantList &values,
                                 const ColumnTypes &columnTypes, QVariant *firstValue)
{
    sqlite3_stmt *ps = nullptr;
    if (!prepareQuery(query, &ps)) {
        return false;
    }
    if (!values.isEmpty() && !bindDataArray(values, columnTypes, ps)) {
        return false;
    }
    bool gotResults = false;
    if (!executeNext(nullptr, &gotResults, nullptr, ps)) {
        return false;
    }
    if (firstValue) {
        *firstValue = gotResults ? integerResultFromColumn(0, ps) : QVariant();
    }
    return finalizePreparedStatement(ps);
}

// --- Statement level ----------------------------------------------------------------------------

bool TVKSQLiteFile::prepareQuery(const QString &query, sqlite3_stmt **preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(preparedStatement, QStringLiteral("prepared statement pointer expected"));
    const QByteArray text = query.toUtf8();
    sqlite3_stmt *ps = nullptr;
    int rc = SQLITE_TOOBIG;
    if (text.size() <= std::numeric_limits<int>::max()) {
        rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &ps, nullptr);
    }
    // A text without a statement (blank or a comment) compiles to nothing; that is a failure too.
    if (rc != SQLITE_OK || !ps) {
        QLM_ERROR(u"SQLite error: Unable to create prepared statement. Query: " + query
                  + u"\nError string:" + errorString());
        if (ps) {
            sqlite3_finalize(ps);
        }
        if (!close()) {
            QLM_ERROR(
                QStringLiteral("Unable to close after failure to create prepared statement."));
        }
        return false;
    }
    m_statements.insert(ps);
    *preparedStatement = ps;
    return true;
}

bool TVKSQLiteFile::bindDataArray(const QVariantList &dataArray, const ColumnTypes &columnTypes,
                                  sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(!dataArray.isEmpty(), QStringLiteral("positive count expected"));
    QLM_ASSERT(dataArray.size() == columnTypes.size(), QStringLiteral("count mismatch"));
    for (int i = 1; i <= int(dataArray.size()); ++i) {
        const QVariant &value = dataArray.at(i - 1);
        const bool nil = isNil(value);
        switch (columnTypes.at(i - 1)) {
        case IntegerColumn:
            QLM_ASSERT(nil || isNumber(value), QStringLiteral("nil or number class expected"));
            if (!bindInteger(nil ? std::nullopt : std::optional(integerValue(value)), i,
                             preparedStatement)) {
                QLM_ERROR(QStringLiteral("unable to bind integer"));
                return false;
            }
            break;
        case DoubleColumn:
            QLM_ASSERT(nil || isNumber(value), QStringLiteral("nil or number class expected"));
            if (!bindDouble(nil ? std::nullopt : std::optional(value.toDouble()), i,
                            preparedStatement)) {
                QLM_ERROR(QStringLiteral("unable to bind double"));
                return false;
            }
            break;
        case TextColumn:
            QLM_ASSERT(nil || value.typeId() == QMetaType::QString,
                       QStringLiteral("nil or string class expected"));
            if (!bindString(nil ? std::nullopt : std::optional(value.toString()), i,
                            preparedStatement)) {
                QLM_ERROR(QStringLiteral("unable to bind string"));
                return false;
            }
            break;
        case BlobColumn:
            QLM_ASSERT(nil || value.typeId() == QMetaType::QByteArray,
                       QStringLiteral("nil or data class expected"));
            if (!bindData(nil ? std::nullopt : std::optional(value.toByteArray()), i,
                          preparedStatement)) {
                QLM_ERROR(QStringLiteral("unable to bind data"));
                return false;
            }
            break;
        default:
            QLM_ASSERT(false, QStringLiteral("invalid bind type"));
        }
    }
    return true;
}

bool TVKSQLiteFile::bindInteger(std::optional<qint64> value, int parameter,
                                sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    const int rc = value ? sqlite3_bind_int64(preparedStatement, parameter, *value)
                         : sqlite3_bind_null(preparedStatement, parameter);
    if (rc == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(value ? QString(u"could not bind int. Int: " + QString::number(*value) + u". "
                              + errorString())
                    : QString(u"could not bind null. " + errorString()));
    if (discardStatement(preparedStatement) != SQLITE_OK) {
        QLM_ERROR(QStringLiteral("Unable to finalize prepared statement after error during bind."));
    }
    if (!close()) {
        QLM_ERROR(QStringLiteral("Unable to close after error during bind."));
    }
    return false;
}

bool TVKSQLiteFile::bindDouble(std::optional<double> value, int parameter,
                               sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    const int rc = value ? sqlite3_bind_double(preparedStatement, parameter, *value)
                         : sqlite3_bind_null(preparedStatement, parameter);
    if (rc == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(value ? QString(u"could not bind double. Double: " + QString::number(*value) + u". "
                              + errorString())
                    : QString(u"could not bind null. " + errorString()));
    if (discardStatement(preparedStatement) != SQLITE_OK) {
        QLM_ERROR(QStringLiteral("Unable to finalize prepared statement after error during bind."));
    }
    if (!close()) {
        QLM_ERROR(QStringLiteral("Unable to close after error during bind."));
    }
    return false;
}

bool TVKSQLiteFile::bindString(const std::optional<QString> &value, int parameter,
                               sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    int rc = SQLITE_TOOBIG;
    if (!value) {
        rc = sqlite3_bind_text(preparedStatement, parameter, nullptr, 0, SQLITE_TRANSIENT);
    } else {
        const QByteArray bytes = value->toUtf8();
        if (bytes.size() <= std::numeric_limits<int>::max()) {
            rc = sqlite3_bind_text(preparedStatement, parameter, bytes.constData(),
                                   int(bytes.size()), SQLITE_TRANSIENT);
        }
    }
    if (rc == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(u"could not bind text. String: '" + value.value_or(QStringLiteral("(null)")) + u"'. "
              + errorString());
    if (discardStatement(preparedStatement) != SQLITE_OK) {
        QLM_ERROR(
            QStringLiteral("Unable to finalize prepared statement after error during bind text."));
    }
    if (!close()) {
        QLM_ERROR(QStringLiteral("Unable to close after error during bind text."));
    }
    return false;
}

bool TVKSQLiteFile::bindData(const std::optional<QByteArray> &value, int parameter,
                             sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    int rc = SQLITE_TOOBIG;
    if (!value) {
        rc = sqlite3_bind_blob(preparedStatement, parameter, nullptr, 0, SQLITE_TRANSIENT);
    } else if (value->size() <= std::numeric_limits<int>::max()) {
        rc = sqlite3_bind_blob(preparedStatement, parameter, value->constData(), int(value->size()),
                               SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(u"could not bind blob. " + errorString());
    if (discardStatement(preparedStatement) != SQLITE_OK) {
        QLM_ERROR(
            QStringLiteral("Unable to finalize prepared statement after error during bind blob."));
    }
    if (!close()) {
        QLM_ERROR(QStringLiteral("Unable to close after error during bind blob."));
    }
    return false;
}

bool TVKSQLiteFile::executeNext(bool *isDone, bool *gotResults, platform::Error *error,
                                sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    platform::setError(error, {});
    if (isDone) {
        *isDone = false;
    }
    if (gotResults) {
        *gotResults = false;
    }
    int rc = sqlite3_step(preparedStatement);
    if (rc == SQLITE_BUSY) {
        const int timeout = busyTimeout();
        const QDeadlineTimer deadline(timeout);
        int pause = 0;
        while (rc == SQLITE_BUSY && !deadline.hasExpired()) {
            notifyBusyPoll(++pause);
            QThread::msleep(kBusyPollMilliseconds);
            rc = sqlite3_step(preparedStatement);
        }
        if (rc == SQLITE_BUSY) {
            QLM_ERROR(u"SQLite error: The database stayed busy for " + QString::number(timeout)
                      + u" ms. " + errorString());
        }
    }
    if (rc == SQLITE_ROW) {
        if (gotResults) {
            *gotResults = true;
        }
        return true;
    }
    if (rc == SQLITE_DONE) {
        if (isDone) {
            *isDone = true;
        }
        return true;
    }

    QLM_ERROR(u"SQLite error: Error occurred during step. Return code: " + QString::number(rc)
              + u". " + errorString());
    // After a failed step sqlite3_finalize hands back that step's code once more; only another
    // code is a failure of the finalize itself.
    const int finalizeResult = discardStatement(preparedStatement);
    if (finalizeResult != SQLITE_OK && finalizeResult != rc) {
        QLM_ERROR(QStringLiteral("Unable to finalize prepared statement after error during step."));
    }
    if (!close()) {
        QLM_ERROR(QStringLiteral("Unable to close after error during step."));
    }
    switch (rc & 0xff) {
    case SQLITE_IOERR:
        platform::setError(error, ErrorCustom::specificErrorWithCode(0));
        break;
    case SQLITE_READONLY:
        platform::setError(error, ErrorCustom::specificErrorWithCode(1));
        break;
    default:
        break;
    }
    return false;
}

uint TVKSQLiteFile::rawDataType(int columnIndex, sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    assertColumnIndex(columnIndex, preparedStatement);
    switch (sqlite3_column_type(preparedStatement, columnIndex)) {
    case SQLITE_INTEGER:
        return RawInteger;
    case SQLITE_FLOAT:
        return RawDouble;
    case SQLITE_TEXT:
        return RawText;
    case SQLITE_BLOB:
        return RawBlob;
    case SQLITE_NULL:
        return RawNull;
    default:
        QLM_ASSERT(false, QStringLiteral("NULL type expected"));
    }
    return RawNull;
}

QVariant TVKSQLiteFile::integerResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement)
{
    const std::optional<qint64> value = integerFromColumn(columnIndex, preparedStatement);
    return value ? QVariant(*value) : QVariant();
}

QVariant TVKSQLiteFile::doubleResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement)
{
    const std::optional<double> value = doubleFromColumn(columnIndex, preparedStatement);
    return value ? QVariant(*value) : QVariant();
}

QVariant TVKSQLiteFile::stringResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement)
{
    const QString string = stringFromColumn(columnIndex, preparedStatement);
    return string.isNull() ? QVariant() : QVariant(string);
}

std::optional<qint64> TVKSQLiteFile::integerFromColumn(int columnIndex,
                                                       sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    assertColumnIndex(columnIndex, preparedStatement);
    // NULL reads as 0, so only a 0 needs the type; a library's load reads eight numbers a row.
    const qint64 value = sqlite3_column_int64(preparedStatement, columnIndex);
    if (value == 0 && sqlite3_column_type(preparedStatement, columnIndex) == SQLITE_NULL) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> TVKSQLiteFile::doubleFromColumn(int columnIndex,
                                                      sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    assertColumnIndex(columnIndex, preparedStatement);
    // As for integers: NULL reads as 0.
    const double value = sqlite3_column_double(preparedStatement, columnIndex);
    if (value == 0 && sqlite3_column_type(preparedStatement, columnIndex) == SQLITE_NULL) {
        return std::nullopt;
    }
    return value;
}

QString TVKSQLiteFile::stringFromColumn(int columnIndex, sqlite3_stmt *preparedStatement,
                                        bool *notUtf8)
{
    if (notUtf8) {
        *notUtf8 = false;
    }
    const QByteArrayView bytes = textBytesFromColumn(columnIndex, preparedStatement);
    if (bytes.isEmpty()) {
        return {};
    }
    // Other writers can store bytes that are not UTF-8; they read as no value. Checked apart from
    // the conversion, whose fast form serves a library's load, which reads every text of every
    // item here.
    if (!bytes.isValidUtf8()) {
        QLM_WARNING(u"Text in column " + QString::number(columnIndex) + u" of table '" + m_tableName
                    + u"' is not valid UTF-8. Reading it as no value.");
        if (notUtf8) {
            *notUtf8 = true;
        }
        return {};
    }
    return textFromUtf8(bytes);
}

QByteArrayView TVKSQLiteFile::textBytesFromColumn(int columnIndex, sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    assertColumnIndex(columnIndex, preparedStatement);
    return columnBytes(preparedStatement, columnIndex);
}

QVariant TVKSQLiteFile::dataResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    assertColumnIndex(columnIndex, preparedStatement);
    const auto *bytes
        = static_cast<const char *>(sqlite3_column_blob(preparedStatement, columnIndex));
    const int length = sqlite3_column_bytes(preparedStatement, columnIndex);
    if (!bytes || length == 0) {
        return {};
    }
    return QByteArray(bytes, length);
}

void TVKSQLiteFile::assertColumnIndex(int columnIndex, sqlite3_stmt *preparedStatement)
{
    const int columnCount = sqlite3_column_count(preparedStatement);
    QLM_ASSERT(columnCount > 0, QStringLiteral("positive columnCount expected"));
    QLM_ASSERT(columnIndex >= 0 && columnIndex < columnCount,
               QStringLiteral("out of bounds columnIndex"));
}

bool TVKSQLiteFile::resetPreparedStatement(sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    const int rc = sqlite3_reset(preparedStatement);
    if (rc == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(u"Reset prepared statement failed. " + errorString());
    const int finalizeResult = discardStatement(preparedStatement);
    if (finalizeResult != SQLITE_OK && finalizeResult != rc) {
        QLM_ERROR(
            QStringLiteral("Unable to finalize prepared statement after error during reset ps."));
    }
    if (!close()) {
        QLM_ERROR(QStringLiteral("Unable to close after error during reset ps."));
    }
    return false;
}

bool TVKSQLiteFile::finalizePreparedStatement(sqlite3_stmt *preparedStatement)
{
    // None, or one that close() has already finalized: nothing to do.
    if (!preparedStatement || !m_statements.contains(preparedStatement)) {
        return true;
    }
    if (discardStatement(preparedStatement) == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(u"SQLite error: Unable to finalize prepared statement. " + errorString());
    if (!close()) {
        QLM_ERROR(QStringLiteral(
            "Unable to close database after failing to finalize prepared statement."));
    }
    return false;
}

int TVKSQLiteFile::discardStatement(sqlite3_stmt *preparedStatement)
{
    if (preparedStatement == m_crossMethodPreparedStatement) {
        m_crossMethodPreparedStatement = nullptr;
    }
    if (!preparedStatement || !m_statements.remove(preparedStatement)) {
        return SQLITE_OK;
    }
    return sqlite3_finalize(preparedStatement);
}

bool TVKSQLiteFile::close()
{
    if (!m_db) {
        return true;
    }
    // sqlite3_close refuses while any statement of the connection is still prepared (the
    // cross-method statement after a failed "end transaction", a statement the caller never
    // finalized); forgetting such a connection would keep its lock for the rest of the run and
    // every later writer of the file would poll for ever. So every statement is finalized first,
    // and sqlite3_close_v2 releases the connection even if one were left.
    m_crossMethodPreparedStatement = nullptr;
    m_statements.clear();
    while (sqlite3_stmt *ps = sqlite3_next_stmt(m_db, nullptr)) {
        sqlite3_finalize(ps);
    }
    if (sqlite3_close_v2(m_db) != SQLITE_OK) {
        QLM_ERROR(u"SQLite error: Unable to close database. " + errorString());
        m_db = nullptr;
        return false;
    }
    m_db = nullptr;
    return true;
}
