/*
 * Builds errors from errno values and carries such a value through errors of other domains:
 * withPosixCode stores it in the user info, and posixCodeOf reads it back from there unless the
 * error is itself a POSIX one.
 */
#include "platform/Error.h"

#include <cstring>

namespace platform {

QString Error::description() const
{
    return domain + u" (" + QString::number(code) + u"): " + message;
}

Error posixError(int code, const QString &context)
{
    return Error{ErrorDomain::Posix,
                 code,
                 context + u": " + QString::fromLocal8Bit(std::strerror(code)),
                 {}};
}

int posixCodeOf(const Error &error)
{
    if (error.domain == ErrorDomain::Posix) {
        return int(error.code);
    }
    return error.userInfo.value(kPosixCodeKey).toInt();
}

Error withPosixCode(Error error, int code)
{
    if (code != 0) {
        error.userInfo.insert(kPosixCodeKey, code);
    }
    return error;
}

} // namespace platform
