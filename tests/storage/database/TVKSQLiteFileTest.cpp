/*
 * Exercises TVKSQLiteFile against real database files, covering opening, insert runs, reads,
 * deletes, column removal, error causes, waiting on locks and the refusal of foreign files. Each
 * test works in its own temporary directory and mostly opens an Item table through the fixture. It
 * drives the handle in the order the class expects: prepare, bind or insert, step, finalize,
 * close. A second plain SQLite connection prepares files the class would not write itself, holds
 * locks against it, and checks afterwards what really reached the disk. Log lines are captured, so
 * a test can also require the exact message of a failure. Many tests run a table of named cases,
 * and the name often becomes the file name, so one case cannot disturb the next.
 */
#include "storage/database/TVKSQLiteFile.h"

#include "storage/ErrorCustom.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using Types = TVKSQLiteFile::ColumnTypes;
constexpr uint kInt = TVKSQLiteFile::IntegerColumn;
constexpr uint kDouble = TVKSQLiteFile::DoubleColumn;
constexpr uint kText = TVKSQLiteFile::TextColumn;
constexpr uint kBlob = TVKSQLiteFile::BlobColumn;

// This list, kItemColumns and kItemTypes run in parallel: position i describes the same column in
// all three, so a new column has to go into each at the same place. The autoincrement matters to
// the removal tests, which check that the id counter survives.
const QStringList kItemColumnStrings
    = {u"itemId integer primary key autoincrement"_s, u"name text"_s, u"size integer"_s,
       u"added real"_s, u"extra blob"_s};
const QStringList kItemColumns = {u"itemId"_s, u"name"_s, u"size"_s, u"added"_s, u"extra"_s};
const Types kItemTypes = {kInt, kText, kInt, kDouble, kBlob};

// A second connection of our own, the way another helper or another process sees the file. It
// has no busy timeout, so a lock left behind shows as SQLITE_BUSY at once instead of a hang.
class RawConnection
{
public:
    // Opening creates a missing file, which lets a test lay down a database of its own design
    // before the class first sees it. The result is not checked here; a failed open shows in the
    // results of the calls that follow.
    explicit RawConnection(const QString &path)
    {
        // The encoded name is a temporary that lives until the end of this statement, which is
        // long enough for the call.
        sqlite3_open(QFile::encodeName(path).constData(), &m_db);
    }
    // Closing with a transaction still open rolls it back, so tests that want their rows kept must
    // commit or rely on SQLite's commit after each statement.
    ~RawConnection() { sqlite3_close_v2(m_db); }
    // A copy would hold the same handle, and both destructors would close it.
    RawConnection(const RawConnection &) = delete;
    RawConnection &operator=(const RawConnection &) = delete;

    // toUtf8() gives a QByteArray, so this calls the overload below and not itself.
    int exec(const QString &sql) { return exec(sql.toUtf8()); }
    // Bytes as they are, for SQL text that is not UTF-8.
    int exec(const QByteArray &sql)
    {
        // One string may hold several statements: they run in order, stop at the first that fails,
        // and that one's code is returned. Result rows are dropped, as there is no callback. The
        // SQL ends at its first zero byte.
        return sqlite3_exec(m_db, sql.constData(), nullptr, nullptr, nullptr);
    }

    // The first column of every row, as text ("NULL" for no value).
    QStringList column(const QString &sql)
    {
        QStringList values;
        sqlite3_stmt *ps = nullptr;
        // A failed prepare comes back as a one-element list with SQLite's message, so the caller's
        // comparison fails and prints the reason. SQLite leaves ps null in that case, so there is
        // nothing to finalize.
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &ps, nullptr) != SQLITE_OK) {
            return {u"prepare failed: "_s + QString::fromUtf8(sqlite3_errmsg(m_db))};
        }
        // The loop ends on any code but SQLITE_ROW. An error halfway, such as a busy file,
        // therefore shows as a list that is too short.
        while (sqlite3_step(ps) == SQLITE_ROW) {
            // The pointer belongs to the statement and holds until the next step, so the text is
            // copied into a QString straight away.
            const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(ps, 0));
            values.append(text ? QString::fromUtf8(text) : u"NULL"_s);
        }
        sqlite3_finalize(ps);
        return values;
    }

    // Stores the bytes as a text value without any check of their encoding, which is how the tests
    // get invalid UTF-8 into a column. The SQL must have one parameter, ?1. Success is
    // SQLITE_DONE, not SQLITE_OK, since the result is that of the step.
    int insertTextBytes(const QString &sql, const QByteArray &bytes)
    {
        sqlite3_stmt *ps = nullptr;
        sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &ps, nullptr);
        // The length is passed explicitly, so SQLite does not look for a terminating zero.
        // SQLITE_TRANSIENT makes it take its own copy of the bytes.
        sqlite3_bind_text(ps, 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(ps);
        sqlite3_finalize(ps);
        return rc;
    }

private:
    sqlite3 *m_db = nullptr;
};

// GoogleTest builds a new fixture for each test, so directory and log start empty. Handles that
// are local to a test body are gone before the fixture is destroyed, so the directory is removed
// after their connections have closed.
class TVKSQLiteFileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test works with an unusable
    // directory.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name = u"items.sqlite3"_s) const { return m_dir.filePath(name); }

    // Opens or creates the Item table. The result is null when the opening is refused, so callers
    // assert on it before using it. On a file that already has an Item table, that table's own
    // columns stay as they are.
    std::unique_ptr<TVKSQLiteFile> openItems(const QString &name = u"items.sqlite3"_s) const
    {
        return TVKSQLiteFile::initWithSQLiteFileUrl(path(name), u"Item"_s, kItemColumnStrings);
    }

    // Inserts one row per name (size = position + 1) in one transaction.
    static void insertNames(TVKSQLiteFile &file, const QStringList &names)
    {
        // The ASSERT macros return from this helper only, not from the test that called it; they
        // also need a function that returns void. With names a, b, c on a new table the rows get
        // sizes 1, 2, 3 and ids 1, 2, 3. A second call starts again at size 1 while the ids go on.
        ASSERT_TRUE(
            file.prepareMultipleInsertsWithColumnNames({u"name"_s, u"size"_s}, {kText, kInt}));
        ASSERT_TRUE(file.beginTransaction());
        for (qsizetype i = 0; i < names.size(); ++i) {
            platform::Error error;
            ASSERT_TRUE(file.insertData({names.at(i), qint64(i + 1)}, &error));
        }
        ASSERT_TRUE(file.endTransaction());
        ASSERT_TRUE(file.finalizeMultipleInserts());
    }

    // Reads the whole result and leaves the handle ready for another prepare. It uses EXPECT
    // because a function with a return value cannot use ASSERT, so after a failure it still
    // returns the rows it got.
    static QList<QVariantList> selectAll(TVKSQLiteFile &file, const QStringList &columns,
                                         const Types &types)
    {
        QList<QVariantList> rows;
        EXPECT_TRUE(file.prepareForGettingAllRowsWithColumnNames(columns, types));
        QVariantList row;
        // data() returns true with an empty row once the rows are used up, and false when a step
        // fails. Both must end the loop: testing only the return value would never stop at the
        // normal end.
        while (file.data(&row) && !row.isEmpty()) {
            rows.append(row);
        }
        EXPECT_TRUE(file.finalizeGetAllRows());
        return rows;
    }

    QTemporaryDir m_dir;
    // Collects the log lines written during the test. Tests that loop over cases clear it each
    // time, or a line from an earlier case could satisfy a later one.
    testsupport::LogCapture m_log;
};

TEST_F(TVKSQLiteFileTest, OpeningCreatesTableAndIndexesAndLeavesAnExistingTableAlone)
{
    // The last entry is a table constraint, not a column. It is part of the create statement, but
    // the column names read back further down are just the first three.
    const QStringList bookmarkColumns = {u"uuid text"_s, u"itemId integer"_s, u"bookmark blob"_s,
                                         u"primary key (itemId,uuid) on conflict replace"_s};
    {
        auto file = TVKSQLiteFile::initWithSQLiteFileUrl(path(), u"Bookmark"_s, bookmarkColumns,
                                                         {{u"itemIdIndex"_s, {u"itemId"_s}}});
        ASSERT_TRUE(file);
        EXPECT_EQ(file->currentUrl(), path());
        EXPECT_EQ(file->tableName(), u"Bookmark"_s);
        // The odd start value shows that rowCount() really wrote the result: a call that left it
        // alone would give 99, not 0.
        quint64 count = 99;
        EXPECT_TRUE(file->rowCount(&count));
        EXPECT_EQ(count, 0u);
        EXPECT_TRUE(selectAll(*file, {u"uuid"_s}, {kText}).isEmpty());
        EXPECT_TRUE(file->close());
        EXPECT_TRUE(file->close()); // closing a closed handle does nothing
    }
    RawConnection raw(path());
    // SQLite keeps the text of the create statement, writing its opening words in capitals and the
    // rest as given. The comparison therefore checks exactly what the class put together from the
    // column strings.
    EXPECT_EQ(raw.column(u"select sql from sqlite_master where name='Bookmark'"_s),
              QStringList{u"CREATE TABLE Bookmark (uuid text, itemId integer, bookmark blob, "
                          "primary key (itemId,uuid) on conflict replace)"_s});
    EXPECT_EQ(raw.column(u"select sql from sqlite_master where name='itemIdIndex'"_s),
              QStringList{u"CREATE INDEX itemIdIndex on Bookmark (\"itemId\")"_s});

    // The column list differs on purpose. If opening altered or rebuilt an existing table, the
    // column called other would appear among the names.
    auto reopened = TVKSQLiteFile::initWithSQLiteFileUrl(path(), u"Bookmark"_s, {u"other text"_s});
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->columnNames(), (QStringList{u"uuid"_s, u"itemId"_s, u"bookmark"_s}));

    // A folder where the file is expected is not opened.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(u"folder.sqlite3"_s));
    EXPECT_FALSE(TVKSQLiteFile::initWithSQLiteFileUrl(path(u"folder.sqlite3"_s), u"Item"_s,
                                                      kItemColumnStrings));
    EXPECT_TRUE(m_log.contains(u"SQLite error: "_s + path(u"folder.sqlite3"_s)
                               + u" is a folder, not a regular file"_s));
}

TEST_F(TVKSQLiteFileTest, ValuesComeBackAsBoundAndEmptyTextAndBlobAsNoValue)
{
    // Each case writes one value into one column and reads it back. An invalid QVariant stands for
    // no value, in both directions.
    struct Case
    {
        const char *name;
        QString column;
        uint type;
        QVariant in;
        QVariant out;
    };
    const QString name = u"name"_s, size = u"size"_s, added = u"added"_s, extra = u"extra"_s;
    // The integer 1 << 62 does not fit into 32 bits, so a narrowing anywhere on the way would
    // show. Truncation goes towards zero: -2.75 gives -2, where rounding down would give -3. The
    // fraction .125 is an eighth, which a double holds exactly, so comparing for equality is
    // sound.
    const Case cases[] = {
        {"64-bit integer", size, kInt, qint64(1) << 62, qint64(1) << 62},
        {"double into integer truncates", size, kInt, 2.75, qint64(2)},
        {"negative double truncates", size, kInt, -2.75, qint64(-2)},
        {"integer into double", added, kDouble, qint64(3), 3.0},
        {"fractional seconds", added, kDouble, 1700000000.125, 1700000000.125},
        {"unicode text", name, kText, u"Zoë 📚 notes"_s, u"Zoë 📚 notes"_s},
        // The texts bound one after the other share a buffer: a shorter one keeps nothing of a
        // longer one before it.
        {"long ASCII text", name, kText, u"Quarterly report 2024"_s, u"Quarterly report 2024"_s},
        {"short ASCII text", name, kText, u"Q3"_s, u"Q3"_s},
        {"a lone surrogate, as QString::toUtf8() writes it", name, kText,
         QString(u"a"_s + QChar(0xD800) + u"b"_s), u"a?b"_s},
        {"empty text", name, kText, u""_s, QVariant()},
        {"blob with zero bytes", extra, kBlob, QByteArray("\0a\0", 3), QByteArray("\0a\0", 3)},
        {"empty blob", extra, kBlob, QByteArray(), QVariant()},
        {"NULL text", name, kText, QVariant(), QVariant()},
        {"NULL integer", size, kInt, QVariant(), QVariant()},
    };
    // One handle serves all the cases, so whatever an earlier value leaves in the handle's buffers
    // is still there when the next one is bound.
    auto file = openItems();
    ASSERT_TRUE(file);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The run is prepared anew for each case because the column and its type change. Columns
        // not named stay NULL.
        ASSERT_TRUE(file->prepareMultipleInsertsWithColumnNames({c.column}, {c.type}));
        platform::Error error;
        ASSERT_TRUE(file->insertData({c.in}, &error));
        EXPECT_TRUE(error.isNull());
        // The rows pile up in one table, so the id is kept to pick out the row of this case in the
        // select below.
        const quint64 id = file->lastInsertRowId();
        ASSERT_TRUE(file->finalizeMultipleInserts());

        ASSERT_TRUE(file->prepareForGettingAllRowsWithColumnNames({c.column}, {c.type},
                                                                  u"itemId=?1"_s, {kInt}));
        ASSERT_TRUE(file->bindWhereValues({qint64(id)}));
        QVariantList row;
        ASSERT_TRUE(file->data(&row));
        ASSERT_EQ(row.size(), 1);
        EXPECT_EQ(row.at(0), c.out);
        // Validity is checked on its own, so that an empty string or an empty blob does not pass
        // for the missing value that these cases expect.
        EXPECT_EQ(row.at(0).isValid(), c.out.isValid());
        ASSERT_TRUE(file->finalizeGetAllRows());
    }
}

// Inserting an id that is already there removes the old row and writes a new one. Columns the
// second insert does not name do not keep their old values.
TEST_F(TVKSQLiteFileTest, InsertOrReplaceReplacesTheWholeRow)
{
    auto file = openItems();
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->prepareMultipleInsertsWithColumnNames(kItemColumns, kItemTypes));
    platform::Error error;
    ASSERT_TRUE(
        file->insertData({qint64(7), u"report"_s, qint64(12), 1.5, QByteArray("b")}, &error));
    // itemId is an integer primary key, which SQLite treats as the row id itself, so the id
    // reported is the 7 that was bound.
    EXPECT_EQ(file->lastInsertRowId(), 7u);
    ASSERT_TRUE(file->finalizeMultipleInserts());

    // The type list may be empty here because this run passes its types with the row, through the
    // insertData() overload that takes them.
    ASSERT_TRUE(file->prepareMultipleInsertsWithColumnNames({u"itemId"_s, u"name"_s}, {}));
    ASSERT_TRUE(file->insertData({qint64(7), u"renamed"_s}, {kInt, kText}, &error));
    ASSERT_TRUE(file->finalizeMultipleInserts());

    const QList<QVariantList> rows = selectAll(*file, kItemColumns, kItemTypes);
    ASSERT_EQ(rows.size(), 1);
    // size, added and extra held 12, 1.5 and a blob before; after the replacement they read as no
    // value.
    EXPECT_EQ(rows.at(0), (QVariantList{qint64(7), u"renamed"_s, {}, {}, {}}));
}

TEST_F(TVKSQLiteFileTest, SelectCanBeResetAndBoundAgainFromItsFirstRow)
{
    auto file = openItems();
    ASSERT_TRUE(file);
    insertNames(*file, {u"a"_s, u"b"_s, u"c"_s});
    // The clause is placed behind the word where as it stands, so it can carry an order by too.
    // The sizes are 1, 2, 3 for a, b, c, so binding 2 selects b and c.
    ASSERT_TRUE(file->prepareForGettingAllRowsWithColumnNames({u"name"_s}, {kText},
                                                              u"size>=?1 order by size"_s, {kInt}));
    const auto readAll = [&file] {
        QStringList names;
        QVariantList row;
        while (file->data(&row) && !row.isEmpty()) {
            names.append(row.at(0).toString());
        }
        return names;
    };
    ASSERT_TRUE(file->bindWhereValues({qint64(2)}));
    EXPECT_EQ(readAll(), (QStringList{u"b"_s, u"c"_s}));
    // SQLite refuses to bind to a statement that has been stepped and not reset, so the reset has
    // to come before the new value.
    ASSERT_TRUE(file->resetWhereClause());
    ASSERT_TRUE(file->bindWhereValues({qint64(1)}));
    EXPECT_EQ(readAll(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));

    // A reset in the middle starts the next read from the first row.
    ASSERT_TRUE(file->resetWhereClause());
    ASSERT_TRUE(file->bindWhereValues({qint64(2)}));
    QVariantList row;
    ASSERT_TRUE(file->data(&row));
    // Nothing is bound after this reset. A reset rewinds the statement but keeps its bindings, so
    // ?1 is still 2 and the read gives b and c again, although b had been fetched already.
    ASSERT_TRUE(file->resetWhereClause());
    EXPECT_EQ(readAll(), (QStringList{u"b"_s, u"c"_s}));
    EXPECT_TRUE(file->finalizeGetAllRows());
}

TEST_F(TVKSQLiteFileTest, DeleteBindsItsWhereValuesOrRunsUnbound)
{
    auto file = openItems();
    ASSERT_TRUE(file);
    insertNames(*file, {u"a"_s, u"b"_s, u"c"_s});

    // One prepared delete is run for several ids, each call binding its own value. The transaction
    // is optional: the column removal test runs the same calls without one.
    ASSERT_TRUE(file->prepareForDeletingRowsWithWhereClause(u"itemId=?1"_s, {kInt}));
    ASSERT_TRUE(file->beginTransaction());
    EXPECT_TRUE(file->executeDeleteForWhereValues(QVariantList{qint64(2)}));
    EXPECT_TRUE(file->executeDeleteForWhereValues(QVariantList{qint64(42)})); // no such row
    ASSERT_TRUE(file->endTransaction());
    ASSERT_TRUE(file->finalizeDeleteRows());
    EXPECT_EQ(selectAll(*file, {u"name"_s}, {kText}), (QList<QVariantList>{{u"a"_s}, {u"c"_s}}));

    // With an empty clause the statement has no where part and removes every row. std::nullopt
    // says that there is nothing to bind.
    ASSERT_TRUE(file->prepareForDeletingRowsWithWhereClause(QString(), {}));
    EXPECT_TRUE(file->executeDeleteForWhereValues(std::nullopt));
    ASSERT_TRUE(file->finalizeDeleteRows());
    quint64 count = 99;
    EXPECT_TRUE(file->rowCount(&count));
    EXPECT_EQ(count, 0u);
}

// The statement texts show in the log line of a statement that does not compile; a failed
// prepare has closed the handle, whose finalize and close then succeed.
TEST_F(TVKSQLiteFileTest, FailedPrepareLogsTheQueryAndClosesTheHandle)
{
    // run makes one prepare call that must fail. query and sqliteMessage are the exact texts
    // expected in the log, so a change in how the class words its SQL has to be carried over here.
    struct Case
    {
        const char *name;
        std::function<bool(TVKSQLiteFile &)> run;
        QString query;
        QString sqliteMessage;
    };
    // In the first case the column name holds a double quote. Inside a quoted SQL name it is
    // written twice, while SQLite's message shows the name with a single one.
    const Case cases[] = {
        {"insert run",
         [](TVKSQLiteFile &f) {
             return f.prepareMultipleInsertsWithColumnNames({u"name"_s, u"no\"pe"_s},
                                                            {kText, kText});
         },
         u"insert or replace into Item (\"name\",\"no\"\"pe\") values (?1,?2);"_s,
         u"table Item has no column named no\"pe"_s},
        // (A quoted name that is no column would not fail: SQLite reads it as a string.)
        {"select",
         [](TVKSQLiteFile &f) {
             return f.prepareForGettingAllRowsWithColumnNames({u"name"_s, u"size"_s}, {kText, kInt},
                                                              u"nope=?1"_s, {kInt});
         },
         u"select \"name\",\"size\" from Item where nope=?1;"_s, u"no such column: nope"_s},
        {"delete",
         [](TVKSQLiteFile &f) {
             return f.prepareForDeletingRowsWithWhereClause(u"nope=?1"_s, {kInt});
         },
         u"delete from Item where nope=?1;"_s, u"no such column: nope"_s},
        {"add column", [](TVKSQLiteFile &f) { return f.addNewBlobColumnWithName(u"name"_s); },
         u"alter table Item add column \"name\" blob"_s, u"duplicate column name: name"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        // Every case needs a handle of its own, since the failure closes the one it was given. The
        // table remains in the file and is simply opened again.
        auto file = openItems();
        ASSERT_TRUE(file);
        EXPECT_FALSE(c.run(*file));
        EXPECT_TRUE(m_log.contains(u"SQLite error: Unable to create prepared statement. Query: "_s
                                   + c.query + u"\nError string:(" + path() + u", "
                                   + c.sqliteMessage + u')'))
            << m_log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(file->finalizeMultipleInserts());
        EXPECT_TRUE(file->close());
    }
}

// A failed insert step hands its cause to its caller: the specific error of a read-only
// database or of a full disk. Either way the handle is closed and the open transaction gone.
TEST_F(TVKSQLiteFileTest, FailedInsertStepClosesTheHandleAndReportsItsCause)
{
    // breakFile is run after one insert has succeeded inside the open transaction, so the failure
    // hits a run already under way. In logLine, %1 is filled with the path of the case's file.
    struct Case
    {
        const char *name;
        std::function<void(TVKSQLiteFile &)> breakFile;
        QString logLine;
        ErrorCustom::SpecificCode specificCode;
        QString cause;
    };
    const Case cases[] = {
        {"read-only database",
         // The connection refuses every write with SQLITE_READONLY, as one on a file that
         // cannot be written does.
         [](TVKSQLiteFile &f) {
             ASSERT_TRUE(f.executeSingleNoResultQuery(u"pragma query_only = 1"_s));
         },
         u"Return code: 8. (%1, attempt to write a readonly database)"_s,
         ErrorCustom::SpecificCode::DatabaseReadOnly, u"The library cannot be written."_s},
        {"full disk",
         // The file may not grow beyond the pages it has (the pragma answers a row).
         [](TVKSQLiteFile &f) {
             sqlite3_stmt *ps = nullptr;
             ASSERT_TRUE(f.prepareQuery(u"pragma max_page_count = 1"_s, &ps));
             bool gotResults = false;
             ASSERT_TRUE(f.executeNext(nullptr, &gotResults, nullptr, ps));
             ASSERT_TRUE(f.finalizePreparedStatement(ps));
         },
         u"Return code: 13. (%1, database or disk is full)"_s,
         ErrorCustom::SpecificCode::DatabaseFull, u"The disk is full."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = QString::fromUtf8(c.name) + u".sqlite3";
        auto file = openItems(fileName);
        ASSERT_TRUE(file);
        ASSERT_TRUE(
            file->prepareMultipleInsertsWithColumnNames({u"name"_s, u"extra"_s}, {kText, kBlob}));
        ASSERT_TRUE(file->beginTransaction());
        platform::Error error;
        // This row goes in without an error. It is there to show at the end that the failure of a
        // later row takes it away as well.
        ASSERT_TRUE(file->insertData({u"small"_s, QVariant()}, &error));
        c.breakFile(*file);

        error = platform::posixError(EIO, u"earlier"_s); // must be cleared or replaced
        // 200000 bytes need about 49 pages of 4096 bytes, far more than the frozen file has left.
        // In the read-only case the size does not matter, as any write is refused.
        EXPECT_FALSE(file->insertData({u"large"_s, QByteArray(200000, 'x')}, &error));
        EXPECT_TRUE(ErrorCustom::isSpecificWithCode(error, c.specificCode));
        EXPECT_EQ(ErrorCustom::causeSentence(error, u"library"_s, ErrorCustom::Access::Write),
                  c.cause);
        EXPECT_TRUE(m_log.contains(c.logLine.arg(path(fileName))))
            << m_log.lines().join(u'\n').toStdString();
        EXPECT_TRUE(file->finalizeMultipleInserts());
        EXPECT_TRUE(file->close());

        RawConnection raw(path(fileName));
        // A count of 0 shows that the small row went too: the whole transaction was rolled back,
        // not just the failed statement. The answer also shows that no lock was left to keep the
        // other connection from reading.
        EXPECT_EQ(raw.column(u"select count(*) from Item"_s), QStringList{u"0"_s});
    }
}

// A file whose pages are damaged past its schema fails its steps with the damaged-file code,
// which the alerts tell as "damaged, or not a file Tamsel can read".
TEST_F(TVKSQLiteFileTest, AStepOnDamagedPagesReportsADamagedFile)
{
    {
        auto file = openItems();
        ASSERT_TRUE(file);
        // 200 names of 1000 characters make about 200000 bytes, so the table spreads over dozens
        // of pages behind the first one.
        insertNames(*file, QStringList(200, QString(1000, u'n')));
        EXPECT_TRUE(file->close());
    }
    QFile raw(path());
    ASSERT_TRUE(raw.open(QIODevice::ReadWrite));
    const qint64 pageSize = 4096;
    // Guards the assumption about the page size and the amount of data. With a file of only a few
    // pages the damage might miss what the query reads.
    ASSERT_GT(raw.size(), 4 * pageSize);
    // The first page, with the file header and the schema, stays whole, so the file still opens
    // and the query still compiles. Every byte after it is overwritten, and the file keeps its
    // length.
    raw.seek(pageSize);
    raw.write(QByteArray(raw.size() - pageSize, '\xff'));
    raw.close();

    auto file = openItems();
    ASSERT_TRUE(file);
    sqlite3_stmt *ps = nullptr;
    // Preparing needs just the schema and succeeds. The sum has to visit the rows, so the step is
    // what runs into the overwritten pages.
    ASSERT_TRUE(file->prepareQuery(u"select sum(length(name)) from Item"_s, &ps));
    platform::Error error;
    bool gotResults = false;
    EXPECT_FALSE(file->executeNext(nullptr, &gotResults, &error, ps));
    EXPECT_TRUE(ErrorCustom::isSpecificWithCode(error, ErrorCustom::SpecificCode::DatabaseDamaged))
        << error.description().toStdString();
    EXPECT_EQ(ErrorCustom::causeSentence(error, u"items file"_s, ErrorCustom::Access::Read),
              u"The items file is damaged, or is not a file Tamsel can read."_s);
    EXPECT_TRUE(file->close()); // the failed step gave up its statement and the handle
}

// Every failure keeps its cause for the caller that hands it up (a library's save tells the user
// why): the opening's in its error, a statement's in lastError(), with the system's errno where
// the system refused. A cause inside SQLite gives no sentence for the user.
TEST_F(TVKSQLiteFileTest, EveryFailureKeepsItsCause)
{
    // The hook is static and would outlast this test. The guard clears it on every way out,
    // including the early return of a failed ASSERT.
    const auto removeStatements
        = qScopeGuard([] { TVKSQLiteFile::setConnectionStatementsForTesting({}); });
    platform::Error error;
    ASSERT_TRUE(QDir().mkpath(path(u"folder.sqlite3"_s)));
    EXPECT_FALSE(TVKSQLiteFile::initWithSQLiteFileUrl(path(u"folder.sqlite3"_s), u"Item"_s,
                                                      kItemColumnStrings, {}, &error));
    EXPECT_EQ(error.domain, TVKSQLiteFile::kSQLiteErrorDomain);
    EXPECT_EQ(ErrorCustom::causeSentence(error, u"library"_s, ErrorCustom::Access::Write),
              u"A folder stands where the library should be."_s);

    // connectionStatements are run on the connection as the file is opened, and failing is the
    // statement that must then be refused. An empty cause means that there is no sentence to show
    // to the user.
    struct Case
    {
        const char *name;
        QString connectionStatements;
        QString failing;
        QString domain;
        QString cause;
    };
    // The blob of 200000 zero bytes cannot fit into a file held at its present size. The last case
    // ends a transaction that was never begun: that is an error within SQLite, so it stays in the
    // SQLite domain and yields no sentence.
    const Case cases[] = {
        {"read-only, a statement", u"pragma query_only = 1;"_s,
         u"insert into Item (name) values ('x');"_s, ErrorCustom::kSpecificErrorDomain,
         u"The library cannot be written."_s},
        {"full, a statement", u"pragma max_page_count = 1;"_s,
         u"insert into Item (extra) values (zeroblob(200000));"_s,
         ErrorCustom::kSpecificErrorDomain, u"The disk is full."_s},
        {"no transaction to commit",
         {},
         u"end transaction;"_s,
         TVKSQLiteFile::kSQLiteErrorDomain,
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromUtf8(c.name) + u".sqlite3";
        const QString statements = c.connectionStatements;
        // Made with its table first: a full disk would refuse the table too.
        TVKSQLiteFile::setConnectionStatementsForTesting({});
        ASSERT_TRUE(openItems(file));
        // The lambda captures a copy of the text, so it does not depend on the loop's variables
        // while it stays installed.
        TVKSQLiteFile::setConnectionStatementsForTesting(
            [statements](const QString &) { return statements; });
        auto handle = openItems(file);
        ASSERT_TRUE(handle);
        EXPECT_TRUE(handle->lastError().isNull());
        EXPECT_FALSE(handle->executeSingleNoResultQuery(c.failing));
        EXPECT_FALSE(handle->isOpen());
        // The handle is closed by now, yet the error can still be read from it. Callers can
        // therefore ask for the cause after the failure.
        EXPECT_EQ(handle->lastError().domain, c.domain);
        EXPECT_EQ(ErrorCustom::causeSentence(handle->lastError(), u"library"_s,
                                             ErrorCustom::Access::Write),
                  c.cause);
    }
}

// A commit that fails (here on a deferred foreign key) leaves the transaction open and the
// insert run still prepared; closing must still let go of the file.
// Another helper or another process can hold the file for a moment. A step waits for it and
// then does its work: here the other connection lets go after the tenth pause of the poll, about
// 100 ms.
TEST_F(TVKSQLiteFileTest, AStepWaitsForAFileHeldBusyForAWhileAndThenSucceeds)
{
    // A whole write in one transaction. The chain stops at the first step that returns false, so a
    // wait that gave up at any step would make the case fail. Here the transaction begins before
    // the insert run is prepared, while insertNames() does it the other way round; both orders
    // work.
    const auto insertRun = [](TVKSQLiteFile &file) {
        platform::Error error;
        return file.beginTransaction()
            && file.prepareMultipleInsertsWithColumnNames({u"name"_s}, {kText})
            && file.insertData({u"run"_s}, &error) && file.endTransaction()
            && file.finalizeMultipleInserts();
    };
    struct Case
    {
        const char *name;
        QString hold; // on the other connection; "commit;" lets go
        std::function<bool(TVKSQLiteFile &)> work;
        // The count runs on through the cases, since they share one file: 1 after the first
        // insert, still 1 after the read, then 2 and 3 after the two insert runs.
        quint64 rowsAfter;
    };
    // The order counts: the read expects exactly the row that the first case wrote. An exclusive
    // transaction shuts out readers as well, an immediate one only other writers. In the last case
    // the open transaction keeps its read lock after the select, so the insert can go ahead but
    // the commit needs the file to itself.
    const Case cases[] = {
        {"a statement waits for a writer", u"begin exclusive;"_s,
         [](TVKSQLiteFile &file) {
             return file.executeSingleNoResultQuery(u"insert into Item (name) values ('one');"_s);
         },
         1},
        {"a read waits for a writer", u"begin exclusive;"_s,
         [](TVKSQLiteFile &file) {
             return selectAll(file, {u"name"_s}, {kText})
                 == QList<QVariantList>{QVariantList{u"one"_s}};
         },
         1},
        {"an insert waits for another writer's transaction", u"begin immediate;"_s, insertRun, 2},
        {"a commit waits for a reader", u"begin; select count(*) from Item;"_s, insertRun, 3},
    };
    auto file = openItems();
    ASSERT_TRUE(file);
    RawConnection other(path());
    // The observer is static and refers to locals of this test. The guard is declared after the
    // other connection, so it is destroyed first and no callback can reach a connection that is
    // gone.
    const auto removeObserver
        = qScopeGuard([] { TVKSQLiteFile::setBusyPollObserverForTesting({}); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(other.exec(c.hold), SQLITE_OK);
        int pauses = 0;
        // The class calls this at each pause, passing the number of that pause. The lock is
        // released from inside the callback, so one thread is enough and the test does not depend
        // on timing.
        TVKSQLiteFile::setBusyPollObserverForTesting([&](int pause) {
            pauses = pause;
            if (pause == 10) {
                EXPECT_EQ(other.exec(u"commit;"_s), SQLITE_OK);
            }
        });
        EXPECT_TRUE(c.work(*file));
        EXPECT_EQ(pauses, 10) << "the step waited until the file was free, and no longer";
        EXPECT_TRUE(file->isOpen());
        // The observer holds a reference to pauses, which ends with this pass of the loop, so it
        // is removed before then. This also keeps the count below from changing the number.
        TVKSQLiteFile::setBusyPollObserverForTesting({});
        quint64 count = 0;
        EXPECT_TRUE(file->rowCount(&count));
        EXPECT_EQ(count, c.rowsAfter);
    }
}

TEST_F(TVKSQLiteFileTest, CloseAfterAFailedEndTransactionLeavesTheFileWritable)
{
    // SQLite accepts a reference to a table that does not exist yet. Deferring the check moves it
    // from the insert to the commit, which is what makes the commit fail here.
    auto file = TVKSQLiteFile::initWithSQLiteFileUrl(
        path(), u"Child"_s,
        {u"id integer primary key"_s,
         u"parent integer references Parent(id) deferrable initially deferred"_s});
    ASSERT_TRUE(file);
    // Made after the opening, which refuses a file holding tables besides its own.
    ASSERT_TRUE(
        file->executeSingleNoResultQuery(u"create table Parent (id integer primary key);"_s));
    ASSERT_TRUE(file->executeSingleNoResultQuery(u"pragma foreign_keys = on"_s));
    sqlite3_stmt *own = nullptr;
    // A caller's own statement, left unfinalized across the failure. SQLite does not fully close a
    // connection while a statement still belongs to it, so the class has to deal with this one
    // too.
    ASSERT_TRUE(file->prepareQuery(u"select id from Parent;"_s, &own));

    ASSERT_TRUE(file->prepareMultipleInsertsWithColumnNames({u"id"_s, u"parent"_s}, {kInt, kInt}));
    ASSERT_TRUE(file->beginTransaction());
    platform::Error error;
    // The insert succeeds although there is no parent 99, because the check waits for the commit.
    ASSERT_TRUE(file->insertData({qint64(1), qint64(99)}, &error));
    EXPECT_FALSE(file->endTransaction());

    EXPECT_TRUE(file->finalizeMultipleInserts());
    EXPECT_TRUE(file->finalizePreparedStatement(own)); // finalized by the close: a no-op now
    EXPECT_TRUE(file->close());

    RawConnection other(path());
    // This connection does not wait for locks, so SQLITE_OK means that nothing was left holding
    // the file. The empty Child table shows that the row whose commit failed was rolled back.
    EXPECT_EQ(other.exec(u"insert into Parent values (1);"_s), SQLITE_OK);
    EXPECT_EQ(other.column(u"select count(*) from Child"_s), QStringList{u"0"_s});
}

TEST_F(TVKSQLiteFileTest, DestroyingAnOpenHandleReleasesItsConnection)
{
    auto file = openItems();
    ASSERT_TRUE(file);
    insertNames(*file, {u"a"_s});
    // A caller's statement in the middle of a read, an insert run in an open transaction.
    sqlite3_stmt *own = nullptr;
    ASSERT_TRUE(file->prepareQuery(u"select name from Item;"_s, &own));
    bool gotResults = false;
    // One step leaves the select in the middle of its rows, which keeps a read open on the
    // connection while the insert below is pending.
    ASSERT_TRUE(file->executeNext(nullptr, &gotResults, nullptr, own));
    ASSERT_TRUE(gotResults);
    ASSERT_TRUE(file->prepareMultipleInsertsWithColumnNames({u"name"_s}, {kText}));
    ASSERT_TRUE(file->beginTransaction());
    platform::Error error;
    ASSERT_TRUE(file->insertData({u"b"_s}, &error));
    // The handle is destroyed without close() or any finalize, so the destructor alone has to end
    // the read, the insert run and the transaction.
    file.reset();

    RawConnection other(path());
    EXPECT_EQ(other.exec(u"insert into Item (name) values ('c');"_s), SQLITE_OK);
    // b is missing because its transaction was never committed, and c is there because the write
    // found the file free.
    EXPECT_EQ(other.column(u"select name from Item order by itemId"_s),
              (QStringList{u"a"_s, u"c"_s}));
}

TEST_F(TVKSQLiteFileTest, RemovingColumnsKeepsRowsIdsAndTheAutoincrementCounter)
{
    struct Case
    {
        const char *name;
        QVariantList deletedIds;
    };
    // Every case begins with ids 1, 2 and 3, so the counter stands at 3. The next row must get 4
    // even when row 3 or all the rows are deleted; a table rebuilt from its remaining rows alone
    // would hand out 3 or 1 instead.
    const Case cases[] = {
        {"largest id deleted", {qint64(3)}},
        {"every row deleted", {qint64(1), qint64(2), qint64(3)}},
        {"nothing deleted", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = QString::fromUtf8(c.name) + u".sqlite3";
        auto file = openItems(fileName);
        ASSERT_TRUE(file);
        insertNames(*file, {u"a"_s, u"b"_s, u"c"_s});
        ASSERT_TRUE(file->prepareForDeletingRowsWithWhereClause(u"itemId=?1"_s, {kInt}));
        for (const QVariant &id : c.deletedIds) {
            ASSERT_TRUE(file->executeDeleteForWhereValues(QVariantList{id}));
        }
        ASSERT_TRUE(file->finalizeDeleteRows());
        // Taken after the deletes and before the removal, so the later comparison covers just what
        // the removal does to the rows and their ids.
        const QList<QVariantList> before
            = selectAll(*file, {u"itemId"_s, u"name"_s, u"size"_s}, {kInt, kText, kInt});

        // A name that is no column is ignored.
        ASSERT_TRUE(file->removeColumnsWithNames({u"extra"_s, u"missing"_s}, u"itemId"_s));

        QStringList names;
        QStringList types;
        ASSERT_TRUE(file->columnNames(&names, &types));
        EXPECT_EQ(names, (QStringList{u"itemId"_s, u"name"_s, u"size"_s, u"added"_s}));
        // The types are lowered before the comparison because they can be listed in capitals,
        // although the table declares them in small letters.
        EXPECT_EQ(types.join(u',').toLower(), u"integer,text,integer,real"_s);
        EXPECT_EQ(selectAll(*file, {u"itemId"_s, u"name"_s, u"size"_s}, {kInt, kText, kInt}),
                  before);

        insertNames(*file, {u"new"_s});
        EXPECT_EQ(file->lastInsertRowId(), 4u);
        EXPECT_TRUE(file->close());
    }
}

// A removal that cannot be done whole is not done at all.
TEST_F(TVKSQLiteFileTest, ARemovalThatCannotBeDoneWholeLeavesTheTableAsItWas)
{
    // index is SQL run beforehand by a second connection, or empty. removed is the list handed to
    // the class, and logged the message that names the column in the way.
    struct Case
    {
        const char *name;
        QString index;
        QStringList removed;
        QString logged;
    };
    const Case cases[] = {
        {"every column, the primary key among them",
         {},
         kItemColumns,
         u"Refusing to remove column 'itemId' of table 'Item': it is the primary key."_s},
        // SQLite cannot drop an indexed column; "name" had gone already.
        {"an indexed column after one that can go",
         u"create index ByExtra on Item (extra);"_s,
         {u"name"_s, u"extra"_s},
         u"Unable to drop column 'extra' of table 'Item'."_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        const QString fileName = QString::fromUtf8(c.name) + u".sqlite3"_s;
        auto file = openItems(fileName);
        ASSERT_TRUE(file);
        insertNames(*file, {u"a"_s});
        if (!c.index.isEmpty()) {
            // The index is added while the class already has the file open. The connection lasts
            // just for this block, so it is closed before the removal starts.
            RawConnection setup(path(fileName));
            ASSERT_EQ(setup.exec(c.index), SQLITE_OK);
        }
        EXPECT_FALSE(file->removeColumnsWithNames(c.removed, u"itemId"_s));
        EXPECT_TRUE(m_log.contains(c.logged)) << m_log.lines().join(u'\n').toStdString();
        // Without this check a rollback that failed would go unnoticed whenever the table happened
        // to look right.
        EXPECT_FALSE(m_log.contains(u"rollback failed"_s));
        EXPECT_TRUE(file->close());

        RawConnection raw(path(fileName));
        // In the second case name had been dropped before extra was refused. Seeing all five
        // columns and the value a again shows that the steps were undone together.
        EXPECT_EQ(raw.column(u"select name from pragma_table_info('Item')"_s), kItemColumns);
        EXPECT_EQ(raw.column(u"select name from Item"_s), QStringList{u"a"_s});
    }
}

// A column name cannot be bound: it is quoted, and only a column of the table is asked about,
// since SQLite reads a quoted name that names no column as a string, which is never NULL.
TEST_F(TVKSQLiteFileTest, ColumnHoldsValueAsksOnlyAboutTheColumnNamed)
{
    {
        // The table exists before the class opens the file, so the class takes these columns
        // instead of creating its own. full holds a value in one row out of two, a single zero
        // byte, which is enough to count as one; empty is NULL in both rows.
        RawConnection setup(path());
        ASSERT_EQ(setup.exec(u"create table Item (itemId integer primary key autoincrement, "
                             "\"we\"\"ird\" text, empty blob, full blob);"
                             "insert into Item values (1, null, null, x'00');"
                             "insert into Item values (2, null, null, null);"_s),
                  SQLITE_OK);
    }
    auto file = openItems();
    ASSERT_TRUE(file);
    // FULL matches full, as SQLite ignores case in column names. The last entry would turn into a
    // condition over two columns if it were put into the SQL without doubling its quotes; treated
    // as one name it fits no column, and the answer is false.
    const std::pair<QString, bool> cases[] = {
        {u"we\"ird"_s, false}, {u"empty"_s, false},   {u"full"_s, true},
        {u"FULL"_s, true},     {u"missing"_s, false}, {u"empty\" or \"full"_s, false},
    };
    for (const auto &[column, holds] : cases) {
        SCOPED_TRACE(qPrintable(column));
        // Starts as the opposite of the expected answer, so a call that returns true without
        // setting it fails the comparison.
        bool answer = !holds;
        ASSERT_TRUE(file->columnHoldsValue(column, &answer));
        EXPECT_EQ(answer, holds);
    }
    EXPECT_TRUE(file->close());
}

// Names come back from the library file; a crafted one must not change what the removal does.
TEST_F(TVKSQLiteFileTest, ColumnRemovalQuotesNamesFromTheFile)
{
    {
        RawConnection setup(path());
        // Doubled quotes stand for one quote within a name, so these columns are called we\"ird
        // and a\",\"b. The second would read as two separate names if it were quoted without
        // doubling.
        ASSERT_EQ(setup.exec(u"create table Item (itemId integer primary key autoincrement, "
                             "\"we\"\"ird\" text, \"a\"\",\"\"b\" text, extra blob);"
                             "insert into Item values (1, 'x', 'y', x'00');"_s),
                  SQLITE_OK);
    }
    auto file = openItems();
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->removeColumnsWithNames({u"extra"_s}, u"itemId"_s));
    const QStringList kept = {u"itemId"_s, u"we\"ird"_s, u"a\",\"b"_s};
    EXPECT_EQ(file->columnNames(), kept);
    // Reading the rows through the same names checks that the select quotes them too, and that
    // each value stayed in its column.
    EXPECT_EQ(selectAll(*file, kept, {kInt, kText, kText}),
              (QList<QVariantList>{{qint64(1), u"x"_s, u"y"_s}}));
}

// Every column that stays keeps its declaration as it was written, also those that this program
// would never write: types that read like constraints or SQL, and real constraints.
TEST_F(TVKSQLiteFileTest, ColumnRemovalLeavesTheOtherColumnsAsTheyWereDeclared)
{
    struct Case
    {
        const char *name;
        // Each definition declares a column named c, so one insert and one check serve all the
        // cases. Only the declaration differs.
        QString columnDefinition;
    };
    const Case cases[] = {
        {"sized type", u"c varchar(255)"_s},
        {"two-word type", u"c \"unsigned big int\""_s},
        {"constraint word in the type", u"c \"blob unique\""_s},
        {"table constraint in the type", u"c \"blob, unique(name)\""_s},
        {"semicolon and comment", u"c 'text); drop table Other; --'"_s},
        {"double quote", u"c \"p\"\"q\""_s},
        {"minus sign", u"c 'decimal(10,-2)'"_s},
        {"constraints", u"c text not null default 'x' check (length(c) < 9)"_s},
        {"no type", u"c"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString fileName = QString::fromUtf8(c.name) + u".sqlite3"_s;
        // The text stops before the closing bracket so that it can be used twice: with the extra
        // column added to create the table, and with just a bracket as the declaration expected
        // after the removal.
        const QString table = u"create table Item (itemId integer primary key autoincrement, "
                              "name text, "_s
            + c.columnDefinition;
        {
            RawConnection setup(path(fileName));
            ASSERT_EQ(setup.exec(table + u", extra blob);"_s), SQLITE_OK);
            ASSERT_EQ(setup.exec(u"insert into Item (name, c, extra) values ('n', 'v', x'01');"_s),
                      SQLITE_OK);
        }
        auto file = openItems(fileName);
        ASSERT_TRUE(file);
        EXPECT_TRUE(file->removeColumnsWithNames({u"extra"_s}, u"itemId"_s));
        EXPECT_TRUE(file->close());

        RawConnection raw(path(fileName));
        // The first 12 characters are the words create table, which SQLite stores in capitals. All
        // that follows must match letter for letter, so a removal that rewrote the type of c or
        // lost its constraints would show.
        EXPECT_EQ(raw.column(u"select sql from sqlite_master where name = 'Item'"_s),
                  QStringList{u"CREATE TABLE"_s + table.mid(12) + u')'});
        // Joining a NULL with || gives NULL, so n|v appears only if both values survived in their
        // columns.
        EXPECT_EQ(raw.column(u"select name || '|' || c from Item"_s), QStringList{u"n|v"_s});
    }
}

// Other programs add columns that this one never declares. They are listed with an empty type,
// and removing another column leaves them as they are.
TEST_F(TVKSQLiteFileTest, ColumnsThatCannotBeDeclaredAgainAreListedWithAnEmptyType)
{
    struct Case
    {
        const char *name;
        // A byte array, because the second statement has a byte that is no UTF-8 and a QString
        // could not carry it unchanged. In listedName that byte appears as the replacement
        // character U+FFFD.
        QByteArray addColumn;
        QString listedName;
    };
    const Case cases[] = {
        {"no declared type", QByteArray("alter table Item add column note;"), u"note"_s},
        {"name that is not UTF-8", QByteArray("alter table Item add column \"n\xffte\" text;"),
         u"n\uFFFDte"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        const QString fileName = QString::fromUtf8(c.name) + u".sqlite3";
        auto file = openItems(fileName);
        ASSERT_TRUE(file);
        {
            // The columns are added while the class has the file open, so the listing below has to
            // reflect a table that changed under the open connection.
            RawConnection writer(path(fileName));
            ASSERT_EQ(writer.exec(c.addColumn), SQLITE_OK);
            ASSERT_EQ(writer.exec(u"insert into Item (name) values ('a');"_s), SQLITE_OK);
            if (c.listedName == u"note"_s) {
                ASSERT_EQ(writer.exec(u"update Item set note = 'kept';"_s), SQLITE_OK);
            }
        }

        QStringList names;
        QStringList types;
        ASSERT_TRUE(file->columnNames(&names, &types));
        EXPECT_EQ(names, kItemColumns + QStringList{c.listedName});
        // The last type is empty in both cases, even though the second column was declared as
        // text. The other types are listed in capitals.
        EXPECT_EQ(
            types,
            (QStringList{u"INTEGER"_s, u"TEXT"_s, u"INTEGER"_s, u"REAL"_s, u"BLOB"_s, QString()}));
        EXPECT_EQ(file->columnNames(), names);
        EXPECT_EQ(selectAll(*file, {u"name"_s}, {kText}), (QList<QVariantList>{{u"a"_s}}));

        ASSERT_TRUE(file->removeColumnsWithNames({u"extra"_s}, u"itemId"_s));
        names.removeOne(u"extra"_s);
        EXPECT_EQ(file->columnNames(), names);
        EXPECT_EQ(selectAll(*file, {u"name"_s}, {kText}), (QList<QVariantList>{{u"a"_s}}));
        quint64 count = 99;
        EXPECT_TRUE(file->rowCount(&count));
        EXPECT_EQ(count, 1u);
    }
    // Opens the file of the first case again. The value kept was written before extra was removed,
    // so reading it here shows that the removal left the undeclared column's data alone.
    auto file = openItems(u"no declared type.sqlite3"_s);
    ASSERT_TRUE(file);
    EXPECT_EQ(selectAll(*file, {u"note"_s}, {kText}), (QList<QVariantList>{{u"kept"_s}}));

    // Such a column can go too.
    ASSERT_TRUE(file->removeColumnsWithNames({u"note"_s}, u"itemId"_s));
    // The first four names are what is left: extra went in the loop above, and note has just gone.
    EXPECT_EQ(file->columnNames(), kItemColumns.mid(0, 4));
    EXPECT_EQ(selectAll(*file, {u"name"_s}, {kText}), (QList<QVariantList>{{u"a"_s}}));
}

TEST_F(TVKSQLiteFileTest, TextThatIsNotUtf8ReadsAsNoValueWithAWarning)
{
    struct Case
    {
        const char *name;
        QByteArray stored;
        QVariant read;
    };
    // The truncated case ends two bytes into a three-byte character. The byte order mark is valid
    // UTF-8, so it has to come back as part of the text and not be dropped as a marker.
    const Case cases[] = {
        {"invalid byte", QByteArray("a\xff"), QVariant()},
        {"lone continuation byte", QByteArray("\x80"), QVariant()},
        {"overlong encoding", QByteArray("\xc0\xaf"), QVariant()},
        {"encoded surrogate", QByteArray("\xed\xa0\x80"), QVariant()},
        {"truncated sequence", QByteArray("ab\xe2\x82"), QVariant()},
        {"byte order mark is kept", QByteArray("\xef\xbb\xbfx"), u"\uFEFFx"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        const QString fileName = QString::fromUtf8(c.name) + u".sqlite3";
        auto file = openItems(fileName);
        ASSERT_TRUE(file);
        {
            RawConnection writer(path(fileName));
            ASSERT_EQ(writer.insertTextBytes(u"insert into Item (name) values (?1);"_s, c.stored),
                      SQLITE_DONE);
        }
        const QList<QVariantList> rows = selectAll(*file, {u"name"_s}, {kText});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.at(0).at(0), c.read);
        // The warning has to appear exactly when the value is refused. For the byte order mark
        // case the expectation is therefore that there is no warning.
        EXPECT_EQ(
            m_log.contains(u"Warning: Text in column 0 of table 'Item' is not valid UTF-8."_s),
            !c.read.isValid());
    }
}

// Texts are read eight bytes at a time to find those that are all ASCII: a character beyond
// ASCII, or a byte that is not UTF-8, in any position of a word or of the bytes after the last
// whole word still decides how the text reads.
TEST_F(TVKSQLiteFileTest, TextReadsTheSameWhereverItsFirstNonAsciiByteStands)
{
    struct Row
    {
        QByteArray stored;
        QString read; // null: no value
    };
    std::vector<Row> rows;
    // Lengths of 1 to 18 cover no, one and two whole words of eight bytes, followed by every
    // possible number of left-over bytes. Length n gives one plain row and two for each of its n
    // positions, which makes 360 rows in all.
    for (int length = 1; length <= 18; ++length) {
        QByteArray ascii(length, 'a');
        for (int i = 0; i < length; ++i) {
            // Different letters at every position, so bytes that were lost, repeated or swapped
            // would change the text.
            ascii[i] = char('a' + i);
        }
        rows.push_back({ascii, QString::fromLatin1(ascii)});
        for (int at = 0; at < length; ++at) {
            QByteArray accented = ascii;
            // One byte is replaced by two, so these rows are a byte longer than the plain one and
            // can cross into another word.
            accented.replace(at, 1, "\xc3\xa9"); // é
            rows.push_back({accented, QString::fromUtf8(accented)});
            QByteArray invalid = ascii;
            // The byte 0xff does not occur in UTF-8 at all, so the whole text must read as no
            // value wherever it stands.
            invalid[at] = char(0xff);
            rows.push_back({invalid, QString()});
        }
    }
    auto file = openItems();
    ASSERT_TRUE(file);
    {
        RawConnection writer(path());
        // A single transaction for all the rows; otherwise SQLite would commit, and write to the
        // disk, once for each of them.
        ASSERT_EQ(writer.exec(u"begin transaction;"_s), SQLITE_OK);
        for (const Row &row : rows) {
            ASSERT_EQ(writer.insertTextBytes(u"insert into Item (name) values (?1);"_s, row.stored),
                      SQLITE_DONE);
        }
        ASSERT_EQ(writer.exec(u"commit;"_s), SQLITE_OK);
    }
    sqlite3_stmt *ps = nullptr;
    // The ids follow the order of insertion, so the nth row read belongs to the nth entry of rows.
    ASSERT_TRUE(file->prepareQuery(u"select name from Item order by itemId;"_s, &ps));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored.toHex().toStdString());
        bool gotResults = false;
        ASSERT_TRUE(file->executeNext(nullptr, &gotResults, nullptr, ps));
        ASSERT_TRUE(gotResults);
        const QString read = file->stringFromColumn(0, ps);
        EXPECT_EQ(read, row.read);
        // A null and an empty QString compare equal, so the comparison above cannot tell no value
        // from an empty text. This one can.
        EXPECT_EQ(read.isNull(), row.read.isNull());
    }
    EXPECT_TRUE(file->finalizePreparedStatement(ps));
}

} // namespace

// The typed readers that a load of many rows uses give what the variant readers give.
TEST_F(TVKSQLiteFileTest, TypedColumnReadersGiveTheVariantReadersValues)
{
    auto file = openItems();
    ASSERT_TRUE(file);
    {
        RawConnection writer(path());
        ASSERT_EQ(writer.exec(u"insert into Item (name, size, added) values "
                              u"('Zoë', 7, 0.001), (NULL, NULL, NULL), ('', -3, -2.5);"_s),
                  SQLITE_OK);
    }
    struct Row
    {
        QString name;
        std::optional<qint64> size;
        std::optional<double> added;
    };
    // The empty text of the third row is expected as a null string, just like the NULL of the
    // second, while the numbers beside it are still read.
    const Row expected[]
        = {{u"Zoë"_s, 7, 0.001}, {QString(), std::nullopt, std::nullopt}, {QString(), -3, -2.5}};

    sqlite3_stmt *ps = nullptr;
    ASSERT_TRUE(file->prepareQuery(u"select name, size, added from Item order by itemId;"_s, &ps));
    for (const Row &row : expected) {
        bool gotResults = false;
        ASSERT_TRUE(file->executeNext(nullptr, &gotResults, nullptr, ps));
        ASSERT_TRUE(gotResults);
        EXPECT_EQ(file->stringFromColumn(0, ps), row.name);
        EXPECT_EQ(file->stringFromColumn(0, ps).isNull(), row.name.isNull());
        EXPECT_EQ(file->integerFromColumn(1, ps), row.size);
        EXPECT_EQ(file->doubleFromColumn(2, ps), row.added);
        // The variant readers are asked about the same row without another step, so both kinds of
        // reader see the same stored values.
        EXPECT_EQ(file->stringResultFromColumn(0, ps),
                  row.name.isNull() ? QVariant() : QVariant(row.name));
        EXPECT_EQ(file->integerResultFromColumn(1, ps),
                  row.size ? QVariant(*row.size) : QVariant());
        EXPECT_EQ(file->doubleResultFromColumn(2, ps),
                  row.added ? QVariant(*row.added) : QVariant());
    }
    EXPECT_TRUE(file->finalizePreparedStatement(ps));
}

// A library's databases come with its package, which another program or person made: a link in
// the file's place (to another program's database, or to any file), a link in the journal's
// place (which SQLite would write through), a pipe, or another program's database copied there
// is never opened for writing, and nothing of ours lands in it.
TEST_F(TVKSQLiteFileTest, WhatIsNotTheLibrarysOwnDatabaseIsNeverWrittenInto)
{
    const QString outside = path(u"other-program.sqlite3"_s);
    {
        RawConnection raw(outside);
        ASSERT_EQ(raw.exec(u"create table Note (id integer primary key, text text);"
                           u"insert into Note (text) values ('keep me');"_s),
                  SQLITE_OK);
    }
    // A pipe is never opened: that would wait for a writer.
    const auto bytesOf = [](const QString &file) {
        QFile f(file);
        // isFile() follows links, so for a link this gives the bytes of the file it points to. A
        // pipe, a missing file or a dangling link gives the placeholder.
        return QFileInfo(file).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll()
                                                                       : QByteArray("(none)");
    };
    const QByteArray outsideBefore = bytesOf(outside);
    struct Case
    {
        const char *name;
        // make puts the obstacle at the path where the library's database is expected, or beside
        // it. logged is the part of the message that names what was found.
        std::function<void(const QString &file)> make;
        QString logged;
    };
    const QString target = path(u"items.sqlite3"_s);
    const Case cases[] = {
        {"a link to another program's database",
         [&](const QString &file) { ASSERT_TRUE(QFile::link(outside, file)); },
         u" is a symbolic link, not a regular file"_s},
        {"a link to a file that is not there yet",
         [&](const QString &file) { ASSERT_TRUE(QFile::link(path(u"new.sqlite3"_s), file)); },
         u" is a symbolic link, not a regular file"_s},
        {"a pipe",
         [](const QString &file) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         },
         u" is a pipe, not a regular file"_s},
        {"a link in the journal's place",
         [&](const QString &file) { ASSERT_TRUE(QFile::link(outside, file + u"-journal"_s)); },
         u"-journal is a symbolic link, not a regular file"_s},
        {"another program's database copied there",
         [&](const QString &file) { ASSERT_TRUE(QFile::copy(outside, file)); },
         u"table \"Note\", which belong to another program; it is not written into."_s},
        {"our table beside tables of another program",
         [](const QString &file) {
             RawConnection raw(file);
             ASSERT_EQ(raw.exec(u"create table Item (itemId integer primary key, name text);"
                                u"create table Contact (id integer); create table Mail (id);"_s),
                       SQLITE_OK);
         },
         u"table \"Contact\", table \"Mail\", which belong to another program"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &suffix : {QString(), u"-journal"_s}) {
            // Clears what the case before left behind. For a link, remove() deletes the link and
            // not the file it points to, so the other program's database stays for the next case.
            QFile::remove(target + suffix);
        }
        QFile::remove(path(u"new.sqlite3"_s));
        c.make(target);
        const QByteArray targetBefore = bytesOf(target);
        m_log.clear();
        EXPECT_EQ(openItems(), nullptr);
        EXPECT_TRUE(m_log.contains(c.logged)) << qPrintable(m_log.lines().join(u'\n'));
        EXPECT_EQ(bytesOf(outside), outsideBefore);
        // SQLite creates a missing file when it opens one, so following the dangling link would
        // have made this file appear.
        EXPECT_FALSE(QFile::exists(path(u"new.sqlite3"_s)));
        // A link is skipped because reading it would give the bytes of the other database, which
        // have been compared already.
        if (!QFileInfo(target).isSymLink()) {
            EXPECT_EQ(bytesOf(target), targetBefore);
        }
    }

    // What SQLite keeps of its own beside our table, and our indexes, are the library's.
    for (const QString &suffix : {QString(), u"-journal"_s}) {
        QFile::remove(target + suffix);
    }
    {
        auto file = TVKSQLiteFile::initWithSQLiteFileUrl(target, u"Item"_s, kItemColumnStrings,
                                                         {{u"nameIndex"_s, {u"name"_s}}});
        ASSERT_TRUE(file);
        insertNames(*file, {u"a"_s});
        // analyze makes SQLite keep a statistics table of its own in the file, besides the one
        // that holds the autoincrement counter. Neither may count as belonging to another program
        // when the file is opened again.
        ASSERT_TRUE(file->executeSingleNoResultQuery(u"analyze;"_s));
    }
    EXPECT_NE(openItems(), nullptr);
    EXPECT_FALSE(TVKSQLiteFile::holdsObjectsOfAnotherProgram(target, u"item"_s))
        << "table names are compared as SQLite compares them";
    EXPECT_TRUE(TVKSQLiteFile::holdsObjectsOfAnotherProgram(outside, u"Item"_s));
    // A file that does not exist holds nothing of anybody's, so the answer is no and not a
    // failure.
    EXPECT_FALSE(TVKSQLiteFile::holdsObjectsOfAnotherProgram(path(u"missing"_s), u"Item"_s));
}

// The look at a file before a library opens must not wait on a pipe, whose opening for reading
// blocks until a writer comes, nor follow a link.
TEST_F(TVKSQLiteFileTest, TheLookForDamageAnswersForWhatIsNoFileWithoutOpeningIt)
{
    const QString fifo = path(u"fifo.sqlite3"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // What is not a regular file is reported as damaged, with or without the second argument. The
    // question about another program's tables gets a no for the same pipe, as it is never read.
    EXPECT_TRUE(TVKSQLiteFile::isDamagedDatabaseFile(fifo));
    EXPECT_TRUE(TVKSQLiteFile::isDamagedDatabaseFile(fifo, true));
    EXPECT_FALSE(TVKSQLiteFile::holdsObjectsOfAnotherProgram(fifo, u"Item"_s));

    // The handle returned here is dropped at once, which leaves a sound, closed database for the
    // checks below.
    ASSERT_TRUE(openItems());
    ASSERT_TRUE(QFile::link(path(), path(u"link.sqlite3"_s)));
    EXPECT_FALSE(TVKSQLiteFile::isDamagedDatabaseFile(path()));
    // The link leads to the very file that was just found undamaged, so the different answer shows
    // that the link itself is judged and not followed.
    EXPECT_TRUE(TVKSQLiteFile::isDamagedDatabaseFile(path(u"link.sqlite3"_s)));
}
