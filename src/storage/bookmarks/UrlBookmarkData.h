#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

// Security-scoped bookmark data of files and folders: making it, resolving it again with stale
// data renewed, and the one failure callers test for, the specific error
// SpecificCode::BookmarkNotResolved. URLs are absolute paths; a null QString is no URL and a null
// QByteArray no data. Stateless and thread-safe: called from the main thread, the import worker and
// the list actions.
namespace UrlBookmarkData {

// bookmarkDataLogOnError(url, true, error).
QByteArray bookmarkDataWithError(const QString &url, platform::Error *error);

// Bookmark data for the item at `url` (standardized), or a null QByteArray with the platform's
// error; logs "Unable to create bookmark data from URL(self): %@" when `logOnError` is set.
QByteArray bookmarkDataLogOnError(const QString &url, bool logOnError, platform::Error *error);

// New bookmark data for a URL that came from resolving bookmark data, made while access to it is
// started. The error stays empty when access cannot be started.
QByteArray bookmarkDataAssumingSelfIsSecurityScopedWithError(const QString &url,
                                                             platform::Error *error);

// The URL that `bookmarkData` resolves to (standardized), or a null QString. Data that no longer
// resolves, data that was not made by this installation and data that is not bookmark data all
// give the specific error SpecificCode::BookmarkNotResolved, with the platform's error as a
// platform::Error under kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey. Stale data is renewed
// when `newDataAfterStaleness` is given: the new data is handed out there (it stays null when the
// data was not stale), and a failed renewal answers no URL with the renewal's error.
// `candidateUrl`, when given, is where the caller believes the item now is (a file presenter's
// report); it is used only when it holds the very item the data names. Security-scoped access is
// never left started.
QString urlFromBookmarkData(const QByteArray &bookmarkData, QByteArray *newDataAfterStaleness,
                            platform::Error *error, const QString &candidateUrl = {});

} // namespace UrlBookmarkData
