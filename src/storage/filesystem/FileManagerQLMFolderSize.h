#pragma once

#include "platform/Error.h"

#include <QString>

#include <optional>

// The size of a folder: the sum over everything inside it, hidden items and package contents
// included, links not followed.
namespace FileManagerQLMFolderSize {

// `useAllocatedSizes`: the blocks on disk rather than the bytes of the contents.
// `useTotalFileSizes`: on systems with resource forks, all forks; Linux files have one, so
// total and plain sizes are the same here. A folder has no size of its own (Linux reports the
// size of its directory blocks), so only what lies in folders counts.
// `skipErrors`: an unreadable subfolder or item is left out and the walk goes on; otherwise the
// first failure ends it with nothing and the error.
std::optional<qint64> sizeOfFolder(const QString &folder, bool useAllocatedSizes,
                                   bool useTotalFileSizes, bool skipErrors, platform::Error *error);

} // namespace FileManagerQLMFolderSize
