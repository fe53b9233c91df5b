#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// The file-system facts read for one file when it is imported or its item refreshed: its dates,
// extension, name, folder and size. Made by the file-system helpers, handed to the items database
// and to TVKItem; never changed after it is made, so it can be read from any thread.
//
// nil is a null QDateTime, a null QString or no size. Dates are kept in UTC.
class TVKFileSystemAttributes
{
public:
    // All nil.
    TVKFileSystemAttributes() = default;
    // The texts by value: a reader of the items file moves them in instead of sharing and
    // releasing them, which spares two atomic reference counts per text. The dates are copied
    // once, into UTC, either way.
    TVKFileSystemAttributes(const QDateTime &fileContentModificationDate,
                            const QDateTime &fileCreationDate, QString fileExtension,
                            QString fileName, QString filePath, std::optional<qint64> fileSize);

    const QDateTime &fileContentModificationDate() const { return m_fileContentModificationDate; }
    const QDateTime &fileCreationDate() const { return m_fileCreationDate; }
    // The path extension of the file's URL.
    const QString &fileExtension() const { return m_fileExtension; }
    // The last path component: the name with its extension.
    const QString &fileName() const { return m_fileName; }
    // The standardized path of the folder that holds the file.
    const QString &filePath() const { return m_filePath; }
    // In bytes; for a folder the sum of its files.
    std::optional<qint64> fileSize() const { return m_fileSize; }

private:
    QDateTime m_fileContentModificationDate;
    QDateTime m_fileCreationDate;
    QString m_fileExtension;
    QString m_fileName;
    QString m_filePath;
    std::optional<qint64> m_fileSize;
};
