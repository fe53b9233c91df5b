#pragma once

#include "platform/Error.h"

#include <QString>

// The first free name for an item in a folder, decided by asking whether each candidate exists,
// and moving or copying an item under it: library backups name their folders with it, the
// migration and the renaming of files after item names move with it.
//
// Existence is lstat's: a dangling symbolic link takes its name. Like the listing variant
// (FileManagerSuffix), a move or copy never replaces what is at the chosen name, picks the next
// name when something appeared there meanwhile, and leaves an item alone that is already where
// it would go.
namespace FileManagerNewWaySuffix {

// The first candidate ("name", "name 2", "name 3", ...) at which nothing exists; never fails.
QString newWayFilenameBySuffixingIfNeededAtDirectory(const QString &directory,
                                                     const QString &basedOnFilename);

QString newWayShouldMove(bool shouldMove, const QString &fileBySuffixingIfNeededAtUrl,
                         const QString &toUrl, platform::Error *error);
QString newWayMoveFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                               platform::Error *error);
QString newWayCopyFileBySuffixingIfNeededAtUrl(const QString &url, const QString &toUrl,
                                               platform::Error *error);

} // namespace FileManagerNewWaySuffix
