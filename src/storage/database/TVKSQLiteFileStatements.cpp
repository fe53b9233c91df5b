// The statement level of TVKSQLiteFile: preparing statements, binding values to their
// placeholders, stepping them (polling a busy file) and reading their result columns.

#include "storage/database/TVKSQLiteFile.h"

#include "platform/Log.h"
#include "storage/ErrorCustom.h"
#include "storage/database/SQLiteColumnText.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QThread>

#include <sqlite3.h>

#include <cmath>
#include <limits>

using namespace SQLiteColumnText;

namespace {

// A busy file is polled, not waited for with a handler: the connection gets no busy timeout.
constexpr unsigned long kBusyPollMilliseconds = 10;

// Guards the one observer that handles on all threads share, since a test may set it while another
// thread is stepping a statement.
QMutex g_busyPollObserverMutex;
TVKSQLiteFile::BusyPollObserver g_busyPollObserver;

// Hands the number of the coming pause to the observer a test has set, if there is one.
// executeNext() calls it on the stepping thread, before it sleeps.
void notifyBusyPoll(int pause)
{
    TVKSQLiteFile::BusyPollObserver observer;
    {
        // The observer is copied under the lock and called after the lock is released. Called
        // inside, an observer that sets or clears the observer would wait for ever on this mutex,
        // which is not recursive.
        QMutexLocker locker(&g_busyPollObserverMutex);
        observer = g_busyPollObserver;
    }
    if (observer) {
        observer(pause);
    }
}

// What is bound as SQL NULL: an invalid QVariant or one that holds nullptr. A QVariant holding a
// null QString or QByteArray is valid and so not nil; it is bound as an empty text or blob.
bool isNil(const QVariant &value)
{
    return !value.isValid() || value.typeId() == QMetaType::Nullptr;
}

// The value types that an integer or double column accepts. Text is not among them, even when it
// reads as a number: "12" as a QString fails the check in bindDataArray().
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
    // Whole-number types need no truncation. They also must not go through double, which holds
    // integers exactly only up to 2^53: 9007199254740993 would come out as 9007199254740992.
    if (number.typeId() != QMetaType::Double && number.typeId() != QMetaType::Float) {
        return number.toLongLong();
    }
    const double d = number.toDouble();
    // Converting NaN to an integer is undefined in C++, so it gets a fixed value.
    if (std::isnan(d)) {
        return 0;
    }
    // As a double, this literal rounds up to 2^63, one more than the largest qint64. The
    // comparison therefore has to be >=: 2^63 itself does not fit, and casting it would be
    // undefined. The largest double below it still fits.
    if (d >= 9223372036854775807.0) {
        return std::numeric_limits<qint64>::max();
    }
    // -2^63 is exactly representable and is the smallest qint64, so the limit and everything below
    // it, negative infinity included, give that minimum.
    if (d <= -9223372036854775808.0) {
        return std::numeric_limits<qint64>::min();
    }
    // The cast drops the fraction on both sides of zero: 2.75 gives 2 and -2.75 gives -2. The
    // checks above have left only values that fit.
    return static_cast<qint64>(d);
}

} // namespace

void TVKSQLiteFile::setBusyPollObserverForTesting(BusyPollObserver observer)
{
    QMutexLocker locker(&g_busyPollObserverMutex);
    g_busyPollObserver = std::move(observer);
}

// Compiles `query` and registers the statement in m_statements, which is what lets
// finalizePreparedStatement() and close() recognise it later. Only the first statement of the text
// is compiled, since the position where SQLite stopped is not asked for. On failure the connection
// is closed and `*preparedStatement` is left as it was, so a caller must not use the pointer after
// false.
bool TVKSQLiteFile::prepareQuery(const QString &query, sqlite3_stmt **preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    QLM_ASSERT(preparedStatement, QStringLiteral("prepared statement pointer expected"));
    const QByteArray text = query.toUtf8();
    sqlite3_stmt *ps = nullptr;
    // SQLite takes the length as an int. A longer text is never handed over, since the narrowed
    // length would be wrong, and keeps this code as its failure.
    int rc = SQLITE_TOOBIG;
    if (text.size() <= std::numeric_limits<int>::max()) {
        rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &ps, nullptr);
    }
    // A text without a statement (blank or a comment) compiles to nothing; that is a failure too.
    if (rc != SQLITE_OK || !ps) {
        // The message and the cause are taken before close(), because both come from the open
        // connection.
        QLM_ERROR(u"SQLite error: Unable to create prepared statement. Query: " + query
                  + u"\nError string:" + errorString());
        recordFailure(rc);
        if (ps) {
            sqlite3_finalize(ps);
        }
        if (!close()) {
            QLM_ERROR(
                QStringLiteral("Unable to close after failure to create prepared statement."));
        }
        return false;
    }
    // Without this entry a later finalize would take the statement for one already gone and do
    // nothing, leaving it prepared.
    m_statements.insert(ps);
    *preparedStatement = ps;
    return true;
}

// Binds one value per placeholder, with the value at list position i - 1 going to parameter i. The
// type code chooses the bind call, not the QVariant's own type, so an int of 3 for a DoubleColumn
// is bound as 3.0. Both lists must be of the same, non-zero length.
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
            // A failed bind has already finalized the statement and closed the connection, so the
            // loop must stop here: the remaining binds would work on a freed statement. The same
            // holds for the other column types.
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
            // The cast below reads the QVariant's storage as a QString without any conversion, so
            // it is valid only for exactly this type.
            QLM_ASSERT(nil || value.typeId() == QMetaType::QString,
                       QStringLiteral("nil or string class expected"));
            // The text in place, not a copy.
            if (!bindString(nil ? std::nullopt
                                : std::optional<QStringView>(
                                    *static_cast<const QString *>(value.constData())),
                            i, preparedStatement)) {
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

// The common way out of a failed bind, step or reset. The order matters: the cause is recorded
// while the connection can still be asked, the statement is finalized next so that its result can
// be checked, and the connection is closed last. It always returns false, so that callers can
// return its result directly. Afterwards neither the statement nor the connection may be used.
bool TVKSQLiteFile::giveUpStatementAfterError(sqlite3_stmt *preparedStatement, const QString &what,
                                              int failedCode)
{
    // Without a code from the caller, the connection's latest error is the cause. It must be read
    // before the finalize, which sets the connection's error anew.
    recordFailure(failedCode != SQLITE_OK ? failedCode : sqlite3_extended_errcode(m_db));
    const int finalizeResult = discardStatement(preparedStatement);
    // For example, a step that failed with SQLITE_FULL (13) gets 13 from the finalize too, which
    // is not logged a second time; a different code is.
    if (finalizeResult != SQLITE_OK && finalizeResult != failedCode) {
        QLM_ERROR(u"Unable to finalize prepared statement after error during " + what + u'.');
    }
    if (!close()) {
        QLM_ERROR(u"Unable to close after error during " + what + u'.');
    }
    return false;
}

// Binds the number, or SQL NULL for an empty optional; a 0 is a value and stays apart from NULL.
// On failure the statement is gone and the connection closed.
bool TVKSQLiteFile::bindInteger(std::optional<qint64> value, int parameter,
                                sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    const int rc = value ? sqlite3_bind_int64(preparedStatement, parameter, *value)
                         : sqlite3_bind_null(preparedStatement, parameter);
    if (rc == SQLITE_OK) {
        return true;
    }
    // Logged before giving up, since that closes the connection whose error text is quoted.
    QLM_ERROR(value ? QString(u"could not bind int. Int: " + QString::number(*value) + u". "
                              + errorString())
                    : QString(u"could not bind null. " + errorString()));
    return giveUpStatementAfterError(preparedStatement, QStringLiteral("bind"), rc);
}

// Works as bindInteger() does. SQLite itself turns a bound NaN into NULL, so a NaN does not come
// back as a number.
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
    return giveUpStatementAfterError(preparedStatement, QStringLiteral("bind"), rc);
}

// Converts the text to UTF-8 in m_boundText and binds it from there. An empty optional binds NULL,
// while a view of length 0 binds an empty text. Reusing one buffer for successive binds is
// possible only because SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns.
bool TVKSQLiteFile::bindString(std::optional<QStringView> value, int parameter,
                               sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    int rc = SQLITE_TOOBIG;
    if (!value) {
        // A null pointer is what makes SQLite bind NULL here; the length is then ignored.
        rc = sqlite3_bind_text(preparedStatement, parameter, nullptr, 0, SQLITE_TRANSIENT);
    } else if (value->size() <= std::numeric_limits<int>::max() / 3) {
        // Mostly ASCII, narrowed into the buffer of the last bind; other texts as
        // QString::toUtf8() writes them (a lone surrogate as '?'). Never a null pointer: that
        // would bind NULL instead of an empty text.
        m_boundText.resize(value->size());
        // One byte per UTF-16 unit is enough as long as the text is ASCII. The size limit above
        // covers the other case: a unit becomes at most three bytes of UTF-8, so a third of the
        // int range keeps the byte count within an int.
        char *out = m_boundText.data();
        bool ascii = true;
        for (const QChar c : *value) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
            *out++ = char(c.unicode());
        }
        // The bytes narrowed so far are thrown away and the whole text is encoded again. For "aé"
        // the loop writes one byte, stops at é (0xE9), and the buffer is replaced by the three
        // bytes of the UTF-8 form.
        if (!ascii) {
            m_boundText = value->toUtf8();
        }
        rc = sqlite3_bind_text(preparedStatement, parameter, m_boundText.constData(),
                               int(m_boundText.size()), SQLITE_TRANSIENT);
    }
    if (rc == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(u"could not bind text. String: '"
              + (value ? value->toString() : QStringLiteral("(null)")) + u"'. " + errorString());
    return giveUpStatementAfterError(preparedStatement, QStringLiteral("bind text"), rc);
}

// Binds the bytes, which SQLite copies, or NULL for an empty optional. An empty array is stored as
// a blob of length 0, but dataResultFromColumn() reads that back as no value, just like NULL.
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
    return giveUpStatementAfterError(preparedStatement, QStringLiteral("bind blob"), rc);
}

// Advances the statement by one step. True means either a row to read (`gotResults`) or the end
// (`isDone`); false means that the statement is finalized and the connection closed. A caller that
// passes null for one of the flags cannot tell the two successes apart by it.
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
    // The first step is tried without a deadline, so a file that is free costs no timer and no
    // observer call.
    int rc = sqlite3_step(preparedStatement);
    if (rc == SQLITE_BUSY) {
        const int timeout = busyTimeout();
        const QDeadlineTimer deadline(timeout);
        int pause = 0;
        // The deadline is checked only after a step, so each pause is followed by another try,
        // even when the time ran out during the pause. With 10 s and pauses of 10 ms that makes at
        // most about 1000 tries; with a timeout of 0 the first busy answer is final.
        while (rc == SQLITE_BUSY && !deadline.hasExpired()) {
            notifyBusyPoll(++pause);
            QThread::msleep(kBusyPollMilliseconds);
            rc = sqlite3_step(preparedStatement);
        }
        // Still busy after the deadline: the extra message gives the time waited, and the code
        // then runs on into the general failure below, which closes the connection.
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
    // This closes the connection, but m_lastError belongs to the handle and outlives it, so it can
    // be examined afterwards. A file that stayed busy is recorded under kSQLiteErrorDomain, so
    // `error` stays empty for it; a full disk is passed on.
    giveUpStatementAfterError(preparedStatement, QStringLiteral("step"), rc);
    // Callers of a step learn only of the conditions they tell apart; lastError() has the rest.
    if (m_lastError.domain == ErrorCustom::kSpecificErrorDomain) {
        platform::setError(error, m_lastError);
    }
    return false;
}

// Tells how the value of the current row is stored, whatever type its column declares. Ask before
// reading the value as another type: once SQLite has converted it, the type it reports is
// undefined.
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

// Wraps integerFromColumn(), so that a stored 0 gives a valid QVariant and only NULL an invalid
// one.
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

// An empty stored text gives an invalid QVariant too, because stringFromColumn() returns a null
// QString for it.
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
    // The value is compared first because the type call is then skipped for every other number. A
    // stored 0 fails the second test and is returned as 0.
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

// Returns a QString of its own, which stays valid after the next step. NULL, an empty text and
// bytes that are not UTF-8 all give a null QString; only the last of them sets `notUtf8`.
QString TVKSQLiteFile::stringFromColumn(int columnIndex, sqlite3_stmt *preparedStatement,
                                        bool *notUtf8)
{
    if (notUtf8) {
        *notUtf8 = false;
    }
    const QByteArrayView bytes = textBytesFromColumn(columnIndex, preparedStatement);
    // An empty text and NULL are not told apart here, so a caller that needs the difference has to
    // ask rawDataType().
    if (bytes.isEmpty()) {
        return {};
    }
    // ASCII is valid UTF-8 and decodes to the same code points: one pass instead of a check and
    // a decoding, for the texts of a library's load that are mostly ASCII.
    if (isAscii(bytes)) {
        return QString::fromLatin1(bytes);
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

// Hands out a view into SQLite's memory without copying. Resetting or finalizing the statement, or
// closing the connection, ends its validity just as the next step does.
QByteArrayView TVKSQLiteFile::textBytesFromColumn(int columnIndex, sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    assertColumnIndex(columnIndex, preparedStatement);
    return columnBytes(preparedStatement, columnIndex);
}

// Copies the blob out of the current row, so the result outlives the next step. NULL and a blob of
// length 0 both give an invalid QVariant.
QVariant TVKSQLiteFile::dataResultFromColumn(int columnIndex, sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    assertColumnIndex(columnIndex, preparedStatement);
    const auto *bytes
        = static_cast<const char *>(sqlite3_column_blob(preparedStatement, columnIndex));
    // The length is asked for after the pointer: fetching the blob may convert the value, and the
    // length then matches the converted bytes.
    const int length = sqlite3_column_bytes(preparedStatement, columnIndex);
    if (!bytes || length == 0) {
        return {};
    }
    return QByteArray(bytes, length);
}

// Fills the pair that assertColumnIndex() compares against; it runs again only when another
// statement is read. Statements that return no columns, such as an insert, must not get here.
void TVKSQLiteFile::countColumns(sqlite3_stmt *preparedStatement)
{
    m_countedColumns = sqlite3_column_count(preparedStatement);
    m_countedStatement = preparedStatement;
    QLM_ASSERT(m_countedColumns > 0, QStringLiteral("positive columnCount expected"));
}

// Turns a result code into the error that lastError() gives out. It has to run while the
// connection is open, since both the errno and the message come from it; each call replaces the
// error recorded before.
const platform::Error &TVKSQLiteFile::recordFailure(int resultCode)
{
    // SQLite keeps the errno only of the system calls behind an I/O error or a file that could not
    // be opened; for any other result code the value is one of an earlier failure.
    const int primary = resultCode & 0xff;
    const int systemCode = m_db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        ? sqlite3_system_errno(m_db)
        : 0;
    platform::Error error;
    // The low byte of an extended code is its primary code, so all variants of a condition meet in
    // one case: SQLITE_IOERR_WRITE is 778, and 778 & 0xff is 10, SQLITE_IOERR.
    switch (primary) {
    case SQLITE_IOERR:
        error = ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseInputOutput);
        break;
    case SQLITE_READONLY:
        error = ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseReadOnly);
        break;
    case SQLITE_FULL:
        error = ErrorCustom::specificErrorWithCode(ErrorCustom::SpecificCode::DatabaseFull);
        break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        // A damaged file, or one that is no SQLite database: told as such, not as SQLite's code,
        // and named, since a library has two databases.
        error = ErrorCustom::specificErrorWithCode(
            ErrorCustom::SpecificCode::DatabaseDamaged,
            {{ErrorCustom::kDamagedFileNameKey, QFileInfo(m_currentUrl).fileName()}});
        break;
    default:
        // Keeps the code as it was passed in, not the primary one, so that an extended code such
        // as 2067 (a unique constraint) is not reduced to 19.
        error = platform::Error{kSQLiteErrorDomain, resultCode, errorString(), {}};
        break;
    }
    m_lastError = platform::withPosixCode(error, systemCode);
    return m_lastError;
}

// Rewinds the statement so that it can be stepped from the start again. The bound values stay
// until they are bound anew. After a failed step there is nothing left to reset, since
// executeNext() has already finalized the statement.
bool TVKSQLiteFile::resetPreparedStatement(sqlite3_stmt *preparedStatement)
{
    QLM_ASSERT(m_db, QStringLiteral("non-null _db expected"));
    const int rc = sqlite3_reset(preparedStatement);
    if (rc == SQLITE_OK) {
        return true;
    }
    QLM_ERROR(u"Reset prepared statement failed. " + errorString());
    return giveUpStatementAfterError(preparedStatement, QStringLiteral("reset ps"), rc);
}

// Looks the pointer up in m_statements before touching it, since finalizing a statement twice is
// undefined in SQLite. This is why no open connection is required, unlike in the other statement
// methods.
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

// The one place that takes a statement out of the handle's records before finalizing it; it
// returns SQLite's result and leaves logging and closing to the caller.
int TVKSQLiteFile::discardStatement(sqlite3_stmt *preparedStatement)
{
    // Forgotten before the memory is released: a new statement at the same address would otherwise
    // be checked against the old column count.
    if (preparedStatement == m_countedStatement) {
        m_countedStatement = nullptr;
    }
    if (preparedStatement == m_crossMethodPreparedStatement) {
        m_crossMethodPreparedStatement = nullptr;
    }
    // The entry is removed and tested in one call, so a statement is finalized here at most once
    // per registration; null or an unregistered pointer counts as success.
    if (!preparedStatement || !m_statements.remove(preparedStatement)) {
        return SQLITE_OK;
    }
    return sqlite3_finalize(preparedStatement);
}
