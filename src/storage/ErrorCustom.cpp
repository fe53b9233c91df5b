#include "storage/ErrorCustom.h"

#include <cerrno>
#include <cstring>

namespace ErrorCustom {

platform::Error specificErrorWithCode(qint64 code)
{
    return specificErrorWithCode(code, {});
}

platform::Error specificErrorWithCode(qint64 code, const QVariantMap &userInfo)
{
    platform::Error error;
    error.domain = kSpecificErrorDomain;
    error.code = code;
    error.message = QStringLiteral("The operation couldn't be completed. (%1 error %2.)")
                        .arg(kSpecificErrorDomain)
                        .arg(code);
    error.userInfo = userInfo;
    return error;
}

bool isSpecificWithCode(const platform::Error *error, qint64 code)
{
    return error && error->domain == kSpecificErrorDomain && error->code == code;
}

namespace {

// The errno value that stands for `error`'s condition, 0 when it names none. SQLite's read-only
// and full conditions count as the system's, whether or not SQLite kept the errno behind them.
int conditionCode(const platform::Error &error)
{
    if (const int code = platform::posixCodeOf(error); code != 0) {
        return code;
    }
    if (error.domain == kSpecificErrorDomain) {
        if (error.code == 1) {
            return EACCES;
        }
        if (error.code == 2) {
            return ENOSPC;
        }
    }
    return 0;
}

} // namespace

QString causeSentence(const platform::Error &error, const QString &subject, Access access)
{
    const int code = conditionCode(error);
    switch (code) {
    case 0:
        return {};
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("The disk is full.");
    case EROFS:
        return QStringLiteral("The %1 is on a disk that cannot be written.").arg(subject);
    case EACCES:
    case EPERM:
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
    default:
        break;
    }
    // The system's own reason, as a sentence.
    QString reason = QString::fromLocal8Bit(std::strerror(code));
    if (!reason.isEmpty() && !reason.endsWith(u'.')) {
        reason += u'.';
    }
    return reason;
}

bool isCauseOutsideProgram(const platform::Error &error)
{
    return conditionCode(error) != 0;
}

} // namespace ErrorCustom
