// TVKSQLiteFile: opening and closing the file, transactions, and the runs of inserts, selects and
// deletes on its table, with the operations on the table as a whole. The statement level is in
// TVKSQLiteFileStatements.cpp.

#include "storage/database/TVKSQLiteFile.h"

#include "platform/FileSystem.h"
#include "platform/Log.h"
#include "storage/database/SQLiteColumnText.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>

using namespace SQLiteColumnText;

namespace {

// Long enough for another writer's transaction of a big import; a lock held longer is one that
// will not go while we wait.
std::atomic<int> g_busyTimeoutMilliseconds{10000};

QMutex g_connectionStatementsMutex;
TVKSQLiteFile::ConnectionStatementsForTesting g_connectionStatements;

QString connectionStatementsFor(const QString &fileUrl)
{
    QMutexLocker locker(&g_connectionStatementsMutex);
    return g_connectionStatements ? g_connectionStatements(fileUrl) : QString();
}

QString quotedIdentifiers(const QStringList &names)
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names) {
        quoted.append(TVKSQLiteFile::quotedIdentifier(name));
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

// Whether nothing, or a regular file, is at `path` (lstat: a link is not followed). `what` receives
// what else is there, for the log, and `mode` its st_mode.
bool isRegularFileOrAbsent(const QString &path, QString *what, mode_t *mode = nullptr)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return errno == ENOENT;
    }
    if (S_ISREG(info.st_mode)) {
        return true;
    }
    *what = platform::FileSystem::kindOfItemWithMode(info.st_mode);
    if (mode) {
        *mode = info.st_mode;
    }
    return false;
}

// The database and its companion files are all regular files or absent; logged, and the error
// set as an opening that SQLite refused would (with EISDIR for a folder, EPERM for anything
// else), otherwise.
bool databaseFilesAreRegular(const QString &fileUrl, platform::Error *error)
{
    mode_t mode = 0;
    const std::optional<TVKSQLiteFile::NotARegularFile> found
        = TVKSQLiteFile::firstNotRegularDatabaseFile(fileUrl, &mode);
    if (!found) {
        return true;
    }
    const QString message = found->path + u" is " + found->what
        + u", not a regular file; it is neither read nor written.";
    QLM_ERROR(u"SQLite error: " + message);
    platform::setError(
        error,
        platform::withPosixCode(platform::Error{TVKSQLiteFile::kSQLiteErrorDomain,
                                                SQLITE_CANTOPEN,
                                                message,
                                                {{platform::kKindOfItemKey, found->what}}},
                                S_ISDIR(mode) ? EISDIR : EPERM));
    return false;
}

} // namespace

QStringList TVKSQLiteFile::companionFileSuffixes()
{
    return {QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")};
}

std::optional<TVKSQLiteFile::NotARegularFile>
TVKSQLiteFile::firstNotRegularDatabaseFile(const QString &fileUrl, mode_t *mode)
{
    QStringList paths{fileUrl};
    for (const QString &suffix : companionFileSuffixes()) {
        paths.append(fileUrl + suffix);
    }
    for (const QString &path : std::as_const(paths)) {
        NotARegularFile found;
        if (!isRegularFileOrAbsent(path, &found.what, mode)) {
            found.path = path;
            return found;
        }
    }
    return std::nullopt;
}

QString TVKSQLiteFile::quotedIdentifier(const QString &name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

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

std::unique_ptr<TVKSQLiteFile>
TVKSQLiteFile::initWithSQLiteFileUrl(const QString &fileUrl, const QString &tableName,
                                     const QStringList &columnStrings)
{
    return initWithSQLiteFileUrl(fileUrl, tableName, columnStrings, {});
}

void TVKSQLiteFile::setConnectionStatementsForTesting(ConnectionStatementsForTesting statements)
{
    QMutexLocker locker(&g_connectionStatementsMutex);
    g_connectionStatements = std::move(statements);
}

std::unique_ptr<TVKSQLiteFile>
TVKSQLiteFile::initWithSQLiteFileUrl(const QString &fileUrl, const QString &tableName,
                                     const QStringList &columnStrings, const Indexes &indexes)
{
    return initWithSQLiteFileUrl(fileUrl, tableName, columnStrings, indexes, nullptr);
}

std::unique_ptr<TVKSQLiteFile>
TVKSQLiteFile::initWithSQLiteFileUrl(const QString &fileUrl, const QString &tableName,
                                     const QStringList &columnStrings, const Indexes &indexes,
                                     platform::Error *error)
{
    platform::setError(error, {});
    QLM_ASSERT(!fileUrl.isEmpty(), QStringLiteral("non-nil url expected"));
    QLM_ASSERT(!tableName.isEmpty(), QStringLiteral("non-nil table name expected"));
    std::unique_ptr<TVKSQLiteFile> file(new TVKSQLiteFile(fileUrl, tableName));
    // SQLite would open a FIFO and wait on it, and write through a link: the database, and the
    // journal it writes beside it, are refused unless they are regular files.
    if (!databaseFilesAreRegular(fileUrl, error)) {
        return nullptr;
    }

    sqlite3 *db = nullptr;
    // Without the connection's own mutex: one thread at a time uses a handle (see the class
    // comment), and in SQLite's default serialized mode every sqlite3_column_* call
    // locks and unlocks it, about 30 times per row of a library's load. NOFOLLOW: a link that
    // took the file's place since the look above is refused too.
    const int rc = sqlite3_open_v2(QFile::encodeName(fileUrl).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                                       | SQLITE_OPEN_NOFOLLOW,
                                   nullptr);
    file->m_db = db;
    if (rc != SQLITE_OK) {
        QLM_ERROR(u"SQLite error: Could not open database file. " + file->errorString());
        platform::setError(error, file->recordFailure(rc));
        if (sqlite3_close_v2(db) != SQLITE_OK) {
            QLM_ERROR(u"SQLite error: Could not close database after not being able to open it. "
                      + file->errorString());
        }
        file->m_db = nullptr;
        return nullptr;
    }
    if (const QString statements = connectionStatementsFor(fileUrl); !statements.isEmpty()) {
        sqlite3_exec(db, statements.toUtf8().constData(), nullptr, nullptr, nullptr);
    }

    // Another program's database in the library's place (a link, or a file copied there) would
    // get our table created in it and our rows written beside its own. A schema that cannot be
    // read (no database, an I/O error) fails the creation below, with SQLite's own cause.
    const std::optional<QStringList> foreign = file->objectsOfAnotherProgram();
    if (foreign && !foreign->isEmpty()) {
        const QString message = u"The database " + fileUrl + u" holds "
            + foreign->join(QStringLiteral(", "))
            + u", which belong to another program; it is not written into.";
        QLM_ERROR(message);
        platform::setError(error,
                           platform::Error{kSQLiteErrorDomain, SQLITE_CANTOPEN, message, {}});
        return nullptr;
    }

    if (!file->executeSingleNoResultQuery(u"create table if not exists " + tableName + u" ("
                                          + columnStrings.join(QStringLiteral(", ")) + u");")) {
        QLM_ERROR(u"Unable to create (if not exists) table '" + tableName + u"'.");
        platform::setError(error, file->lastError());
        return nullptr;
    }
    for (auto it = indexes.cbegin(); it != indexes.cend(); ++it) {
        if (!file->executeSingleNoResultQuery(u"create index if not exists " + it.key() + u" on "
                                              + tableName + u" (" + quotedIdentifiers(it.value())
                                              + u");")) {
            QLM_ERROR(u"Unable to create (if not exists) index '" + it.key() + u"' in table '"
                      + tableName + u"'.");
            platform::setError(error, file->lastError());
            return nullptr;
        }
    }
    return file;
}

bool TVKSQLiteFile::isDamagedDatabaseFile(const QString &fileUrl, bool everyPage)
{
    // Opening a FIFO for reading waits for a writer, and SQLite opens a journal beside the file to
    // play it back before it reads the first page.
    if (firstNotRegularDatabaseFile(fileUrl)) {
        return true;
    }
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(fileUrl).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    bool pagesDamaged = false;
    if (rc == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        // Reading the schema reads the header and the first page: where a file that is no
        // database, or one damaged at its start, fails. Damage further in shows only to a read of
        // the pages it is on; quick_check reads them all (its first finding is enough) and
        // answers "ok" for a sound file.
        rc = sqlite3_prepare_v2(
            db, everyPage ? "pragma quick_check(1);" : "select count(*) from sqlite_master;", -1,
            &statement, nullptr);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(statement);
        }
        if (everyPage && rc == SQLITE_ROW) {
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
            pagesDamaged = !text || qstrcmp(text, "ok") != 0;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    const int primary = rc & 0xff;
    return pagesDamaged || primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT
        || primary == SQLITE_IOERR;
}

bool TVKSQLiteFile::holdsObjectsOfAnotherProgram(const QString &fileUrl, const QString &tableName)
{
    if (firstNotRegularDatabaseFile(fileUrl) || !QFile::exists(fileUrl)) {
        return false;
    }
    std::unique_ptr<TVKSQLiteFile> file(new TVKSQLiteFile(fileUrl, tableName));
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(
        QFile::encodeName(fileUrl).constData(), &db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
    file->m_db = db;
    if (rc != SQLITE_OK) {
        return false;
    }
    const std::optional<QStringList> foreign = file->objectsOfAnotherProgram();
    return foreign && !foreign->isEmpty();
}

std::optional<QStringList> TVKSQLiteFile::objectsOfAnotherProgram()
{
    // The statement level would log a failed step as an error and close the handle; a file
    // that is no database is an answer here, not a failure.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(m_db, "select name from sqlite_master where type = 'table';", -1,
                           &statement, nullptr)
        != SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    QStringList foreign;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        const QString name
            = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        // Names beginning with "sqlite_" are reserved to SQLite (its sequence and statistics).
        // Indexes, views and triggers work within the file; the tables say whose file it is.
        if (sameIdentifier(name, m_tableName)
            || name.startsWith(QStringLiteral("sqlite_"), Qt::CaseInsensitive)) {
            continue;
        }
        foreign.append(u"table \"" + name + u'"');
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        return std::nullopt;
    }
    return foreign;
}

std::unique_ptr<TVKSQLiteFile>
TVKSQLiteFile::initForReadingExistingSQLiteFileUrl(const QString &fileUrl, const QString &tableName)
{
    QLM_ASSERT(!fileUrl.isEmpty(), QStringLiteral("non-nil url expected"));
    QLM_ASSERT(!tableName.isEmpty(), QStringLiteral("non-nil table name expected"));
    std::unique_ptr<TVKSQLiteFile> file(new TVKSQLiteFile(fileUrl, tableName));
    // The data of another program may be a link to where it keeps it, but a FIFO would keep the
    // reader waiting for ever, the file's own or one in the place of a journal beside it, which
    // SQLite opens to play it back (beside the file that the link leads to).
    const QFileInfo info(fileUrl);
    if (!info.isFile()) {
        QLM_ERROR(u"SQLite error: " + fileUrl + u" is not a regular file.");
        return nullptr;
    }
    if (const std::optional<NotARegularFile> found
        = firstNotRegularDatabaseFile(info.canonicalFilePath())) {
        QLM_ERROR(u"SQLite error: " + found->path + u" is " + found->what
                  + u", not a regular file; it is neither read nor written.");
        return nullptr;
    }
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
            QStringLiteral(
                "select count(*) from sqlite_master where type = 'table' and name = ?1;"),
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

bool TVKSQLiteFile::executeSingleNoResultQuery(const QString &query, platform::Error *error)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    sqlite3_stmt *ps = nullptr;
    if (!prepareQuery(query, &ps)) {
        QLM_ERROR(QStringLiteral("Unable to prepare query."));
        return false;
    }
    bool isDone = false;
    if (!executeNext(&isDone, nullptr, error, ps)) {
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

bool TVKSQLiteFile::endTransaction(platform::Error *error)
{
    return executeSingleNoResultQuery(QStringLiteral("end transaction"), error);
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

bool TVKSQLiteFile::addNewBlobColumnWithName(const QString &columnName, platform::Error *error)
{
    QLM_ASSERT(!m_tableName.isEmpty(), QStringLiteral("table name expected"));
    QLM_ASSERT(!columnName.isEmpty(), QStringLiteral("column name expected"));
    platform::setError(error, {});
    if (!executeSingleNoResultQuery(u"alter table " + m_tableName + u" add column "
                                    + quotedIdentifier(columnName) + u" blob")) {
        QLM_ERROR(u"could not add new blob column with name '" + columnName + u'\'');
        platform::setError(error, lastError());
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
    m_countedStatement = nullptr;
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
