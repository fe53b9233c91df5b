/*
 * Reads and writes property-list files and decides which QVariant trees may be written as XML.
 * Reading loads a bounded amount of a file, picks the XML or binary reader by the first bytes and
 * adds the path to a parse error. Writing turns the whole value into XML in memory first, then
 * replaces the target through a temporary file. The helpers in detail classify values and check
 * dates and text, and validate applies them recursively. The only shared state is a test hook for
 * write failures, guarded by a mutex.
 */
#include "platform/PropertyList.h"

#include "platform/BoundedRead.h"
#include "platform/PropertyListCodecs.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace platform::PropertyList {

namespace detail {

Error makeError(ErrorCode code, const QString &message)
{
    return Error{ErrorDomain::Platform, code, message, {}};
}

QString emptyString()
{
    return QStringLiteral(""); // not null: an empty <string/> is a string
}

QString depthMessage()
{
    return QStringLiteral("arrays and dictionaries are nested deeper than %1").arg(MaximumDepth);
}

QString dateRangeMessage()
{
    return QStringLiteral("the date is invalid or outside the years %1 to %2")
        .arg(MinimumYear)
        .arg(MaximumYear);
}

// The year is taken after conversion to UTC, so a date near the limit can fall outside it:
// 9999-12-31 23:30 at UTC-1 is already in the year 10000.
bool isDateInRange(const QDateTime &date)
{
    if (!date.isValid()) {
        return false;
    }
    const int year = date.toUTC().date().year();
    return year >= MinimumYear && year <= MaximumYear;
}

// Walks UTF-16 units and stops at the first one that XML cannot carry. `why` may be null here,
// unlike in validate.
bool isXmlText(QStringView text, QString *why)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        // Covers nearly all ordinary text in one test; 0xD800 is where the surrogates begin.
        if (c >= 0x20 && c < 0xD800) {
            continue;
        }
        if (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0xE000 && c <= 0xFFFD)) {
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // Steps over the low half, which would be refused if it were looked at alone. The pair
            // D83D DE00 passes, while D83D at the end of the text is reported as U+D83D.
            ++i;
            continue;
        }
        if (why) {
            *why = QStringLiteral("the string holds U+%1, which XML cannot carry")
                       .arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
        }
        return false;
    }
    return true;
}

// Goes by the exact stored type, not by what the variant could convert to. A QVariantHash or an
// invalid variant is therefore Unsupported, and a bool never counts as an integer.
Kind kindOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Kind::Integer;
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Kind::Unsigned;
    case QMetaType::Float:
    case QMetaType::Double:
        return Kind::Real;
    case QMetaType::QString:
        return Kind::String;
    case QMetaType::QByteArray:
        return Kind::Data;
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::QVariantList:
        return Kind::Array;
    case QMetaType::QStringList:
        return Kind::StringList;
    case QMetaType::QVariantMap:
        return Kind::Dictionary;
    default:
        return Kind::Unsupported;
    }
}

// An invalid variant has no type name to show, so the message gets a fixed phrase instead.
QString typeName(const QVariant &value)
{
    return value.isValid() ? QString::fromLatin1(value.metaType().name())
                           : QStringLiteral("an invalid value");
}

// Checks what writeXml would refuse, without writing; `why` receives the reason.

} // namespace detail

namespace {

using namespace detail;

// Checks what writeXml would refuse, without writing; `why` receives the reason.
bool validate(const QVariant &value, int depth, QString *why)
{
    switch (kindOf(value)) {
    case Kind::Unsupported:
        *why = QStringLiteral("%1 is not a property-list type").arg(typeName(value));
        return false;
    case Kind::Bool:
    case Kind::Integer:
    case Kind::Unsigned:
    case Kind::Real:
    case Kind::Data:
        return true;
    case Kind::String:
        return isXmlText(value.toString(), why);
    case Kind::Date:
        if (!isDateInRange(value.toDateTime())) {
            *why = dateRangeMessage();
            return false;
        }
        return true;
    case Kind::Array:
    case Kind::StringList:
    case Kind::Dictionary:
        break;
    }
    // Tested for containers only: one at depth 511 is the 512th level and passes, one at 512
    // fails, yet a plain value at depth 512 is fine. This also bounds the recursion.
    if (depth >= MaximumDepth) {
        *why = depthMessage();
        return false;
    }
    if (kindOf(value) == Kind::StringList) {
        const QStringList list = value.toStringList();
        return std::all_of(list.begin(), list.end(),
                           [why](const QString &item) { return isXmlText(item, why); });
    }
    if (kindOf(value) == Kind::Array) {
        const QVariantList list = value.toList();
        return std::all_of(list.begin(), list.end(), [depth, why](const QVariant &item) {
            return validate(item, depth + 1, why);
        });
    }
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (!isXmlText(it.key(), why) || !validate(it.value(), depth + 1, why)) {
            return false;
        }
    }
    return true;
}

} // namespace

QVariant read(const QByteArray &data, Error *error, Format *format)
{
    // Only the prefix is compared, without the version digits, so judging the version is left to
    // readBinary. Everything else, empty input included, goes to the XML reader. `format` is set
    // before parsing and so is filled in even when parsing fails.
    if (data.startsWith("bplist")) {
        if (format) {
            *format = Format::Binary;
        }
        return readBinary(data, error);
    }
    if (format) {
        *format = Format::Xml;
    }
    return readXml(data, error);
}

QVariant readFile(const QString &path, Error *error, Format *format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The property list \"%1\" could not be opened: %2")
                               .arg(path, file.errorString())));
        return {};
    }
    // Read one byte past the limit rather than trust size(), which is 0 for pipes and /proc.
    const QByteArray data = readAtMost(file, MaximumFileSize);
    // A failed read can leave data that merely looks short, so the file's error state is checked
    // before the parser sees any of it.
    if (file.error() != QFileDevice::NoError) {
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The property list \"%1\" could not be read: %2")
                               .arg(path, file.errorString())));
        return {};
    }
    if (data.size() > MaximumFileSize) {
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The property list \"%1\" is larger than %2 bytes.")
                               .arg(path)
                               .arg(MaximumFileSize)));
        return {};
    }
    // Collected locally so that the path can be appended to the message before the caller receives
    // the error.
    Error failure;
    QVariant value = read(data, &failure, format);
    if (!value.isValid()) {
        failure.message = failure.message + u" (" + path + u')';
        setError(error, failure);
    }
    return value;
}

bool writeFile(const QString &path, const QVariant &value, Error *error, int permissions)
{
    // Serialized completely before the target is touched, so a value that cannot be written leaves
    // the file alone. Valid output is never empty because it has at least the XML header.
    const QByteArray data = writeXml(value, error);
    if (data.isEmpty()) {
        return false;
    }
    return writeDataAtomically(path, data, error, permissions);
}

namespace {

QMutex g_writeFailureMutex;
std::function<int(const QString &path)> g_writeFailure;

int injectedWriteFailure(const QString &path)
{
    // The hook runs with this non-recursive mutex held, so it must not write a file through
    // writeDataAtomically or replace itself, as either would deadlock.
    QMutexLocker locker(&g_writeFailureMutex);
    return g_writeFailure ? g_writeFailure(path) : 0;
}

} // namespace

void setWriteFailureForTesting(std::function<int(const QString &path)> failure)
{
    QMutexLocker locker(&g_writeFailureMutex);
    g_writeFailure = std::move(failure);
}

bool writeDataAtomically(const QString &path, const QByteArray &data, Error *error, int permissions)
{
    // Asked before the QSaveFile exists, so an injected failure leaves no temporary file behind.
    if (const int code = injectedWriteFailure(path); code != 0) {
        setError(
            error,
            withPosixCode(makeError(FileError,
                                    QStringLiteral("The file \"%1\" could not be written "
                                                   "(open): %2")
                                        .arg(path, QString::fromLocal8Bit(std::strerror(code)))),
                          code));
        return false;
    }
    QSaveFile file(path);
    // Shared exit for failed QSaveFile steps; `what` names the step in the message. The error text
    // is read before cancelWriting discards the temporary file.
    const auto failed = [&](const QString &what) {
        // QFileDevice keeps only the text of the system's reason; errno still holds its code.
        const int code = errno;
        setError(error,
                 withPosixCode(makeError(FileError,
                                         QStringLiteral("The file \"%1\" could not be written "
                                                        "(%2): %3")
                                             .arg(path, what, file.errorString())),
                               code));
        file.cancelWriting();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        return failed(QStringLiteral("open"));
    }
    // The mode goes on the temporary file before the rename, so that the target never exists
    // with a wider mode, not even for a moment.
    if (permissions != 0 && ::fchmod(file.handle(), mode_t(permissions)) != 0) {
        // fchmod is called past QSaveFile, whose errorString() would know nothing of this failure,
        // so the text is made from errno instead of through `failed`.
        const Error posix = posixError(errno, QStringLiteral("fchmod"));
        setError(error,
                 withPosixCode(makeError(FileError,
                                         QStringLiteral("The file \"%1\" could not be written "
                                                        "(%2).")
                                             .arg(path, posix.message)),
                               int(posix.code)));
        file.cancelWriting();
        return false;
    }
    if (file.write(data) != data.size()) {
        return failed(QStringLiteral("write"));
    }
    // Hands buffered data to the system now, so that an error such as a full disk is reported as a
    // flush failure rather than at commit.
    if (!file.flush()) {
        return failed(QStringLiteral("flush"));
    }
    // commit() syncs the temporary file to disk and renames it over the target.
    if (!file.commit()) {
        return failed(QStringLiteral("commit"));
    }
    return true;
}

bool isPropertyList(const QVariant &value)
{
    // The reason is thrown away, but validate needs somewhere to write it.
    QString why;
    return validate(value, 0, &why);
}

} // namespace platform::PropertyList
