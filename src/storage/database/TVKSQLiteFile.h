#pragma once

#include "platform/Error.h"
#include "platform/Log.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

struct sqlite3;
struct sqlite3_stmt;

// The one class of the program that talks to SQLite. A handle owns one open connection to one
// database file and works on one table of it: it makes sure at opening that the table and its
// indexes exist, builds every SQL statement of the item store, binds values by column type code,
// steps statements (polling while the file is busy, for at most busyTimeout()), converts results
// back into values and wraps transactions and the removal of columns.
//
// A handle is used by one thread at a time and never shares its connection: every operation group
// of the item store makes a handle of its own, works and closes it. A failed prepare, bind, step
// or reset closes the connection (which discards an open transaction); after that (isOpen() is
// false) only close() and the three cross-method finalize operations may be called, and they
// succeed.
//
// Values are QVariant: qint64 (or any number) for integer and double columns, QString for text,
// QByteArray for blobs, an invalid QVariant for SQL NULL. Dates are stored as seconds since 1970
// (double); callers convert.
class TVKSQLiteFile final
{
public:
    // Column type codes, used to bind parameters and to read result columns.
    enum ColumnType : uint { IntegerColumn = 0, DoubleColumn = 1, TextColumn = 2, BlobColumn = 3 };
    // SQLite's fundamental types mapped down by one (rawDataType()).
    enum RawDataType : uint {
        RawInteger = 0,
        RawDouble = 1,
        RawText = 2,
        RawBlob = 3,
        RawNull = 4
    };
    using ColumnTypes = QList<uint>;
    // Index name -> the names of its columns.
    using Indexes = QMap<QString, QStringList>;

    // Opens (creating when missing) the file at the absolute path `fileUrl` and makes sure that
    // the table and its indexes exist; an existing table keeps its columns. Null on failure.
    // A library's databases come with its package, which is outside input, so the file is
    // refused (null, logged) when it, or its journal, is anything but a regular file (a symbolic
    // link, a pipe, a folder), and when it holds tables besides `tableName` and SQLite's own:
    // such a file belongs to another program and is never written into.
    static std::unique_ptr<TVKSQLiteFile> initWithSQLiteFileUrl(const QString &fileUrl,
                                                                const QString &tableName,
                                                                const QStringList &columnStrings,
                                                                const Indexes &indexes);
    // The same, with the failure's cause in `error` (see lastError(); may be null).
    static std::unique_ptr<TVKSQLiteFile> initWithSQLiteFileUrl(const QString &fileUrl,
                                                                const QString &tableName,
                                                                const QStringList &columnStrings,
                                                                const Indexes &indexes,
                                                                platform::Error *error);
    static std::unique_ptr<TVKSQLiteFile> initWithSQLiteFileUrl(const QString &fileUrl,
                                                                const QString &tableName,
                                                                const QStringList &columnStrings);
    // Opens the existing file at `fileUrl` for reading only, for data that another program
    // wrote: nothing is created (a missing file or a file without the table `tableName` fails)
    // and the connection cannot write, so the file, its journal and its schema stay as they are.
    // Null on failure, logged.
    static std::unique_ptr<TVKSQLiteFile>
    initForReadingExistingSQLiteFileUrl(const QString &fileUrl, const QString &tableName);

    // Whether the file at `fileUrl` is no SQLite database, or a damaged one that cannot be read
    // (SQLITE_NOTADB, SQLITE_CORRUPT, SQLITE_IOERR), by a read-only look that writes nothing.
    // The look reads the schema (the header and the first page); with `everyPage` it also checks
    // every page of the file (PRAGMA quick_check), which costs about as much as reading every row
    // once (the opening runs it on a worker beside its other work). Any other outcome (a busy file,
    // a journal left to roll back, no access) answers false: the opening that follows then meets it
    // as it would have.
    // A file that is not a regular one (a link, a pipe, a folder), or one with a companion that is
    // not (firstNotRegularDatabaseFile), answers true without being opened.
    static bool isDamagedDatabaseFile(const QString &fileUrl, bool everyPage = false);
    // Whether the database at `fileUrl` holds tables other than `tableName` and SQLite's own
    // (sqlite_sequence, sqlite_stat1...), by a read-only look: another program's
    // database in the place of one of the library's. False when there is no such file, or it
    // cannot be read (isDamagedDatabaseFile tells that), or it or a companion is not a regular
    // file.
    static bool holdsObjectsOfAnotherProgram(const QString &fileUrl, const QString &tableName);
    // The files beside a database that SQLite reads and writes with it: its rollback journal,
    // its write-ahead log and the log's index.
    static QStringList companionFileSuffixes();
    // The first of the database at `fileUrl` and its companions that is there as anything but a
    // regular file (lstat: a link is not followed), with what it is ("a pipe", "a symbolic
    // link"); nothing when each is a regular file or absent. SQLite opens the companions without
    // asking (a journal to play back, even on a read-only connection), and opening a pipe for
    // reading waits for a writer for ever: every opening here looks first, with no SQLite call.
    // `mode` (may be null) receives the st_mode of what was found.
    struct NotARegularFile
    {
        QString path;
        QString what;
    };
    static std::optional<NotARegularFile> firstNotRegularDatabaseFile(const QString &fileUrl,
                                                                      mode_t *mode = nullptr);

    // A table or column name between double quotes; one inside it is doubled, so that a name read
    // back from a library file can never end the identifier early.
    static QString quotedIdentifier(const QString &name);

    // Closes the connection when the owner did not, so that an early return never leaves a
    // connection (and the lock it may hold) behind.
    ~TVKSQLiteFile();
    Q_DISABLE_COPY_MOVE(TVKSQLiteFile)

    // How long a step polls a file that another connection keeps busy before it fails: 10 s. The
    // other connection can be one of this thread (a read group whose select is not finished while
    // a save runs), which never lets go while we wait. Tests shorten it.
    static int busyTimeout();
    static void setBusyTimeout(int milliseconds);
    // Called on the stepping thread before each pause of a step that found the file busy, with
    // the number of the pause (1, 2, ...). Lets a test let go of another connection's lock after
    // a chosen number of pauses instead of racing the step with a timer; empty: none.
    using BusyPollObserver = std::function<void(int pause)>;
    static void setBusyPollObserverForTesting(BusyPollObserver observer);
    // Asked for every read-write connection right after it opened, with the file's path: SQL run
    // on it before anything else (empty: none), so that a test can make a library's database
    // full ("pragma max_page_count") or read-only ("pragma query_only") where a user's disk would
    // be.
    using ConnectionStatementsForTesting = std::function<QString(const QString &fileUrl)>;
    static void setConnectionStatementsForTesting(ConnectionStatementsForTesting statements);

    // The domain of the errors that lastError() answers for SQLite's other result codes.
    static inline const QString kSQLiteErrorDomain = QStringLiteral("SQLite");

    QString currentUrl() const { return m_currentUrl; }
    // False once the connection is closed, by close() or by a failed statement.
    bool isOpen() const { return m_db != nullptr; }
    QString tableName() const { return m_tableName; }
    // The failure that closed the connection, for callers that hand its cause up: the program's
    // specific error (ErrorCustom::SpecificCode) for an I/O error, a read-only database, a full
    // disk or a damaged file, or an error of kSQLiteErrorDomain with SQLite's result code and
    // message for any other; with the system's errno under platform::kPosixCodeKey where the system
    // refused (an I/O error, a file that cannot be opened). Empty while nothing failed.
    const platform::Error &lastError() const { return m_lastError; }

    // Whole statements run at once. The statement must produce no row.
    // `error` as insertData() sets it.
    bool executeSingleNoResultQuery(const QString &query, platform::Error *error = nullptr);
    bool beginTransaction();
    // A commit writes the transaction's pages: on a full disk this is where it fails.
    bool endTransaction(platform::Error *error = nullptr);
    bool rollback();

    // Runs of inserts ("insert or replace") on the cross-method statement.
    bool prepareMultipleInsertsWithColumnNames(const QStringList &columnNames,
                                               const ColumnTypes &columnTypes);
    // Only a failed step sets `error`: the specific error of an I/O error, a read-only database,
    // a full disk or a damaged file; it is cleared first. lastError() has every other cause.
    bool insertData(const QVariantList &dataArray, platform::Error *error);
    bool insertData(const QVariantList &dataArray, const ColumnTypes &columnTypes,
                    platform::Error *error);
    quint64 lastInsertRowId() const;
    bool finalizeMultipleInserts();

    // Selects on the cross-method statement. An empty where clause means none.
    bool prepareForGettingAllRowsWithColumnNames(const QStringList &columnNames,
                                                 const ColumnTypes &columnTypes,
                                                 const QString &whereClause,
                                                 const ColumnTypes &whereValueColumnTypes);
    bool prepareForGettingAllRowsWithColumnNames(const QStringList &columnNames,
                                                 const ColumnTypes &columnTypes);
    bool bindWhereValues(const QVariantList &whereValues);
    // Reads the next row into `dataArray`, one value per column (invalid for no value); leaves it
    // empty when the select is exhausted.
    bool data(QVariantList *dataArray);
    bool data(QVariantList *dataArray, const ColumnTypes &columnTypes);
    bool resetWhereClause();
    bool finalizeGetAllRows();

    // Deletes on the cross-method statement. Without values the delete runs unbound.
    bool prepareForDeletingRowsWithWhereClause(const QString &whereClause,
                                               const ColumnTypes &whereValueColumnTypes);
    bool executeDeleteForWhereValues(const std::optional<QVariantList> &whereValues);
    bool finalizeDeleteRows();

    // Whole-table operations.
    bool rowCount(quint64 *count);
    // Names and declared types in table order; either pointer may be null. Other programs can add
    // columns that this one would never declare: without a declared type ("alter table Item add
    // column note"), or under a name that is not UTF-8 (listed with U+FFFD for its bad bytes).
    // They are listed with an empty type, which no column of ours has.
    bool columnNames(QStringList *names, QStringList *types);
    std::optional<QStringList> columnNames();
    // `error`, when given, gets the cause of a failure (lastError()).
    bool addNewBlobColumnWithName(const QString &columnName, platform::Error *error = nullptr);
    // Drops the named columns in one transaction (names are matched as SQLite matches them,
    // ignoring the case of ASCII letters; one that is no column is ignored). Every other column
    // stays as it was declared, with its values, and so do the rows, their ids, the indexes and
    // the autoincrement counter. Refused for `primaryKeyAutoincrementColumn` (empty: none); a
    // column that SQLite cannot drop (indexed, or part of a constraint) fails the whole call.
    bool removeColumnsWithNames(const QStringList &columnNames,
                                const QString &primaryKeyAutoincrementColumn);
    // Whether some row holds a value other than NULL in the column (false for a name that is no
    // column of the table).
    bool columnHoldsValue(const QString &columnName, bool *holdsValue);

    // Statement level, also used by the old-data migration. A statement from prepareQuery()
    // belongs to the caller, who finalizes it; close() finalizes whatever is still prepared, after
    // which finalizing it again is a harmless no-op. Parameters count from 1, columns from 0.
    bool prepareQuery(const QString &query, sqlite3_stmt **preparedStatement);
    bool bindDataArray(const QVariantList &dataArray, const ColumnTypes &columnTypes,
                       sqlite3_stmt *preparedStatement);
    bool bindInteger(std::optional<qint64> value, int parameter, sqlite3_stmt *preparedStatement);
    bool bindDouble(std::optional<double> value, int parameter, sqlite3_stmt *preparedStatement);
    // SQLite takes a copy of the text.
    bool bindString(std::optional<QStringView> value, int parameter,
                    sqlite3_stmt *preparedStatement);
    bool bindData(const std::optional<QByteArray> &value, int parameter,
                  sqlite3_stmt *preparedStatement);
    bool executeNext(bool *isDone, bool *gotResults, platform::Error *error,
                     sqlite3_stmt *preparedStatement);
    uint rawDataType(int columnIndex, sqlite3_stmt *preparedStatement);
    QVariant integerResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement);
    QVariant doubleResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement);
    QVariant stringResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement);
    // The same values without a QVariant around them, for code that reads many rows column by
    // column (loading a library's items): nothing, or a null QString, for no value. Text that is
    // not UTF-8 reads as no value with a warning; `notUtf8` (may be null) then says so, so that
    // the caller can tell it from a stored NULL.
    std::optional<qint64> integerFromColumn(int columnIndex, sqlite3_stmt *preparedStatement);
    std::optional<double> doubleFromColumn(int columnIndex, sqlite3_stmt *preparedStatement);
    QString stringFromColumn(int columnIndex, sqlite3_stmt *preparedStatement,
                             bool *notUtf8 = nullptr);
    // The bytes of a text column as stored, valid until the statement steps again; empty for no
    // value. Not checked to be UTF-8.
    QByteArrayView textBytesFromColumn(int columnIndex, sqlite3_stmt *preparedStatement);
    QVariant dataResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement);
    // Asserts that the statement's results have a column `columnIndex`. SQLite is asked for the
    // count once per statement: a library's load reads a dozen columns of every row.
    void assertColumnIndex(int columnIndex, sqlite3_stmt *preparedStatement)
    {
        if (preparedStatement != m_countedStatement) {
            countColumns(preparedStatement);
        }
        QLM_ASSERT(columnIndex >= 0 && columnIndex < m_countedColumns,
                   QStringLiteral("out of bounds columnIndex"));
    }
    bool resetPreparedStatement(sqlite3_stmt *preparedStatement);
    bool finalizePreparedStatement(sqlite3_stmt *preparedStatement);
    bool close();

private:
    TVKSQLiteFile(const QString &fileUrl, const QString &tableName);

    QString errorString() const;
    // The tables of the open connection's main schema that are neither `m_tableName` nor SQLite's
    // own, as "table \"name\""; nothing when the schema cannot be read.
    std::optional<QStringList> objectsOfAnotherProgram();
    // Keeps the cause of a failure with SQLite's `resultCode` as lastError() and answers it; read
    // before the connection closes.
    const platform::Error &recordFailure(int resultCode);
    int discardStatement(sqlite3_stmt *preparedStatement);
    // Remembers the statement's column count for assertColumnIndex().
    void countColumns(sqlite3_stmt *preparedStatement);
    // After a failed `what` ("bind", "step", ...): drops the statement and closes the file,
    // logging what fails of that; false. A step or reset that failed with `failedCode` makes the
    // finalize hand that code back once more, which is no failure of the finalize.
    bool giveUpStatementAfterError(sqlite3_stmt *preparedStatement, const QString &what,
                                   int failedCode = 0);
    bool finalizeCrossMethodPreparedStatement();
    bool runStatement(const QString &query, const QVariantList &values,
                      const ColumnTypes &columnTypes, QVariant *firstValue);

    const QString m_currentUrl;
    const QString m_tableName;
    sqlite3 *m_db = nullptr;
    // The statement whose columns assertColumnIndex() counted last, and their count; forgotten
    // when a statement is finalized, whose address a new one may take.
    sqlite3_stmt *m_countedStatement = nullptr;
    int m_countedColumns = 0;
    sqlite3_stmt *m_crossMethodPreparedStatement = nullptr;
    // The UTF-8 of the text bound last, kept for the next one: an import or a migration binds
    // several texts of every row.
    QByteArray m_boundText;
    ColumnTypes m_columnTypes;
    ColumnTypes m_whereValueColumnTypes;
    // Every statement prepared on the connection and not yet finalized, so that close() can
    // release the connection and a later finalize of a statement it took along does nothing.
    QSet<sqlite3_stmt *> m_statements;
    platform::Error m_lastError;
};
