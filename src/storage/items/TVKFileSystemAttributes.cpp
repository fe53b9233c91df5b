/*
 * Stores the facts of one file, bringing both dates to UTC on the way in; texts are moved and the
 * size is kept as given.
 */
#include "storage/items/TVKFileSystemAttributes.h"

namespace {

QDateTime utcOrNull(const QDateTime &date)
{
    // A QDateTime can be invalid without being null, for example with a time but no day; it
    // becomes the null that stands for nil.
    if (!date.isValid()) {
        return {};
    }
    // A date read from the items file is in UTC already.
    return date.timeSpec() == Qt::UTC ? date : date.toUTC();
}

} // namespace

TVKFileSystemAttributes::TVKFileSystemAttributes(const QDateTime &fileContentModificationDate,
                                                 const QDateTime &fileCreationDate,
                                                 QString fileExtension, QString fileName,
                                                 QString filePath, std::optional<qint64> fileSize)
    : m_fileContentModificationDate(utcOrNull(fileContentModificationDate))
    , m_fileCreationDate(utcOrNull(fileCreationDate))
    , m_fileExtension(std::move(fileExtension))
    , m_fileName(std::move(fileName))
    , m_filePath(std::move(filePath))
    , m_fileSize(fileSize)
{
}
