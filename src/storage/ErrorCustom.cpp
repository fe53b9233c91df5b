#include "storage/ErrorCustom.h"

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

} // namespace ErrorCustom
