#include "storage/items/TVKFileSystemAttributes.h"

namespace {

QDateTime utcOrNull(const QDateTime &date)
{
    return date.isValid() ? date.toUTC() : QDateTime();
}

} // namespace

TVKFileSystemAttributes::TVKFileSystemAttributes(const QDateTime &fileContentModificationDate,
                                                 const QDateTime &fileCreationDate,
                                                 const QString &fileExtension,
                                                 const QString &fileName, const QString &filePath,
                                                 std::optional<qint64> fileSize)
    : m_fileContentModificationDate(utcOrNull(fileContentModificationDate))
    , m_fileCreationDate(utcOrNull(fileCreationDate))
    , m_fileExtension(fileExtension)
    , m_fileName(fileName)
    , m_filePath(filePath)
    , m_fileSize(fileSize)
{
}
