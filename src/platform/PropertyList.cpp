#include "platform/PropertyList.h"

#include "platform/BoundedRead.h"
#include "platform/FileSystem.h"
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
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool isDateInRange(const QDateTime &date)
{
    if (!date.isValid()) {
        return false;
    }
    const int year = date.toUTC().date().year();
    return year >= MinimumYear && year <= MaximumYear;
}

bool isXmlText(QStringView text, QString *why)
{
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0xD800) {
            continue;
        }
        if (c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0xE000 && c <= 0xFFFD)) {
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size
            && QChar::isLowSurrogate(text[i + 1].unicode())) {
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

QString typeName(const QVariant &value)
{
    return value.isValid() ? QString::fromLatin1(value.metaType().name())
                           : QStringLiteral("an invalid value");
}

bool isWritableScalar(const QVariant &value, Kind kind, QString *why)
{
    if (kind == Kind::Unsupported) {
        *why = QStringLiteral("%1 is not a property-list type").arg(typeName(value));
        return false;
    }
    if (kind == Kind::Date && !isDateInRange(value.toDateTime())) {
        *why = dateRangeMessage();
        return false;
    }
    return true;
}

// Checks what writeXml would refuse, without writing; `why` receives the reason.

} // namespace detail

namespace {

using namespace detail;

// Checks what writeXml would refuse, without writing; `why` receives the reason.
bool validate(const QVariant &value, int depth, QString *why)
{
    const Kind kind = kindOf(value);
    if (!isWritableScalar(value, kind, why)) {
        return false;
    }
    switch (kind) {
    case Kind::String:
        return isXmlText(value.toString(), why);
    case Kind::Array:
    case Kind::StringList:
    case Kind::Dictionary:
        break;
    default:
        return true;
    }
    if (depth >= MaximumDepth) {
        *why = depthMessage();
        return false;
    }
    if (kind == Kind::StringList) {
        const QStringList list = value.toStringList();
        return std::all_of(list.begin(), list.end(),
                           [why](const QString &item) { return isXmlText(item, why); });
    }
    if (kind == Kind::Array) {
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

namespace {

// The refusal of an item that is not a regular file: EISDIR for a folder, EPERM for anything
// else, for the operation is not permitted on it; its kind in kKindOfItemKey.
Error notARegularFileError(const QString &what, const QString &path, mode_t mode)
{
    const QString kind = FileSystem::kindOfItemWithMode(mode);
    Error error = withPosixCode(
        makeError(FileError,
                  QStringLiteral("The %1 \"%2\" is %3, not a regular file.").arg(what, path, kind)),
        S_ISDIR(mode) ? EISDIR : EPERM);
    error.userInfo.insert(kKindOfItemKey, kind);
    return error;
}

// The mode of what is at `path` (lstat with Links::Refuse, stat with Follow); ENOENT and the
// like leave `mode` untouched and answer false with errno set.
bool modeAt(const QByteArray &native, Links links, mode_t *mode)
{
    struct stat info
    {
    };
    const int result = links == Links::Refuse ? ::lstat(native.constData(), &info)
                                              : ::stat(native.constData(), &info);
    if (result != 0) {
        return false;
    }
    *mode = info.st_mode;
    return true;
}

} // namespace

QVariant readFile(const QString &path, Error *error, Format *format, Links links)
{
    const QByteArray native = QFile::encodeName(path);
    const auto openFailure = [&](int code) {
        setError(
            error,
            withPosixCode(makeError(FileError,
                                    QStringLiteral("The property list \"%1\" could not be "
                                                   "opened: %2")
                                        .arg(path, QString::fromLocal8Bit(std::strerror(code)))),
                          code));
        return QVariant();
    };
    // Looked at before it is opened: opening a device can reach hardware, and opening a FIFO
    // waits for a writer.
    mode_t mode = 0;
    if (!modeAt(native, links, &mode)) {
        return openFailure(errno);
    }
    if (!S_ISREG(mode)) {
        setError(error, notARegularFileError(QStringLiteral("property list"), path, mode));
        return {};
    }
    // Whatever took the file's place meanwhile is met on the descriptor: O_NOFOLLOW fails on a
    // link, O_NONBLOCK keeps a FIFO from blocking the open, and fstat tells what was opened.
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (links == Links::Refuse) {
        flags |= O_NOFOLLOW;
    }
    const int descriptor = ::open(native.constData(), flags);
    if (descriptor < 0) {
        const int code = errno;
        if (code == ELOOP && links == Links::Refuse) {
            setError(error, notARegularFileError(QStringLiteral("property list"), path, S_IFLNK));
            return {};
        }
        return openFailure(code);
    }
    struct stat opened
    {
    };
    if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        const mode_t openedMode = opened.st_mode;
        ::close(descriptor);
        setError(error, notARegularFileError(QStringLiteral("property list"), path, openedMode));
        return {};
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        setError(error,
                 makeError(FileError,
                           QStringLiteral("The property list \"%1\" could not be opened: %2")
                               .arg(path, file.errorString())));
        return {};
    }
    // Read one byte past the limit rather than trust size(), which is 0 for pipes and /proc.
    const QByteArray data = readAtMost(file, MaximumFileSize);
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
    Error failure;
    QVariant value = read(data, &failure, format);
    if (!value.isValid()) {
        failure.message = failure.message + u" (" + path + u')';
        setError(error, failure);
    }
    return value;
}

bool writeFile(const QString &path, const QVariant &value, Error *error, int permissions,
               Links links)
{
    const QByteArray data = writeXml(value, error);
    if (data.isEmpty()) {
        return false;
    }
    return writeDataAtomically(path, data, error, permissions, links);
}

namespace {

QMutex g_writeFailureMutex;
std::function<int(const QString &path)> g_writeFailure;

int injectedWriteFailure(const QString &path)
{
    QMutexLocker locker(&g_writeFailureMutex);
    return g_writeFailure ? g_writeFailure(path) : 0;
}

} // namespace

void setWriteFailureForTesting(std::function<int(const QString &path)> failure)
{
    QMutexLocker locker(&g_writeFailureMutex);
    g_writeFailure = std::move(failure);
}

bool writeDataAtomically(const QString &path, const QByteArray &data, Error *error, int permissions,
                         Links links)
{
    const QByteArray native = QFile::encodeName(path);
    // QSaveFile resolves a symbolic link when it opens and replaces the file the link names, so
    // a link is refused before it opens, and looked for again once it has opened: a link made
    // after that second look is replaced itself by the rename of the commit, never followed.
    const auto refusedTarget = [&] {
        mode_t mode = 0;
        if (links == Links::Refuse && modeAt(native, links, &mode) && !S_ISREG(mode)) {
            setError(error, notARegularFileError(QStringLiteral("file"), path, mode));
            return true;
        }
        return false;
    };
    if (refusedTarget()) {
        return false;
    }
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
    if (refusedTarget()) {
        file.cancelWriting();
        return false;
    }
    // The mode goes on the temporary file before the rename, so that the target never exists
    // with a wider mode, not even for a moment.
    if (permissions != 0 && ::fchmod(file.handle(), mode_t(permissions)) != 0) {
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
    QString why;
    return validate(value, 0, &why);
}

} // namespace platform::PropertyList
