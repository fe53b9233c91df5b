#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariantList>

#include <optional>

// Small files whose top level is an array (attributes.plist, the app-level library lists): read
// whole, written whole and atomically.
//
// A file that exists but cannot be read, or whose top level is not an array, reads as nothing and
// is left as it was; only a path where nothing exists is created (holding an empty array). A
// caller that failed to read a file therefore never has a list that could overwrite it. Failures
// are logged. Paths are absolute.
class TVKArrayFileHelper
{
public:
    TVKArrayFileHelper() = delete;

    // The array in the file; an empty array (after writing one there) when nothing exists at the
    // path; nothing on failure, with the error when `error` is given.
    static std::optional<QVariantList> arrayInArrayFile(const QString &arrayFile,
                                                        platform::Error *error = nullptr);

    // Replaces the file with `array` in one step; false, with the error when `error` is given,
    // when it cannot be written (a value that is not a property list included), the file then
    // unchanged.
    static bool writeNewArray(const QVariantList &array, const QString &arrayFile,
                              platform::Error *error = nullptr);
};
