#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// Single keys of a small settings file whose top level is a dictionary (a library's info.plist
// and preferences.plist). The whole file is read on every access and rewritten atomically on
// every change, so a crash never leaves half a file behind and nothing is cached.
//
// A file that exists but cannot be read, or whose top level is not a dictionary (a folder at the
// path included), is never replaced: reads and writes fail and the file stays as it was, so a
// person can still repair it. So is a symbolic link, a pipe or anything else that is not a
// regular file: the file is read and written only as itself, never where a link leads. Failures
// are logged and answered with false; `error` is cleared, and after a failure it holds the cause:
// the file system's, with the system's errno where the system refused (a full disk, a refused
// write, a folder at the path), or a damaged file (PropertyList::MalformedError, also for a top
// level that is no dictionary). Paths are absolute.
//
// A file is written in the XML form, except a binary file of another writer that holds text XML
// cannot carry (a name with a NUL): it is written back in the binary form, so that such text is
// kept as it stood.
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

    // The whole dictionary of the file; an empty one when nothing is at the path (nothing is made
    // there), nothing when the file cannot be read as a dictionary (`error` says why).
    static std::optional<QVariantMap> dictionaryInFile(const QString &dictionaryFile,
                                                       platform::Error *error);

    // True when anything, a dangling symbolic link included, is at `path`. A link whose target is
    // gone counts, so that it is reported as unreadable rather than silently replaced.
    static bool somethingExistsAtPath(const QString &path);

    // Writes `root` (a dictionary or an array) to `path` atomically, as described above: XML, or
    // binary for a binary file's text that XML cannot carry. A link or anything but a regular file
    // at `path` is refused.
    static bool writeFile(const QString &path, const QVariant &root, platform::Error *error);
};
