#pragma once

#include "platform/Error.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

// The walk for importable files: the import run and the relocation by last known file name
// collect with it the files and packages in a folder the user chose.
namespace FileManagerTVKEnumerate {

using ValidateBlock = std::function<bool(const QString &url)>;
using ProgressBlock = std::function<void(quint64 count, const QString &standardizedPath)>;

// Collects, deeply and in a stable order, the regular files and packages in `folder`: hidden
// items, the inside of packages, symbolic links, FIFOs, sockets and device nodes are never
// collected, and nothing in /proc, /sys or /dev is (not even when `folder` is one of them).
//   skipFilePaths: standardized paths that are not collected (null: none);
//   skipFolders: folders not descended into, by a plain string-prefix test on the standardized
//     path (the callers pass the refused system locations, so "/Library2" is skipped with
//     "/Library"); files directly in `folder` are considered even when it lies in one;
//   lowercaseAndDecomposedAllowedImportExtensions: the extensions collected, lower-cased and
//     decomposed, "" for files without one (null: all);
//   validateBlock: sees every candidate first; false ends the walk with nothing and the specific
//     error 0 (a refused location);
//   progressBlock: the number collected so far and the new item's standardized path;
//   cancelProgress: read before every item; once set the walk answers an empty list.
// A folder without read permission is logged and left out; any other failure ends the walk with
// nothing and the error.
std::optional<QStringList>
allFileUrlsInFolder(const QString &folder, const QSet<QString> *skipFilePaths,
                    const QStringList *skipFolders,
                    const QSet<QString> *lowercaseAndDecomposedAllowedImportExtensions,
                    const ValidateBlock &validateBlock, const ProgressBlock &progressBlock,
                    const std::atomic<bool> *cancelProgress, platform::Error *error);

// The form of an extension that the filter compares: lower-cased, then canonically decomposed.
QString lowercaseAndDecomposedExtension(const QString &extension);

} // namespace FileManagerTVKEnumerate
