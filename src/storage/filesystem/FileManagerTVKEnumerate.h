#pragma once

#include "platform/Error.h"
#include "platform/FileSystem.h"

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

// Why an item that a user chose, or that lies in a folder a user chose, is not imported, where
// the user should hear of it (hidden items, the inside of packages, files of extensions not
// allowed and the refused system locations are left out by rule, without a word).
enum class LeftOutReason {
    // Its name, or a folder's above it, is not valid UTF-8: its path cannot be opened again.
    NameNotUtf8,
    SymbolicLink,
    // A chosen symbolic link whose file no longer exists.
    BrokenSymbolicLink,
    Pipe,
    Socket,
    Device,
};
// `displayPath`: the item's path for a person to read (bytes that are not UTF-8 as "\xFF").
using LeftOutBlock = std::function<void(const QString &displayPath, LeftOutReason reason)>;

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
//   leftOutBlock: told of every symbolic link, FIFO, socket and device node met, and of every
//     item whose name is not valid UTF-8 (a folder of such a name is not descended into: none
//     of the paths inside it can be opened again).
// A folder without read permission is logged and left out; any other failure ends the walk with
// nothing and the error.
std::optional<QStringList>
allFileUrlsInFolder(const QString &folder, const QSet<QString> *skipFilePaths,
                    const QStringList *skipFolders,
                    const QSet<QString> *lowercaseAndDecomposedAllowedImportExtensions,
                    const ValidateBlock &validateBlock, const ProgressBlock &progressBlock,
                    const std::atomic<bool> *cancelProgress, platform::Error *error,
                    const LeftOutBlock &leftOutBlock = {});

// The reason that an item of these facts is never imported (a symbolic link, a FIFO, a socket,
// a device node), or none for a regular file or a folder.
std::optional<LeftOutReason> leftOutReasonOfType(const platform::FileFacts &facts);

// The form of an extension that the filter compares: lower-cased, then canonically decomposed.
QString lowercaseAndDecomposedExtension(const QString &extension);

} // namespace FileManagerTVKEnumerate
