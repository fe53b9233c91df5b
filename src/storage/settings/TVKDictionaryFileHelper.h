#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariant>

// Single keys of a small settings file whose top level is a dictionary (a library's info.plist
// and preferences.plist). The whole file is read on every access and rewritten atomically on
// every change, so a crash never leaves half a file behind and nothing is cached.
//
// A file that exists but cannot be read, or whose top level is not a dictionary (a folder at the
// path included), is never replaced: reads and writes fail and the file stays as it was, so a
// person can still repair it. Failures are logged and answered with false, with the cause in
// `error` (cleared first): the reader's or the writer's error, which carries the system's errno
// where the system refused (a full disk, a file that cannot be written). Paths are absolute.
class TVKDictionaryFileHelper
{
public:
    TVKDictionaryFileHelper() = delete;

    // What a read does when nothing exists at the path.
    enum class MissingFile {
        // Writes an empty dictionary there: the library's own files appear on first use.
        Create,
        // Leaves the folder alone and reads every key as absent: for folders that are only
        // looked at (the File menu and the library lists read names of libraries that are not
        // open, and a folder without info.plist must stay without one).
        ReadAsAbsent,
    };

    // `*value` receives the value under `key`, an invalid QVariant when the key is absent.
    // `value` must be given (a broken invariant otherwise).
    static bool value(QVariant *value, const QString &key, const QString &dictionaryFile,
                      platform::Error *error, MissingFile missingFile = MissingFile::Create);

    // Sets `key` to `value` and writes the whole dictionary back; a missing file is created with
    // only this key. An invalid QVariant (nil) or a value that is not a property list is refused.
    static bool setValue(const QVariant &value, const QString &key, const QString &dictionaryFile,
                         platform::Error *error);

    // True when anything, a dangling symbolic link included, is at `path`. A link whose target is
    // gone counts, so that it is reported as unreadable rather than silently replaced.
    static bool somethingExistsAtPath(const QString &path);
};
