#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Holds the bookmark data of one file or folder, renews it on resolution and hands every new
// data value to its owner. Used by the file or folder tracker, which serializes its calls under
// its own lock; the wrapper has no lock of its own.
class TVKBookmarkDataWrapper
{
public:
    using NewDataBlock = std::function<void(const QByteArray &newData)>;

    // initWithBookmarkData:createNewDataAfterEveryResolution:newDataBlock:
    TVKBookmarkDataWrapper(const QByteArray &bookmarkData, bool createNewDataAfterEveryResolution,
                           NewDataBlock newDataBlock);

    const QByteArray &bookmarkData() const { return m_bookmarkData; }
    bool createNewDataAfterEveryResolution() const { return m_createNewDataAfterEveryResolution; }

    // The URL of the current data, or a null QString with the resolution's error. New data
    // (renewed stale data, or with createNewDataAfterEveryResolution fresh data after every
    // success) replaces bookmarkData() and goes to the new-data block. `candidateUrl` is passed on
    // to the resolution (UrlBookmarkData::urlFromBookmarkData).
    QString resolveUrlWithError(platform::Error *error, const QString &candidateUrl = {});

private:
    QByteArray m_bookmarkData;
    bool m_createNewDataAfterEveryResolution;
    NewDataBlock m_newDataBlock;
};
