/*
 * Builds errors of the program's own domain and turns errors into causes a user can understand.
 * conditionCode() reduces an error to one errno value, on which the cause sentence and the disk
 * tests rest; damaged or foreign files are recognised separately. withConditionOfPath() belongs
 * before these: it gives a bare property-list file error an errno, so that they can name a cause.
 * It examines the path at the time of the call, so it should follow the failure closely.
 */
#include "storage/ErrorCustom.h"

#include "platform/PropertyList.h"
#include "storage/AlertCustom.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace ErrorCustom {

platform::Error specificErrorWithCode(SpecificCode code)
{
    return specificErrorWithCode(code, {});
}

platform::Error specificErrorWithCode(SpecificCode code, const QVariantMap &userInfo)
{
    platform::Error error;
    error.domain = kSpecificErrorDomain;
    error.code = qint64(code);
    error.message = QStringLiteral("The operation couldn't be completed. (%1 error %2.)")
                        .arg(kSpecificErrorDomain)
                        .arg(error.code);
    error.userInfo = userInfo;
    return error;
}

// Both domain and code must match, since another domain can use the same small numbers for other
// conditions. A null error gives false.
bool isSpecificWithCode(const platform::Error *error, SpecificCode code)
{
    return error && error->domain == kSpecificErrorDomain && error->code == qint64(code);
}

namespace {

// The errno value that stands for `error`'s condition, 0 when it names none. SQLite's read-only
// and full conditions count as the system's, whether or not SQLite kept the errno behind them.
int conditionCode(const platform::Error &error)
{
    // An errno carried by the error takes precedence: a read-only database with EROFS behind it is
    // reported as EROFS, and as EACCES only when no errno came with it.
    if (const int code = platform::posixCodeOf(error); code != 0) {
        return code;
    }
    if (isSpecificWithCode(error, SpecificCode::DatabaseReadOnly)) {
        return EACCES;
    }
    if (isSpecificWithCode(error, SpecificCode::DatabaseFull)) {
        return ENOSPC;
    }
    return 0;
}

} // namespace

bool isDamagedOrForeign(const platform::Error &error)
{
    return (error.domain == platform::ErrorDomain::Platform
            && error.code == platform::PropertyList::MalformedError)
        || isSpecificWithCode(error, SpecificCode::DatabaseDamaged);
}

QString causeSentence(const platform::Error &error, const QString &subject, Access access)
{
    const int code = conditionCode(error);
    // A link, a pipe or the like where the file belongs is refused, whatever the access.
    if (const QString kind = error.userInfo.value(platform::kKindOfItemKey).toString();
        !kind.isEmpty() && code != EISDIR) {
        // Only the first letter is raised: a kind "a pipe" gives "A pipe stands where the library
        // should be." EISDIR is left to the switch, which has its own sentence for folders.
        return QStringLiteral("%1 stands where the %2 should be.")
            .arg(kind.left(1).toUpper() + kind.mid(1), subject);
    }
    switch (code) {
    case 0:
        if (isDamagedOrForeign(error)) {
            // A library has several files: the one that is damaged is named. A subject that
            // names the file already says which.
            if (const QString file = error.userInfo.value(kDamagedFileNameKey).toString();
                !file.isEmpty() && subject == QStringLiteral("library")) {
                return QStringLiteral(
                           "The file %1 of the %2 is damaged, or is not a file Tamsel can read.")
                    .arg(AlertCustom::quoted(file), subject);
            }
            return QStringLiteral("The %1 is damaged, or is not a file Tamsel can read.")
                .arg(subject);
        }
        // With an empty cause, AlertCustom::failureText() leaves that part out.
        return {};
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk is full.");
    case EROFS:
        return QStringLiteral("The %1 is on a disk that cannot be written.").arg(subject);
    case EACCES:
    case EPERM:
        // The errno does not tell a refused read from a refused write, so `access` chooses the
        // wording.
        return access == Access::Write ? QStringLiteral("The %1 cannot be written.").arg(subject)
                                       : QStringLiteral("The %1 cannot be read.").arg(subject);
    case ENOENT:
        return QStringLiteral("The %1 no longer exists.").arg(subject);
    case ENAMETOOLONG:
        return QStringLiteral("The name is too long for the file system.");
    case EILSEQ:
        return QStringLiteral("The file system does not accept the name.");
    case EIO:
        return QStringLiteral("The disk reported an input/output error.");
    case EISDIR:
        return QStringLiteral("A folder stands where the %1 should be.").arg(subject);
    default:
        break;
    }
    // The system's own reason, as a sentence.
    QString reason = QString::fromLocal8Bit(std::strerror(code));
    // EFBIG, for one, arrives here, and "File too large" becomes "File too large."
    if (!reason.isEmpty() && !reason.endsWith(u'.')) {
        reason += u'.';
    }
    return reason;
}

bool isCauseOutsideProgram(const platform::Error &error)
{
    // The second test is needed because a damaged file without an errno has condition code 0.
    return conditionCode(error) != 0 || isDamagedOrForeign(error);
}

bool isDiskFull(const platform::Error &error)
{
    const int code = conditionCode(error);
    return code == ENOSPC || code == EDQUOT;
}

// An input/output error is not in this list, although isCauseOutsideProgram() accepts it.
bool isWriteRefusedByTheDisk(const platform::Error &error)
{
    switch (conditionCode(error)) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
    case EROFS:
    case EACCES:
    case EPERM:
        return true;
    default:
        return false;
    }
}

platform::Error withConditionOfPath(const platform::Error &error, const QString &path, Access use)
{
    // An errno already present comes from the failure itself and is kept, as a later look at the
    // path could find a different condition.
    if (error.domain != platform::ErrorDomain::Platform
        || error.code != platform::PropertyList::FileError || platform::posixCodeOf(error) != 0) {
        return error;
    }
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::stat(name.constData(), &status) == 0) {
        // Folders are sorted out before access(), which can succeed on a folder and would then
        // hide the real obstacle.
        if (S_ISDIR(status.st_mode)) {
            return platform::withPosixCode(error, EISDIR);
        }
        const int mode = use == Access::Write ? W_OK : R_OK;
        // errno is read only on the branch where access() has failed, so it holds that call's
        // reason.
        return ::access(name.constData(), mode) == 0 ? error
                                                     : platform::withPosixCode(error, errno);
    }
    // Copied at once, because later calls may overwrite errno.
    const int missing = errno;
    // For reading, a missing file is itself the cause. Other stat() failures, such as a refused
    // parent folder, are reported for both uses; only a missing file that is to be written goes
    // on.
    if (missing != ENOENT || use == Access::Read) {
        return platform::withPosixCode(error, missing);
    }
    // A file to be made: its folder decides.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    // For a new /a/b/x.plist, /a/b is tested: ENOENT if it is missing, EACCES if writing there is
    // refused, and the unchanged error if it is writable.
    return ::access(folder.constData(), W_OK) == 0 ? error : platform::withPosixCode(error, errno);
}

} // namespace ErrorCustom
