/*
 * Resolves one bookmark to a URL and replaces the held data once every step has succeeded, so a
 * failed call keeps the old data and does not run the block.
 */
#include "storage/bookmarks/TVKBookmarkDataWrapper.h"

#include "platform/Log.h"
#include "storage/bookmarks/UrlBookmarkData.h"

TVKBookmarkDataWrapper::TVKBookmarkDataWrapper(const QByteArray &bookmarkData,
                                               bool createNewDataAfterEveryResolution,
                                               NewDataBlock newDataBlock)
    : m_bookmarkData(bookmarkData)
    , m_createNewDataAfterEveryResolution(createNewDataAfterEveryResolution)
    , m_newDataBlock(std::move(newDataBlock))
{
}

QString TVKBookmarkDataWrapper::resolveUrlWithError(platform::Error *error,
                                                    const QString &candidateUrl)
{
    QByteArray newData;
    const QString url
        = UrlBookmarkData::urlFromBookmarkData(m_bookmarkData, &newData, error, candidateUrl);
    if (url.isNull()) {
        return {};
    }
    // Fresh data is made even if the resolution has just renewed it. A failure here gives a null
    // URL although the item was found.
    if (m_createNewDataAfterEveryResolution) {
        newData = UrlBookmarkData::bookmarkDataAssumingSelfIsSecurityScopedWithError(url, error);
        if (newData.isNull()) {
            QLM_ERROR(u"Unable to recreate data. URL: " + url);
            return {};
        }
    }
    if (!newData.isNull()) {
        // The member is set before the block runs, so bookmarkData() already answers the new value
        // inside it.
        m_bookmarkData = newData;
        if (m_newDataBlock) {
            m_newDataBlock(newData);
        }
    }
    return url;
}
