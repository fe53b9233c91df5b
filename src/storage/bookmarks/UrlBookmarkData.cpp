/*
 * Makes bookmark data from URLs and resolves it back, adding logging and error reporting to
 * platform::Bookmark. Resolution can also renew stale data, and does so through the variant that
 * starts access around the creation.
 */
#include "storage/bookmarks/UrlBookmarkData.h"

#include "platform/Bookmark.h"
#include "platform/Log.h"
#include "storage/ErrorCustom.h"

#include <QStringList>
#include <QVariant>

using platform::Bookmark;

namespace UrlBookmarkData {

QByteArray bookmarkDataWithError(const QString &url, platform::Error *error)
{
    return bookmarkDataLogOnError(url, true, error);
}

QByteArray bookmarkDataLogOnError(const QString &url, bool logOnError, platform::Error *error)
{
    // Our data has one scope only: there is no read-only variant to fall back on.
    platform::Error failure;
    const QByteArray data = Bookmark::create(url, &failure);
    if (data.isNull()) {
        if (logOnError) {
            QLM_ERROR(u"Unable to create bookmark data from URL(self): "
                      + Bookmark::standardizedPath(url));
        }
        platform::setError(error, failure);
    }
    return data;
}

QByteArray bookmarkDataAssumingSelfIsSecurityScopedWithError(const QString &url,
                                                             platform::Error *error)
{
    platform::setError(error, {});
    if (!Bookmark::startAccessingSecurityScopedResource(url)) {
        QLM_ERROR(u"Unable to start accessing URL. URL: " + url);
        return {};
    }
    const QByteArray data = bookmarkDataWithError(url, error);
    // Access is stopped whether or not data was made, so every successful start above has its
    // stop.
    Bookmark::stopAccessingSecurityScopedResource(url);
    if (data.isNull()) {
        QLM_ERROR(u"Unable to create bookmark data. URL: " + url);
    }
    return data;
}

QString urlFromBookmarkData(const QByteArray &bookmarkData, QByteArray *newDataAfterStaleness,
                            platform::Error *error, const QString &candidateUrl)
{
    // Cleared first, so that a null value afterwards means no new data was made.
    if (newDataAfterStaleness) {
        *newDataAfterStaleness = QByteArray();
    }
    platform::Error failure;
    const std::optional<Bookmark::Resolution> resolution = Bookmark::resolve(
        bookmarkData, &failure, candidateUrl.isEmpty() ? QStringList() : QStringList{candidateUrl});
    if (!resolution) {
        // The platform's error is wrapped under a code of its own, which lets callers such as
        // refreshArray() tell data that does not resolve from a renewal that failed.
        platform::setError(error,
                           ErrorCustom::specificErrorWithCode(
                               ErrorCustom::SpecificCode::BookmarkNotResolved,
                               {{ErrorCustom::kTVKNSUrlBookmarkDataUrlNotResolvedActualErrorKey,
                                 QVariant::fromValue(failure)}}));
        return {};
    }
    // Without newDataAfterStaleness, stale data is no failure and its path is returned. With it, a
    // failed renewal gives a null URL even though the path is known, so callers must not read null
    // as proof that the item is gone.
    if (resolution->isStale && newDataAfterStaleness) {
        const QByteArray renewed
            = bookmarkDataAssumingSelfIsSecurityScopedWithError(resolution->path, error);
        if (renewed.isNull()) {
            QLM_ERROR(
                u"Unable to create new bookmark data to replace old stale bookmark data, from URL: "
                + resolution->path);
            return {};
        }
        *newDataAfterStaleness = renewed;
    }
    return resolution->path;
}

} // namespace UrlBookmarkData
