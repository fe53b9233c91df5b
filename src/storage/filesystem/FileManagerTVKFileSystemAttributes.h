#pragma once

#include "platform/Error.h"
#include "storage/items/TVKFileSystemAttributes.h"

#include <QString>

#include <optional>

// The file-system facts of a file or folder as the import and the refresh of file-system
// attributes record them.
namespace FileManagerTVKFileSystemAttributes {

// The content modification date, the birth time as creation date (nil where the file system
// keeps none), the path extension, the last path component as file name, the standardized parent
// folder as file path, and the size: a file's own size, a folder's (or package's) summed
// contents, nil for a FIFO, socket or device node. A symbolic link is followed: the facts are
// those of the file the user sees through it. Nothing, with the error, when the item cannot be
// read.
std::optional<TVKFileSystemAttributes> fileSystemAttributesOfFile(const QString &file,
                                                                  platform::Error *error);

} // namespace FileManagerTVKFileSystemAttributes
