#pragma once

#include <QString>

// The value keys of a library item (TVKItem in storage). The item list's columns, the smart-list
// filters, the text search and the right pane read and write item values through these names, or
// through an attribute's UUID string. They live here, below storage, because the filters choose
// their default and permitted left-hand sides from them.
namespace TVKItemKeys {

inline const QString itemId = QStringLiteral("itemId");
inline const QString name = QStringLiteral("name");
inline const QString dateAdded = QStringLiteral("dateAdded");
inline const QString lastResolvedExistenceStatus = QStringLiteral("lastResolvedExistenceStatus");
inline const QString lastResolvedFileContentModificationDate
    = QStringLiteral("lastResolvedFileContentModificationDate");
inline const QString lastResolvedFileCreationDate = QStringLiteral("lastResolvedFileCreationDate");
inline const QString lastResolvedFileExtension = QStringLiteral("lastResolvedFileExtension");
inline const QString lastResolvedFileName = QStringLiteral("lastResolvedFileName");
inline const QString lastResolvedFilePath = QStringLiteral("lastResolvedFilePath");
inline const QString lastResolvedFileSize = QStringLiteral("lastResolvedFileSize");

} // namespace TVKItemKeys
