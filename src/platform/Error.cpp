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

} // namespace platform
