#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>

#include <optional>

// The steps that "startup-libraries" and "file-libraries" share (TVKStartupLibrariesFileGlobal,
// TVKFileLibrariesFileGlobal): both are arrays of two-element entries in the app-level folder,
// each entry naming a library folder by its bookmark data.
namespace TVKLibraryRegistryFile {

// The path of `fileName` in the app-level folder; a null QString, with the folder's error and
// "Unable to obtain app level folder." logged, when that folder cannot be had.
QString fileUrl(const QString &fileName, platform::Error *error);

// The array in the file at `path`: an empty one when nothing was there (the file is then created
// empty), nothing when the file cannot be read as an array. `fileIsUnreadable` (must be given)
// tells the second case from a missing file that could not be created.
std::optional<QVariantList> readArray(const QString &path, bool *fileIsUnreadable);

// The identity of a library: its URL's standardized path, compared by exact string equality.
QString identityOfUrl(const QString &url);

struct Resolution
{
    bool isResolved = false;
    QString url; // standardized, when resolved
    QByteArray renewedData; // new data replacing stale data, when asked for and made
};

// Resolves one entry's bookmark data, renewing stale data when `renewStaleData` is set. Data
// that no longer resolves is not resolved. One entry must never stop the whole list: when stale
// data cannot be renewed the entry keeps its old data (a warning naming `fileName`), and any other
// failure leaves the entry unresolved (also a warning).
Resolution resolve(const QByteArray &data, bool renewStaleData, const QString &fileName);

} // namespace TVKLibraryRegistryFile
