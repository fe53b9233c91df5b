#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariantMap>

// The program's own error domain. Callers test the codes to tell an expected condition from a
// real failure:
//   0  bookmark data that can no longer be resolved (user info: the platform's error under
//      kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey), an enumeration stopped by its
//      validation, or an SQLite step that ended with an I/O error (10);
//   1  an SQLite step that ended with "read-only database" (8).
namespace ErrorCustom {

inline const QString kSpecificErrorDomain = QStringLiteral("com.quillmarsh.error.specific");
inline const QString kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey
    = QStringLiteral("kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey");

platform::Error specificErrorWithCode(qint64 code);
platform::Error specificErrorWithCode(qint64 code, const QVariantMap &userInfo);

// True exactly when `error` exists, its domain is the specific domain and its code is `code`.
bool isSpecificWithCode(const platform::Error *error, qint64 code);
inline bool isSpecificWithCode(const platform::Error &error, qint64 code)
{
    return isSpecificWithCode(&error, code);
}

} // namespace ErrorCustom
